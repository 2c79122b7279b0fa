#pragma once
// The data pipe between the client library and its host program: message
// header, command ids and the sizes of the records that cross it as raw
// bytes. Shared by the request encoders, the reply decoders, the host and
// the tests.
//
// Replies and pushed messages: a reply repeats its request's id, and the
// reply to FetchKchartDataFromDB (85) has an id inside the range of the
// incoming messages (65 to 86). The id alone therefore cannot tell them
// apart; the transport does: Pipelink sends replies and pushes as frames of
// different kinds, pipelink_reply reads only reply frames and the callback
// sees only pushes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace feedport {

// Message header: u32 command id, u32 total length (header included).
inline constexpr std::size_t kHeaderSize = 8;
// First allocation of a message buffer, and the step it grows by.
inline constexpr std::uint32_t kBufferStep = 8192;

enum PipeCommand : std::uint32_t {
    kAttendDataPullRegister = 1,
    kAttendDataPushRegister = 2,
    kEventNoticeRegister = 3,
    kFetchDataEventNoticeRegister = 4,
    kUpdateUserIndexNoticeRegister = 5,
    kAttendDataAddRef = 6,
    kAttendDataRelease = 7,
    kAttendDataCheckRef = 8,
    kFetchCommodityDataOne = 9,
    kFetchExchangeInfo = 10,
    kFetchMarketStatus = 11,
    kFetchCommodity = 12,
    kFetchCommodityDataList = 13,
    kFetchCommodityState = 14,
    kFetchCommodityDataByMarketID = 15,
    kFetchBlockData = 16,
    kFetchParentBlock = 17,
    kFetchCommodityBlock = 18,
    kFetchIndexBlock = 19,
    kFetchSubBlock = 20,
    kFetchBlockCommodity = 21,
    kModifyBlockCommodity = 22,
    kModifyBlock = 23,
    kFetchAllocateData = 24,
    kFetchFinancialData = 25,
    kFetchStaticData = 26,
    kFetchTitleData = 27,
    kFetchTitleListData = 28,
    kFetchTitleSortData = 29,
    kFetchFullSortDataColumns = 30,
    kFetchPriceStatchartData = 31,
    kFetchDealchartData = 32,
    kFetchMarketMonitor = 33,
    kFetchMinchartData = 35,
    kFetchMinchartData2 = 36,
    kFetchKchartData = 37,
    kFetchQuoteDataOne = 38,
    kFetchQuoteDataList = 39,
    kFetchSortData = 40,
    kFetchFullSortDataBlock = 41,
    kFetchAllTitle = 43,
    kFetchURLData = 44,
    kDownloadHisData = 45,
    kCancelBackgroundTask = 46,
    kUpdateStaticData = 48,
    kUpdateStaticDataEx = 49,
    kLoadStaticData = 50,
    kUserLogout = 51,
    kCloseDB = 52,
    kCheckDB = 53,
    kSetUserInfo = 54,
    kSetRequestNetworkioOption = 55,
    kGetDefaultGrouplistStock = 56,
    kGetUserDefaultStock = 58,
    kUpdateIndexRankingData = 59,
    kUpdateUserIndex = 60,
    kFetchIndexRankingDataCode = 61,
    kFetchIndexRankingDataNumber = 62,
    kGetUserIndex = 63,
    kGetUserIndexFile = 64,
    kFetchKchartDataFromDB = 85,
    kUpdateCloudSelectStock = 88,
};

// The pipe's name; Pipelink maps it to a socket in the per-user runtime folder.
inline constexpr const char* kPipeName = "\\\\.\\PIPE\\TalvorFeedhost-";

