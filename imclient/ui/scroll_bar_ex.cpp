/*
 * Turns mouse and timer input on a skinned bar into scroll messages, and paints the bar from cells
 * of one image. Free functions compute the geometry from a length, an arrow size and the scroll
 * values; the window class uses them for hit testing, dragging and painting. A press either starts
 * a thumb drag or sends a step that timers repeat until release. The bar does not move its own
 * position on a step: a receiver scrolls its content and hands the new values back through
 * SetScrollInfo.
 */
#include "scroll_bar_ex.h"

#include <algorithm>

#include "ui/canvas.h"
#include "ui/image.h"
#include "ui/message.h"
#include "ui/message_ids.h"

namespace ui {
namespace {

// Skin grid: 12 columns, 5 state rows.
constexpr int kScrollSkinColumns = 12;
constexpr int kScrollSkinRows = 5;
constexpr int kScrollRowNormal = 0, kScrollRowHot = 1, kScrollRowHover = 2, kScrollRowPressed = 3, kScrollRowDisabled = 4;
// The grip of a horizontal thumb: 7 pixels from 4 pixels into column 10.
constexpr int kScrollGripColumn = 10, kScrollGripOffset = 4, kScrollGripWidth = 7;
constexpr int kScrollMinThumb = 8;

// The thumb takes the page's share of the track, but at least 8 pixels: on a track of 100 with
// range 0 to 99, a page of 20 gives 20 pixels and a page of 2 gives 8. A result of 0 means no
// thumb, as when the page covers the whole range.
int ScrollThumbSizeFor(int track, const ScrollBarValues& v) {
    // Default values need their own test, because 0, 0, 0 gives a span of 1 and would pass the
    // other checks.
    const bool allZero = v.max == 0 && v.min == 0 && v.page == 0;
    const int span = v.max - v.min + 1;
    if (track <= 7 || v.max - v.min - v.page + 1 == 0 || allZero || span <= 0) return 0;
    return std::max(static_cast<int>(static_cast<long long>(v.page) * track / span), kScrollMinThumb);
}

// Scales the position to the pixels the thumb can travel. With track 100, thumb 20, range 0 to 99
// and page 20, position 40 gives 40 * 80 / 80 = 40.
int ScrollThumbOffsetFor(int track, int thumb, const ScrollBarValues& v) {
    const int divisor = v.max - v.min - v.page + 1;
    const bool allZero = v.max == 0 && v.min == 0 && v.page == 0;
    // There is no thumb in these cases, so this is the middle of the track, where the two page
    // areas meet.
    if (divisor == 0 || allZero) return (track - thumb) / 2;
    // During a drag the thumb follows the tracked position, even if the owner has not updated pos
    // yet.
    const int p = v.trackPos != -1 ? v.trackPos : v.pos;
    const int offset = static_cast<int>(static_cast<long long>(p) * (track - thumb) / divisor);
    // A position outside the range would draw the thumb off the track.
    return std::clamp(offset, 0, std::max(0, track - thumb));
}

}  // namespace

ScrollBarLayout LayOutScrollBar(int length, int arrowCell, const ScrollBarValues& v) {
    ScrollBarLayout l;
    l.length = std::max(0, length);
    l.arrow = arrowCell;
    int track = std::max(0, l.length - 2 * arrowCell);
    // Arrows that leave no track share the length instead: a bar of 20 with arrow cells of 16 gets
    // two arrows of 10. An odd length of 21 leaves a track of 1, hence the second computation.
    if (track == 0) l.arrow = l.length / 2;
    track = std::max(0, l.length - 2 * l.arrow);
    const int thumb = ScrollThumbSizeFor(track, v);
    l.thumbStart = l.arrow + ScrollThumbOffsetFor(track, thumb, v);
    l.thumbEnd = l.thumbStart + thumb;
    return l;
}

// The tests run along the axis, so each needs only an upper bound, except that the second arrow is
// tested before the track left of it. A coordinate past the far end counts as the second arrow,
// and a thumb of size 0 is never hit.
int HitTestScrollBar(int c, int length, int arrowCell, const ScrollBarValues& v) {
    if (c < 0) return kPartNone;
    const ScrollBarLayout l = LayOutScrollBar(length, arrowCell, v);
    if (c < l.arrow) return kPartLineUp;
    if (c < l.thumbStart) return kPartPageUp;
    if (c < l.thumbEnd) return kPartThumb;
    if (c >= l.length - l.arrow) return kPartLineDown;
    return kPartPageDown;
}

// Converts pixels to scroll units by the ratio of span to free track. With track 100, range 0 to
// 199 and page 40, the thumb is 20, so 80 free pixels stand for 160 positions and a move of 10
// pixels adds 20. Only the thumb's size is used, which does not depend on the position, so the
// ratio holds for the whole drag.
int ScrollBarDragPosition(int startPos, int delta, int length, int arrowCell, const ScrollBarValues& v) {
    const ScrollBarLayout l = LayOutScrollBar(length, arrowCell, v);
    const int free = l.Track() - (l.thumbEnd - l.thumbStart);
    const int span = v.max - v.min - v.page + 1;
    // A thumb that fills the track cannot move; the test also avoids dividing by zero.
    int n = free == 0 ? startPos : startPos + static_cast<int>(static_cast<long long>(delta) * span / free);
    if (n < v.min)
        n = v.min;
    else
        n = std::min(n, span);
    return n;
}

bool CTalvorScrollBarEx::Create(plat::Window& parent, const plat::Rect& rect, bool vertical, int) {
    vertical_ = vertical;
    return create(&parent, rect, plat::ws::Child);
}

// Must run after SetImage, which leaves the cell size as it was. Without an image the cells are 0
// and the paint helpers draw nothing.
void CTalvorScrollBarEx::CalcCellSize() {
    cellWidth_ = image_ ? image_->width() / kScrollSkinColumns : 0;
    cellHeight_ = image_ ? image_->height() / kScrollSkinRows : 0;
}

// trackPos is left out on purpose of the copy: new values arriving during a drag must not end it
// or move the thumb from the pointer.
void CTalvorScrollBarEx::SetScrollInfo(const ScrollBarValues& v, bool redraw) {
    values_.min = v.min;
    values_.max = v.max;
    values_.page = v.page;
    values_.pos = v.pos;
    if (redraw && exists()) invalidate();
}

ScrollBarLayout CTalvorScrollBarEx::Layout() const {
    const plat::Rect c = clientRect();
    return LayOutScrollBar(vertical_ ? c.height() : c.width(), cellHeight_, values_);
}

int CTalvorScrollBarEx::HitTest(plat::Point p) const {
    const plat::Rect c = clientRect();
    return HitTestScrollBar(Along(p), vertical_ ? c.height() : c.width(), cellWidth_, values_);
}

// Takes the part's interval along the axis and spans the bar's full breadth. kPartNone gives an
// empty rectangle, which contains no point.
plat::Rect CTalvorScrollBarEx::PartRect(int part) const {
    const ScrollBarLayout l = Layout();
    int from = 0, to = 0;
    switch (part) {
        case kPartLineUp:
            to = l.arrow;
            break;
        case kPartPageUp:
            from = l.arrow;
            to = l.thumbStart;
            break;
        case kPartThumb:
            from = l.thumbStart;
            to = l.thumbEnd;
            break;
        case kPartPageDown:
            from = l.thumbEnd;
            to = l.length - l.arrow;
            break;
        case kPartLineDown:
            from = l.length - l.arrow;
            to = l.length;
            break;
        default:
            return {};
    }
    const plat::Rect c = clientRect();
    return vertical_ ? plat::Rect{0, from, c.width(), to} : plat::Rect{from, 0, to, c.height()};
}

// Only the two thumb codes carry a position, cut to the 16 bits of the high word; for steps the
// receiver works from its own position. The parent gets the message before the handler does.
void CTalvorScrollBarEx::Notify(int code, int pos) {
    const std::uint32_t message = vertical_ ? plat::WM_VSCROLL : plat::WM_HSCROLL;
    const bool withPos = code == kScrollThumbTrack || code == kScrollThumbPosition;
    const plat::WParam wparam =
        plat::makeWParam(static_cast<std::uint16_t>(code), withPos ? static_cast<std::uint16_t>(pos) : 0);
    const auto lparam = static_cast<plat::LParam>(handle());
    if (plat::Window* p = parent()) plat::send(p->handle(), message, wparam, lparam);
    if (handler_) handler_->OnScrollBarMessage(message, wparam, lparam);
}

void CTalvorScrollBarEx::OnLButtonDown(plat::Point p) {
    // With the capture held, moves and the release arrive even when the pointer has left the bar.
    setCapture();
    last_ = p;
    const int part = HitTest(p);
    if (part == kPartThumb) {
        dragging_ = true;
        dragStart_ = p;
        // Moves are measured from this fixed start, not from the previous move, so rounding errors
        // do not add up.
        dragStartPos_ = values_.pos;
        values_.trackPos = values_.pos;
        invalidate();
        return;
    }
    pressed_ = part;
    if (part == kPartNone) return;
    // A vertical bar at an end does not step past it at the first press.
    bool first = true;
    if (vertical_) {
        // With range 0 to 99 and page 20, position 80 is the end: 99 < 100, so no step is sent. At
        // 79 one still is.
        if ((part == kPartLineDown || part == kPartPageDown) && values_.max < values_.pos + values_.page)
            first = false;
        if ((part == kPartLineUp || part == kPartPageUp) && values_.pos == 0) first = false;
    }
    if (first) Notify(part);
    // A longer wait before the first repeat lets a short click make a single step.
    setTimer(kFirstRepeatTimer, 500);
    pointerOff_ = false;
    invalidate();
}

void CTalvorScrollBarEx::OnLButtonUp(plat::Point p) {
    if (plat::Window::capture() == handle()) releaseCapture();
    last_ = p;
    if (!dragging_) {
        if (pressed_ == kPartNone) return;
        // The flag tells which of the two timers is running: OnTimer sets it when the first one is
        // exchanged for the repeating one.
        killTimer(repeating_ ? kRepeatTimer : kFirstRepeatTimer);
        repeating_ = false;
        pressed_ = kPartNone;
        invalidate();
        return;
    }
    dragging_ = false;
    // Sent before trackPos is cleared: from then on the thumb is placed by pos, which the receiver
    // can update during this call.
    Notify(kScrollThumbPosition, values_.trackPos);
    values_.trackPos = -1;
    if (!clientRect().contains(p)) {
        last_ = {-1, -1};
        hot_ = false;
    }
    invalidate();
}

// Pointer moves pass trackLeave as true; OnMouseLeave passes false, so that its made-up point
// neither requests leave tracking again nor turns the bar hot.
void CTalvorScrollBarEx::OnMouseMove(plat::Point p, bool trackLeave) {
    last_ = p;
    if (trackLeave && !tracking_) {
        trackMouseLeave();
        tracking_ = true;
    }
    if (trackLeave && !hot_) {
        hot_ = true;
        invalidate();
    }
    if (dragging_) {
        const plat::Rect c = clientRect();
        const int delta = Along(p) - Along(dragStart_);
        const int n = ScrollBarDragPosition(dragStartPos_, delta, vertical_ ? c.height() : c.width(),
                                            cellWidth_, values_);
        // Several pixels can map to the same position; messages go out only when it changes.
        if (n == values_.trackPos) return;
        values_.trackPos = n;
        invalidate();
        Notify(kScrollThumbTrack, n);
        return;
    }
    if (pressed_ == kPartNone) {
        const int part = p.x < 0 && p.y < 0 ? kPartNone : HitTest(p);
        if (part != hovered_) {
            hovered_ = part;
            invalidate();
        }
        return;
    }
    // While a part is pressed, hovering is not updated; what counts is whether the pointer is
    // still on that part. Leaving it pauses the repeats and changes the arrow's look.
    const bool off = !PartRect(pressed_).contains(p);
    if (off != pointerOff_) {
        pointerOff_ = off;
        invalidate();
    }
}

void CTalvorScrollBarEx::OnMouseLeave() {
    tracking_ = false;
    const bool wasHot = hot_;
    hot_ = false;
    // The point -1, -1 clears the hovered part, or marks the pointer as off a part that is still
    // pressed.
    OnMouseMove({-1, -1}, false);
    last_ = {-1, -1};
    if (wasHot && !dragging_) invalidate();
}

void CTalvorScrollBarEx::OnTimer(std::uintptr_t id) {
    if (id == kFirstRepeatTimer) {
        repeating_ = true;
        killTimer(kFirstRepeatTimer);
        setTimer(kRepeatTimer, 100);
        // The first timer's tick goes on as a repeat tick, so steps come about 500, 600 and 700 ms
        // after the press.
        id = kRepeatTimer;
    }
    // The timer keeps running while the pointer is off the part, so steps resume when it returns.
    if (id != kRepeatTimer || pointerOff_) return;
    switch (pressed_) {
        case kPartLineUp:
            if (values_.pos == values_.min)
                killTimer(kRepeatTimer);
            else
                Notify(kPartLineUp);
            break;
        case kPartLineDown:
            if (values_.pos == values_.max)
                killTimer(kRepeatTimer);
            else
                Notify(kPartLineDown);
            break;
        case kPartPageUp:
        case kPartPageDown:
            // Page steps go on until the thumb reaches the pointer.
            if (HitTest(last_) == kPartThumb)
                killTimer(kRepeatTimer);
            else
                Notify(pressed_);
            break;
        default:
            break;
    }
}

void CTalvorScrollBarEx::PaintCell(plat::Canvas& c, int column, int row, const plat::Rect& dst) {
    if (!image_ || dst.isEmpty() || cellWidth_ <= 0 || cellHeight_ <= 0) return;
    c.drawImage(*image_, dst,
                plat::Rect::fromSize(column * cellWidth_, row * cellHeight_, cellWidth_, cellHeight_));
}

void CTalvorScrollBarEx::PaintThumb(plat::Canvas& c, int row, const plat::Rect& dst) {
    // The two ends take 4 pixels each, so a cell needs at least 9 to leave a middle to stretch.
    if (!image_ || dst.isEmpty() || cellWidth_ <= 8 || cellHeight_ <= 8) return;
    const int column = vertical_ ? 2 : 6;
    const plat::Rect cell =
        plat::Rect::fromSize(column * cellWidth_, row * cellHeight_, cellWidth_, cellHeight_);
    // Both ends from the cell's first and last 4 pixels, the middle stretched between.
    if (vertical_) {
        c.drawImage(*image_, {dst.left, dst.top, dst.right, dst.top + 4},
                    {cell.left, cell.top, cell.right, cell.top + 4});
        c.drawImage(*image_, {dst.left, dst.bottom - 4, dst.right, dst.bottom},
                    {cell.left, cell.bottom - 4, cell.right, cell.bottom});
        c.drawImage(*image_, {dst.left, dst.top + 4, dst.right, dst.bottom - 4},
                    {cell.left, cell.top + 4, cell.right, cell.bottom - 4});
        return;
    }
    c.drawImage(*image_, {dst.left, dst.top, dst.left + 4, dst.bottom},
                {cell.left, cell.top, cell.left + 4, cell.bottom});
    c.drawImage(*image_, {dst.right - 4, dst.top, dst.right, dst.bottom},
                {cell.right - 4, cell.top, cell.right, cell.bottom});
    c.drawImage(*image_, {dst.left + 4, dst.top, dst.right - 4, dst.bottom},
                {cell.left + 4, cell.top, cell.right - 4, cell.bottom});
    // The minimum thumb of 8 pixels is too short for the grip, which is drawn unstretched. For a
    // thumb of 30 it starts 11 pixels in.
    if (dst.width() >= 10) {
        const int x = dst.left + (dst.width() - 8) / 2;
        c.drawImage(*image_, {x, dst.top, x + kScrollGripWidth, dst.bottom},
                    plat::Rect::fromSize(kScrollGripColumn * cellWidth_ + kScrollGripOffset, row * cellHeight_,
                                         kScrollGripWidth, cellHeight_));
    }
}

void CTalvorScrollBarEx::Paint(plat::Canvas& c) {
    c.fillRect(clientRect(), 0xFFFFFF);
    if (!image_) return;
    // Disabled wins over hot, and hot over normal.
    const int stateRow = !isEnabled() ? kScrollRowDisabled : hot_ ? kScrollRowHot : kScrollRowNormal;
    const int base = vertical_ ? 0 : 4;
    auto arrowRow = [&](int part) {
        if (pressed_ == part) return pointerOff_ ? kScrollRowHover : kScrollRowPressed;
        return hovered_ == part ? kScrollRowHover : stateRow;
    };
    for (int track : {kPartPageUp, kPartPageDown}) {
        const plat::Rect r = PartRect(track);
        if (r.isEmpty()) continue;
        // Tiling repeats a whole image, so the single track cell is cut out of the skin first.
        const plat::Image tile = image_->copy(
            plat::Rect::fromSize((base + 3) * cellWidth_, stateRow * cellHeight_, cellWidth_, cellHeight_));
        c.drawImageTiled(tile, r);
    }
    PaintCell(c, base + 0, arrowRow(kPartLineUp), PartRect(kPartLineUp));
    PaintCell(c, base + 1, arrowRow(kPartLineDown), PartRect(kPartLineDown));
    const int thumbRow = dragging_ ? kScrollRowPressed : hovered_ == kPartThumb ? kScrollRowHover : stateRow;
    PaintThumb(c, thumbRow, PartRect(kPartThumb));
}

plat::LResult CTalvorScrollBarEx::handleMessage(plat::Message& m) {
    switch (m.id) {
        case plat::WM_PAINT:
            if (plat::Canvas* c = paintCanvas()) Paint(*c);
            return 0;
        // Reports the background as erased: Paint fills the whole client area itself, and erasing
        // first could flicker.
        case plat::WM_ERASEBKGND:
            return 1;
        case plat::WM_TIMER:
            OnTimer(m.wparam);
            return 0;
        case plat::WM_LBUTTONDOWN:
            OnLButtonDown(plat::pointFromLParam(m.lparam));
            return 0;
        case plat::WM_LBUTTONUP:
            OnLButtonUp(plat::pointFromLParam(m.lparam));
            return 0;
        case plat::WM_MOUSEMOVE:
            OnMouseMove(plat::pointFromLParam(m.lparam), true);
            return 0;
        case plat::WM_MOUSELEAVE:
            OnMouseLeave();
            return 0;
        // These end here without reaching the base class; a double-click message makes no step of
        // its own.
        case plat::WM_CAPTURECHANGED:
        case plat::WM_LBUTTONDBLCLK:
        case plat::WM_RBUTTONUP:
            return 0;
        default:
            break;
    }
    return plat::Window::handleMessage(m);
}

}  // namespace ui
