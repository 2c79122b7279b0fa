#include "pipe_commands.h"

#include <algorithm>
#include <iterator>

#include "feedgate/api/feedgate_records.h"

namespace feedport {
namespace {

constexpr CommandKind O = CommandKind::OneWay;
constexpr CommandKind R = CommandKind::Request;

constexpr CommandInfo kTable[] = {
    {kAttendDataPullRegister, "AttendDataPullRegister", O},
    {kAttendDataPushRegister, "AttendDataPushRegister", O},
    {kEventNoticeRegister, "EventNoticeRegister", O},
    {kFetchDataEventNoticeRegister, "FetchDataEventNoticeRegister", O},
    {kUpdateUserIndexNoticeRegister, "UpdateUserIndexNoticeRegister", O},
    {kAttendDataAddRef, "AttendDataAddRef", O},
    {kAttendDataRelease, "AttendDataRelease", O},
    {kAttendDataCheckRef, "AttendDataCheckRef", R},
    {kFetchCommodityDataOne, "FetchCommodityData", R},
    {kFetchExchangeInfo, "FetchExchangeInfo", R},
    {kFetchMarketStatus, "FetchMarketStatus", R},
    {kFetchCommodity, "FetchCommodity", R},
    {kFetchCommodityDataList, "FetchCommodityData", R},
    {kFetchCommodityState, "FetchCommodityState", R},
    {kFetchCommodityDataByMarketID, "FetchCommodityDataByMarketID", R},
    {kFetchBlockData, "FetchBlockData", R},
    {kFetchParentBlock, "FetchParentBlock", R},
    {kFetchCommodityBlock, "FetchCommodityBlock", R},
    {kFetchIndexBlock, "FetchIndexBlock", R},
    {kFetchSubBlock, "FetchSubBlock", R},
    {kFetchBlockCommodity, "FetchBlockCommodity", R},
    {kModifyBlockCommodity, "ModifyBlockCommodity", R},
    {kModifyBlock, "ModifyBlock", R},
    {kFetchAllocateData, "FetchAllocateData", R},
    {kFetchFinancialData, "FetchFinancialData", R},
    {kFetchStaticData, "FetchStaticData", R},
    {kFetchTitleData, "FetchTitleData", R},
    {kFetchTitleListData, "FetchTitleListData", R},
    {kFetchTitleSortData, "FetchTitleSortData", R},
    {kFetchFullSortDataColumns, "FetchFullSortData", R},
    {kFetchPriceStatchartData, "FetchPriceStatchartData", R},
    {kFetchDealchartData, "FetchDealchartData", R},
    {kFetchMarketMonitor, "FetchMarketMonitor", R},
    {kFetchMinchartData, "FetchMinchartData", R},
    {kFetchMinchartData2, "FetchMinchartData2", R},
    {kFetchKchartData, "FetchKchartData", R},
    {kFetchQuoteDataOne, "FetchQuoteData", R},
    {kFetchQuoteDataList, "FetchQuoteData", R},
    {kFetchSortData, "FetchSortData", R},
    {kFetchFullSortDataBlock, "FetchFullSortData", R},
    {kFetchAllTitle, "FetchAllTitle", R},
    {kFetchURLData, "FetchURLData", R},
    {kDownloadHisData, "DownloadHisData", R},
    {kCancelBackgroundTask, "CancelBackgroundTask", O},
    {kUpdateStaticData, "UpdateStaticData", R},
    {kUpdateStaticDataEx, "UpdateStaticDataEx", R},
    {kLoadStaticData, "LoadStaticData", O},
    {kUserLogout, "UserLogout", R},
    {kCloseDB, "CloseDB", R},
    {kCheckDB, "CheckDB", R},
    {kSetUserInfo, "SetUserInfo", O},
    {kSetRequestNetworkioOption, "set_request_networkio_option", O},
    {kGetDefaultGrouplistStock, "GetDefaultGrouplistStock", R},
    {kGetUserDefaultStock, "GetUserDefaultStock", R},
    {kUpdateIndexRankingData, "UpdateIndexRankingData", R},
    {kUpdateUserIndex, "UpdateUserIndex", R},
    {kFetchIndexRankingDataCode, "FetchIndexRankingData", R},
    {kFetchIndexRankingDataNumber, "FetchIndexRankingData", R},
    {kGetUserIndex, "GetUserIndex", R},
    {kGetUserIndexFile, "GetUserIndexFile", R},
    {kFetchKchartDataFromDB, "FetchKchartDataFromDB", R},
    {kUpdateCloudSelectStock, "UpdateCloudSelectStock", R},
};

// The sizes above are the records' own.
static_assert(kCommoditySize == sizeof(stCommodity));
static_assert(kBlockSize == sizeof(stBlock));
static_assert(kAllocateSize == sizeof(stAllocate_T));
static_assert(kQuoteSize == sizeof(stQuote_T));
static_assert(kTitleSize == sizeof(stTitle));
static_assert(kFullSortSize == sizeof(stFullSort_T));
static_assert(kTitleDescSize == sizeof(stTitleDesc));
static_assert(kDividedInfoSize == sizeof(stDividedInfo_T));
static_assert(kUserInfoSize == sizeof(stUserInfo));
static_assert(kHistorySize == sizeof(stHistory_T));
static_assert(kMinuteSize == sizeof(stMinute_T));
static_assert(kDealSize == sizeof(stDeal_T));
static_assert(kPriceStatSize == sizeof(stPriceStat_T));

}  // namespace

int kindSlot(std::uint32_t dataType) {
    static constexpr std::uint32_t kServed[kKindSlots - 1] = {2, 3, 9, 5, 11, 6, 4, 8};
    for (int i = 0; i < kKindSlots - 1; ++i)
        if (kServed[i] == dataType) return i;
    return kKindSlots - 1;
}

const CommandInfo* commandTable(std::size_t& count) {
    count = std::size(kTable);
    return kTable;
}

std::optional<CommandInfo> findCommand(std::uint32_t id) {
    const auto it = std::lower_bound(std::begin(kTable), std::end(kTable), id,
                                     [](const CommandInfo& c, std::uint32_t v) { return c.id < v; });
    if (it == std::end(kTable) || it->id != id) return std::nullopt;
    return *it;
}

}  // namespace feedport