// Ids of the messages the host pushes on its own.
inline constexpr std::uint32_t kIncomingFirst = 65;
inline constexpr std::uint32_t kIncomingLast = 86;
// 65 + 2 * slot is the pull message of a kind slot, 66 + 2 * slot its push.
inline constexpr std::uint32_t kDataArrivalFirst = 65;
inline constexpr std::uint32_t kDataArrivalLast = 82;
inline constexpr std::uint32_t kEventNoticeMessage = 83;
inline constexpr std::uint32_t kFetchDataNoticeMessage = 84;
inline constexpr std::uint32_t kUserIndexNoticeMessage = 86;
// Kind slots of the data-arrival signals: 2, 3, 9, 5, 11, 6, 4, 8, then
// one slot for every other data kind.
inline constexpr int kKindSlots = 9;
int kindSlot(std::uint32_t dataType);

// Records that travel as sized records (u32 length, then the bytes).
inline constexpr std::uint32_t kCommoditySize = 156;
inline constexpr std::uint32_t kBlockSize = 124;
inline constexpr std::uint32_t kAllocateSize = 76;
inline constexpr std::uint32_t kMarketStatusSize = 11;
// Records that travel as blocks (the bytes alone).
inline constexpr std::uint32_t kQuoteSize = 240;
inline constexpr std::uint32_t kTitleSize = 712;
inline constexpr std::uint32_t kFullSortSize = 20;
inline constexpr std::uint32_t kTitleDescSize = 8;
inline constexpr std::uint32_t kDividedInfoSize = 12;
inline constexpr std::uint32_t kUserInfoSize = 1088;
inline constexpr std::uint32_t kHistorySize = 48;
inline constexpr std::uint32_t kMinuteSize = 40;
inline constexpr std::uint32_t kDealSize = 44;
inline constexpr std::uint32_t kPriceStatSize = 24;

enum class CommandKind { OneWay, Request };

struct CommandInfo {
    PipeCommand id;
    std::string_view call;  // the data-API call it carries
    CommandKind kind;
};

namespace command_kinds {
inline constexpr CommandKind O = CommandKind::OneWay;
inline constexpr CommandKind R = CommandKind::Request;

}  // namespace command_kinds

