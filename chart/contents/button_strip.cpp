/*
 * Lays out, paints and tracks the mouse for a strip of tabs and separators held as plain records.
 * init_Buttons supplies the host and the entries, and set_Rect must follow, because painting and
 * hit tests read the rectangles it stores in the entries. Mouse handlers change only the entries'
 * states and invalidate the strip; the next Paint turns each state into colours. A press moves the
 * selection, while a move marks one tab hot and holds the mouse capture until the pointer is off
 * the tabs.
 */
#include "button_strip.h"

#include <algorithm>

#include "theme.h"
#include "ui/window.h"
#include "widget_support.h"

ComponentButton make_ComponentButton(int kind, const std::wstring& caption, int state, int shape, int id) {
    ComponentButton b;
    b.kind = kind;
    b.caption = caption;
    b.state = state;
    b.shape = shape;
    b.id = id;
    return b;
}

CQvButton_Component::CQvButton_Component()
    : fill{0x543F39, 0x7A4E33, 0x7A4E33},
      text{0xFFE1CC, 0xF79639, 0xF79639},
      frame{0x543F39, 0x865E45, 0x865E41},
      title_font_(qvtheme::font(L"PVT-BiaoTiLanZiTi")),
      text_font_(qvtheme::font(L"CMD-WenBenZiTi")) {}

// The capture belongs to the window, not to this object, so it is given back here if the strip
// dies while a tab is under the pointer.
CQvButton_Component::~CQvButton_Component() {
    if (capture_) plat::Window::releaseCapture();
}

// A null host leaves the strip as it was. The palette goes back to the defaults, so colours a
// caller put in fill, text or frame have to be set again after this call.
void CQvButton_Component::init_Buttons(plat::Window* host, const std::vector<ComponentButton>& entries) {
    if (host == nullptr) return;
    host_ = host;
    const plat::Color f[3] = {0x543F39, 0x7A4E33, 0x7A4E33}, t[3] = {0xFFE1CC, 0xF79639, 0xF79639},
                      r[3] = {0x543F39, 0x865E45, 0x865E41};
    std::copy(f, f + 3, fill);
    std::copy(t, t + 3, text);
    std::copy(r, r + 3, frame);
    entries_ = entries;
    hand_ = widgets::hand_Cursor();
}

int CQvButton_Component::get_UnitWidth() const {
    if (host_ == nullptr) return 20;
    return widgets::text_Size(title_font_, L"分").cx + 7;
}

// The sum matches the STRIP_BOTTOM layout: each row is text height + 6, with 7 between rows. Three
// entries with text 14 high give 3 * 20 + 7 * 2 = 74.
int CQvButton_Component::get_Height() const {
    if (host_ == nullptr) return 0;
    const int n = static_cast<int>(entries_.size());
    if (n == 0) return 0;
    const int h = widgets::text_Size(text_font_, L"高").cy;
    return n * (h + 6) + 7 * (n - 1);
}

void CQvButton_Component::set_Rect(const plat::Rect& r, int align) {
    if (host_ == nullptr) return;
    rect_ = r;
    const int H = r.height();
    // Trims a tab that is much taller than its text to a margin of 4 above and below, and widens
    // it by 2 on each side. With H = 30 and text 14, g is 8, so 4 comes off each end and 22
    // remain.
    const auto shrink = [&](plat::Rect& e, int h) {
        const int g = (H - h) / 2;
        if (g > 4) e = {e.left - 2, e.top + (g - 4), e.right + 2, e.bottom - (g - 4)};
    };
    if (align == STRIP_LEFT || align == STRIP_RIGHT || align == STRIP_CENTRE) {
        int total = 0;
        for (const auto& e : entries_) total += widgets::text_Size(text_font_, e.caption).cx;
        // x is the left edge of the next tab, except for STRIP_RIGHT, where it is the right edge.
        // The max keeps a centred row from starting left of the strip when the captions are wider
        // than it.
        int x = align == STRIP_LEFT ? r.left + 9 : align == STRIP_RIGHT ? r.right - 9
                                                                        : r.left + std::max(0, (r.width() - total) / 2);
        for (auto& e : entries_) {
            const auto s = widgets::text_Size(text_font_, e.caption);
            // Tabs are placed from the right edge inwards in list order, so the first entry ends
            // up rightmost.
            if (align == STRIP_RIGHT) {
                e.rect = {x - s.cx, r.top, x, r.bottom};
                shrink(e.rect, s.cy);
                x -= s.cx + 9;
                continue;
            }
            e.rect = {x, r.top, x + s.cx, r.bottom};
            // This is the case in which shrink would change nothing (a margin of 4 or less), so
            // the tab keeps the full height and gets its side padding here.
            if (align == STRIP_CENTRE && (H - s.cy) / 2 < 5) {
                e.rect.left -= 4;
                e.rect.right += 3;
            } else {
                shrink(e.rect, s.cy);
            }
            x += s.cx + 9;
        }
    } else if (align == STRIP_TOP) {
        int y = r.top;
        for (auto& e : entries_) {
            const int h = widgets::text_Size(text_font_, e.caption).cy;
            e.rect = {r.left, y, r.right, y + h + 5};
            y = e.rect.bottom + 2;
        }
    } else if (align == STRIP_BOTTOM) {
        int y = r.bottom;
        // Walking backwards puts the last entry on the bottom edge while the list still reads from
        // top to bottom.
        for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
            const int h = widgets::text_Size(text_font_, it->caption).cy;
            it->rect = {r.left, y - h - 6, r.right, y};
            y = it->rect.top - 7;
        }
    }
}

