#pragma once
// An overlaid goods drawn as a line through its closes, each segment in the
// colour of its direction (rise, fall, unchanged).
//
// Threads: UI thread only. The data object is not owned.

#include <vector>

#include "basic_view.h"

class CK_Data;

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

private:
    CK_Data* kdata_;
    std::vector<stClosePoint> points_;
};

template <class T>
class CClose_View : public CClose_ViewCore {
public:
    explicit CClose_View(T* data) : CClose_ViewCore(data) {}
};
