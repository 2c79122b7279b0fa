#pragma once
// The data-API calls of the tick list and the price table that the chart
// table (chart_data_api.h) does not hold: ticks, price statistics and the
// fetch-data notice. By default every entry calls Feedport; a test may
// install its own table (a recording double) and put the default back.
//
// Threads: install a table only while no tick or price data object exists.

#include <cstdint>
#include <functional>
#include <memory>

#include "feedgate/api/chart_records.h"
#include "feedgate/api/signal_types.h"

struct TickDataApi {
    // Ticks of a goods: id, anchor (seconds since 1970), count (negative:
    // ending at the anchor), local only (no request to the network).
    std::function<std::shared_ptr<stDealchartFetchData>(std::uint32_t, std::int64_t, int, bool)> fetchDealchart;
    // Price statistics of the day: id, local only.
    std::function<std::shared_ptr<stPriceStatchartFetchData>(std::uint32_t, bool)> fetchPriceStatchart;
    std::function<boost::signals2::connection(const FetchDataNoticeSlot&)> fetchEventRegister;
};

const TickDataApi& tickDataApi();
TickDataApi feedportTickDataApi();
void setTickDataApi(TickDataApi api);

// Messages the tick and price data objects post to their host window
// (wParam 0 pull, 1 push; lParam the goods id).
inline constexpr std::uint32_t UM_PRICESTATCOMING = 45424;
inline constexpr std::uint32_t UM_DEALDATACOMING = 45425;
