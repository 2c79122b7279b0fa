/*
 * Puts an abstract class between the pipe command handlers and the code that produces the data, so
 * a handler knows only the reference in its CommandContext. Subscriptions hand back a signal
 * connection, which the caller keeps and later gives to Disconnect. The other operations are
 * single calls whose answer comes back as the return value, mostly behind a shared_ptr. The
 * interface holds no state of its own, so any order between calls is a matter for the
 * implementation and its callers.
 */
#pragma once
// The data API as the host calls it: one virtual operation per export of
// the data service that a pipe command reaches. The program binds it to the
// exports of Feedgate (feedgate_service.cpp); the tests bind it to a fake.
// Arguments and results are those of the exports; a result may be null,
// which the host answers as the default record.
//
// Thread safety: called from the threads of the connected clients at the
// same time; an implementation guards what it shares.

#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "feedgate/api/feedgate_records.h"
#include "feedgate/api/signal_types.h"

namespace feedhost {

// Everything but the destructor is pure virtual, so a new operation must be added to each concrete
// binding before that binding can be created again. Lists and strings are mostly taken by value: a
// handler that is done with its decoded argument can move it in, and the implementation can move
// it onward without a copy.
class DataService {
public:
    // Virtual so that an implementation can be destroyed through a pointer to this class.
    virtual ~DataService() = default;

    // Subscriptions and notices.
    virtual boost::signals2::connection AttendDataPullRegister(eDataType_T type,
                                                               const DataArrivalSlot& slot) = 0;
    // Same signature as the pull variant, so calling the wrong one of the two compiles without a
    // warning.
    virtual boost::signals2::connection AttendDataPushRegister(eDataType_T type,
                                                               const DataArrivalSlot& slot) = 0;
    // Dropping the returned connection does not end the subscription: a
    // boost::signals2::connection is only a handle. Keep it until it has been given to Disconnect.
    virtual boost::signals2::connection EventNoticeRegister(const EventNoticeSlot& slot) = 0;
    virtual boost::signals2::connection FetchDataEventNoticeRegister(const FetchDataNoticeSlot& slot) = 0;
    virtual boost::signals2::connection UpdateUserIndexNoticeRegister(const UserIndexNoticeSlot& slot) = 0;
    // Ends a connection made above so that its slot is not running and is
    // never called again once this returns.
    virtual void Disconnect(boost::signals2::connection& connection) = 0;
    // AddRef, Release and CheckRef name a reference by the same three values: id, type and period.
    // AddRef and Release return nothing; only CheckRef gives an answer. The id comes first here,
    // while the registrations above start with the type.
    virtual void AttendDataAddRef(std::uint32_t id, eDataType_T type, eTimePeriod_T period) = 0;
    virtual void AttendDataRelease(std::uint32_t id, eDataType_T type, eTimePeriod_T period) = 0;
    virtual bool AttendDataCheckRef(std::uint32_t id, eDataType_T type, eTimePeriod_T period) = 0;

