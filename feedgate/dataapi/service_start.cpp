#include "feedgate/dataapi/service_start.h"

#include <atomic>
#include <mutex>

#include "feedgate/api/feedgate_api.h"
#include "feedgate/netio/network_io_mgr.h"
#include "feedgate/store/static_services.h"

namespace feedgate::dataapi {

namespace {

std::atomic<bool> g_started{false};
std::once_flag g_once;
// Set while this thread runs the start-up, so that an export reached from
// inside it does not wait for itself.
thread_local bool t_starting = false;

void start() {
    // The store reloads the static tables through the export after an
    // update, so the commodity table follows the new static database.
    fgstore::storeServices().loadStaticData = [] { LoadStaticData(); };
    NetworkIOMgr::Instance();
}

}  // namespace

void EnsureDataService() {
    if (g_started.load(std::memory_order_acquire) || t_starting) return;
    std::call_once(g_once, [] {
        struct Starting {
            Starting() { t_starting = true; }
            ~Starting() { t_starting = false; }
        } starting;
        start();
        g_started.store(true, std::memory_order_release);
    });
}

}  // namespace feedgate::dataapi
