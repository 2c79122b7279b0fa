/*
 * Keeps a scroll position within a range, draws it as a thumb between two arrows, and turns mouse
 * input into scroll messages for the parent. A press is classified by hitTest and remembered in
 * pressed_ until release or loss of capture; arrows and track repeat on a timer, while the thumb
 * follows the pointer through trackPos_. User input never changes pos_: the owner answers a
 * message with SetScrollPos or SetScrollInfo. Drawing, hit testing and dragging share the same
 * geometry functions, so what is seen is what is hit. Create must load the skin after the
 * direction is known.
 */
#include "xe_scroll_bar.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

#include "qvutility.h"

namespace {

// Keeps the thumb large enough to grab in long ranges; thumbLength still limits it to the track.
constexpr int kMinThumb = 16;
constexpr std::uintptr_t kRepeatTimer = 1;
// Milliseconds before the first repeat, then between later ones, so a short click scrolls a single
// step.
constexpr unsigned kRepeatDelay = 350;
constexpr unsigned kRepeatRate = 50;

// One setting for the whole process, built on first use. While it is empty, loadSkin falls back to
// the folder under the root path.
std::filesystem::path& skinFolder() {
    static std::filesystem::path folder;
    return folder;
}

// The pictures are drawn for a vertical bar; the horizontal bar uses them
// mirrored across the diagonal.
plat::Image transposed(const plat::Image& img) {
    if (img.isNull()) return img;
    // Width and height swap and pixel (x, y) lands at (y, x), so the top edge becomes the left
    // edge: the picture of the first arrow still belongs to the start of the bar.
    plat::Image out(img.height(), img.width());
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) out.setPixel(y, x, img.pixel(x, y));
    return out;
}

// Stretches a picture along the bar keeping `cap` pixels at each end, so
// the thumb's rounded ends keep their shape.
void drawStretched(plat::Canvas& c, const plat::Image& img, const plat::Rect& dst, bool horizontal, int cap) {
    if (img.isNull() || dst.isEmpty()) return;
    const int along = horizontal ? img.width() : img.height();
    const int length = horizontal ? dst.width() : dst.height();
    // Neither the picture nor the target may be shorter than its two caps. With the shortest usual
    // thumb, 16 pixels, caps of 6 leave 4 to stretch; a target of 8 reduces them to 4 and leaves
    // the middle empty.
    cap = std::min(cap, std::min(along, length) / 2);
    if (horizontal) {
        c.drawImage(img, plat::Rect{dst.left, dst.top, dst.left + cap, dst.bottom}, plat::Rect{0, 0, cap, img.height()});
        c.drawImage(img, plat::Rect{dst.left + cap, dst.top, dst.right - cap, dst.bottom},
                    plat::Rect{cap, 0, along - cap, img.height()});
        c.drawImage(img, plat::Rect{dst.right - cap, dst.top, dst.right, dst.bottom},
                    plat::Rect{along - cap, 0, along, img.height()});
    } else {
        c.drawImage(img, plat::Rect{dst.left, dst.top, dst.right, dst.top + cap}, plat::Rect{0, 0, img.width(), cap});
        c.drawImage(img, plat::Rect{dst.left, dst.top + cap, dst.right, dst.bottom - cap},
                    plat::Rect{0, cap, img.width(), along - cap});
        c.drawImage(img, plat::Rect{dst.left, dst.bottom - cap, dst.right, dst.bottom},
                    plat::Rect{0, along - cap, img.width(), along});
    }
}

}  // namespace

CXeScrollBar::CXeScrollBar() = default;
// Destroys the window here rather than leaving it to the base destructor, while messages can still
// reach this class's handler.
CXeScrollBar::~CXeScrollBar() { destroy(); }

// Affects bars created afterwards; a bar that exists keeps the pictures it took in Create.
void CXeScrollBar::SetSkinFolder(const std::filesystem::path& folder) { skinFolder() = folder; }

