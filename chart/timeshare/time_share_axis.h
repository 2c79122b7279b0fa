#pragma once
// A value axis of the time-share block: the price axis (kind 1) or the
// percentage axis (kind 2), both with the rows of calc_TimeShareTicks so
// their labels line up, painted beside the graph area, and the dotted grid
// rows the left axis draws across the graph.
//
// Threads: UI thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "axis_draw.h"
#include "axis_tick.h"
#include "time_share_ticks.h"

class CTimeChartData;

enum eTimeAxisKind : int { TIME_AXIS_PRICE = 1, TIME_AXIS_PERCENT = 2 };
enum eTimeAxisSide : int { TIME_AXIS_LEFT = 0, TIME_AXIS_RIGHT = 1 };

class CTime_BlockYCtrl {
public:
    CTime_BlockYCtrl(CTimeChartData* data, int kind, int side);

    // The strip beside the graph area on the axis' side, `width` wide.
    void set_Rect(const plat::Rect& graph, int width);
    void set_Bounds(double high, double low);
    void set_PrevClose(std::int64_t prev_close) { prev_close_ = prev_close; }
    // Rebuilds the labels; false (none) without usable ticks.
    bool build_Labels();
    // The labels and, with `cursor`, the cursor label.
    void Paint(plat::Canvas& dc, plat::Color line_colour, bool cursor = true);
    // The mouse row whose value the cursor label shows; (-1, -1) or a row
    // off the axis shows none. True when the point changed.
    bool set_CursorPoint(const plat::Point& p);
    plat::Point cursor_Point() const { return cursor_; }
    // The label text at a row: the price there on a price axis, its change
    // from the previous close on a percentage axis; empty off the axis or
    // without a range.
    std::wstring cursor_Text(int y) const;
    // One pixel in three along each plain label's row, across the graph.
    void draw_GridDots(plat::Canvas& dc, plat::Color colour, const plat::Rect& graph) const;

    const std::vector<stAxisTick>& labels() const { return labels_; }
    plat::Rect rect() const { return rect_; }
    int kind() const { return kind_; }
    int side() const { return side_; }
    bool grid_dots = true;

private:
    CTimeChartData* data_;
    int kind_;
    int side_;
    plat::Rect rect_;
    double high_;
    double low_;
    std::int64_t prev_close_ = 0;
    std::vector<stAxisTick> labels_;
    CY_CoordinateView view_;
    plat::Point cursor_{-1, -1};
};
