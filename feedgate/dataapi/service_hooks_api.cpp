// Exports of the host program: the data service's entries left empty, and
// the end of its workers.

#include "feedgate/api/service_end.h"
#include "feedgate/api/service_hooks.h"
#include "feedgate/dataapi/service_start.h"
#include "feedgate/managers/history_data_mgr.h"
#include "feedgate/netio/data_service.h"

std::vector<std::string> UnsetDataServiceHooks() {
    feedgate::dataapi::EnsureDataService();
    const DataService* service = DataService::Installed();
    return service ? service->UnsetServiceEntries() : std::vector<std::string>{"DataService"};
}

void StopDataService() {
    DataService* service = DataService::Installed();
    if (!service) return;
    service->Stop();
    CHistoryDataMgr::Instance().EndSaveThread();
}
