#pragma once
// The data window of the time-share block: the floating window of the
// chart core filled with the values of the minute under the cursor, and the
// cross-hair drawn in XOR over the graph (drawing it twice removes it).
//
// Threads: UI thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "inspect_config.h"
#include "inspect_wnd_draw.h"
#include "ui/canvas.h"

class CTimeChartData;

class CTimeShareInspect {
public:
    CTimeShareInspect(plat::Window* host, CTimeChartData* data, const InspectConfig& config);
    ~CTimeShareInspect();
    CTimeShareInspect(const CTimeShareInspect&) = delete;
    CTimeShareInspect& operator=(const CTimeShareInspect&) = delete;

    // Loads the rows for the goods and shows the window at (x, y) of the
    // host; false without data or rows.
    bool show_Window(int x, int y);
    // Fills the rows for shown minute `shown` (the data's cursor index).
    void update_Values();
    bool set_Point(const plat::Point& p);
    // The cross-hair at the cursor point, inside the area.
    void paint_CrossHair(plat::Canvas& dc) const;
    plat::Point point() const { return point_; }
    void set_Area(const plat::Rect& area) { area_ = area; }
    plat::Rect area() const { return area_; }
    CInspectWndDraw& window() { return *window_; }
    bool is_Shown() const;

private:
    CTimeChartData* data_;
    std::unique_ptr<CInspectWndDraw> window_;
    plat::Point point_{-1, -1};
    plat::Rect area_;
    plat::Pen xor_pen_;
};

// Volumes and amounts with the units 万 and 亿.
std::wstring format_Quantity(double value);
