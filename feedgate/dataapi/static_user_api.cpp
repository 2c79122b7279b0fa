// Exports: the static database, the static-data update, the signed-in user
// and the custom-commodity synchronisation.

#include <cstring>

#include "feedgate/api/feedgate_api.h"
#include "feedgate/dataapi/service_start.h"
#include "feedgate/dataapi/update_archive_path.h"
#include "feedgate/managers/commodity_data_mgr.h"
#include "feedgate/store/db_mgr.h"
#include "feedgate/store/static_data_mgr.h"
#include "feedgate/store/store_log.h"
#include "qvutility.h"

using feedgate::dataapi::EnsureDataService;

namespace {

// The archive path of an update, or nothing (logged) when it lies outside
// the download folder: the path comes from another process.
std::optional<std::string> checkedArchive(const char* operation, const std::string& path) {
    // The root path is read at each call, so an install folder set after start-up applies to the
    // next update.
    auto resolved = feedgate::dataapi::ResolveUpdateArchive(CQvPathMgr::Instance().GetRootPath(), path);
    if (!resolved)
        fgstore::logError(std::string(operation) + ", archive outside the download folder refused: " + path + "\r\n");
    return resolved;
}

}  // namespace

bool CheckDB() {
    EnsureDataService();
    return CStaticDataMgr::CheckStaticDB();
}

// Start-up runs before the registry lock is taken, so this thread never waits for the start mutex
// while holding that lock. The lock then spans the three closes.
int CloseDB() {
    EnsureDataService();
    GuardedLock<qvmutex> lock(g_dbmgr.Lock());
    // One step for other users of the registry; each close logs its own
    // failures and the result stays 0.
    g_dbmgr.CloseFixedDB();
    g_dbmgr.CloseDynamicDB();
    g_dbmgr.CloseHistoryDB();
    return 0;
}

bool RePlaceStaticDBFile() {
    EnsureDataService();
    return g_dbmgr.RePlaceStaticDBFile();
}

// Nothing is returned. After CloseDB this call reads the reopened files into the tables again.
void LoadStaticData() {
    EnsureDataService();
    CStaticDataMgr::Instance().LoadTitleTable();
    CStaticDataMgr::Instance().LoadExchangeInfo();
    CCommodityDataMgr::Instance().LoadCommodityData();
}

// A refused path gives -1 before the static data manager is reached, so a refusal leaves the
// database as it was and sends no notice.
int UpdateStaticData(std::string path, bool reload) {
    EnsureDataService();
    const auto archive = checkedArchive("UpdateStaticData", path);
    if (!archive) return -1;
    return CStaticDataMgr::Instance().UpdateStaticData(*archive, reload);
}

int UpdateStaticDataEx(std::string path, bool reload, int form) {
    EnsureDataService();
    const auto archive = checkedArchive("UpdateStaticDataEx", path);
    if (!archive) return -1;
    return CStaticDataMgr::Instance().UpdateStaticDataEx(*archive, reload, form);
}

// A null record is ignored. Otherwise the last byte of both texts is forced to zero on a copy,
// because the caller's record is const and may fill its arrays without a terminator; a text that
// fills its array loses its last character. The copy ends with this call, so the manager must not
// keep the pointer.
void SetUserInfo(const stUserInfo* info, bool sync_now) {
    EnsureDataService();
    if (!info) return;
    stUserInfo copy = *info;
    copy.username[sizeof copy.username - 1] = 0;
    copy.cookie[sizeof copy.cookie - 1] = 0;
    CStaticDataMgr::Instance().SetUserInfo(&copy, sync_now);
}

// Runs the same check as CheckCustomCommodityUpdate, with false passed for throttled. Its result
// is dropped, so the caller gets true whatever the check returned.
bool UserLogout() {
    EnsureDataService();
    CStaticDataMgr::Instance().CheckCustomCommodityUpdate(false);
    return true;
}

bool CheckCustomCommodityUpdate(bool throttled) {
    EnsureDataService();
    return CStaticDataMgr::Instance().CheckCustomCommodityUpdate(throttled);
}

bool IncrementCustomCommodityConfigVersion() {
    EnsureDataService();
    return CStaticDataMgr::Instance().IncrementCustomCommodityConfigVersion();
}

int GetHisDataLastDate(uint16_t market) {
    EnsureDataService();
    return CStaticDataMgr::Instance().GetHisDataLastDate(market);
}

// Dates are decimal year, month and day, such as 20240201 for 1 February 2024. Whole-market
// downloads take their start from this value.
void SetHisDataLastDate(uint16_t market, int date) {
    EnsureDataService();
    CStaticDataMgr::Instance().SetHisDataLastDate(market, date);
}