    // Commodities, static tables, titles and blocks.
    virtual std::shared_ptr<stCommodity> FetchCommodityData(std::uint32_t id) = 0;
    // The argument picks the overload and with it the result type. A braced single value such as
    // {5} selects the one-id version above, because it converts straight to an integer; {5, 6} can
    // only become the vector. Name the vector type when a list of one is meant.
    virtual std::shared_ptr<stCommodityFetchData> FetchCommodityData(std::vector<std::uint32_t> ids) = 0;
    virtual std::shared_ptr<stCommodityFetchData> FetchCommodityDataByMarketID(unsigned int market) = 0;
    // The code is a bare pointer without a length, so the caller's string must be terminated and
    // must stay alive until the call returns.
    virtual std::shared_ptr<stCommodity> FetchCommodity(int market, const wchar_t* code) = 0;
    virtual std::shared_ptr<std::vector<stCommodityState>> FetchCommodityState(
        std::vector<std::uint32_t> ids) = 0;
    virtual std::shared_ptr<stExchangeInfo> FetchExchangeInfo(std::uint16_t exchange) = 0;
    // The market is 16 bits wide here but a full int in FetchCommodity and
    // FetchCommodityDataByMarketID. A wider value is cut silently on the way in: 65537 arrives as
    // 1.
    virtual std::shared_ptr<stMarketStatus_T> FetchMarketStatus(std::uint16_t market) = 0;
    virtual std::shared_ptr<std::vector<stAllocate_T>> FetchAllocateData(std::uint32_t id) = 0;
    virtual std::shared_ptr<std::vector<double>> FetchFinancialData(std::vector<eTitleID_T> titles,
                                                                    std::uint32_t id) = 0;
    // Unlike the plain doubles of FetchFinancialData, each element carries its own type. A reader
    // must use std::any_cast with exactly the stored type; a related type, such as int for
    // unsigned int, does not match.
    virtual std::shared_ptr<std::vector<std::any>> FetchStaticData(std::vector<eTitleID_T> titles,
                                                                   std::uint32_t id) = 0;
    virtual std::shared_ptr<std::vector<stTitle>> FetchAllTitle() = 0;
    virtual std::shared_ptr<stBlock> FetchBlockData(std::uint32_t block) = 0;
    virtual std::shared_ptr<std::vector<stBlock>> FetchCommodityBlock(std::uint32_t id, bool flag) = 0;
    virtual std::shared_ptr<std::vector<stBlock>> FetchIndexBlock(std::uint32_t id) = 0;
    // Takes the block as text, while the neighbouring block calls take a number; the pointer rule
    // of FetchCommodity holds here too.
    virtual std::shared_ptr<std::vector<stBlock>> FetchSubBlock(const wchar_t* blockno) = 0;
    virtual std::shared_ptr<std::vector<stBlock>> FetchParentBlock(std::uint32_t block) = 0;
    virtual std::shared_ptr<std::vector<std::uint32_t>> FetchBlockCommodity(
        std::vector<std::uint32_t> blocks) = 0;
    // The result is an enum value, not a pointer, so this call and ModifyBlock have no null result
    // to be replaced by a default.
    virtual eModifyBlockTypeResult ModifyBlockCommodity(std::uint32_t block, std::vector<std::uint32_t> ids,
                                                        eModifyBlockType type, unsigned int position) = 0;
    virtual eModifyBlockTypeResult ModifyBlock(std::uint32_t block, std::wstring name, eModifyBlockType type,
                                               unsigned int position) = 0;
    virtual bool GetDefaultGrouplistStock() = 0;
    virtual bool GetUserDefaultStock(std::string user, unsigned int value) = 0;

    // Quotes, lists and sorts.
    virtual std::shared_ptr<stQuoteExt> FetchQuoteData(std::uint32_t id) = 0;
    virtual std::shared_ptr<std::vector<stQuote_T>> FetchQuoteData(std::vector<std::uint32_t> ids) = 0;
    // direction, id and start are three unsigned values in a row, so swapped arguments compile
    // unnoticed. The same run occurs in FetchTitleSortData.
    virtual std::shared_ptr<std::vector<stQuote_T>> FetchSortData(std::uint32_t block, eTitleID_T column,
                                                                  unsigned int direction, unsigned int id,
                                                                  unsigned int start, int rows) = 0;
    virtual std::shared_ptr<stQuoteListFetchData> FetchFullSortData(std::vector<stTitleDesc> titles,
                                                                    std::uint32_t block, bool passive) = 0;
    // Told apart from the overload above by its argument count alone; it takes no titles and
    // returns another record type.
    virtual std::shared_ptr<std::vector<stFullSort_T>> FetchFullSortData(std::uint32_t block) = 0;
    virtual std::shared_ptr<std::vector<stTitleFetchData>> FetchTitleData(std::vector<stTitleDesc> titles,
                                                                          std::uint32_t id, bool passive) = 0;
    virtual std::shared_ptr<stQuoteListFetchData> FetchTitleListData(std::vector<stTitleDesc> titles,
                                                                     std::vector<std::uint32_t> ids,
                                                                     bool passive) = 0;
    virtual std::shared_ptr<stQuoteListFetchData> FetchTitleSortData(std::vector<stTitleDesc> titles,
                                                                     std::uint32_t block, eTitleID_T column,
                                                                     unsigned int direction, unsigned int id,
                                                                     unsigned int start, int rows,
                                                                     bool passive) = 0;

