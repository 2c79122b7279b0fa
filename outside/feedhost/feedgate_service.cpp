/*
 * Forwards each DataService operation to the global export of the same name, and adds what the
 * exports need when several client threads call at once. Most calls go through locked(), which
 * runs the export while holding g_criticalsection; a few go through unlocked(), which holds
 * nothing. Both first record the call in used_ and lastCall_. SetUserInfo alone splits its work,
 * leaving the slow part to the job userBlockSync_. StartUp prepares the service, while SaveHistory
 * and StopWorkers close it down and skip the data service if used_ was never set.
 */
#include "feedgate_service.h"

#include <exception>
#include <string>
#include <vector>

#include "feedgate/api/feedgate_api.h"
#include "feedgate/api/service_end.h"
#include "feedgate/api/service_hooks.h"
#include "feedgate/api/service_stores.h"
#include "qvutility.h"

namespace feedhost {

// Runs before any lock is taken, so several client threads may write both members at the same
// moment. A change to their types must keep that legal.
void FeedgateService::noteCall() {
    // Set here and in syncUserBlocks and never cleared in this code: one call is enough for
    // SaveHistory and StopWorkers to do their work.
    used_ = true;
    // A bare tick count in the units of BesideJob::Clock; it can only be compared with a reading
    // of that same clock.
    lastCall_ = BesideJob::Clock::now().time_since_epoch().count();
}

// Returns whatever the export returns, void included. The return value is built before the lock is
// released, but a record behind a returned shared_ptr is read by the caller after the release. An
// exception from the export releases the lock during unwinding and goes on to the caller.
// Capturing by reference is sound in the lambdas below because f has finished before this returns.
template <typename F>
auto FeedgateService::locked(F&& f) {
    // Marks the arrival of the call, not its end: a call that arrives at second 0, waits 2 seconds
    // for the lock and runs for 1 leaves the stamp at 0.
    noteCall();
    // Must stay a named variable. An unnamed temporary would be destroyed at the end of this
    // statement, and the export would run without the lock.
    CTheCriticalSection::Owner hold(g_criticalsection);
    return f();
}

// For exports that are called without the outer lock: they can overlap with locked calls, with
// data arrivals and with each other. The call still counts as a client's call.
template <typename F>
auto FeedgateService::unlocked(F&& f) {
    noteCall();
    return f();
}

using Connection = boost::signals2::connection;

Connection FeedgateService::AttendDataPullRegister(eDataType_T type, const DataArrivalSlot& slot) {
    // The leading :: is essential here and in the other forwarders. Without it the name would find
    // the member function itself, and the call would recurse instead of reaching the export.
    return locked([&] { return ::AttendDataPullRegister(type, slot); });
}
Connection FeedgateService::AttendDataPushRegister(eDataType_T type, const DataArrivalSlot& slot) {
    // Slots run under this same lock, so none can fire before the registration has finished. One
    // may fire before the caller has stored the returned connection, because the lock is released
    // on the way out.
    return locked([&] { return ::AttendDataPushRegister(type, slot); });
}
Connection FeedgateService::EventNoticeRegister(const EventNoticeSlot& slot) {
    return locked([&] { return ::EventNoticeRegister(slot); });
}
Connection FeedgateService::FetchDataEventNoticeRegister(const FetchDataNoticeSlot& slot) {
    return locked([&] { return ::FetchDataEventNoticeRegister(slot); });
}
Connection FeedgateService::UpdateUserIndexNoticeRegister(const UserIndexNoticeSlot& slot) {
    return locked([&] { return ::UpdateUserIndexNoticeRegister(slot); });
}
// Every slot runs inside the lock, so once the lock is ours no slot of this
// connection is running, and after the disconnect none starts.
void FeedgateService::Disconnect(Connection& connection) {
    // Takes the lock directly instead of through locked(), so ending a subscription does not count
    // as a client's call and does not move lastCall_. Disconnecting a connection that has already
    // ended does nothing.
    CTheCriticalSection::Owner hold(g_criticalsection);
    connection.disconnect();
}
void FeedgateService::AttendDataAddRef(std::uint32_t id, eDataType_T type, eTimePeriod_T period) {
    locked([&] { ::AttendDataAddRef(id, type, period); });
}
void FeedgateService::AttendDataRelease(std::uint32_t id, eDataType_T type, eTimePeriod_T period) {
    locked([&] { ::AttendDataRelease(id, type, period); });
}
bool FeedgateService::AttendDataCheckRef(std::uint32_t id, eDataType_T type, eTimePeriod_T period) {
    // The answer holds only while the lock is held. Another client may add or release a reference
    // between this call and the next, so a check followed by AddRef is not one atomic step.
    return locked([&] { return ::AttendDataCheckRef(id, type, period); });
}

std::shared_ptr<stCommodity> FeedgateService::FetchCommodityData(std::uint32_t id) {
    return locked([&] { return ::FetchCommodityData(id); });
}
std::shared_ptr<stCommodityFetchData> FeedgateService::FetchCommodityData(std::vector<std::uint32_t> ids) {
    // Moving from the parameter is fine because it is this function's own copy and the lambda runs
    // exactly once. Calling f twice in locked() would hand an emptied list to the second call.
    return locked([&] { return ::FetchCommodityData(std::move(ids)); });
}
std::shared_ptr<stCommodityFetchData> FeedgateService::FetchCommodityDataByMarketID(unsigned int market) {
    return locked([&] { return ::FetchCommodityDataByMarketID(market); });
}
std::shared_ptr<stCommodity> FeedgateService::FetchCommodity(int market, const wchar_t* code) {
    // The pointer is passed on as it came and is read only once the lock is obtained, so the
    // caller's buffer must outlast the wait as well as the call.
    return locked([&] { return ::FetchCommodity(market, code); });
}
std::shared_ptr<std::vector<stCommodityState>> FeedgateService::FetchCommodityState(
    std::vector<std::uint32_t> ids) {
    return locked([&] { return ::FetchCommodityState(std::move(ids)); });
}
std::shared_ptr<stExchangeInfo> FeedgateService::FetchExchangeInfo(std::uint16_t exchange) {
    return locked([&] { return ::FetchExchangeInfo(exchange); });
}
std::shared_ptr<stMarketStatus_T> FeedgateService::FetchMarketStatus(std::uint16_t market) {
    return locked([&] { return ::FetchMarketStatus(market); });
}
std::shared_ptr<std::vector<stAllocate_T>> FeedgateService::FetchAllocateData(std::uint32_t id) {
    return locked([&] { return ::FetchAllocateData(id); });
}
std::shared_ptr<std::vector<double>> FeedgateService::FetchFinancialData(std::vector<eTitleID_T> titles,
                                                                         std::uint32_t id) {
    // Only the list is worth moving; the id is copied like every plain number in these forwarders.
    return locked([&] { return ::FetchFinancialData(std::move(titles), id); });
}
std::shared_ptr<std::vector<std::any>> FeedgateService::FetchStaticData(std::vector<eTitleID_T> titles,
                                                                        std::uint32_t id) {
    return locked([&] { return ::FetchStaticData(std::move(titles), id); });
}
std::shared_ptr<std::vector<stTitle>> FeedgateService::FetchAllTitle() {
    return locked([&] { return ::FetchAllTitle(); });
}
std::shared_ptr<stBlock> FeedgateService::FetchBlockData(std::uint32_t block) {
    return locked([&] { return ::FetchBlockData(block); });
}
std::shared_ptr<std::vector<stBlock>> FeedgateService::FetchCommodityBlock(std::uint32_t id, bool flag) {
    return locked([&] { return ::FetchCommodityBlock(id, flag); });
}
std::shared_ptr<std::vector<stBlock>> FeedgateService::FetchIndexBlock(std::uint32_t id) {
    return locked([&] { return ::FetchIndexBlock(id); });
}
std::shared_ptr<std::vector<stBlock>> FeedgateService::FetchSubBlock(const wchar_t* blockno) {
    return locked([&] { return ::FetchSubBlock(blockno); });
}
std::shared_ptr<std::vector<stBlock>> FeedgateService::FetchParentBlock(std::uint32_t block) {
    return locked([&] { return ::FetchParentBlock(block); });
}
std::shared_ptr<std::vector<std::uint32_t>> FeedgateService::FetchBlockCommodity(
    std::vector<std::uint32_t> blocks) {
    return locked([&] { return ::FetchBlockCommodity(std::move(blocks)); });
}
eModifyBlockTypeResult FeedgateService::ModifyBlockCommodity(std::uint32_t block,
                                                             std::vector<std::uint32_t> ids,
                                                             eModifyBlockType type, unsigned int position) {
    // The change and its result belong to one hold, so no other locked call runs in the middle of
    // it. A fetch that follows is a separate hold and may already see a later change.
    return locked([&] { return ::ModifyBlockCommodity(block, std::move(ids), type, position); });
}
eModifyBlockTypeResult FeedgateService::ModifyBlock(std::uint32_t block, std::wstring name,
                                                    eModifyBlockType type, unsigned int position) {
    return locked([&] { return ::ModifyBlock(block, std::move(name), type, position); });
}
bool FeedgateService::GetDefaultGrouplistStock() {
    // This class holds no lock during the call, so however long it takes, the wrapper does not
    // keep other clients or data arrivals waiting.
    return unlocked([&] { return ::GetDefaultGrouplistStock(); });
}
bool FeedgateService::GetUserDefaultStock(std::string user, unsigned int value) {
    return unlocked([&] { return ::GetUserDefaultStock(std::move(user), value); });
}

std::shared_ptr<stQuoteExt> FeedgateService::FetchQuoteData(std::uint32_t id) {
    return locked([&] { return ::FetchQuoteData(id); });
}
std::shared_ptr<std::vector<stQuote_T>> FeedgateService::FetchQuoteData(std::vector<std::uint32_t> ids) {
    return locked([&] { return ::FetchQuoteData(std::move(ids)); });
}
std::shared_ptr<std::vector<stQuote_T>> FeedgateService::FetchSortData(std::uint32_t block, eTitleID_T column,
                                                                       unsigned int direction,
                                                                       unsigned int id, unsigned int start,
                                                                       int rows) {
    // Arguments go on unchanged and unchecked; what a zero or negative rows means is decided by
    // the export.
    return locked([&] { return ::FetchSortData(block, column, direction, id, start, rows); });
}
std::shared_ptr<stQuoteListFetchData> FeedgateService::FetchFullSortData(std::vector<stTitleDesc> titles,
                                                                         std::uint32_t block, bool passive) {
    // The three arguments select the overload that returns stQuoteListFetchData. The forwarder
    // below, with the block alone, reaches the one that returns stFullSort_T rows.
    return locked([&] { return ::FetchFullSortData(std::move(titles), block, passive); });
}
std::shared_ptr<std::vector<stFullSort_T>> FeedgateService::FetchFullSortData(std::uint32_t block) {
    return locked([&] { return ::FetchFullSortData(block); });
}
std::shared_ptr<std::vector<stTitleFetchData>> FeedgateService::FetchTitleData(
    std::vector<stTitleDesc> titles, std::uint32_t id, bool passive) {
    return locked([&] { return ::FetchTitleData(std::move(titles), id, passive); });
}
std::shared_ptr<stQuoteListFetchData> FeedgateService::FetchTitleListData(std::vector<stTitleDesc> titles,
                                                                          std::vector<std::uint32_t> ids,
                                                                          bool passive) {
    return locked([&] { return ::FetchTitleListData(std::move(titles), std::move(ids), passive); });
}
std::shared_ptr<stQuoteListFetchData> FeedgateService::FetchTitleSortData(
    std::vector<stTitleDesc> titles, std::uint32_t block, eTitleID_T column, unsigned int direction,
    unsigned int id, unsigned int start, int rows, bool passive) {
    return locked([&] {
        // The order must follow the export's parameters exactly: block, direction, id and start
        // are all unsigned, so a mix-up among them would still compile.
        return ::FetchTitleSortData(std::move(titles), block, column, direction, id, start, rows, passive);
    });
}

std::shared_ptr<stMinchartFetchData> FeedgateService::FetchMinchartData(std::uint32_t id, std::int64_t from,
                                                                        int rows, bool push,
                                                                        unsigned int tag) {
    return locked([&] { return ::FetchMinchartData(id, from, rows, push, tag); });
}
std::shared_ptr<stMinchartFetchData> FeedgateService::FetchMinchartData2(std::uint32_t id, std::int64_t from,
                                                                         int days, bool push,
                                                                         unsigned int tag,
                                                                         bool matchStartDate) {
    // tag and matchStartDate convert silently into each other's type, so keep them in this order.
    return locked([&] { return ::FetchMinchartData2(id, from, days, push, tag, matchStartDate); });
}
std::shared_ptr<stDealchartFetchData> FeedgateService::FetchDealchartData(std::uint32_t id, std::int64_t from,
                                                                          int count, bool push) {
    return locked([&] { return ::FetchDealchartData(id, from, count, push); });
}
std::shared_ptr<stPriceStatchartFetchData> FeedgateService::FetchPriceStatchartData(std::uint32_t id,
                                                                                    bool push) {
    return locked([&] { return ::FetchPriceStatchartData(id, push); });
}
std::shared_ptr<stKchartFetchData> FeedgateService::FetchKchartData(std::uint32_t id, eTimePeriod_T period,
                                                                    stDividedInfo_T divided,
                                                                    std::int64_t start, int rows, bool push,
                                                                    bool second) {
    return locked([&] { return ::FetchKchartData(id, period, divided, start, rows, push, second); });
}
std::shared_ptr<stKchartFetchData> FeedgateService::FetchKchartDataFromDB(std::uint32_t id,
                                                                          eTimePeriod_T period,
                                                                          stDividedInfo_T divided,
                                                                          std::int64_t from, std::int64_t to,
                                                                          bool flag1, bool flag2) {
    // The lock is held for the whole read, so a long span between from and to keeps other locked
    // calls and data arrivals waiting.
    return locked([&] { return ::FetchKchartDataFromDB(id, period, divided, from, to, flag1, flag2); });
}
std::shared_ptr<stMarketMonitorFetchData> FeedgateService::FetchMarketMonitor(
    std::uint16_t market, unsigned int block, bool kindFilter, std::vector<std::uint8_t> kinds,
    std::uint64_t time, int count, bool noRequest, unsigned int tag) {
    return locked([&] {
        // kindFilter is passed on beside the moved list and is not derived from it; an empty list
        // does not switch the filter off here.
        return ::FetchMarketMonitor(market, block, kindFilter, std::move(kinds), time, count, noRequest, tag);
    });
}

int FeedgateService::UpdateUserIndex() {
    // Runs without the lock, whereas the two getters below take it. A getter may therefore run
    // while an update is still in progress.
    return unlocked([&] { return ::UpdateUserIndex(); });
}
std::shared_ptr<stUserIndex> FeedgateService::GetUserIndex(int kind) {
    return locked([&] { return ::GetUserIndex(kind); });
}
std::shared_ptr<stUserIndexFile> FeedgateService::GetUserIndexFile(int kind) {
    return locked([&] { return ::GetUserIndexFile(kind); });
}
int FeedgateService::UpdateCloudSelectStock() {
    return unlocked([&] { return ::UpdateCloudSelectStock(); });
}
std::shared_ptr<stIndexRankingFetchData> FeedgateService::FetchIndexRankingData(std::string code, int a,
                                                                                int b, int c) {
    // Both ranking fetches go without the lock, but UpdateIndexRankingData takes it. The choice is
    // made for each export and not for a family, so check the single forwarder before relying on
    // it.
    return unlocked([&] { return ::FetchIndexRankingData(std::move(code), a, b, c); });
}
std::shared_ptr<stIndexRankingFetchData> FeedgateService::FetchIndexRankingData(int a, int b, int c, int d) {
    return unlocked([&] { return ::FetchIndexRankingData(a, b, c, d); });
}
int FeedgateService::UpdateIndexRankingData() {
    return locked([&] { return ::UpdateIndexRankingData(); });
}

bool FeedgateService::CheckDB() {
    return locked([&] { return ::CheckDB(); });
}
int FeedgateService::CloseDB() {
    // Waits for the locked call in progress, so it does not close anything in the middle of a
    // locked fetch. Calls made through unlocked() are not held back by it.
    return locked([&] { return ::CloseDB(); });
}
void FeedgateService::LoadStaticData() {
    // The lambda returns nothing, and locked() passes that on: returning a void expression is
    // allowed when the return type is deduced as void.
    locked([&] { ::LoadStaticData(); });
}
int FeedgateService::UpdateStaticData(std::string path, bool reload) {
    return locked([&] { return ::UpdateStaticData(std::move(path), reload); });
}
int FeedgateService::UpdateStaticDataEx(std::string path, bool reload, int form) {
    return locked([&] { return ::UpdateStaticDataEx(std::move(path), reload, form); });
}
// The record carries the user's cookie: it is handed on and never logged.
// The user is set at once, in the client's order; the synchronisation of the
// user's custom-stock groups that the caller asks for is a web round trip
// (up to ten seconds), which runs beside the calls, without the lock, as
// the data service's own periodic check does, once the clients' calls
// pause (userBlockSync_): the client's next calls (the launcher's CloseDB
// before it starts the terminal, the terminal's first screen) do not wait
// for the web service, and no data arrival waits for it. A change it
// brings is told by the data service's block notice.
void FeedgateService::SetUserInfo(const stUserInfo* info, bool syncNow) {
    // Passes false whatever the caller asked for, which keeps the web round trip out of the hold.
    // The record is used only inside this call; the job gets no pointer to it, so the caller may
    // free it afterwards.
    locked([&] { ::SetUserInfo(info, false); });
    // With syncNow false the job is not even asked. With syncNow true, a true answer from ask()
    // ends the matter here; a false one makes the synchronisation run at once on this thread, and
    // this client then waits for it.
    if (syncNow && !userBlockSync_.ask()) syncUserBlocks();
}
// Nothing may escape the job's thread. Its own calls are not the clients':
// they do not count for the lull it waits for.
void FeedgateService::syncUserBlocks() {
    try {
        // Sets the flag directly instead of calling noteCall(), which would also move lastCall_
        // and make the job look like client activity.
        used_ = true;
        ::CheckCustomCommodityUpdate(false);
    } catch (const std::exception& e) {
        // The log is the only place where a failure shows: SetUserInfo returns nothing and may
        // have returned long before.
        g_write_log(true, ".di.err", std::string("Feedhost::SetUserInfo, the groups' synchronisation: ") + e.what());
    }
}
bool FeedgateService::UserLogout() {
    return locked([&] { return ::UserLogout(); });
}

void FeedgateService::set_request_networkio_option(bool on) {
    locked([&] { ::set_request_networkio_option(on); });
}
int FeedgateService::FetchURLData(unsigned int value, std::string url, int mode) {
    // The lock covers the export call only; anything the export leaves running after it returns is
    // outside the hold.
    return locked([&] { return ::FetchURLData(value, std::move(url), mode); });
}
int FeedgateService::DownloadHisData(std::uint16_t market, std::vector<std::uint32_t> ids, int start, int end,
                                     eTimePeriod_T period) {
    return locked([&] { return ::DownloadHisData(market, std::move(ids), start, end, period); });
}
void FeedgateService::CancelBackgroundTask(int task) {
    // Needs the lock like any other call, so it cannot interrupt a locked call in progress; it
    // takes effect after that one has returned.
    locked([&] { ::CancelBackgroundTask(task); });
}

// Works in three separate holds, so client calls may come in between them but not inside one.
// Because it goes through locked(), it sets used_, and the closing steps then run even if no
// client ever calls. One try block covers all the steps: a failure in the first skips the hook
// check and the titles, is logged, and does not reach the caller.
void FeedgateService::StartUp() {
    try {
        // The local stores are opened and prepared, and the blocks'
        // memberships read, in the same hold as the managers are built: no
        // client's call comes between, so none finds them half prepared, and
        // a CloseDB of the launcher never precedes an opening that would
        // leave them open for the terminal.
        locked([] {
            ::FetchMarketStatus(0);
            ::OpenLocalStores();
            ::ReadBlockMemberships();
        });
        // The start check: every entry of the data service's structs is
        // filled once it has started; an empty one is a wiring fault.
        const std::vector<std::string> unset = locked([] { return ::UnsetDataServiceHooks(); });
        // Each name is added with a space before it. Two empty hooks A and B give "hooks left
        // empty: A B" in the .di.err log; an empty list gives "hooks left empty: none" in .di.log.
        std::string line = "Feedhost::StartUp, hooks left empty:";
        for (const std::string& name : unset) line += " " + name;
        if (unset.empty()) line += " none";
        g_write_log(true, unset.empty() ? ".di.log" : ".di.err", line);
        // The column titles, read from the configuration database at their
        // first fetch: every terminal's board asks for them as it opens.
        locked([] { ::FetchAllTitle(); });
    } catch (const std::exception& e) {
        g_write_log(true, ".di.err", std::string("Feedhost::StartUp, ") + e.what());
    }
}

void FeedgateService::SaveHistory() {
    // Leaves before touching the lock or the data service when nothing has called it, so there is
    // no history to write.
    if (!used_) return;
    try {
        // Holds the lock directly, so saving does not count as a client's call, yet no locked call
        // can change the data while it is being written.
        CTheCriticalSection::Owner hold(g_criticalsection);
        ::SaveHistoryData();
    } catch (const std::exception& e) {
        // Logged and not passed on, so a failed save does not keep the caller from its next
        // closing step.
        g_write_log(true, ".di.err", std::string("Feedhost::SaveHistory, ") + e.what());
    }
}

void FeedgateService::StopWorkers() {
    // Comes before the used_ test and before the data service is stopped, because the job itself
    // calls into that service and sets used_. In the reverse order a synchronisation could start
    // against a service that has already been stopped.
    userBlockSync_.stop();
    if (!used_) return;
    // Unlike SaveHistory this takes no lock. Slots run inside the lock, so holding it while
    // waiting for a worker that is about to run one would leave both waiting for ever.
    try {
        ::StopDataService();
    } catch (const std::exception& e) {
        g_write_log(true, ".di.err", std::string("Feedhost::StopWorkers, ") + e.what());
    }
}

}  // namespace feedhost
