#include "request_encoders.h"

#include "pipe_message.h"

namespace feedport::request {
namespace {

std::vector<std::uint32_t> titleIds(const std::vector<eTitleID_T>& titles) {
    return {titles.begin(), titles.end()};
}

Message triple(PipeCommand c, std::uint32_t id, eDataType_T type, eTimePeriod_T period) {
    return PipeMessage().u32(id).u32(static_cast<std::uint32_t>(type)).u32(static_cast<std::uint32_t>(period)).finish(c);
}

}  // namespace

Message Empty(PipeCommand id) { return PipeMessage().finish(id); }

Message AttendDataPullRegister(eDataType_T type) {
    return PipeMessage().u32(static_cast<std::uint32_t>(type)).finish(kAttendDataPullRegister);
}
Message AttendDataPushRegister(eDataType_T type) {
    return PipeMessage().u32(static_cast<std::uint32_t>(type)).finish(kAttendDataPushRegister);
}
Message AttendDataAddRef(std::uint32_t id, eDataType_T type, eTimePeriod_T period) {
    return triple(kAttendDataAddRef, id, type, period);
}
Message AttendDataRelease(std::uint32_t id, eDataType_T type, eTimePeriod_T period) {
    return triple(kAttendDataRelease, id, type, period);
}
Message AttendDataCheckRef(std::uint32_t id, eDataType_T type, eTimePeriod_T period) {
    return triple(kAttendDataCheckRef, id, type, period);
}
Message FetchCommodityData(std::uint32_t id) { return PipeMessage().u32(id).finish(kFetchCommodityDataOne); }
Message FetchExchangeInfo(std::uint16_t market) { return PipeMessage().u16(market).finish(kFetchExchangeInfo); }
Message FetchMarketStatus(std::uint16_t market) { return PipeMessage().u16(market).finish(kFetchMarketStatus); }
Message FetchCommodity(int market, const wchar_t* code) {
    return PipeMessage().i32(market).flagged(code).finish(kFetchCommodity);
}
Message FetchCommodityData(const std::vector<std::uint32_t>& ids) {
    return PipeMessage().u32List(ids).finish(kFetchCommodityDataList);
}
Message FetchCommodityState(const std::vector<std::uint32_t>& ids) {
    return PipeMessage().u32List(ids).finish(kFetchCommodityState);
}
Message FetchCommodityDataByMarketID(unsigned int market) {
    return PipeMessage().u32(market).finish(kFetchCommodityDataByMarketID);
}
Message FetchBlockData(std::uint32_t block) { return PipeMessage().u32(block).finish(kFetchBlockData); }
Message FetchParentBlock(std::uint32_t block) { return PipeMessage().u32(block).finish(kFetchParentBlock); }
Message FetchCommodityBlock(std::uint32_t id, bool flag) {
    return PipeMessage().u32(id).boolean(flag).finish(kFetchCommodityBlock);
}
Message FetchIndexBlock(std::uint32_t id) { return PipeMessage().u32(id).finish(kFetchIndexBlock); }
Message FetchSubBlock(const wchar_t* blockno) { return PipeMessage().flagged(blockno).finish(kFetchSubBlock); }
Message FetchBlockCommodity(const std::vector<std::uint32_t>& blocks) {
    return PipeMessage().u32List(blocks).finish(kFetchBlockCommodity);
}
Message ModifyBlockCommodity(std::uint32_t block, const std::vector<std::uint32_t>& ids, eModifyBlockType type,
                             unsigned int position) {
    return PipeMessage().u32(block).u32List(ids).u32(static_cast<std::uint32_t>(type)).u32(position).finish(
        kModifyBlockCommodity);
}
Message ModifyBlock(std::uint32_t block, const std::wstring& name, eModifyBlockType type, unsigned int position) {
    return PipeMessage().u32(block).flagged(name).u32(static_cast<std::uint32_t>(type)).u32(position).finish(kModifyBlock);
}
Message FetchAllocateData(std::uint32_t id) { return PipeMessage().u32(id).finish(kFetchAllocateData); }
Message FetchFinancialData(const std::vector<eTitleID_T>& titles, std::uint32_t id) {
    return PipeMessage().u32List(titleIds(titles)).u32(id).finish(kFetchFinancialData);
}
Message FetchStaticData(const std::vector<eTitleID_T>& titles, std::uint32_t id) {
    return PipeMessage().u32List(titleIds(titles)).u32(id).finish(kFetchStaticData);
}
Message FetchTitleData(const std::vector<stTitleDesc>& titles, std::uint32_t id, bool passive) {
    return PipeMessage().blockList(titles).u32(id).boolean(passive).finish(kFetchTitleData);
}
Message FetchTitleListData(const std::vector<stTitleDesc>& titles, const std::vector<std::uint32_t>& ids, bool passive) {
    return PipeMessage().blockList(titles).u32List(ids).boolean(passive).finish(kFetchTitleListData);
}
Message FetchTitleSortData(const std::vector<stTitleDesc>& titles, std::uint32_t block, eTitleID_T column,
                           unsigned int direction, unsigned int id, unsigned int start, int rows, bool passive) {
    return PipeMessage()
        .blockList(titles)
        .u32(block)
        .u32(static_cast<std::uint32_t>(column))
        .u32(direction)
        .u32(id)
        .u32(start)
        .i32(rows)
        .boolean(passive)
        .finish(kFetchTitleSortData);
}
Message FetchFullSortData(const std::vector<stTitleDesc>& titles, std::uint32_t block, bool passive) {
    return PipeMessage().blockList(titles).u32(block).boolean(passive).finish(kFetchFullSortDataColumns);
}
Message FetchPriceStatchartData(std::uint32_t id, bool push) {
    return PipeMessage().u32(id).boolean(push).finish(kFetchPriceStatchartData);
}
Message FetchDealchartData(std::uint32_t id, std::int64_t from, int count, bool push) {
    return PipeMessage().u32(id).i64(from).i32(count).boolean(push).finish(kFetchDealchartData);
}
Message FetchMarketMonitor(std::uint16_t market, unsigned int block, bool kindFilter,
                           const std::vector<std::uint8_t>& kinds, std::uint64_t time, int count, bool noRequest,
                           unsigned int tag) {
    PipeMessage m;
    m.u16(market).u32(block).boolean(kindFilter).u32(static_cast<std::uint32_t>(kinds.size()));
    for (std::uint8_t k : kinds) m.u8(k);
    return m.u64(time).i32(count).boolean(noRequest).u32(tag).finish(kFetchMarketMonitor);
}
Message FetchMinchartData(std::uint32_t id, std::int64_t from, int rows, bool push, unsigned int tag) {
    return PipeMessage().u32(id).i64(from).i32(rows).boolean(push).u32(tag).finish(kFetchMinchartData);
}
Message FetchMinchartData2(std::uint32_t id, std::int64_t from, int days, bool push, unsigned int tag,
                           bool matchStartDate) {
    return PipeMessage().u32(id).i64(from).i32(days).boolean(push).u32(tag).boolean(matchStartDate).finish(
        kFetchMinchartData2);
}
Message FetchKchartData(std::uint32_t id, eTimePeriod_T period, const stDividedInfo_T& divided, std::int64_t start,
                        int rows, bool push, bool second) {
    return PipeMessage()
        .u32(id)
        .u32(static_cast<std::uint32_t>(period))
        .block(divided)
        .i64(start)
        .i32(rows)
        .boolean(push)
        .boolean(second)
        .finish(kFetchKchartData);
}
Message FetchQuoteData(std::uint32_t id) { return PipeMessage().u32(id).finish(kFetchQuoteDataOne); }
Message FetchQuoteData(const std::vector<std::uint32_t>& ids) {
    return PipeMessage().u32List(ids).finish(kFetchQuoteDataList);
}
Message FetchSortData(std::uint32_t block, eTitleID_T column, unsigned int direction, unsigned int id,
                      unsigned int start, int rows) {
    return PipeMessage()
        .u32(block)
        .u32(static_cast<std::uint32_t>(column))
        .u32(direction)
        .u32(id)
        .u32(start)
        .i32(rows)
        .finish(kFetchSortData);
}
Message FetchFullSortData(std::uint32_t block) { return PipeMessage().u32(block).finish(kFetchFullSortDataBlock); }
Message FetchURLData(unsigned int number, const std::string& url, int mode) {
    return PipeMessage().u32(number).flagged(url).i32(mode).finish(kFetchURLData);
}
Message DownloadHisData(std::uint16_t market, const std::vector<std::uint32_t>& ids, int start, int end,
                        eTimePeriod_T period) {
    return PipeMessage().u16(market).u32List(ids).i32(start).i32(end).u32(static_cast<std::uint32_t>(period)).finish(
        kDownloadHisData);
}
Message CancelBackgroundTask(int task) { return PipeMessage().i32(task).finish(kCancelBackgroundTask); }
Message UpdateStaticData(const std::string& path, bool reload) {
    return PipeMessage().flagged(path).boolean(reload).finish(kUpdateStaticData);
}
Message UpdateStaticDataEx(const std::string& path, bool reload, int form) {
    return PipeMessage().flagged(path).boolean(reload).i32(form).finish(kUpdateStaticDataEx);
}
Message SetUserInfo(const stUserInfo& info, bool flag) {
    return PipeMessage().block(info).boolean(flag).finish(kSetUserInfo);
}
Message set_request_networkio_option(bool on) {
    return PipeMessage().boolean(on).finish(kSetRequestNetworkioOption);
}
Message GetUserDefaultStock(const std::string& user, unsigned int value) {
    return PipeMessage().flagged(user).u32(value).finish(kGetUserDefaultStock);
}
Message FetchIndexRankingData(const std::string& code, int a, int b, int c) {
    return PipeMessage().flagged(code).i32(a).i32(b).i32(c).finish(kFetchIndexRankingDataCode);
}
Message FetchIndexRankingData(int a, int b, int c, int d) {
    return PipeMessage().i32(a).i32(b).i32(c).i32(d).finish(kFetchIndexRankingDataNumber);
}
Message GetUserIndex(int kind) { return PipeMessage().i32(kind).finish(kGetUserIndex); }
Message GetUserIndexFile(int kind) { return PipeMessage().i32(kind).finish(kGetUserIndexFile); }
Message FetchKchartDataFromDB(std::uint32_t id, eTimePeriod_T period, const stDividedInfo_T& divided,
                              std::int64_t from, std::int64_t to, bool flag1, bool flag2) {
    return PipeMessage()
        .u32(id)
        .u32(static_cast<std::uint32_t>(period))
        .block(divided)
        .i64(from)
        .i64(to)
        .boolean(flag1)
        .boolean(flag2)
        .finish(kFetchKchartDataFromDB);
}

}  // namespace feedport::request
