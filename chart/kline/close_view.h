#pragma once
// An overlaid goods drawn as a line through its closes, each segment in the
// colour of its direction (rise, fall, unchanged).
//
// Threads: UI thread only. The data object is not owned.

#include <utility>
#include <vector>

#include "basic_view.h"

class CK_Data;
struct CFeedport;

// One point of the close line.
struct stClosePoint {
    int y = 0;
    int direction = 2;  // 0 rising, 1 falling, 2 unchanged
    bool skip = false;  // no close at this bar
};

class CClose_ViewCore : public CBasic_ViewBase {
public:
    explicit CClose_ViewCore(CK_Data* data);

    void draw(plat::Canvas& dc, const plat::Rect& update) override;
    // Rebuilds the points of the shown bars; false without bars.
    bool prepare_Points();
    const std::vector<stClosePoint>& get_Points() const { return points_; }
    // The column of a line point (the end of its segment).
    int point_Column(int position) const;
    // The position of the line point near (x, y): within 3 pixels of it or
    // of the point before it, or on the segment between them; loose takes
    // the column under x, limited to the points. -1 when none.
    virtual int hit_Line(int x, int y, bool loose);
    // Turns screen points into anchors of the shown bars: the bar position
    // under the point, its time and the value of the point's row. Stops at
    // the first point outside the shown bars. Per mapped point: its bar
    // position and whether it lies on the line.
    virtual std::vector<std::pair<int, bool>> map_Points(const std::vector<plat::Point>& in,
                                                         std::vector<CFeedport>& out);

private:
    CK_Data* kdata_;
    std::vector<stClosePoint> points_;
};

template <class T>
class CClose_View : public CClose_ViewCore {
public:
    explicit CClose_View(T* data) : CClose_ViewCore(data) {}
};
