/*
 * Routes a WM_COMMAND back to the window named in its lparam, with the high word of wparam as the
 * code.
 */
#include "reflect.h"

#include "ui/window.h"

namespace ui {

bool ReflectCommand(const plat::Message& m) {
    if (m.id != plat::WM_COMMAND || m.lparam == 0) return false;
    plat::Window* from = plat::Window::fromHandle(static_cast<plat::Handle>(m.lparam));
    auto* target = dynamic_cast<IReflectedCommand*>(from);
    return target && target->OnReflectedCommand(plat::hiWord(m.wparam));
}

}  // namespace ui
