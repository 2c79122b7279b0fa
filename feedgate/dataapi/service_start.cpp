#include "feedgate/dataapi/service_start.h"

#include <memory>
#include <mutex>

#include "feedgate/netio/data_service.h"

namespace feedgate::dataapi {

namespace {

std::mutex g_start_mutex;
// Set while this thread runs the start-up, so that an export reached from
// inside it does not wait for itself.
thread_local bool t_starting = false;

// The process's own data service, built by the first export when no other
// owner (a test) has installed one. Destroyed at exit, before the
// process-wide objects built ahead of it (the database registry, the lock).
DataService& processService() {
    static DataService service;
    return service;
}

}  // namespace

void EnsureDataService() {
    if (t_starting) return;
    DataService* service = DataService::Installed();
    if (service && service->Started()) return;
    std::lock_guard lock(g_start_mutex);
    service = DataService::Installed();
    if (!service) service = &processService();
    if (service->Started()) return;
    struct Starting {
        Starting() { t_starting = true; }
        ~Starting() { t_starting = false; }
    } starting;
    service->Start();
}

}  // namespace feedgate::dataapi