bool CXeScrollBar::Create(bool horizontal, bool visible, const plat::Rect& rect, plat::Window* parent, int id) {
    // The direction must be set before loadSkin, which uses it to choose and turn the pictures.
    // Loading before create has them ready for the first paint.
    horizontal_ = horizontal;
    id_ = id;
    loadSkin();
    return create(parent, rect, plat::ws::Child | (visible ? plat::ws::Visible : 0));
}

void CXeScrollBar::loadSkin() {
    const std::filesystem::path folder = skinFolder().empty()
                                             ? std::filesystem::path(CQvPathMgr::Instance().GetRootPath()) / "pixmaps" / "scroll"
                                             : skinFolder();
    // Every grid makes two bars (the first screen some sixteen), all from
    // the same seven pictures: a folder's pictures are read and turned once
    // for each direction, and the bars share them (an image copy shares its
    // pixels). A folder whose pictures were missing is read again. Kept to
    // the process's end, never destroyed after the application's pictures.
    static auto& read = *new std::map<std::pair<std::filesystem::path, bool>, Skin>;
    if (const auto it = read.find({folder, horizontal_}); it != read.end()) {
        skin_ = it->second;
        return;
    }
    auto load = [&](const char* name) {
        plat::Image img = plat::Image::load(folder / name);
        return horizontal_ ? transposed(img) : img;
    };
    skin_.track = load("ScrollTrack.png");
    skin_.thumb = load("ScrollThumbNormal.png");
    skin_.thumbHover = load("ScrollThumbHover.png");
    skin_.arrowFirst = load("ScrollUpNormal.png");
    skin_.arrowFirstHover = load("ScrollUpHover.png");
    skin_.arrowLast = load("ScrollDownNormal.png");
    skin_.arrowLastHover = load("ScrollDownHover.png");
    // The track picture alone decides whether the set is remembered. If it is missing, each new
    // bar logs the error and tries again; if only another picture is missing, the set is kept with
    // that gap and paint deals with it.
    if (skin_.track.isNull()) g_write_log(true, ".di.err", "CXeScrollBar, skin pictures missing in " + folder.string() + "\r\n");
    else read.emplace(std::make_pair(folder, horizontal_), skin_);
}

// A page below 1 counts as 1, which makes the limit max_ itself. The result is never below min_,
// as std::clamp in clampPos requires. Range 0 to 999 with page 100 gives 900.
int CXeScrollBar::GetScrollLimit() const { return std::max(min_, max_ - std::max(page_, 1) + 1); }

void CXeScrollBar::clampPos() { pos_ = std::clamp(pos_, min_, GetScrollLimit()); }

// Fields not named in the mask keep their values. The clamp runs after all of them are stored, so
// a new position is measured against the new range and page. Returns the position actually kept.
int CXeScrollBar::SetScrollInfo(const SCROLLINFO& info, bool redraw) {
    if (info.fMask & SIF_RANGE) {
        min_ = info.nMin;
        // A reversed range collapses to the single value nMin.
        max_ = std::max(info.nMin, info.nMax);
    }
    if (info.fMask & SIF_PAGE) page_ = static_cast<int>(std::min<std::uint32_t>(info.nPage, 0x7FFFFFFF));
    if (info.fMask & SIF_POS) pos_ = info.nPos;
    clampPos();
    // During a drag the thumb belongs to the pointer: an owner that sets the position while
    // handling SB_THUMBTRACK must not pull it away.
    if (!tracking_) trackPos_ = pos_;
    if (redraw && exists()) invalidate();
    return pos_;
}

bool CXeScrollBar::GetScrollInfo(SCROLLINFO& info, std::uint32_t mask) const {
    info.fMask = mask;
    if (mask & SIF_RANGE) {
        info.nMin = min_;
        info.nMax = max_;
    }
    if (mask & SIF_PAGE) info.nPage = static_cast<std::uint32_t>(page_);
    if (mask & SIF_POS) info.nPos = pos_;
    // Outside a drag the track position is simply the position.
    if (mask & SIF_TRACKPOS) info.nTrackPos = tracking_ ? trackPos_ : pos_;
    return true;
}

