/*
 * Keeps one table of timer procedures keyed by window handle and control address, the address
 * doubling as the platform timer id. Setting fills an entry, dispatch looks it up by the same
 * pair, and killing or forgetting removes it.
 */
#include "control_timers.h"

#include <map>
#include <utility>

namespace ui {
namespace {

using Key = std::pair<plat::Handle, std::uintptr_t>;
struct Entry {
    plat::Window* host;
    std::function<void()> proc;
};

std::map<Key, Entry>& timers() {
    static std::map<Key, Entry> t;
    return t;
}

std::uintptr_t idOf(const void* control) { return reinterpret_cast<std::uintptr_t>(control); }

}  // namespace

void SetControlTimer(plat::Window* host, const void* control, unsigned ms, std::function<void()> proc) {
    if (!host || !host->exists()) return;
    // Setting a timer again for the same host and control replaces its procedure, so a control has
    // at most one per host.
    timers()[{host->handle(), idOf(control)}] = {host, std::move(proc)};
    host->setTimer(idOf(control), ms);
}

void KillControlTimer(plat::Window* host, const void* control) {
    if (!host) return;
    if (host->exists()) {
        host->killTimer(idOf(control));
        timers().erase({host->handle(), idOf(control)});
    }
}

void ForgetControlTimers(const void* control) {
    auto& t = timers();
    for (auto it = t.begin(); it != t.end();) {
        if (it->first.second == idOf(control)) {
            // The handle is tested before the stored host pointer is used, since the window may
            // already be gone.
            if (plat::isWindow(it->first.first)) it->second.host->killTimer(it->first.second);
            it = t.erase(it);
        } else {
            ++it;
        }
    }
}

bool DispatchControlTimer(plat::Window* host, std::uintptr_t id) {
    if (!host || !host->exists()) return false;
    auto it = timers().find({host->handle(), id});
    if (it == timers().end()) return false;
    auto proc = it->second.proc;  // the procedure may kill its own timer
    proc();
    return true;
}

}  // namespace ui
