#pragma once
// Marks of trading systems and condition-selection formulas on an
// indicator view: the signal arrows and triangles with their trade-price
// pointers, and the pictures of the bars a condition selects.

#include <array>
#include <vector>

#include "indicator_series.h"
#include "ui/canvas.h"
#include "ui/image.h"

// Half-width, height and stem of the signal shapes.
inline constexpr int kSignalHalfWidth = 6;
inline constexpr int kSignalHeight = 6;
// The shape's centre lies this far below (long entries, short exits) or
// above (long exits, short entries) the anchor row.
inline constexpr int kSignalOffset = 7;

// The outline of a signal's shape around its centre (cx, cy).
std::vector<plat::Point> signal_Shape(int signal, int cx, int cy);
// Every point with a row: its shape in the series colour, and a small
// triangle pointing at the trade price.
void paint_TradeMarks(plat::Canvas& dc, const stSeriesItem& series);
// The red (mark 1) or green (mark 2) picture with its top-left corner at
// the point; a missing picture draws nothing.
void paint_ConditionMarks(plat::Canvas& dc, const stSeriesItem& series, const std::array<plat::Image, 2>& pictures);