// Returns the position before the call, unlike SetScrollInfo, which returns the new one.
int CXeScrollBar::SetScrollPos(int pos, bool redraw) {
    const int old = pos_;
    pos_ = pos;
    clampPos();
    if (!tracking_) trackPos_ = pos_;
    if (redraw && exists()) invalidate();
    return old;
}

void CXeScrollBar::SetScrollRange(int minPos, int maxPos, bool redraw) {
    SCROLLINFO info;
    info.fMask = SIF_RANGE;
    info.nMin = minPos;
    info.nMax = maxPos;
    SetScrollInfo(info, redraw);
}

void CXeScrollBar::GetScrollRange(int& minPos, int& maxPos) const {
    minPos = min_;
    maxPos = max_;
}

plat::Rect CXeScrollBar::ArrowRect(bool first) const {
    const plat::Rect c = clientRect();
    // Arrows are square until the bar is too short for two of them, then each takes half. A bar 14
    // wide and 20 long gets arrows of 10 and a track of 0.
    const int a = std::min(horizontal_ ? c.height() : c.width(), (horizontal_ ? c.width() : c.height()) / 2);
    if (horizontal_) return first ? plat::Rect{c.left, c.top, c.left + a, c.bottom} : plat::Rect{c.right - a, c.top, c.right, c.bottom};
    return first ? plat::Rect{c.left, c.top, c.right, c.top + a} : plat::Rect{c.left, c.bottom - a, c.right, c.bottom};
}

int CXeScrollBar::trackLength() const {
    const plat::Rect c = clientRect();
    const int total = horizontal_ ? c.width() : c.height();
    const int arrows = 2 * (horizontal_ ? ArrowRect(true).width() : ArrowRect(true).height());
    return std::max(0, total - arrows);
}

int CXeScrollBar::thumbLength() const {
    const int track = trackLength();
    const int span = max_ - min_ + 1;
    // A page that is unset or covers the range fills the track, which hitTest and paint both take
    // to mean that there is no thumb to move.
    if (span <= 0 || page_ <= 0 || page_ >= span) return track;
    // The thumb's share of the track equals the page's share of the range, multiplied in 64 bits
    // because track times page can exceed an int. A track of 272 with page 1 of 1000 gives 0,
    // raised to kMinThumb.
    const long long length = static_cast<long long>(track) * page_ / span;
    return std::min(track, std::max<int>(kMinThumb, static_cast<int>(length)));
}

plat::Rect CXeScrollBar::ThumbRect() const {
    const int track = trackLength();
    const int thumb = thumbLength();
    const int limit = GetScrollLimit();
    const int shown = tracking_ ? trackPos_ : pos_;
    // Maps min_ to limit onto the free track, the part the thumb does not cover. When the limit
    // equals min_ there is no distance to divide by, and the thumb stays at the start.
    const int offset = limit > min_ ? static_cast<int>(static_cast<long long>(track - thumb) * (shown - min_) / (limit - min_)) : 0;
    const plat::Rect first = ArrowRect(true);
    const plat::Rect c = clientRect();
    if (horizontal_) return plat::Rect{first.right + offset, c.top, first.right + offset + thumb, c.bottom};
    return plat::Rect{c.left, first.bottom + offset, c.right, first.bottom + offset + thumb};
}

CXeScrollBar::Part CXeScrollBar::hitTest(plat::Point p) const {
    if (!clientRect().contains(p)) return Part::None;
    // The arrows are tested before the check for a full track, so they still respond when there is
    // nothing to scroll.
    if (ArrowRect(true).contains(p)) return Part::ArrowFirst;
    if (ArrowRect(false).contains(p)) return Part::ArrowLast;
    const plat::Rect thumb = ThumbRect();
    if (thumbLength() >= trackLength()) return Part::None;  // nothing to scroll
    if (thumb.contains(p)) return Part::Thumb;
    const int at = horizontal_ ? p.x : p.y;
    return at < (horizontal_ ? thumb.left : thumb.top) ? Part::PageFirst : Part::PageLast;
}

