#pragma once
// The labels of the K-line time axis, computed from bar times alone so the
// rules are tested without a window.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "axis_tick.h"

struct stKLineLabelInput {
    int period = 1;           // eTimePeriod_T
    int first_shown = 0;      // index of the first shown bar
    int last_shown = -1;      // index of the last shown bar
    int strip_left = 0;
    int strip_width = 0;
    float body = 0;           // bar geometry of the layout (calc_BarWidth)
    int gap = 0;
    int label_unit = 6;       // labels stand 8 units apart, a new year 12
    // Calendar time (seconds) of the bar at an index.
    std::function<std::int64_t(int)> time_at;
};

// Fills the labels and the quarter-start separators of the shown bars; no
// labels for a strip narrower than two label units or without shown bars.
// `last_quarter_month` is the month of the last quarter separator made, shared
// by every K-line axis of the process (callers pass the one shared value).
void build_KLineLabels(const stKLineLabelInput& in, int& last_quarter_month, std::vector<stAxisTick>& labels,
                       std::vector<stAxisTick>& separators);

// The text of the cursor time label: "%H:%M" without data, a date with the
// weekday for periods up to 5 (year), month/day and time above.
std::wstring format_CursorTime(std::int64_t time, int period, bool has_data);

// The box of a cursor label of text width w at column x in the strip,
// kept inside the strip horizontally.
struct stCursorBox {
    int left, top, right, bottom;
};
stCursorBox calc_CursorLabelBox(int x, int text_width, int strip_left, int strip_top, int strip_right,
                                int strip_bottom);

// The bar index under column x of the strip (see the time axis): with the
// keyboard cursor, the current bar, or the bar before the first shown bar
// when the column lies beyond the data.
int calc_TimeAtIndex(int x, int strip_left, float body, int gap, bool key_driven, int first_shown, int total,
                     int cursor_offset);