    // Charts and market monitor.
    virtual std::shared_ptr<stMinchartFetchData> FetchMinchartData(std::uint32_t id, std::int64_t from,
                                                                   int rows, bool push, unsigned int tag) = 0;
    // Not a drop-in for FetchMinchartData: the third argument is named as days here and as rows
    // there.
    virtual std::shared_ptr<stMinchartFetchData> FetchMinchartData2(std::uint32_t id, std::int64_t from,
                                                                    int days, bool push, unsigned int tag,
                                                                    bool matchStartDate) = 0;
    virtual std::shared_ptr<stDealchartFetchData> FetchDealchartData(std::uint32_t id, std::int64_t from,
                                                                     int count, bool push) = 0;
    virtual std::shared_ptr<stPriceStatchartFetchData> FetchPriceStatchartData(std::uint32_t id,
                                                                               bool push) = 0;
    virtual std::shared_ptr<stKchartFetchData> FetchKchartData(std::uint32_t id, eTimePeriod_T period,
                                                               stDividedInfo_T divided, std::int64_t start,
                                                               int rows, bool push, bool second) = 0;
    // Bounded by from and to, where FetchKchartData takes a start and a number of rows.
    virtual std::shared_ptr<stKchartFetchData> FetchKchartDataFromDB(std::uint32_t id, eTimePeriod_T period,
                                                                     stDividedInfo_T divided,
                                                                     std::int64_t from, std::int64_t to,
                                                                     bool flag1, bool flag2) = 0;
    // The flag travels apart from the list, so an empty list with the filter on can be told from
    // no filter at all.
    virtual std::shared_ptr<stMarketMonitorFetchData> FetchMarketMonitor(
        std::uint16_t market, unsigned int block, bool kindFilter, std::vector<std::uint8_t> kinds,
        std::uint64_t time, int count, bool noRequest, unsigned int tag) = 0;

    // User indicators.
    virtual int UpdateUserIndex() = 0;
    virtual std::shared_ptr<stUserIndex> GetUserIndex(int kind) = 0;
    virtual std::shared_ptr<stUserIndexFile> GetUserIndexFile(int kind) = 0;
    virtual int UpdateCloudSelectStock() = 0;
    virtual std::shared_ptr<stIndexRankingFetchData> FetchIndexRankingData(std::string code, int a, int b,
                                                                           int c) = 0;
    // Both overloads take four arguments; the type of the first one, text or int, decides between
    // them.
    virtual std::shared_ptr<stIndexRankingFetchData> FetchIndexRankingData(int a, int b, int c, int d) = 0;
    virtual int UpdateIndexRankingData() = 0;

    // Static data, databases and users.
    virtual bool CheckDB() = 0;
    virtual int CloseDB() = 0;
    virtual void LoadStaticData() = 0;
    virtual int UpdateStaticData(std::string path, bool reload) = 0;
    virtual int UpdateStaticDataEx(std::string path, bool reload, int form) = 0;
    // The record is only lent for the call. Work that syncNow asks for may still be outstanding on
    // return, so an implementation must not keep the pointer for it.
    virtual void SetUserInfo(const stUserInfo* info, bool syncNow) = 0;
    virtual bool UserLogout() = 0;

    // Network and background tasks.
    virtual void set_request_networkio_option(bool on) = 0;
    virtual int FetchURLData(unsigned int value, std::string url, int mode) = 0;
    virtual int DownloadHisData(std::uint16_t market, std::vector<std::uint32_t> ids, int start, int end,
                                eTimePeriod_T period) = 0;
    virtual void CancelBackgroundTask(int task) = 0;
};

}  // namespace feedhost