// Hands the message to the parent directly, so its handler may call back into this bar before
// notify returns. Callers therefore update the state it can read first. Without a live parent the
// action is dropped.
void CXeScrollBar::notify(int code, int pos) {
    plat::Window* owner = parent();
    if (!owner || !owner->exists()) return;
    owner->dispatch(horizontal_ ? plat::WM_HSCROLL : plat::WM_VSCROLL,
                    plat::makeWParam(static_cast<std::uint16_t>(code), static_cast<std::uint16_t>(pos)),
                    static_cast<plat::LParam>(handle()));
}

plat::LResult CXeScrollBar::handleMessage(plat::Message& m) {
    switch (m.id) {
        case plat::WM_PAINT:
            if (auto* c = paintCanvas()) paint(*c);
            return 0;
        case plat::WM_ERASEBKGND:
            // Reports the background as done, since paint covers the whole client area itself.
            return 1;
        // The second press of a quick pair arrives as a double click; handling it alike keeps fast
        // clicking from losing steps.
        case plat::WM_LBUTTONDOWN:
        case plat::WM_LBUTTONDBLCLK: {
            const plat::Point p = plat::pointFromLParam(m.lparam);
            pressed_ = hitTest(p);
            if (pressed_ == Part::None) return 0;
            setCapture();
            if (pressed_ == Part::Thumb) {
                const plat::Rect thumb = ThumbRect();
                // Remembers where the thumb was gripped, so it does not jump to put its start
                // under the pointer on the first move.
                dragOffset_ = horizontal_ ? p.x - thumb.left : p.y - thumb.top;
                tracking_ = true;
                trackPos_ = pos_;
            } else {
                const int code = pressed_ == Part::ArrowFirst ? SB_LINEUP
                                 : pressed_ == Part::ArrowLast ? SB_LINEDOWN
                                 : pressed_ == Part::PageFirst ? SB_PAGEUP
                                                               : SB_PAGEDOWN;
                notify(code);
                setTimer(kRepeatTimer, kRepeatDelay);
            }
            invalidate();
            return 0;
        }
        case plat::WM_MOUSEMOVE: {
            const plat::Point p = plat::pointFromLParam(m.lparam);
            if (pressed_ == Part::Thumb) {
                const int track = trackLength() - thumbLength();
                const plat::Rect first = ArrowRect(true);
                // Where the thumb's start would be, measured from the end of the first arrow. It
                // may lie outside the track and is clamped below.
                const int start = (horizontal_ ? p.x - first.right : p.y - first.bottom) - dragOffset_;
                const int limit = GetScrollLimit();
                // The inverse of the mapping in ThumbRect, with half the track added to round to
                // the nearest position. With 245 free pixels and limit 900, one pixel is worth
                // 3.67 and gives 4.
                const int pos = track > 0 ? min_ + static_cast<int>((static_cast<long long>(std::clamp(start, 0, track)) *
                                                                         (limit - min_) + track / 2) / track)
                                          : min_;
                // Several pixels can map to one position, and moves across the bar change nothing;
                // the parent hears only of real changes.
                if (pos != trackPos_) {
                    trackPos_ = pos;
                    notify(SB_THUMBTRACK, pos);
                    invalidate();
                }
                return 0;
            }
            const Part hover = hitTest(p);
            if (hover != hover_) {
                hover_ = hover;
                invalidate();
                // Requests the WM_MOUSELEAVE that clears the highlight once the pointer is gone.
                trackMouseLeave();
            }
            return 0;
        }
        case plat::WM_MOUSELEAVE:
            hover_ = Part::None;
            invalidate();
            return 0;
        case plat::WM_LBUTTONUP: {
            if (pressed_ == Part::None) return 0;
            killTimer(kRepeatTimer);
            const Part was = pressed_;
            // Cleared before the capture is released, so a WM_CAPTURECHANGED caused by the release
            // finds no press and does not report the end twice.
            pressed_ = Part::None;
            releaseCapture();
            if (was == Part::Thumb) {
                const int pos = trackPos_;
                // Tracking ends before the parent is told, so a SetScrollPos in its handler also
                // moves the thumb. If the parent ignores the message, the thumb returns to pos_.
                tracking_ = false;
                notify(SB_THUMBPOSITION, pos);
            }
            notify(SB_ENDSCROLL);
            invalidate();
            return 0;
        }
        case plat::WM_TIMER:
            if (m.wparam == kRepeatTimer) {
                // Setting the same timer again replaces the long first delay with the short repeat
                // interval.
                setTimer(kRepeatTimer, kRepeatRate);
                // A timer message carries no mouse point, so the cursor is asked. Paging goes on
                // only while the cursor is over the part first pressed, and so stops when the
                // thumb reaches it; arrows repeat wherever the cursor is.
                const plat::Point p = screenToClient(cursorPos());
                if (pressed_ == Part::ArrowFirst || pressed_ == Part::ArrowLast) {
                    notify(pressed_ == Part::ArrowFirst ? SB_LINEUP : SB_LINEDOWN);
                } else if ((pressed_ == Part::PageFirst || pressed_ == Part::PageLast) && hitTest(p) == pressed_) {
                    notify(pressed_ == Part::PageFirst ? SB_PAGEUP : SB_PAGEDOWN);
                }
                return 0;
            }
            break;
        case plat::WM_CAPTURECHANGED:
            // Something else took the mouse during a press, so no button release may come. The
            // press ends here with the same closing messages as a release.
            if (pressed_ != Part::None && plat::Window::capture() != handle()) {
                killTimer(kRepeatTimer);
                if (pressed_ == Part::Thumb) {
                    tracking_ = false;
                    notify(SB_THUMBPOSITION, trackPos_);
                }
                pressed_ = Part::None;
                notify(SB_ENDSCROLL);
                invalidate();
            }
            return 0;
    }
    return Window::handleMessage(m);
}

