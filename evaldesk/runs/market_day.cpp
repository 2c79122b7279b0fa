/*
 * Takes the time from the market status of the data API, and falls back to the wall clock when the
 * fetch is unset, returns null or gives no positive time.
 */
#include "market_day.h"

#include <ctime>

#include "datahelpers/qvtime.h"
#include "quantcore/data/data_api.h"

namespace evaldesk {

namespace {
constexpr std::uint16_t kShanghai = 1;
}  // namespace

std::int64_t marketNow() {
    const auto& fetch = quantcore::data::dataApi().fetchMarketStatus;
    const auto status = fetch ? fetch(kShanghai) : nullptr;
    if (status && status->time > 0) {
        const std::int64_t seconds = qvtime_to_time_t(static_cast<qvtime>(status->time));
        if (seconds > 0) return seconds;
    }
    return static_cast<std::int64_t>(std::time(nullptr));
}

}  // namespace evaldesk
