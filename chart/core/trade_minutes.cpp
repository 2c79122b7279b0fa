#include "trade_minutes.h"

#include <cstdlib>

namespace {

constexpr int kClockHours = 24;  // positions 0..23 hold the hours 1..24

// Position of the hour on the clock, -1 when it is not on it. Hour 0 stands
// for midnight, hour 24, so an open at 0000 never reads past the clock.
int clockPosition(int hour, bool open) {
    if (open && hour == 0) hour = kClockHours;
    if (hour < 1 || hour > kClockHours) return -1;
    return hour - 1;
}

}  // namespace

int get_SessionMinutes(const stTradeHours& stretch) {
    const int s = std::abs(static_cast<int>(stretch.open));
    const int e = std::abs(static_cast<int>(stretch.close));
    if (stretch.open < stretch.close && s / 100 == e / 100) return e % 100 - s % 100;

    const int p = clockPosition(s / 100, true);
    if (p < 0) return 0;  // an open hour past the clock: no stretch
    const int closeHour = e / 100;
    int count = 0;
    const int q = clockPosition(closeHour, false);
    if (q > p) {
        count = q - p;
    } else if (q >= 0 && q < p) {
        count = kClockHours - p + q;  // across midnight
    } else {
        count = kClockHours;  // the close hour is not on the clock (or is the open hour)
    }
    return count * 60 - s % 100 + e % 100;
}

int get_TradeMinutes(const std::vector<stTradeHours>& stretches) {
    int total = 0;
    for (const auto& stretch : stretches)
        if (stretch.open != stretch.close) total += get_SessionMinutes(stretch);
    return total;
}
