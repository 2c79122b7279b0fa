#pragma once
// LineChartWindow: the child window of the "LINE_CHART_CTRL" class that
// dialog templates name for their charts. It paints through Paint on a
// canvas and hands mouse moves and size changes to its chart; the charts
// of the success test and the back-test results derive from it.
//
// Threads: UI thread only.

#include "ui/controls/control.h"

namespace evaldesk {

inline constexpr const wchar_t* kLineChartClass = L"LINE_CHART_CTRL";

class LineChartWindow : public plat::Control {
public:
    plat::LResult handleMessage(plat::Message& m) override;

protected:
    // A painted window of its own, not a native control.
    bool isNativeControl() const override { return false; }
    virtual void Paint(plat::Canvas& g) = 0;
    virtual void Layout() {}
    // The pointer at a client point (no button pressed).
    virtual void OnMouseMove(plat::Point) {}
};

}  // namespace evaldesk
