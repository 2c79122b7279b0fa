/*
 * Holds one process-wide table of callable entries and fills it by default with thin forwards to
 * the data API's free functions. Callers reach the table through dataApi, and setDataApi swaps its
 * contents in place, so a reference obtained earlier sees the new entries while a copied entry
 * keeps calling the old target.
 */
#include "data_api.h"

#include "feedgate/api/feedgate_api.h"
#include "qvutility.h"

namespace qvquote {
namespace {
// The table is built on the first call from either accessor, which avoids depending on the
// initialization order of globals. C++ guards that construction against concurrent first calls,
// but not a later assignment.
DataApi& current() {
    static DataApi api = feedportDataApi();
    return api;
}
}  // namespace

const DataApi& dataApi() { return current(); }
void setDataApi(DataApi api) { current() = std::move(api); }

// Each call builds a fresh table whose lambdas capture nothing, so it can be copied or kept
// freely; passing the result to setDataApi restores the default.
DataApi feedportDataApi() {
    DataApi a;
    a.attendDataPullRegister = [](eDataType_T t, const DataArrivalSlot& s) { return AttendDataPullRegister(t, s); };
    a.attendDataPushRegister = [](eDataType_T t, const DataArrivalSlot& s) { return AttendDataPushRegister(t, s); };
    a.attendDataAddRef = [](std::uint32_t id, eDataType_T t, eTimePeriod_T p) { AttendDataAddRef(id, t, p); };
    a.attendDataRelease = [](std::uint32_t id, eDataType_T t, eTimePeriod_T p) { AttendDataRelease(id, t, p); };
    a.fetchTitleSortData = [](std::vector<stTitleDesc> titles, std::uint32_t block, eTitleID_T sort, unsigned dir,
                              unsigned id, unsigned start, int rows, bool passive) {
        // The vector arrives by value and is moved on, sparing a second copy of the titles.
        return FetchTitleSortData(std::move(titles), block, sort, dir, id, start, rows, passive);
    };
    a.fetchFullSortData = [](std::vector<stTitleDesc> titles, std::uint32_t block, bool passive) {
        return FetchFullSortData(std::move(titles), block, passive);
    };
    a.fetchTitle = [](eTitleID_T id) { return FetchTitle(id); };
    a.fetchMarketMonitor = [](std::uint16_t kind, unsigned block, bool filter, std::vector<std::uint8_t> types,
                              std::uint64_t anchor, int count, bool local, unsigned tag) {
        return FetchMarketMonitor(kind, block, filter, std::move(types), anchor, count, local, tag);
    };
    a.fetchBlockData = [](std::uint32_t block) { return FetchBlockData(block); };
    a.fetchSubBlock = [](const wchar_t* no) { return FetchSubBlock(no); };
    a.fetchIndexBlock = [](std::uint32_t id) { return FetchIndexBlock(id); };
    a.fetchBlockCommodity = [](std::vector<std::uint32_t> blocks) { return FetchBlockCommodity(std::move(blocks)); };
    a.fetchCommodityData = [](std::uint32_t id) { return FetchCommodityData(id); };
    a.modifyBlockCommodity = [](std::uint32_t block, std::vector<std::uint32_t> ids, eModifyBlockType type,
                                unsigned position) { return ModifyBlockCommodity(block, std::move(ids), type, position); };
    // Enter and leave are separate entries on one global lock, so a caller must pair them on every
    // path, early returns included.
    a.enterCallbackLock = [] { g_criticalsection.Enter(); };
    a.leaveCallbackLock = [] { g_criticalsection.Leave(); };
    a.eventNoticeRegister = [](const EventNoticeSlot& slot) { return EventNoticeRegister(slot); };
    return a;
}

}  // namespace qvquote
