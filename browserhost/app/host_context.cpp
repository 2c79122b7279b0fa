#include "app/host_context.h"

#include "datahelpers/qvlog.h"
#include "ui/ipc.h"
#include "ui/window.h"

namespace browserhost {

plat::Handle HostContext::parentOf(plat::Handle window) const {
    if (plat::Window* w = plat::Window::fromHandle(window)) {
        if (plat::Window* p = w->parent()) return p->handle();
    }
    const auto it = outsideParents.find(window);
    if (it != outsideParents.end()) return it->second;
    // A window of another program: its own program knows its parent.
    return window && plat::handleProcess(window) != plat::currentProcessId() ? plat::ipc::parentWindow(window) : 0;
}

void hostLog(const std::string& line) { WriteLog("%s", line.c_str()); }

}  // namespace browserhost
