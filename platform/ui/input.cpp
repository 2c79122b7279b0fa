#include "input.h"

#include <set>

#include <QGuiApplication>

#include "message_ids.h"

namespace plat {
namespace detail {

std::set<int>& keysDown() {
    static std::set<int> keys;
    return keys;
}

void noteKey(int vk, bool down) {
    if (vk == 0) return;
    if (down)
        keysDown().insert(vk);
    else
        keysDown().erase(vk);
}

}  // namespace detail

bool isKeyDown(int vk) {
    const Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
    const Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
    switch (vk) {
        case VK_SHIFT: return mods & Qt::ShiftModifier;
        case VK_CONTROL: return mods & Qt::ControlModifier;
        case VK_MENU: return mods & Qt::AltModifier;
        case VK_LBUTTON: return buttons & Qt::LeftButton;
        case VK_RBUTTON: return buttons & Qt::RightButton;
        case VK_MBUTTON: return buttons & Qt::MiddleButton;
        default: return detail::keysDown().count(vk) > 0;
    }
}

}  // namespace plat
