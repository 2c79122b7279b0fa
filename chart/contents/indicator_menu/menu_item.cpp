/*
 * Measures, tracks and paints one piece of a menu node: a tab, a list entry, a picture or a
 * drop-down, chosen by the bits of type. Construction loads the pictures and computes the width;
 * rect must be set before hit tests and painting mean anything. Mouse moves, select and unselect
 * change state, which draw uses to choose pictures and as an index into the five colours: 0 is at
 * rest, 1 hover, 3 selected, 4 hover over the arrow. An optional timer flips a blink phase and
 * invalidates the rectangle.
 */
#include "menu_item.h"

#include "menu_pictures.h"
#include "qv_timer.h"
#include "theme.h"
#include "ui/canvas.h"
#include "ui/image.h"
#include "ui/region.h"
#include "ui/window.h"

namespace {

// Stand-in caption for measuring an empty one.
constexpr const wchar_t* kMenuItemEmptyMeasure = L"一二三四五六七";
constexpr std::size_t kMenuItemCaptionChars = 7;
constexpr unsigned kMenuItemBlinkMs = 800;

int menuItemPictureWidth(const std::shared_ptr<const plat::Image>& image) {
    return image && !image->isNull() ? image->width() : 0;
}

// By the DrawText convention a single ampersand marks the next letter as a mnemonic, so a caption
// A&B is kept as A&&B to show one ampersand.
std::wstring menuItemDoubledAmpersands(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size());
    for (const wchar_t c : text) {
        out += c;
        if (c == L'&') out += L'&';
    }
    return out;
}

}  // namespace

CQvMenu_Item::CQvMenu_Item(int type_bits, int item_kind, plat::Window* host, const std::wstring& caption)
    : kind(item_kind), type(type_bits), caption_(menuItemDoubledAmpersands(caption)), host_(host) {
    font_ = qvtheme::font(kind == 2 ? L"K-CaiDanXiangZiTi" : L"K-CaiDanJieDianZiTi");
    // Font and pictures come first, because measure adds up their widths.
    load_Pictures();
    measure();
}

CQvMenu_Item::~CQvMenu_Item() {
    // The timer's callback captures this, so it must not fire once the item is gone.
    if (blink_timer_) blink_timer_->Stop();
}

void CQvMenu_Item::load_Pictures() {
    const bool arrow_a = (type & kMenuArrow) != 0;
    if (type & kMenuTab) return;  // the tab frames are shared and drawn by name
    if (type & kMenuDropDown) {
        arrow_ = kmenu_SharedPicture(arrow_a ? L"kmenu-pdright-a.png" : L"kmenu-pdright.png");
        arrow_hot_ = kmenu_SharedPicture(arrow_a ? L"kmenu-pdright-a-h.png" : L"kmenu-pdright-h.png");
        return;
    }
    if (arrow_a) {
        arrow_ = kmenu_SharedPicture(L"kmenu-pdright-a.png");
        arrow_hot_ = kmenu_SharedPicture(L"kmenu-pdright-a-h.png");
    }
    // List entries are captions only; their names are indicator names, not
    // pictures.
    if (!(type & kMenuList)) icon_ = kmenu_OwnPicture(caption_ + L".png");
}

// A drop-down with a 40 pixel caption and a 14 pixel arrow is 40 + 15 + 14 = 69 wide. Items that
// are neither tab nor drop-down take the icon's width, which is 0 without an icon.
void CQvMenu_Item::measure() {
    const plat::Size cx = plat::textExtent(font_, caption_.empty() ? std::wstring(kMenuItemEmptyMeasure) : caption_);
    if (type & kMenuTab) width_ = cx.cx + 17;
    else if (type & kMenuDropDown) width_ = cx.cx + 15;
    else width_ = menuItemPictureWidth(icon_);
    if (type & kMenuArrow) width_ += menuItemPictureWidth(arrow_);
}