void CQvButton_Component::Paint(plat::Canvas& dc) const {
    dc.save();
    dc.intersectClipRect(rect_);
    dc.setFont(text_font_);
    dc.setBkMode(plat::BkMode::Transparent);
    for (const auto& e : entries_) {
        // The state indexes the three-colour arrays, so a value outside 0 to 2 is clamped before
        // use.
        const int s = std::clamp(e.state, 0, 2);
        if (e.kind == 1) {
            dc.setBrush({plat::BrushStyle::Solid, fill[s]});
            dc.setPen({plat::PenStyle::Solid, 1, frame[s]});
            if (e.shape == 0)
                dc.rectangle(e.rect);
            else if (e.shape == 1)
                dc.roundRect(e.rect, 3, 3);
            else
                dc.fillRect(e.rect, fill[s]);
            dc.setTextColor(text[s]);
            dc.drawText(e.caption, e.rect,
                        plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE | plat::DT_END_ELLIPSIS);
        } else if (e.kind == 0) {
            const int x = (e.rect.left + e.rect.right) / 2;
            // A separator is a dotted vertical line through the middle of its rectangle: every
            // second pixel, from 4 below the top.
            for (int y = e.rect.top + 4; y < e.rect.bottom - 3; y += 2) dc.setPixel(x, y, text[s]);
        }
    }
    dc.restore();
}

int CQvButton_Component::hit_Test(const plat::Point& p) const {
    for (const auto& e : entries_)
        if (e.id != 0 && e.rect.contains(p)) return e.id;
    return 0;
}

// Returns an id only when the selection changes; a press on the selected tab gives 0, as a miss
// does. Clearing every selected entry first keeps at most one tab selected.
int CQvButton_Component::on_LButtonDown(const plat::Point& p) {
    for (auto& e : entries_) {
        if (e.kind != 1 || e.id == 0 || !e.rect.contains(p)) continue;
        if (e.state == 2) return 0;
        for (auto& other : entries_)
            if (other.state == 2) other.state = 0;
        e.state = 2;
        if (host_) host_->invalidate(rect_);
        return e.id;
    }
    return 0;
}

// Returns -1 without entries or a host, otherwise 0, whether or not a tab is under the pointer.
int CQvButton_Component::on_MouseMove(const plat::Point& p) {
    if (entries_.empty() || host_ == nullptr) return -1;
    bool changed = false;
    int answer = -1;
    for (auto& e : entries_) {
        if (e.kind != 1 || e.id == 0) continue;
        const plat::Rect inner{e.rect.left, e.rect.top + 1, e.rect.right, e.rect.bottom - 2};
        // answer turns 0 at the first tab hit, so a later tab that overlaps it cannot become hot
        // too. A selected tab also counts as a hit for the hand and the capture, but keeps its
        // state.
        const bool over = answer != 0 && inner.contains(p);
        if (over) answer = 0;
        if (e.state == 2) continue;
        const int state = over ? 1 : 0;
        if (state != e.state) {
            e.state = state;
            changed = true;
        }
    }
    if (answer == 0) {
        widgets::show_Hand(host_, hand_);
        // With the capture held, moves outside the host window still arrive and can clear the hot
        // tab. The flag makes the capture be taken once per visit.
        if (!capture_) {
            host_->setCapture();
            capture_ = true;
        }
    } else if (capture_) {
        plat::Window::releaseCapture();
        capture_ = false;
    }
    if (changed) host_->invalidate(rect_);
    return 0;
}

int CQvButton_Component::on_MouseLeave() {
    if (capture_) {
        plat::Window::releaseCapture();
        capture_ = false;
    }
    bool changed = false;
    for (auto& e : entries_)
        if (e.state == 1) {
            e.state = 0;
            changed = true;
        }
    if (changed && host_) host_->invalidate(rect_);
    return -1;
}

int CQvButton_Component::reset_State(int state) {
    int last = -1;
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].state == state) {
            entries_[i].state = 0;
            last = static_cast<int>(i);
        }
    if (last >= 0 && host_) host_->invalidate(rect_);
    return last;
}

// Each entry with the caption is renamed. Neither layout nor repaint follows, so the tab keeps its
// old width until the next set_Rect.
void CQvButton_Component::rename_Button(const std::wstring& from, const std::wstring& to) {
    for (auto& e : entries_)
        if (e.caption == from) e.caption = to;
}

// Only the caption and the id are taken from the entry; kind, shape, state and rectangle stay. The
// first match alone is changed.
void CQvButton_Component::set_Button(int id, const ComponentButton& entry) {
    for (auto& e : entries_)
        if (e.id == id) {
            e.caption = entry.caption;
            e.id = entry.id;
            return;
        }
}
