/*
 * Stands in for the data service, so that a test sees which calls the host makes and decides what
 * comes back. The host enters through the overrides; the test reads the recorded calls, picks the
 * names that throw and fires the signals by hand. Both sides meet in the call list and the set of
 * throwing names, which share one mutex because requests may run on several threads. A test sets
 * results and throwing names before it sends the request that should meet them, and clears the
 * call list when only the next step counts.
 */
#pragma once
// A data service for the host's tests: records every call as one line of
// text (name and arguments), answers with results set by the test, throws
// where asked, and keeps real signals so registrations, firings and
// disconnections behave as the data service's do.

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "data_service.h"

namespace feedhost::test {

// HostTest holds one by value, so a pure virtual of DataService without an override here stops the
// tests from compiling. The mutex makes the object impossible to copy, so the host works on the
// test's own instance, which has to outlive it.
class FakeService : public DataService {
public:
    // The calls so far, e.g. "FetchKchartData(600000,2,{5,1},20240101,-50,1,0)".
    std::vector<std::string> calls() const;
    // Called after the setup steps, so that a comparison with the whole list shows just the calls
    // of the step under test.
    void clearCalls();
    // Calls whose name is in this set throw std::runtime_error.
    void throwOn(const std::string& name);
    // Result of AttendDataCheckRef and of FetchCommodityData (one id).
    bool checkRef = false;
    // Null until a test assigns it, and null is itself a case: the host then answers with the
    // default record, while an object with scale 1000 comes back with 1000.
    std::shared_ptr<stCommodity> commodity;

    // The signals, routed by data kind as the data service routes them;
    // `kind` is the argument passed, `signal` the kind whose signal fires
    // (history minutes, for one, fire the minute signal).
    void fireData(bool push, eDataType_T kind, const std::vector<std::uint32_t>& ids,
                  std::optional<eDataType_T> signal = std::nullopt);
    // `wide` may be null, as the notice test passes it; `narrow` is a reference and so is at least
    // an empty string.
    void fireEvent(eEventNoticeType_T kind, int value, const wchar_t* wide, const std::string& narrow);
    // Takes the ids before the kind, the other way round from fireData().
    void fireFetchNotice(const std::vector<std::uint32_t>& ids, eDataType_T kind, eEventNoticeType_T notice);
    void fireUserIndex(int a, int b);
    // Shows whether connections were really cut: it falls by one when a client with one
    // registration goes, and is 0 after the host's shutdown().
    std::size_t slotCount() const;

    // The kind picks the signal group. Kinds 7 and 10 have no group of their own and share group
    // 0, so two slots connected for them would both run on one firing of kind 7.
    boost::signals2::connection AttendDataPullRegister(eDataType_T type,
                                                       const DataArrivalSlot& slot) override;
    // Push slots live in a map apart from the pull slots: firing push quotes reaches nobody who
    // registered for pull quotes only.
    boost::signals2::connection AttendDataPushRegister(eDataType_T type,
                                                       const DataArrivalSlot& slot) override;
    boost::signals2::connection EventNoticeRegister(const EventNoticeSlot& slot) override;
    boost::signals2::connection FetchDataEventNoticeRegister(const FetchDataNoticeSlot& slot) override;
    boost::signals2::connection UpdateUserIndexNoticeRegister(const UserIndexNoticeSlot& slot) override;
    // In Boost.Signals2 this keeps later firings from the slot but does not wait for one already
    // running on another thread.
    void Disconnect(boost::signals2::connection& connection) override;
    // Enums are recorded as numbers: 600000 with DATATYPE_QUOTE and PERIOD_NONE gives
    // "AttendDataAddRef(600000,2,0)". A release must carry the same three values to match it.
    void AttendDataAddRef(std::uint32_t id, eDataType_T type, eTimePeriod_T period) override;
    void AttendDataRelease(std::uint32_t id, eDataType_T type, eTimePeriod_T period) override;
    bool AttendDataCheckRef(std::uint32_t id, eDataType_T type, eTimePeriod_T period) override;

