/*
 * Routes the data calls of the charts through one replaceable table of functions. The table is
 * created on first use with entries that forward to Feedport; chartDataApi reads it and
 * setChartDataApi replaces its contents. ChartSignalLock is separate from the table and holds the
 * data API's critical section for a scope.
 */
#include "chart_data_api.h"

#include <utility>

#include "feedgate/api/feedgate_api.h"
#include "qvutility.h"

namespace {

ChartDataApi& current() {
    // A function-local static is built on the first call, so the table is ready even for code that
    // runs while other static objects are being constructed.
    static ChartDataApi api = feedportChartDataApi();
    return api;
}

}  // namespace

ChartDataApi feedportChartDataApi() {
    // Each call builds a fresh table and leaves the installed one alone; passing the result to
    // setChartDataApi restores the default.
    ChartDataApi api;
    api.fetchCommodity = [](std::uint32_t id) { return FetchCommodityData(id); };
    // The last argument of FetchKchartData is fixed to false here, and callers of the table have
    // no way to set it.
    api.fetchKchart = [](std::uint32_t id, eTimePeriod_T period, stDividedInfo_T divided, std::int64_t time, int count,
                         bool push) { return FetchKchartData(id, period, divided, time, count, push, false); };
    api.attendAddRef = [](std::uint32_t id, eDataType_T type, eTimePeriod_T period) {
        AttendDataAddRef(id, type, period);
    };
    api.attendRelease = [](std::uint32_t id, eDataType_T type, eTimePeriod_T period) {
        AttendDataRelease(id, type, period);
    };
    // The connection is handed back to the caller. Dropping a boost connection object does not
    // disconnect the slot, so the caller must disconnect it or hold it in a scoped connection.
    api.pullRegister = [](eDataType_T type, const DataArrivalSlot& slot) { return AttendDataPullRegister(type, slot); };
    api.pushRegister = [](eDataType_T type, const DataArrivalSlot& slot) { return AttendDataPushRegister(type, slot); };
    api.eventNoticeRegister = [](const EventNoticeSlot& slot) { return EventNoticeRegister(slot); };
    api.fetchUrl = [](unsigned value, std::string url, int mode) { return FetchURLData(value, std::move(url), mode); };
    api.fetchFinancial = [](std::vector<eTitleID_T> titles, std::uint32_t id) {
        return FetchFinancialData(std::move(titles), id);
    };
    api.fetchMinchart2 = [](std::uint32_t id, std::int64_t time, int days, bool request, unsigned owner,
                            bool single_day) { return FetchMinchartData2(id, time, days, request, owner, single_day); };
    api.fetchExchangeInfo = [](std::uint16_t exchange) { return FetchExchangeInfo(exchange); };
    api.fetchSubBlock = [](const wchar_t* number) { return FetchSubBlock(number); };
    api.fetchBlockCommodity = [](std::vector<std::uint32_t> blocks) { return FetchBlockCommodity(std::move(blocks)); };
    // The table carries the modify type and the result as plain int, so the enum conversions
    // happen only here; the type must be a valid eModifyBlockType value.
    api.modifyBlockCommodity = [](std::uint32_t block, std::vector<std::uint32_t> ids, int type, unsigned position) {
        return static_cast<int>(
            ModifyBlockCommodity(block, std::move(ids), static_cast<eModifyBlockType>(type), position));
    };
    api.fetchCommodityState = [](std::vector<std::uint32_t> ids) { return FetchCommodityState(std::move(ids)); };
    api.fetchCommodityBlock = [](std::uint32_t id, bool primary) { return FetchCommodityBlock(id, primary); };
    api.fetchTitleData = [](std::vector<stTitleDesc> titles, std::uint32_t id, bool passive) {
        return FetchTitleData(std::move(titles), id, passive);
    };
    api.getUserIndex = [](int kind) { return GetUserIndex(kind); };
    api.userIndexNoticeRegister = [](const UserIndexNoticeSlot& slot) { return UpdateUserIndexNoticeRegister(slot); };
    return api;
}

const ChartDataApi& chartDataApi() { return current(); }

// Assigns into the same static object, so references obtained earlier from chartDataApi see the
// new entries.
void setChartDataApi(ChartDataApi api) { current() = std::move(api); }

// Enter and Leave are paired by scope, and the class cannot be copied, so each Enter gets exactly
// one Leave, also when an exception unwinds the scope.
ChartSignalLock::ChartSignalLock() { g_criticalsection.Enter(); }
ChartSignalLock::~ChartSignalLock() { g_criticalsection.Leave(); }
