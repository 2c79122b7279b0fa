/*
 * Holds one process-wide table of tick and price calls, first filled with lambdas that pass their
 * arguments straight to the feedgate functions. Callers get a const reference, so setTickDataApi
 * changes the very table they may already hold.
 */
#include "tick_data_api.h"

#include <utility>

#include "feedgate/api/feedgate_api.h"

namespace {

TickDataApi& currentTickApi() {
    static TickDataApi api = feedportTickDataApi();
    return api;
}

}  // namespace

TickDataApi feedportTickDataApi() {
    TickDataApi api;
    api.fetchDealchart = [](std::uint32_t id, std::int64_t from, int count, bool local_only) {
        return FetchDealchartData(id, from, count, local_only);
    };
    api.fetchPriceStatchart = [](std::uint32_t id, bool local_only) {
        return FetchPriceStatchartData(id, local_only);
    };
    api.fetchEventRegister = [](const FetchDataNoticeSlot& slot) { return FetchDataEventNoticeRegister(slot); };
    return api;
}

const TickDataApi& tickDataApi() { return currentTickApi(); }

void setTickDataApi(TickDataApi api) { currentTickApi() = std::move(api); }