// Every command the client sends, in id order; the one place that names
// them and says which are answered. The host serves exactly these.
inline constexpr CommandInfo kCommandTable[] = {
    {kAttendDataPullRegister, "AttendDataPullRegister", command_kinds::O},
    {kAttendDataPushRegister, "AttendDataPushRegister", command_kinds::O},
    {kEventNoticeRegister, "EventNoticeRegister", command_kinds::O},
    {kFetchDataEventNoticeRegister, "FetchDataEventNoticeRegister", command_kinds::O},
    {kUpdateUserIndexNoticeRegister, "UpdateUserIndexNoticeRegister", command_kinds::O},
    {kAttendDataAddRef, "AttendDataAddRef", command_kinds::O},
    {kAttendDataRelease, "AttendDataRelease", command_kinds::O},
    {kAttendDataCheckRef, "AttendDataCheckRef", command_kinds::R},
    {kFetchCommodityDataOne, "FetchCommodityData", command_kinds::R},
    {kFetchExchangeInfo, "FetchExchangeInfo", command_kinds::R},
    {kFetchMarketStatus, "FetchMarketStatus", command_kinds::R},
    {kFetchCommodity, "FetchCommodity", command_kinds::R},
    {kFetchCommodityDataList, "FetchCommodityData", command_kinds::R},
    {kFetchCommodityState, "FetchCommodityState", command_kinds::R},
    {kFetchCommodityDataByMarketID, "FetchCommodityDataByMarketID", command_kinds::R},
    {kFetchBlockData, "FetchBlockData", command_kinds::R},
    {kFetchParentBlock, "FetchParentBlock", command_kinds::R},
    {kFetchCommodityBlock, "FetchCommodityBlock", command_kinds::R},
    {kFetchIndexBlock, "FetchIndexBlock", command_kinds::R},
    {kFetchSubBlock, "FetchSubBlock", command_kinds::R},
    {kFetchBlockCommodity, "FetchBlockCommodity", command_kinds::R},
    {kModifyBlockCommodity, "ModifyBlockCommodity", command_kinds::R},
    {kModifyBlock, "ModifyBlock", command_kinds::R},
    {kFetchAllocateData, "FetchAllocateData", command_kinds::R},
    {kFetchFinancialData, "FetchFinancialData", command_kinds::R},
    {kFetchStaticData, "FetchStaticData", command_kinds::R},
    {kFetchTitleData, "FetchTitleData", command_kinds::R},
    {kFetchTitleListData, "FetchTitleListData", command_kinds::R},
    {kFetchTitleSortData, "FetchTitleSortData", command_kinds::R},
    {kFetchFullSortDataColumns, "FetchFullSortData", command_kinds::R},
    {kFetchPriceStatchartData, "FetchPriceStatchartData", command_kinds::R},
    {kFetchDealchartData, "FetchDealchartData", command_kinds::R},
    {kFetchMarketMonitor, "FetchMarketMonitor", command_kinds::R},
    {kFetchMinchartData, "FetchMinchartData", command_kinds::R},
    {kFetchMinchartData2, "FetchMinchartData2", command_kinds::R},
    {kFetchKchartData, "FetchKchartData", command_kinds::R},
    {kFetchQuoteDataOne, "FetchQuoteData", command_kinds::R},
    {kFetchQuoteDataList, "FetchQuoteData", command_kinds::R},
    {kFetchSortData, "FetchSortData", command_kinds::R},
    {kFetchFullSortDataBlock, "FetchFullSortData", command_kinds::R},
    {kFetchAllTitle, "FetchAllTitle", command_kinds::R},
    {kFetchURLData, "FetchURLData", command_kinds::R},
    {kDownloadHisData, "DownloadHisData", command_kinds::R},
    {kCancelBackgroundTask, "CancelBackgroundTask", command_kinds::O},
    {kUpdateStaticData, "UpdateStaticData", command_kinds::R},
    {kUpdateStaticDataEx, "UpdateStaticDataEx", command_kinds::R},
    {kLoadStaticData, "LoadStaticData", command_kinds::O},
    {kUserLogout, "UserLogout", command_kinds::R},
    {kCloseDB, "CloseDB", command_kinds::R},
    {kCheckDB, "CheckDB", command_kinds::R},
    {kSetUserInfo, "SetUserInfo", command_kinds::O},
    {kSetRequestNetworkioOption, "set_request_networkio_option", command_kinds::O},
    {kGetDefaultGrouplistStock, "GetDefaultGrouplistStock", command_kinds::R},
    {kGetUserDefaultStock, "GetUserDefaultStock", command_kinds::R},
    {kUpdateIndexRankingData, "UpdateIndexRankingData", command_kinds::R},
    {kUpdateUserIndex, "UpdateUserIndex", command_kinds::R},
    {kFetchIndexRankingDataCode, "FetchIndexRankingData", command_kinds::R},
    {kFetchIndexRankingDataNumber, "FetchIndexRankingData", command_kinds::R},
    {kGetUserIndex, "GetUserIndex", command_kinds::R},
    {kGetUserIndexFile, "GetUserIndexFile", command_kinds::R},
    {kFetchKchartDataFromDB, "FetchKchartDataFromDB", command_kinds::R},
    {kUpdateCloudSelectStock, "UpdateCloudSelectStock", command_kinds::R},
};

// The entry of `id`, also at compile time; null for an id the client never sends.
constexpr const CommandInfo* commandInfo(std::uint32_t id) {
    for (const CommandInfo& c : kCommandTable)
        if (c.id == id) return &c;
    return nullptr;
}

// The table and its length.
const CommandInfo* commandTable(std::size_t& count);
// The entry of `id`; none for an id the client never sends.
std::optional<CommandInfo> findCommand(std::uint32_t id);

}  // namespace feedport