    // Both overloads go by one name, also for throwOn(). In the text the argument tells them
    // apart: 600000 for one id, [1 2] for a list.
    std::shared_ptr<stCommodity> FetchCommodityData(std::uint32_t id) override;
    std::shared_ptr<stCommodityFetchData> FetchCommodityData(std::vector<std::uint32_t> ids) override;
    std::shared_ptr<stCommodityFetchData> FetchCommodityDataByMarketID(unsigned int market) override;
    // A null code is recorded as null and an empty one as L"", so a test can tell whether the host
    // kept the difference.
    std::shared_ptr<stCommodity> FetchCommodity(int market, const wchar_t* code) override;
    std::shared_ptr<std::vector<stCommodityState>> FetchCommodityState(
        std::vector<std::uint32_t> ids) override;
    std::shared_ptr<stExchangeInfo> FetchExchangeInfo(std::uint16_t exchange) override;
    std::shared_ptr<stMarketStatus_T> FetchMarketStatus(std::uint16_t market) override;
    std::shared_ptr<std::vector<stAllocate_T>> FetchAllocateData(std::uint32_t id) override;
    std::shared_ptr<std::vector<double>> FetchFinancialData(std::vector<eTitleID_T> titles,
                                                            std::uint32_t id) override;
    std::shared_ptr<std::vector<std::any>> FetchStaticData(std::vector<eTitleID_T> titles,
                                                           std::uint32_t id) override;
    std::shared_ptr<std::vector<stTitle>> FetchAllTitle() override;
    std::shared_ptr<stBlock> FetchBlockData(std::uint32_t block) override;
    std::shared_ptr<std::vector<stBlock>> FetchCommodityBlock(std::uint32_t id, bool flag) override;
    std::shared_ptr<std::vector<stBlock>> FetchIndexBlock(std::uint32_t id) override;
    std::shared_ptr<std::vector<stBlock>> FetchSubBlock(const wchar_t* blockno) override;
    std::shared_ptr<std::vector<stBlock>> FetchParentBlock(std::uint32_t block) override;
    std::shared_ptr<std::vector<std::uint32_t>> FetchBlockCommodity(
        std::vector<std::uint32_t> blocks) override;
    // The position is unsigned, so 0xFFFFFFFF is recorded as 4294967295 and not as -1.
    eModifyBlockTypeResult ModifyBlockCommodity(std::uint32_t block, std::vector<std::uint32_t> ids,
                                                eModifyBlockType type, unsigned int position) override;
    // The scalar reply test sets no result for this call and expects 2, so the answer given here
    // is part of that test.
    eModifyBlockTypeResult ModifyBlock(std::uint32_t block, std::wstring name, eModifyBlockType type,
                                       unsigned int position) override;
    bool GetDefaultGrouplistStock() override;
    bool GetUserDefaultStock(std::string user, unsigned int value) override;
    std::shared_ptr<stQuoteExt> FetchQuoteData(std::uint32_t id) override;
    std::shared_ptr<std::vector<stQuote_T>> FetchQuoteData(std::vector<std::uint32_t> ids) override;
    std::shared_ptr<std::vector<stQuote_T>> FetchSortData(std::uint32_t block, eTitleID_T column,
                                                          unsigned int direction, unsigned int id,
                                                          unsigned int start, int rows) override;
    std::shared_ptr<stQuoteListFetchData> FetchFullSortData(std::vector<stTitleDesc> titles,
                                                            std::uint32_t block, bool passive) override;
    std::shared_ptr<std::vector<stFullSort_T>> FetchFullSortData(std::uint32_t block) override;
    // Each title is written as its two numbers with a slash: {1, 0} and {119, 4} give [1/0 119/4].
    std::shared_ptr<std::vector<stTitleFetchData>> FetchTitleData(std::vector<stTitleDesc> titles,
                                                                  std::uint32_t id, bool passive) override;
    std::shared_ptr<stQuoteListFetchData> FetchTitleListData(std::vector<stTitleDesc> titles,
                                                             std::vector<std::uint32_t> ids,
                                                             bool passive) override;
    // `rows` is signed while `start` is not: -30 has to arrive with its sign.
    std::shared_ptr<stQuoteListFetchData> FetchTitleSortData(std::vector<stTitleDesc> titles,
                                                             std::uint32_t block, eTitleID_T column,
                                                             unsigned int direction, unsigned int id,
                                                             unsigned int start, int rows,
                                                             bool passive) override;
    std::shared_ptr<stMinchartFetchData> FetchMinchartData(std::uint32_t id, std::int64_t from, int rows,
                                                           bool push, unsigned int tag) override;
    std::shared_ptr<stMinchartFetchData> FetchMinchartData2(std::uint32_t id, std::int64_t from, int days,
                                                            bool push, unsigned int tag,
                                                            bool matchStartDate) override;
    std::shared_ptr<stDealchartFetchData> FetchDealchartData(std::uint32_t id, std::int64_t from, int count,
                                                             bool push) override;
    std::shared_ptr<stPriceStatchartFetchData> FetchPriceStatchartData(std::uint32_t id, bool push) override;
    // The divided information is recorded as {time,mode}, for example {19700101080000000,2}.
    std::shared_ptr<stKchartFetchData> FetchKchartData(std::uint32_t id, eTimePeriod_T period,
                                                       stDividedInfo_T divided, std::int64_t start, int rows,
                                                       bool push, bool second) override;
    std::shared_ptr<stKchartFetchData> FetchKchartDataFromDB(std::uint32_t id, eTimePeriod_T period,
                                                             stDividedInfo_T divided, std::int64_t from,
                                                             std::int64_t to, bool flag1,
                                                             bool flag2) override;
    // The kinds are bytes, which a stream would print as characters; the tests expect them as
    // numbers, [3 250].
    std::shared_ptr<stMarketMonitorFetchData> FetchMarketMonitor(std::uint16_t market, unsigned int block,
                                                                 bool kindFilter,
                                                                 std::vector<std::uint8_t> kinds,
                                                                 std::uint64_t time, int count,
                                                                 bool noRequest, unsigned int tag) override;
    int UpdateUserIndex() override;
    std::shared_ptr<stUserIndex> GetUserIndex(int kind) override;
    std::shared_ptr<stUserIndexFile> GetUserIndexFile(int kind) override;
    int UpdateCloudSelectStock() override;
    // The string overload is recorded with quotes, ("600000",1,2,3), the one with four integers
    // without, (4,5,6,7).
    std::shared_ptr<stIndexRankingFetchData> FetchIndexRankingData(std::string code, int a, int b,
                                                                   int c) override;
    std::shared_ptr<stIndexRankingFetchData> FetchIndexRankingData(int a, int b, int c, int d) override;
    int UpdateIndexRankingData() override;
    bool CheckDB() override;
    int CloseDB() override;
    void LoadStaticData() override;
    int UpdateStaticData(std::string path, bool reload) override;
    int UpdateStaticDataEx(std::string path, bool reload, int form) override;
    // The record holds the user name and the length of the cookie, not its text: "sid=SECRET;"
    // becomes cookie:11.
    void SetUserInfo(const stUserInfo* info, bool syncNow) override;
    bool UserLogout() override;
    void set_request_networkio_option(bool on) override;
    int FetchURLData(unsigned int value, std::string url, int mode) override;
    // The scalar reply test expects 12 from here without setting it.
    int DownloadHisData(std::uint16_t market, std::vector<std::uint32_t> ids, int start, int end,
                        eTimePeriod_T period) override;
    void CancelBackgroundTask(int task) override;

private:
    // Has no body in this header, so it can be instantiated only where its definition is visible.
    template <typename... Args>
    void record(const char* name, const Args&... args);

    // Mutable because calls() is const and still has to lock.
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
    // No public function takes a name out again, so a name keeps throwing for the rest of the
    // test. GoogleTest makes a new fixture for each test, which starts with an empty set.
    std::set<std::string> throwing_;
    // By signal group: 2, 3, 9, 4, 5, 6, 8, 11 have their own, 0 stands for
    // every other kind (a pair that the data service never fires).
    std::map<int, boost::signals2::signal<DataArrivalSignature>> pull_, push_;
    // The three notice signals are not split by kind: a connected slot runs for each firing and
    // has to look at the arguments itself.
    boost::signals2::signal<EventNoticeSignature> event_;
    boost::signals2::signal<FetchDataNoticeSignature> fetchNotice_;
    boost::signals2::signal<UserIndexNoticeSignature> userIndex_;
};

}  // namespace feedhost::test
