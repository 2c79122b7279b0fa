#pragma once
// The data service of the host: the exports of Feedgate.
//
// Locking: the network IO of Feedgate holds g_criticalsection while it
// stores an answer and fires the signals. Calls that change what the
// dispatch reads or fires (registrations, slot disconnection, subscriptions,
// the stores, the static tables, the user) and the fetches take the same
// lock, so they never run in the middle of a dispatched frame. The calls
// that wait on web services (user groups, indicator lists and rankings,
// cloud stock pool, the synchronisation of the user's groups that
// SetUserInfo asks for) run without it: holding it for an HTTP round trip
// would stall every data arrival.

#include <atomic>

#include "beside_job.h"
#include "data_service.h"

namespace feedhost {

class FeedgateService : public DataService {
public:
    boost::signals2::connection AttendDataPullRegister(eDataType_T type,
                                                       const DataArrivalSlot& slot) override;
    boost::signals2::connection AttendDataPushRegister(eDataType_T type,
                                                       const DataArrivalSlot& slot) override;
    boost::signals2::connection EventNoticeRegister(const EventNoticeSlot& slot) override;
    boost::signals2::connection FetchDataEventNoticeRegister(const FetchDataNoticeSlot& slot) override;
    boost::signals2::connection UpdateUserIndexNoticeRegister(const UserIndexNoticeSlot& slot) override;
    void Disconnect(boost::signals2::connection& connection) override;
    void AttendDataAddRef(std::uint32_t id, eDataType_T type, eTimePeriod_T period) override;
    void AttendDataRelease(std::uint32_t id, eDataType_T type, eTimePeriod_T period) override;
    bool AttendDataCheckRef(std::uint32_t id, eDataType_T type, eTimePeriod_T period) override;

    std::shared_ptr<stCommodity> FetchCommodityData(std::uint32_t id) override;
    std::shared_ptr<stCommodityFetchData> FetchCommodityData(std::vector<std::uint32_t> ids) override;
    std::shared_ptr<stCommodityFetchData> FetchCommodityDataByMarketID(unsigned int market) override;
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
    eModifyBlockTypeResult ModifyBlockCommodity(std::uint32_t block, std::vector<std::uint32_t> ids,
                                                eModifyBlockType type, unsigned int position) override;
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
    std::shared_ptr<std::vector<stTitleFetchData>> FetchTitleData(std::vector<stTitleDesc> titles,
                                                                  std::uint32_t id, bool passive) override;
    std::shared_ptr<stQuoteListFetchData> FetchTitleListData(std::vector<stTitleDesc> titles,
                                                             std::vector<std::uint32_t> ids,
                                                             bool passive) override;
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
    std::shared_ptr<stKchartFetchData> FetchKchartData(std::uint32_t id, eTimePeriod_T period,
                                                       stDividedInfo_T divided, std::int64_t start, int rows,
                                                       bool push, bool second) override;
    std::shared_ptr<stKchartFetchData> FetchKchartDataFromDB(std::uint32_t id, eTimePeriod_T period,
                                                             stDividedInfo_T divided, std::int64_t from,
                                                             std::int64_t to, bool flag1,
                                                             bool flag2) override;
    std::shared_ptr<stMarketMonitorFetchData> FetchMarketMonitor(std::uint16_t market, unsigned int block,
                                                                 bool kindFilter,
                                                                 std::vector<std::uint8_t> kinds,
                                                                 std::uint64_t time, int count,
                                                                 bool noRequest, unsigned int tag) override;

    int UpdateUserIndex() override;
    std::shared_ptr<stUserIndex> GetUserIndex(int kind) override;
    std::shared_ptr<stUserIndexFile> GetUserIndexFile(int kind) override;
    int UpdateCloudSelectStock() override;
    std::shared_ptr<stIndexRankingFetchData> FetchIndexRankingData(std::string code, int a, int b,
                                                                   int c) override;
    std::shared_ptr<stIndexRankingFetchData> FetchIndexRankingData(int a, int b, int c, int d) override;
    int UpdateIndexRankingData() override;

    bool CheckDB() override;
    int CloseDB() override;
    void LoadStaticData() override;
    int UpdateStaticData(std::string path, bool reload) override;
    int UpdateStaticDataEx(std::string path, bool reload, int form) override;
    void SetUserInfo(const stUserInfo* info, bool syncNow) override;
    bool UserLogout() override;

    void set_request_networkio_option(bool on) override;
    int FetchURLData(unsigned int value, std::string url, int mode) override;
    int DownloadHisData(std::uint16_t market, std::vector<std::uint32_t> ids, int start, int end,
                        eTimePeriod_T period) override;
    void CancelBackgroundTask(int task) override;

    // The heavy start-up: the first use of the data API builds the managers
    // and starts the network IO, which connects to the market-data servers;
    // the local stores are opened and prepared with it, before a client's
    // first call needs them.
    // Taken under the lock like every other first call, so that a client's
    // call that waits for the start-up never holds the lock the start-up
    // may need.
    void StartUp();
    // Writes the buffered K-lines to the history store; does nothing when
    // no client ever reached the data service (the managers were never built
    // and there is nothing to save).
    void SaveHistory();
    // Ends every worker thread of the data service (network IO, background
    // jobs, history saver) and the host's own synchronisation of the user's
    // groups; the host's last step before main returns.
    // Without g_criticalsection: the workers take it until they end.
    void StopWorkers();

private:
    template <typename F>
    auto locked(F&& f);
    template <typename F>
    auto unlocked(F&& f);

    std::atomic<bool> used_{false};
    // When a call last reached the data service (a client's, or the host's
    // own start-up), on the steady clock.
    std::atomic<BesideJob::Clock::rep> lastCall_{BesideJob::Clock::now().time_since_epoch().count()};
    void noteCall();
    // The custom-stock synchronisation that SetUserInfo asks for. A web
    // round trip whose change the block notice tells whenever it comes, it
    // lets the clients' calls go first: a terminal that has just been
    // handed the user opens its first screen with a dozen calls, which the
    // synchronisation's loading of the web library, its reads and its
    // writes would otherwise slow on a busy machine.
    void syncUserBlocks();
    BesideJob userBlockSync_{[this] { syncUserBlocks(); },
                             {[this] { return BesideJob::Clock::time_point(BesideJob::Clock::duration(lastCall_)); },
                              std::chrono::seconds(1), std::chrono::seconds(10)}};
};

}  // namespace feedhost