void CXeScrollBar::paint(plat::Canvas& c) {
    const plat::Rect client = clientRect();
    if (!skin_.track.isNull()) {
        c.drawImage(skin_.track, client);
    } else {
        c.fillRect(client, plat::rgb(28, 32, 40));
    }
    auto arrow = [&](bool first) {
        const plat::Rect r = ArrowRect(first);
        // A pressed part stays highlighted even when the pointer has moved off it.
        const bool hot = hover_ == (first ? Part::ArrowFirst : Part::ArrowLast) ||
                         pressed_ == (first ? Part::ArrowFirst : Part::ArrowLast);
        const plat::Image& img = first ? (hot ? skin_.arrowFirstHover : skin_.arrowFirst) : (hot ? skin_.arrowLastHover : skin_.arrowLast);
        if (!img.isNull()) c.drawImage(img, r);
    };
    arrow(true);
    arrow(false);
    // A disabled bar, or one with nothing to scroll, shows its track and arrows without a thumb.
    if (thumbLength() < trackLength() && isEnabled()) {
        const bool hot = hover_ == Part::Thumb || pressed_ == Part::Thumb;
        const plat::Image& img = hot ? skin_.thumbHover : skin_.thumb;
        if (!img.isNull()) {
            drawStretched(c, img, ThumbRect(), horizontal_, 6);
        } else {
            // Without a picture the thumb is a plain block, drawn in from the bar's long edges so
            // that the track shows beside it.
            c.fillRect(ThumbRect().inflate(horizontal_ ? 0 : -2, horizontal_ ? -2 : 0), plat::rgb(66, 76, 94));
        }
    }
}
