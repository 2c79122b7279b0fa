/*
 * Draws one button inside a host window and tests points against it, without a window of its own.
 * init binds the host, cursor and pictures, while the owner sets the rectangle and visibility.
 * on_MouseMove switches the state between normal and hot, and Paint picks colours and picture from
 * that state. Measuring, painting and hit testing share the same margins around the picture, so
 * they have to change together.
 */
#include "qv_button.h"

#include <algorithm>

#include "theme.h"
#include "ui/window.h"
#include "widget_support.h"

GroupButton make_GroupButton(const std::wstring& caption, int kind, int state, int align, int shape, int id) {
    GroupButton b;
    b.caption = caption;
    b.kind = kind;
    b.state = state;
    b.align = align;
    b.shape = shape;
    b.id = id;
    return b;
}

// Colours are indexed by state; state 2 repeats the hot colours.
CQvButton::CQvButton()
    : fill{0x2C201D, 0x574131, 0x574131},
      frame{0x2C201D, 0x705541, 0x705541},
      text{0xFFE1CC, 0xF79639, 0xF79639},
      font_(qvtheme::font(L"CMD-WenBenZiTi")) {}

CQvButton::~CQvButton() {
    if (capture) plat::Window::releaseCapture();
}

void CQvButton::set_Pictures(const std::string& normal, const std::string& hot) {
    first_path_ = normal;
    second_path_ = hot;
    // The next init reloads; until then the pictures already held stay in use.
    loaded_ = false;
}

void CQvButton::init(const GroupButton& description, plat::Window* host) {
    if (host == nullptr) return;
    host_ = host;
    button = description;
    hand_ = widgets::hand_Cursor();
    // Repeated init calls change the description without reading the files again.
    if (!loaded_) {
        first_ = widgets::load_Picture(first_path_);
        second_ = widgets::load_Picture(second_path_);
        loaded_ = true;
    }
}

// Measures the normal picture only; Paint positions the hot one by this size too.
plat::Size CQvButton::get_ImageSize() const {
    if (first_.isNull()) return {0, 0};
    return {first_.width(), first_.height()};
}

int CQvButton::get_Width() const {
    const int picture = get_ImageSize().cx + 6;
    if (button.kind == 1) return picture;
    int sum = 0;
    // Widths are summed per character with 2 pixels each. Four characters of 14 and a 10-pixel
    // picture give 64 for kind 0 and 64 + 16 = 80 for kind 2.
    for (wchar_t c : button.caption) sum += widgets::text_Size(font_, std::wstring(1, c)).cx + 2;
    return button.kind == 2 ? sum + picture : sum;
}

void CQvButton::Paint(plat::Canvas& dc) const {
    if (!visible) return;
    // Keeps the colour index inside the three-entry arrays whatever state the description carries.
    const int s = std::clamp(button.state, 0, 2);
    const plat::Rect& r = button.rect;
    dc.save();
    dc.intersectClipRect(r);
    dc.setBrush({plat::BrushStyle::Solid, fill[s]});
    dc.setPen({plat::PenStyle::Solid, 1, frame[s]});
    if (button.shape == 1)
        dc.roundRect(r, 3, 3);
    else
        dc.rectangle(r);
    const auto size = get_ImageSize();
    if (button.kind != 1 && (button.align == 0 || button.align == 1)) {
        plat::Rect t = r;
        // Ends the caption before the picture, at the same edge hit_TestPart uses for
        // PART_CAPTION.
        if (button.kind == 2) t.right -= size.cx + 6;
        dc.setFont(font_);
        dc.setTextColor(text[s]);
        dc.setBkMode(plat::BkMode::Transparent);
        dc.drawText(button.caption, t,
                    (button.align == 1 ? plat::DT_CENTER : plat::DT_LEFT) | plat::DT_VCENTER | plat::DT_SINGLELINE |
                        plat::DT_END_ELLIPSIS);
    }
    const plat::Image& picture = s == 0 ? first_ : second_;
    if (!picture.isNull() && button.kind != 0) {
        const int y = r.top + (r.height() - size.cy) / 2;
        const int x = button.kind == 2 ? r.right - size.cx - 4 : r.left + (r.width() - size.cx) / 2;
        dc.drawImage(picture, x, y);
    }
    dc.restore();
}

int CQvButton::hit_Test(const plat::Point& p) const { return visible && button.rect.contains(p) ? button.id : -1; }

int CQvButton::hit_TestPart(const plat::Point& p, int& part) const {
    if (!visible) return -1;
    // Set even when the point misses, so only the return value tells a hit. For a button from 0 to
    // 80 with a 10-pixel picture, the caption part spans 0 to 64 and the close part 66 to 78; the
    // strips between and after them stay PART_WHOLE.
    part = PART_WHOLE;
    const plat::Rect& r = button.rect;
    if (button.kind == 2) {
        const int w = get_ImageSize().cx;
        if (plat::Rect{r.left, r.top, r.right - w - 6, r.bottom}.contains(p)) part = PART_CAPTION;
        if (plat::Rect{r.right - w - 4, r.top, r.right - 2, r.bottom}.contains(p)) part = PART_CLOSE;
    }
    return r.contains(p) ? button.id : -1;
}

int CQvButton::on_MouseMove(const plat::Point& p) {
    const plat::Rect& r = button.rect;
    if (plat::Rect{r.left, r.top + 1, r.right, r.bottom - 2}.contains(p)) {
        // True only on the move that enters the button. Holding the capture lets moves beyond the
        // host window still arrive, so the hot state can be undone.
        const bool taken = !capture;
        if (taken && host_) host_->setCapture();
        capture = true;
        widgets::show_Hand(host_, hand_);
        if (button.state == 0) {
            button.state = 1;
            if (host_) host_->invalidate(r);
        } else if (taken && host_) {
            host_->invalidate(r);
        }
        return 0;
    }
    if (capture) plat::Window::releaseCapture();
    capture = false;
    // Only the hot state is undone; state 2 survives the pointer leaving.
    if (button.state == 1) {
        button.state = 0;
        if (host_) host_->invalidate(r);
    }
    return -1;
}

int CQvButton::on_MouseLeave() {
    if (capture) {
        plat::Window::releaseCapture();
        if (host_) host_->invalidate(button.rect);
    }
    capture = false;
    return -1;
}
