#include "app/host_context.h"

#include "datahelpers/qvlog.h"
#include "ui/window.h"

namespace browserhost {

plat::Handle HostContext::parentOf(plat::Handle window) const {
    if (plat::Window* w = plat::Window::fromHandle(window)) {
        if (plat::Window* p = w->parent()) return p->handle();
    }
    const auto it = outsideParents.find(window);
    return it == outsideParents.end() ? 0 : it->second;
}

void hostLog(const std::string& line) { WriteLog("%s", line.c_str()); }

}  // namespace browserhost
