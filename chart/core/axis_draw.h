#pragma once
// Axis painters: they draw a prepared list of ticks into their rectangle
// and compute nothing. CY_CoordinateView paints value axes, CX_CoordinateView
// the K-line time axis, CTimeChartXCoordinateView the time-share time axis.

#include <vector>

#include "axis_tick.h"
#include "ui/canvas.h"

// Line colour argument meaning "the painter's own line colour".
inline constexpr plat::Color kPainterLineColour = static_cast<plat::Color>(-1);

class CAxisDraw {
public:
    CAxisDraw();
    virtual ~CAxisDraw() = default;
    virtual void Paint(plat::Canvas& dc, const plat::Rect& update, const std::vector<stAxisTick>& ticks,
                       plat::Color line_colour) = 0;
    virtual void set_Rect(int left, int top, int right, int bottom) { rect_ = {left, top, right, bottom}; }
    virtual plat::Rect get_Rect() const { return rect_; }

    // The strip lies right of the chart: ticks start at its left edge.
    bool right_side = true;
    int tick_length = 5;

protected:
    plat::Rect rect_;
    plat::Color background_;
    plat::Color line_colour_;
    plat::Font font_;
};

class CY_CoordinateView : public CAxisDraw {
public:
    void Paint(plat::Canvas& dc, const plat::Rect& update, const std::vector<stAxisTick>& ticks,
               plat::Color line_colour) override;
};

class CX_CoordinateView : public CAxisDraw {
public:
    void Paint(plat::Canvas& dc, const plat::Rect& update, const std::vector<stAxisTick>& labels,
               plat::Color line_colour) override;
};

class CTimeChartXCoordinateView : public CAxisDraw {
public:
    void Paint(plat::Canvas& dc, const plat::Rect& update, const std::vector<stAxisTick>& labels,
               plat::Color line_colour) override;

    int flag = 0;
    int grid_pen_width = 1;
};

// The border of a graph: top edge from right to left, left edge down, right
// edge down and the bottom edge back to left - 1, in a 1-pixel pen.
void draw_GraphFrame(plat::Canvas& dc, plat::Color colour, int left, int top, int right, int bottom);
