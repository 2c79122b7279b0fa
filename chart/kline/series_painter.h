#pragma once
// Painters of the line styles of plain indicator outputs, and the selection
// squares. They draw placed series (rows and columns set) and compute
// nothing else.

#include "indicator_series.h"
#include "ui/canvas.h"
#include "value_axis_scale.h"

struct stSeriesPaint {
    plat::Rect area;        // the drawing area
    int view_bottom = 0;    // bottom of the view rectangle (volume sticks stand on it)
    float body = 0;
    int zero_row = kNoValueRow;  // row of the value 0 (COLORSTICK)
    plat::Color rise = 0;
    plat::Color fall = 0;
    plat::Color flat = 0;
    bool solid_rise = false;  // the chart setting "up"
    bool solid_fall = true;   // the chart setting "down"
};

// Draws one plain series by its style; other styles draw nothing.
void paint_SeriesStyle(plat::Canvas& dc, const stSeriesItem& series, const stSeriesPaint& ctx);
// True for the styles that show selection squares.
bool has_SelectionMarks(int style);
// White 4 x 4 squares on the points with a value and a row.
void paint_SelectionMarks(plat::Canvas& dc, const stSeriesItem& series);
