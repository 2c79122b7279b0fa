#pragma once
// The split panel: a windowless panel cut into two panes by a 5-pixel
// splitter bar that the user drags. Orientation 1 splits left/right (a
// vertical bar); any other value top/bottom. One pane keeps its size when
// the panel is resized: the first with fixed-pane bit 1 (left/right) or 4
// (top/bottom), else the second.
//
// The position arithmetic (ClampSplitPosition, RestoreSplitPosition,
// SplitPaneRects) is free of controls so tests check it directly.
//
// Threads: UI thread only.
#include <functional>
#include <utility>

#include "panel.h"
#include "skin_images.h"

namespace ui {

struct SplitSettings {
    int orientation = 0;
    int fixedPane = 10;
    int minFirst = 0;
    int minSecond = 0;
    int initialPosition = -1;
};

// The clamped position and the saved size of the pane that keeps its size,
// for a panel `length` long along the split axis.
std::pair<int, int> ClampSplitPosition(int position, int length, const SplitSettings& s);
// The position after a resize to `width` x `height`, clamped.
int RestoreSplitPosition(int position, int savedSize, int width, int height, const SplitSettings& s);
// The two pane rectangles of a panel at `rect` with the bar at `position`.
std::pair<plat::Rect, plat::Rect> SplitPaneRects(const plat::Rect& rect, int position, int orientation);
// The bar: [position - 2, position + 3) along the axis, the full extent across.
plat::Rect SplitterBarRect(const plat::Rect& rect, int position, int orientation);

class CTalvorSplitPanel : public CTalvorPanel {
public:
    CTalvorSplitPanel();
    // Choose the orientation first: it decides the panes' anchoring.
    void SetFirstPane(CTalvorControlBase* pane);
    void SetSecondPane(CTalvorControlBase* pane);
    void RecalcLayout();

    void Move(int width, int height, const plat::Point* origin, bool flag) override;
    void Paint(CTalvorPaintArgs& args) override;
    void OnMouseMove(CTalvorMouseArgs& args) override;
    void OnLButtonDown(CTalvorMouseArgs& args) override;
    void OnLButtonUp(CTalvorMouseArgs& args) override;

    plat::Rect SplitterRect() const { return SplitterBarRect(rect, position, orientation); }
    bool IsDragging() const { return dragging != 0; }

    CTalvorControlBase* firstPane = nullptr;  // children of the panel
    CTalvorControlBase* secondPane = nullptr;
    int position = -1;
    int savedSize = -1;
    int fixedPane = 10;
    int minFirst = 0;
    int minSecond = 0;
    int initialPosition = -1;
    int dragging = 0;
    int orientation = 0;
    Picture splitterImage;
    // Called after the panes were laid out (resize or drag), for the
    // owner's pieces that are not controls of the panes.
    std::function<void()> onPanesLaidOut;

private:
    SplitSettings Settings() const;
    bool PanesShown() const;
    void LayoutPanes();
    void SetResizeCursor();
};

}  // namespace ui
