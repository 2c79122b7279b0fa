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
    // With a hundred blocks or fewer the buffer reads them again at every
    // test: reading them now would gain nothing.
    try {
        const auto db = g_dbmgr.GetStaticDB();
        if (!db) return;
        auto q = db->prepare("select count(*) from (select distinct fld_Blockid from block_code_info limit 101);");
        if (q.step() && q.getInt(0) > 100) CStaticDataMgr::Instance().LoadSystemBlockBuffer();
    } catch (const fgstore::DbError&) {
        // The hand-over reads them as before.
    }
}

void StopDataService() {
    DataService* service = DataService::Installed();
    if (!service) return;
    service->Stop();
    CHistoryDataMgr::Instance().EndSaveThread();
}