int CQvMenu_Item::get_Width() const {
    // Value lists are measured anew on each call, with room for one more wide character, instead
    // of using the stored width.
    if (type & kMenuValueList) {
        const std::wstring text = (caption_.empty() ? std::wstring(kMenuItemEmptyMeasure) : caption_) + L"一";
        return plat::textExtent(font_, text).cx + 15;
    }
    return width_;
}

// Counts the arrow only with the arrow bit set; a drop-down without that bit still loads and
// paints an arrow picture.
int CQvMenu_Item::get_ArrowWidth() const { return (type & kMenuArrow) ? menuItemPictureWidth(arrow_) : 0; }

plat::Rect CQvMenu_Item::body_Rect() const {
    plat::Rect body = rect;
    if (type & kMenuArrow) body.right -= get_ArrowWidth();
    return body;
}

// Returns true only when the state changed. With an arrow, a rect from 10 to 70 and an arrow 14
// wide, the body ends at 56: x = 30 gives state 1 and x = 60 gives 4. A pointer outside resets the
// state to 0 unless the item is selected.
bool CQvMenu_Item::on_MouseMove(int x, int y) {
    if (kind != 1 && kind != 2) return false;
    const plat::Point p{x, y};
    int next = state;
    if (type & kMenuArrow) {
        const plat::Rect body = body_Rect();
        // The body is tested first, because rect covers it as well and would report the arrow.
        if (body.contains(p)) next = 1;
        else if (rect.contains(p)) next = 4;
        else if (state != 3) next = 0;
    } else {
        if (rect.contains(p)) next = 1;
        else if (state != 3) next = 0;
    }
    if (next == state) return false;
    state = next;
    return true;
}

// Only kinds 1 and 2 can be selected; false means that nothing changed.
bool CQvMenu_Item::select() {
    if ((kind != 1 && kind != 2) || state == 3) return false;
    state = 3;
    return true;
}

bool CQvMenu_Item::unselect() {
    if ((kind != 1 && kind != 2) || state != 3) return false;
    state = 0;
    return true;
}

void CQvMenu_Item::set_Blink(bool on) {
    if (!on) {
        if (blink_timer_) blink_timer_->Stop();
        blinking = false;
        blink_phase = on;
        // Repaints at once, so that a highlight showing when the timer stopped does not stay on
        // screen.
        if (host_ != nullptr && host_->exists()) host_->invalidate(rect);
        return;
    }
    blinking = true;
    // The timer is created on first use and restarted by later calls.
    if (!blink_timer_) {
        blink_timer_ = std::make_unique<QvTimer>(kMenuItemBlinkMs);
        blink_timer_->connect([this] {
            blink_phase = !blink_phase;
            if (host_ != nullptr && host_->exists()) host_->invalidate(rect);
        });
    }
    if (host_ != nullptr && host_->exists()) blink_timer_->Start(host_);
}

void CQvMenu_Item::set_Colors(const std::uint32_t (&c)[5]) {
    for (int i = 0; i < 5; ++i) colors[i] = c[i];
}

