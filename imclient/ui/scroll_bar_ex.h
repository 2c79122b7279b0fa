#pragma once
// The skinned scroll bar: a child window drawn entirely from one skin image
// of 12 columns by 5 rows of cells (columns 0-3 the vertical bar's first
// arrow, second arrow, thumb and track, 4-7 the horizontal bar's; rows
// normal, hot, hover, pressed, disabled). It reports like a native bar:
// WM_VSCROLL or WM_HSCROLL to its parent (part code in the low word, the
// track position in the high word for a thumb drag, the bar's handle in
// lparam), then the same three values to its message handler.
//
// The part geometry is plain arithmetic (ScrollBarLayout, HitTestScrollBar,
// ScrollBarDragPosition) so tests check it without a window.
//
// Threads: UI thread only.
#include <cstdint>

#include "ui/window.h"

namespace plat {
class Image;
}

namespace ui {

// Part codes, at the standard scroll codes.
enum ScrollBarPart {
    kPartNone = -1,
    kPartLineUp = 0,
    kPartLineDown = 1,
    kPartPageUp = 2,
    kPartPageDown = 3,
    kPartThumb = 5
};
inline constexpr int kScrollThumbPosition = 4;  // SB_THUMBPOSITION
inline constexpr int kScrollThumbTrack = 5;     // SB_THUMBTRACK

// Scroll values in the Windows form (the maximum includes the page).
struct ScrollBarValues {
    int min = 0;
    int max = 0;
    int page = 0;
    int pos = 0;
    int trackPos = -1;  // -1 outside a thumb drag
};

// Where the parts lie along the bar's axis: first arrow [0, arrow), first
// track [arrow, thumbStart), thumb [thumbStart, thumbEnd), second track
// [thumbEnd, length - arrow), second arrow [length - arrow, length).
struct ScrollBarLayout {
    int length = 0;
    int arrow = 0;
    int thumbStart = 0;
    int thumbEnd = 0;
    int Track() const { return length - 2 * arrow; }
};

// The parts for a bar `length` long whose arrows are `arrowCell` long.
ScrollBarLayout LayOutScrollBar(int length, int arrowCell, const ScrollBarValues& v);
// The part under coordinate `c` along the axis (kPartNone for c < 0).
int HitTestScrollBar(int c, int length, int arrowCell, const ScrollBarValues& v);
// The track position after the pointer moved `delta` pixels along the axis
// since the press that started a drag at `startPos`.
int ScrollBarDragPosition(int startPos, int delta, int length, int arrowCell, const ScrollBarValues& v);

// What a bar reports besides its parent's message.
class CTalvorScrollBarExMsgHandler {
public:
    virtual ~CTalvorScrollBarExMsgHandler() = default;
    virtual std::intptr_t OnScrollBarMessage(std::uint32_t message, std::uintptr_t wparam,
                                             std::intptr_t lparam) = 0;
};

class CTalvorScrollBarEx : public plat::Window {
public:
    static constexpr std::uintptr_t kRepeatTimer = 100;
    static constexpr std::uintptr_t kFirstRepeatTimer = 200;

    ~CTalvorScrollBarEx() override { destroy(); }
    // A child window of `parent`; `vertical` picks the axis (SBS_VERT).
    bool Create(plat::Window& parent, const plat::Rect& rect, bool vertical, int id);
    bool IsVertical() const { return vertical_; }

    // The image is the owner's; null draws nothing.
    void SetImage(const plat::Image* image) { image_ = image; }
    void SetMsgHandler(CTalvorScrollBarExMsgHandler* handler) { handler_ = handler; }
    // Cell size from the image: width / 12 by height / 5.
    void CalcCellSize();
    int CellWidth() const { return cellWidth_; }
    int CellHeight() const { return cellHeight_; }

    // Takes the values as they are (no clamping); with `redraw` repaints.
    void SetScrollInfo(const ScrollBarValues& v, bool redraw);
    const ScrollBarValues& GetScrollInfo() const { return values_; }
    ScrollBarLayout Layout() const;

    int PressedPart() const { return pressed_; }
    int HoveredPart() const { return hovered_; }
    bool IsDragging() const { return dragging_; }
    bool IsHot() const { return hot_; }

    plat::LResult handleMessage(plat::Message& m) override;

private:
    int Along(plat::Point p) const { return vertical_ ? p.y : p.x; }
    int HitTest(plat::Point p) const;
    void Notify(int code, int pos = 0);
    void OnLButtonDown(plat::Point p);
    void OnLButtonUp(plat::Point p);
    void OnMouseMove(plat::Point p, bool trackLeave);
    void OnMouseLeave();
    void OnTimer(std::uintptr_t id);
    void Paint(plat::Canvas& c);
    void PaintCell(plat::Canvas& c, int column, int row, const plat::Rect& dst);
    void PaintThumb(plat::Canvas& c, int row, const plat::Rect& dst);
    plat::Rect PartRect(int part) const;

    bool vertical_ = false;
    const plat::Image* image_ = nullptr;
    CTalvorScrollBarExMsgHandler* handler_ = nullptr;
    int cellWidth_ = 0, cellHeight_ = 0;
    ScrollBarValues values_;
    bool dragging_ = false;
    plat::Point dragStart_{};
    int dragStartPos_ = 0;
    int pressed_ = kPartNone;
    bool repeating_ = false;
    int hovered_ = kPartNone;
    bool pointerOff_ = false;
    bool tracking_ = false;
    bool hot_ = false;
    plat::Point last_{-1, -1};
};

}  // namespace ui
