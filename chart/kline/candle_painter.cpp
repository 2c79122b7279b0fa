/*
 * Paints single bars as pixel spans and rectangles from rows the caller has already computed. Both
 * painters first drop bars wholly outside the area, then derive whole columns with bar_Columns and
 * build the shape from vline, hline and paint_Body. The exclusive end pixel of the lines decides
 * how wicks, bodies and ticks meet, so the small offsets in the calls matter.
 */
#include "candle_painter.h"

#include <algorithm>
#include <cstdlib>

namespace {

struct Columns {
    int left, right, middle;
};

Columns bar_Columns(double centre, double half, float body) {
    const int left = static_cast<int>(centre - half);
    // The right edge is taken from the truncated left, so the width does not vary with the
    // centre's fraction. Centre 20, half 3.5 and body 7 give left 16, right 23 and middle 19.
    const int right = static_cast<int>(body + left);
    return {left, right, (left + right) / 2};
}

bool outside(const plat::Rect& area, const stBarRows& rows) { return rows.high > area.bottom || rows.low < area.top; }

// Lines drawn as pixel spans, in either direction alike: the start pixel is
// painted, the end pixel is not, and a line to its own start paints nothing.
void vline(plat::Canvas& dc, int x, int from, int to, plat::Color colour) {
    if (from == to) return;
    // From 5 to 2 gives the span 3 to 6, so rows 5, 4 and 3 are painted and row 2 is not.
    const int top = from < to ? from : to + 1;
    const int bottom = from < to ? to : from + 1;
    dc.fillRect({x, top, x + 1, bottom}, colour);
}

void hline(plat::Canvas& dc, int y, int from, int to, plat::Color colour) {
    if (from == to) return;
    const int left = from < to ? from : to + 1;
    const int right = from < to ? to : from + 1;
    dc.fillRect({left, y, right, y + 1}, colour);
}

// The body between rows a and b: a rectangle (right and lower edges
// exclusive) framed in the pen and filled, or only an outline when it is
// under 2 rows high.
void paint_Body(plat::Canvas& dc, const Columns& x, int a, int b, plat::Color pen, const plat::Color* fill) {
    if (std::abs(b - a) >= 2) {
        const plat::Rect body{x.left, std::min(a, b), x.right, std::max(a, b)};
        if (fill != nullptr) dc.fillRect({body.left + 1, body.top + 1, body.right - 1, body.bottom - 1}, *fill);
        dc.frameRect(body, pen);
    } else {
        // The four lines run round in a loop, each painting the corner where the one before
        // stopped. When a equals b the vertical lines vanish and one row from left to right, both
        // included, remains.
        hline(dc, a, x.left, x.right, pen);
        vline(dc, x.right, a, b, pen);
        hline(dc, b, x.right, x.left, pen);
        vline(dc, x.left, b, a, pen);
    }
}

}  // namespace

void paint_Candle(plat::Canvas& dc, const plat::Rect& area, const stBarRows& rows, double centre, double half,
                  float body, int direction, plat::Color pen, const plat::Color* fill, const stCandleColours& colours) {
    if (outside(area, rows)) return;
    const Columns x = bar_Columns(centre, half, body);
    const int o = rows.open, c = rows.close, h = rows.high, l = rows.low;
    if (direction == kBarFalling) {
        if (x.right - x.left > 2)
            paint_Body(dc, x, c, o, pen, fill);
        else if (std::abs(c - o) >= 2)
            vline(dc, x.middle, o, c, pen);
        else
            dc.setPixel(x.middle, o, colours.fall);
        if (h != o) vline(dc, x.middle, h, o, pen);
        // The lower wick ends at c - 1 because that end is not painted: it covers l up to c, the
        // row the body's exclusive lower edge leaves free. Without the l != c test a bar with no
        // lower wick would gain a pixel.
        if (l != c) vline(dc, x.middle, l, c - 1, pen);
    } else if (direction == kBarRising) {
        if (x.right - x.left > 2)
            paint_Body(dc, x, o, c, pen, fill);
        else if (std::abs(o - c) >= 2)
            vline(dc, x.middle, c, o, pen);
        else
            dc.setPixel(x.middle, c, colours.rise);
        if (h != c) vline(dc, x.middle, h, c, pen);
        if (l != o) vline(dc, x.middle, l, o - 1, pen);
    } else {
        if (x.left + 1 < x.right)
            hline(dc, c, x.left, x.right, pen);
        else
            dc.setPixel(x.middle, c, colours.rise);
        if (h != c) vline(dc, x.middle, h, c, pen);
        if (l != o) vline(dc, x.middle, l, o - 2, pen);
    }
}

void paint_OhlcBar(plat::Canvas& dc, const plat::Rect& area, const stBarRows& rows, double centre, double half,
                   float body, plat::Color pen, const stCandleColours& colours) {
    if (outside(area, rows)) return;
    const Columns x = bar_Columns(centre, half, body);
    if (rows.high == rows.low && x.right == x.left + 1) {
        dc.setPixel(x.middle, rows.high, colours.fall);
        return;
    }
    vline(dc, x.middle, rows.high, rows.low - 1, pen);
    // The open tick stops before the middle column and the close tick starts on it. With left 16,
    // middle 19 and right 23 they cover 17 to 18 and 19 to 23.
    hline(dc, rows.open, x.left + 1, x.middle, pen);
    hline(dc, rows.close, x.middle, x.right + 1, pen);
}