void CQvMenu_Item::draw_Caption(plat::Canvas& dc, const plat::Rect& r, std::uint32_t color) const {
    std::wstring text = caption_;
    // A caption of nine characters shows its first seven followed by two dots; the stored caption
    // stays whole.
    if (text.size() > kMenuItemCaptionChars) text = text.substr(0, kMenuItemCaptionChars) + L"..";
    dc.setBkMode(plat::BkMode::Transparent);
    dc.setFont(font_);
    dc.setTextColor(color);
    dc.drawText(text, r, plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
}

void CQvMenu_Item::draw(plat::Canvas* dc) {
    if (dc == nullptr || rect.isEmpty()) return;
    // Limits the state to 0 to 4, since it indexes the five colours.
    const int st = state >= 0 && state < 5 ? state : 0;
    if (type & kMenuTab) {
        // These entries are overwritten on every paint, so values given to set_Colors for states 2
        // and 3 have no effect on tabs.
        colors[2] = 0x2AA5B3;
        colors[3] = 0xDDF7FF;
        if (kind == 1) {
            const auto frame = kmenu_SharedPicture(st == 3 ? L"kmenu-node-active.png" : L"kmenu-node-border.png");
            if (!frame->isNull()) GdiplusPaintHelper(*dc, *frame, rect);
        }
        draw_Caption(*dc, rect, colors[st]);
        return;
    }
    if (type & kMenuList) {
        std::uint32_t fill = 0x6B4F4F;
        if (st == 3) {
            colors[2] = colors[3] = 0x2A2324;
            fill = 0xF6D995;
        } else {
            colors[0] = 0xF6DAC2;
        }
        // The left edge slants by 10 pixels, which is why the caption's rectangle below starts 10
        // pixels further in.
        const std::vector<plat::Point> outline{
            {rect.left, rect.bottom}, {rect.left + 10, rect.top}, {rect.right, rect.top}, {rect.right, rect.bottom}};
        dc->fillRegion(plat::Region::polygon(outline), fill);
        dc->setPen(plat::Pen{plat::PenStyle::Solid, 1, 0x171919});
        dc->polyline({outline[0], outline[1], outline[2], outline[3], outline[0]});
        const plat::Rect text{rect.left + 10, rect.top, rect.right, rect.bottom};
        draw_Caption(*dc, text, blinking && blink_phase ? 0x00FFFF : colors[st]);
        return;
    }
    if (type & kMenuPicture) {
        if (icon_ && !icon_->isNull()) {
            // The picture holds four frames of equal height, one above the other: rest, hover and
            // selected are 0, 1 and 2. With best_fit, a lit item uses 0 or 1 and an unlit one 3 or
            // 2 for rest or hover. For a height of 80, an unlit item under the pointer copies from
            // row 2 * 20 = 40.
            int frame = st == 1 ? 1 : st == 3 ? 2 : 0;
            if (best_fit) {
                const bool hover = st == 1 || st == 4;
                frame = lit ? (hover ? 1 : 0) : (hover ? 2 : 3);
            }
            const int h = icon_->height() / 4;
            dc->drawImage(*icon_, plat::Rect::fromSize(rect.left, rect.top, icon_->width(), h),
                          plat::Rect::fromSize(0, frame * h, icon_->width(), h));
            if ((type & kMenuArrow) && arrow_ && !arrow_->isNull()) {
                // Starts one pixel inside the icon's right edge, so the two pictures overlap by a
                // column.
                const auto& a = st == 4 && arrow_hot_ && !arrow_hot_->isNull() ? *arrow_hot_ : *arrow_;
                dc->drawImage(a, rect.left + icon_->width() - 1, rect.top);
            }
        }
        return;
    }
    if (type & kMenuDropDown) {
        const auto left = kmenu_SharedPicture(L"kmenu-pdleft.png");
        const auto centre = kmenu_SharedPicture(L"kmenu-pdcenter.png");
        const auto& arrow = st == 4 && arrow_hot_ && !arrow_hot_->isNull() ? arrow_hot_ : arrow_;
        const int lw = menuItemPictureWidth(left);
        const int aw = menuItemPictureWidth(arrow);
        if (lw > 0) GdiplusPaintHelper(*dc, *left, {rect.left, rect.top, rect.left + lw, rect.bottom});
        if (aw > 0) GdiplusPaintHelper(*dc, *arrow, {rect.right - aw, rect.top, rect.right, rect.bottom});
        // The centre is stretched between the end pieces only if space remains: for a width of 69
        // with ends of 5 and 14, it covers 5 to 55.
        if (menuItemPictureWidth(centre) > 0 && rect.right - aw > rect.left + lw)
            GdiplusPaintHelper(*dc, *centre, {rect.left + lw, rect.top, rect.right - aw, rect.bottom});
        plat::Rect text = rect;
        // Keeps the caption centred in the part left of the arrow.
        if (type & kMenuArrow) text.right -= get_ArrowWidth();
        draw_Caption(*dc, text, colors[st]);
    }
}
