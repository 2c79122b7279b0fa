#pragma once
// Trading minutes of a day from the exchange's stretches of trading hours.

#include <cstdint>
#include <vector>

// One stretch of trading hours, hhmm; the sign of either end is ignored.
struct stTradeHours {
    std::int16_t open = 0;
    std::int16_t close = 0;
};

// Minutes of one stretch, one across midnight included. A close hour that is
// not on the clock 1..24 (0) counts a full day; an open hour 0 counts as 24.
int get_SessionMinutes(const stTradeHours& stretch);
// Sum over the stretches whose open and close differ.
int get_TradeMinutes(const std::vector<stTradeHours>& stretches);
