#pragma once
// Painters of one bar of a K-line view: a candlestick and an
// open-high-low-close bar, from the rows of its four prices. They only
// draw; the view computes the rows and columns.

#include "ui/canvas.h"

// Rows of a bar's open, high, low and close.
struct stBarRows {
    int open = 0;
    int high = 0;
    int low = 0;
    int close = 0;
};

// Bar directions.
inline constexpr int kBarFalling = -1;
inline constexpr int kBarFlat = 0;
inline constexpr int kBarRising = 1;

struct stCandleColours {
    plat::Color rise = 0;
    plat::Color fall = 0;
};

// A candlestick at `centre` (half = body width / 2) in the pen colour; the
// body is filled with `fill` (null: hollow). Nothing when the bar lies wholly
// below or above the area. Bodies under 2 rows are outlines; bars at most 2
// pixels wide are a line or a pixel.
void paint_Candle(plat::Canvas& dc, const plat::Rect& area, const stBarRows& rows, double centre, double half,
                  float body, int direction, plat::Color pen, const plat::Color* fill, const stCandleColours& colours);
// An open-high-low-close bar: the high-low line, the open tick left and the
// close tick right.
void paint_OhlcBar(plat::Canvas& dc, const plat::Rect& area, const stBarRows& rows, double centre, double half,
                   float body, plat::Color pen, const stCandleColours& colours);
