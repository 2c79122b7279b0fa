/*
 * Holds the one table through which the quote strip reaches the data service. The default entries
 * are thin lambdas that pass their arguments straight on, and setQuoteStripDataApi overwrites the
 * table in place, so callers that go through quoteStripDataApi() see the new entries from then on.
 * The lock class enters g_criticalsection when built and leaves it when destroyed.
 */
#include "quote_strip_data_api.h"

#include <utility>

#include "feedgate/api/feedgate_api.h"
#include "qvutility.h"

namespace {

QuoteStripDataApi& quoteStripCurrentApi() {
    // Built with the default entries at the first call, so it is ready whatever the order of
    // static initialisation.
    static QuoteStripDataApi api = feedportQuoteStripDataApi();
    return api;
}

}  // namespace

QuoteStripDataApi feedportQuoteStripDataApi() {
    QuoteStripDataApi api;
    api.fetchBlockCommodity = [](std::vector<std::uint32_t> blocks) { return FetchBlockCommodity(std::move(blocks)); };
    api.fetchTitleListData = [](std::vector<stTitleDesc> titles, std::vector<std::uint32_t> ids, bool refresh) {
        return FetchTitleListData(std::move(titles), std::move(ids), refresh);
    };
    api.attendAddRef = [](std::uint32_t id, eDataType_T type, eTimePeriod_T period) {
        AttendDataAddRef(id, type, period);
    };
    api.attendRelease = [](std::uint32_t id, eDataType_T type, eTimePeriod_T period) {
        AttendDataRelease(id, type, period);
    };
    api.pullRegister = [](eDataType_T type, const DataArrivalSlot& slot) { return AttendDataPullRegister(type, slot); };
    api.pushRegister = [](eDataType_T type, const DataArrivalSlot& slot) { return AttendDataPushRegister(type, slot); };
    api.eventNoticeRegister = [](const EventNoticeSlot& slot) { return EventNoticeRegister(slot); };
    return api;
}

const QuoteStripDataApi& quoteStripDataApi() { return quoteStripCurrentApi(); }

void setQuoteStripDataApi(QuoteStripDataApi api) { quoteStripCurrentApi() = std::move(api); }

QuoteStripSignalLock::QuoteStripSignalLock() { g_criticalsection.Enter(); }
QuoteStripSignalLock::~QuoteStripSignalLock() { g_criticalsection.Leave(); }
