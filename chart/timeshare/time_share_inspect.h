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

// The hover tip of a graph: the data window in its floating form, showing
// the values of the minute under the mouse while no data window is open.
class CTimeShareBuoy {
public:
    CTimeShareBuoy(plat::Window* host, CTimeChartData* data, const InspectConfig& config);
    ~CTimeShareBuoy();
    CTimeShareBuoy(const CTimeShareBuoy&) = delete;
    CTimeShareBuoy& operator=(const CTimeShareBuoy&) = delete;

    // Fills the rows for shown minute `index` of goods `id`; false for goods
    // 0, without data or rows, or for an index outside the shown minutes.
    bool show_Data(std::uint32_t id, int index);
    // Moves the shown tip next to (x, y) of the host.
    void move_Window(int x, int y);
    // False when it was not shown.
    bool hide_Window();
    bool is_Shown() const { return shown_; }
    int shown_Index() const { return index_; }
    plat::Point point() const { return point_; }
    CInspectWndDraw& window() { return *window_; }

private:
    CTimeChartData* data_;
    std::unique_ptr<CInspectWndDraw> window_;
    plat::Point point_{-1, -1};
    int index_ = -1;
    bool shown_ = false;
};

// Volumes and amounts with the units 万 and 亿.
std::wstring format_Quantity(double value);
