#pragma once
// The value-axis rows of the time-share: ticks placed symmetrically around
// the previous close (24 pixels a row), their price and percentage labels,
// and the label text rule the value axes share (fixed notation, scaled
// large values with a "×" multiplier label, "%" on a percentage axis).

#include <cstdint>
#include <string>
#include <vector>

#include "axis_tick.h"
#include "chart_values.h"

enum eTickDirection : int { TICK_FALLING = -1, TICK_FLAT = 0, TICK_RISING = 1 };

struct stTimeShareTick {
    int row = 0;
    double value = 0;
    int direction = TICK_FLAT;
};

// The ticks of an axis spanning rows top..bottom for the range (high, low)
// around the previous close (price units, kEmptyInt64 when none); false
// (and no ticks) without a previous close inside the range or below 24 rows.
bool calc_TimeShareTicks(int top, int bottom, double high, double low, std::int64_t prev_close, int digits,
                         std::vector<stTimeShareTick>& out);

// Text of one value label. `high` decides the scaling of large values.
std::wstring format_AxisLabel(double value, double high, bool percent, int digits, int multiplier = 1);

struct stAxisColours {
    plat::Color rising = 0;
    plat::Color flat = 0;
    plat::Color falling = 0;
    plat::Color text = 0;
};
stAxisColours axis_Colours();

// Price labels: the highest, the lowest and the previous-close tick are
// emphasised (noon_break: they take no grid dot).
std::vector<stAxisTick> build_PriceLabels(const std::vector<stTimeShareTick>& ticks, double high, int digits,
                                          std::int64_t prev_close, const stAxisColours& colours);
// Percentage labels: the size of the change from the previous close, its
// direction in the colour.
std::vector<stAxisTick> build_PercentLabels(const std::vector<stTimeShareTick>& ticks, int digits,
                                            std::int64_t prev_close, const stAxisColours& colours);
