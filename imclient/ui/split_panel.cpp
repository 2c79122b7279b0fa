/*
 * Lays out two panes with a draggable bar between them. One number, position, says where the bar
 * lies along the split axis, counted from the panel's left or top edge; savedSize remembers the
 * size of the pane that is kept on a resize. A drag sets position from the mouse, and Move
 * restores it from savedSize; both then run RecalcLayout, which clamps it and refreshes savedSize,
 * and LayoutPanes, which places the panes. The panel's rect must be current before those two run.
 */
#include "split_panel.h"

#include <algorithm>
#include <tuple>

#include "draw_helpers.h"
#include "ui/cursor.h"
#include "ui/message_ids.h"
#include "ui/window.h"

namespace ui {
namespace {

constexpr int kFirstKeepsLeftRight = 1;
constexpr int kFirstKeepsTopBottom = 4;

bool SplitIsLeftRight(int orientation) {
    return orientation == 1;
}

// Only the bit that belongs to the orientation counts. The default 10 is 8 + 2 and holds neither 1
// nor 4, so by default the second pane keeps its size.
bool SplitFirstKeepsSize(const SplitSettings& s) {
    return (s.fixedPane & (SplitIsLeftRight(s.orientation) ? kFirstKeepsLeftRight : kFirstKeepsTopBottom)) != 0;
}

}  // namespace

// Later clamps win over earlier ones: the second pane's minimum beats the first's, and the range 0
// to length beats both. With length 100, minFirst 80 and minSecond 50, a position of 30 becomes 80
// and then 50. The second value returned is the size to save.
std::pair<int, int> ClampSplitPosition(int position, int length, const SplitSettings& s) {
    position = std::max(position, s.minFirst);
    position = std::min(position, length - s.minSecond);
    position = std::min(position, length);
    position = std::max(position, 0);
    return {position, SplitFirstKeepsSize(s) ? position : length - position};
}

// A position of 0 or less counts as not placed yet and takes the initial position, or else a
// quarter of the width or three quarters of the height. Otherwise the saved size decides: with the
// second pane kept at 200, growing from 600 to 800 moves the bar from 400 to 600.
int RestoreSplitPosition(int position, int savedSize, int width, int height, const SplitSettings& s) {
    const bool leftRight = SplitIsLeftRight(s.orientation);
    const int length = leftRight ? width : height;
    if (position > 0)
        position = SplitFirstKeepsSize(s) ? savedSize : length - savedSize;
    else if (s.initialPosition >= 0)
        position = s.initialPosition;
    else
        position = leftRight ? width / 4 : height * 3 / 4;
    return ClampSplitPosition(position, length, s).first;
}

// Leaves out the 5 pixels of the bar. With the panel's left at 0 and position 100, the first pane
// ends at 98 and the second starts at 103. SplitterBarRect uses the same offsets, so the two must
// change together.
std::pair<plat::Rect, plat::Rect> SplitPaneRects(const plat::Rect& r, int position, int orientation) {
    if (SplitIsLeftRight(orientation))
        return {{r.left, r.top, r.left + position - 2, r.bottom},
                {r.left + position + 3, r.top, r.right, r.bottom}};
    return {{r.left, r.top, r.right, r.top + position - 2},
            {r.left, r.top + position + 3, r.right, r.bottom}};
}

plat::Rect SplitterBarRect(const plat::Rect& r, int position, int orientation) {
    if (SplitIsLeftRight(orientation)) return {r.left + position - 2, r.top, r.left + position + 3, r.bottom};
    return {r.left, r.top + position - 2, r.right, r.top + position + 3};
}

CTalvorSplitPanel::CTalvorSplitPanel() {
    typeName = L"SPLITPANEL";
}

SplitSettings CTalvorSplitPanel::Settings() const {
    return {orientation, fixedPane, minFirst, minSecond, initialPosition};
}

// Records and styles the pane but does not add it to the children. Null just clears the pointer,
// and the layout then skips that pane.
void CTalvorSplitPanel::SetFirstPane(CTalvorControlBase* pane) {
    firstPane = pane;
    if (!pane) return;
    CTalvorStyleBase* s = pane->GetStyle();
    s->anchor = SplitIsLeftRight(orientation) ? (kAnchorLeft | kAnchorTop | kAnchorBottom)
                                         : (kAnchorLeft | kAnchorTop | kAnchorRight);
    s->m0 = s->m1 = s->m2 = s->m3 = 0;
    s->name = L"split_inner_panel1";
}

void CTalvorSplitPanel::SetSecondPane(CTalvorControlBase* pane) {
    secondPane = pane;
    if (!pane) return;
    CTalvorStyleBase* s = pane->GetStyle();
    s->anchor = SplitIsLeftRight(orientation) ? (kAnchorTop | kAnchorRight | kAnchorBottom)
                                         : (kAnchorLeft | kAnchorRight | kAnchorBottom);
    s->m0 = s->m1 = s->m2 = s->m3 = 0;
    s->name = L"split_inner_panel2";
}

void CTalvorSplitPanel::RecalcLayout() {
    const int length = SplitIsLeftRight(orientation) ? rect.width() : rect.height();
    std::tie(position, savedSize) = ClampSplitPosition(position, length, Settings());
}

bool CTalvorSplitPanel::PanesShown() const {
    return firstPane && secondPane && firstPane->IsVisible() && secondPane->IsVisible();
}

void CTalvorSplitPanel::LayoutPanes() {
    const auto [first, second] = SplitPaneRects(rect, position, orientation);
    // Sets each pane's rectangle directly instead of calling its Move, then lets the pane's
    // children follow. The callback comes last, so it sees the final rectangles.
    for (auto [pane, r] : {std::pair{firstPane, first}, std::pair{secondPane, second}}) {
        if (!pane) continue;
        pane->rect = r;
        const plat::Point origin = r.topLeft();
        pane->children.OnHostSize(r.width(), r.height(), &origin);
    }
    if (onPanesLaidOut) onPanesLaidOut();
}

void CTalvorSplitPanel::Move(int width, int height, const plat::Point* origin, bool flag) {
    HWND host = GetHwnd();
    // A minimized host would hand in a tiny size; clamping to that would overwrite savedSize and
    // lose the user's layout.
    if (host && host->exists() && host->isMinimized()) return;
    CTalvorWindowlessControl::Move(width, height, origin, flag);
    // Children other than the panes follow the panel's anchoring.
    const plat::Point o = rect.topLeft();
    for (CTalvorControlBase* c : children.children)
        if (c && c != firstPane && c != secondPane) c->Move(rect.width(), rect.height(), &o, false);
    // Reads the savedSize from before the resize, so it must run ahead of RecalcLayout, which
    // replaces it.
    position = RestoreSplitPosition(position, savedSize, rect.width(), rect.height(), Settings());
    RecalcLayout();
    LayoutPanes();
}

void CTalvorSplitPanel::Paint(CTalvorPaintArgs& args) {
    // The panel paints first, so the bar image lies on top of its background.
    CTalvorPanel::Paint(args);
    if (splitterImage) {
        const plat::Rect bar = SplitterRect();
        DrawImageStretched(args.graphics, splitterImage.get(), bar.left, bar.top, bar.width(), bar.height());
    }
}

void CTalvorSplitPanel::SetResizeCursor() {
    HWND host = GetHwnd();
    if (host && host->exists())
        host->setCursor(
            plat::Cursor::standard(SplitIsLeftRight(orientation) ? plat::IDC_SIZEWE : plat::IDC_SIZENS));
}

void CTalvorSplitPanel::OnLButtonDown(CTalvorMouseArgs& args) {
    if (PanesShown() && SplitterRect().contains({args.x, args.y})) {
        // With the mouse captured, the drag goes on when the pointer leaves the host window.
        if (HWND host = GetHwnd(); host && host->exists()) host->setCapture();
        dragging = 1;
        SetResizeCursor();
    }
    CTalvorPanel::OnLButtonDown(args);
}

void CTalvorSplitPanel::OnMouseMove(CTalvorMouseArgs& args) {
    if (PanesShown() && SplitterRect().contains({args.x, args.y})) SetResizeCursor();
    // The button state is tested as well, so a dragging flag left over from a missed button-up
    // does not move the bar.
    if (dragging && (args.keyFlags & plat::MK_LBUTTON)) {
        // From mouse to panel coordinates: with rect.left at 20, a mouse x of 150 gives position
        // 130. RecalcLayout then clamps it, so the pointer may run past the limits.
        position = SplitIsLeftRight(orientation) ? args.x - rect.left : args.y - rect.top;
        RecalcLayout();
        LayoutPanes();
        if (HWND host = GetHwnd(); host && host->exists()) host->invalidate(true);
    }
    CTalvorPanel::OnMouseMove(args);
}

// Runs for any left button-up, whether or not a drag was on.
void CTalvorSplitPanel::OnLButtonUp(CTalvorMouseArgs& args) {
    plat::Window::releaseCapture();
    dragging = 0;
    CTalvorPanel::OnLButtonUp(args);
}

}  // namespace ui
