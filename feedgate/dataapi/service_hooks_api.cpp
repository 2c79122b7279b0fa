// Exports of the host program: the data service's entries left empty, the
// local stores opened at its start-up, and the end of its workers.

#include "feedgate/api/service_end.h"
#include "feedgate/api/service_hooks.h"
#include "feedgate/api/service_stores.h"
#include "feedgate/dataapi/service_start.h"
#include "feedgate/managers/history_data_mgr.h"
#include "feedgate/netio/data_service.h"
#include "feedgate/store/db_mgr.h"
#include "feedgate/store/static_data_mgr.h"

std::vector<std::string> UnsetDataServiceHooks() {
    feedgate::dataapi::EnsureDataService();
    const DataService* service = DataService::Installed();
    return service ? service->UnsetServiceEntries() : std::vector<std::string>{"DataService"};
}

void OpenLocalStores() {
    feedgate::dataapi::EnsureDataService();
    // Each getter opens its store on first demand and logs its own failure.
    g_dbmgr.GetClientDB();
    g_dbmgr.GetStaticDB();
}

void ReadBlockMemberships() {
    feedgate::dataapi::EnsureDataService();
    CStaticDataMgr::Instance().LoadSystemBlockBuffer();
}

void StopDataService() {
    DataService* service = DataService::Installed();
    if (!service) return;
    service->Stop();
    CHistoryDataMgr::Instance().EndSaveThread();
}
