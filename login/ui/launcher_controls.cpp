/*
 * Draws the launcher's picture buttons and windowless elements, and turns raw mouse and key
 * messages into hover, press and click state. Buttons and edit boxes are real child windows that
 * filter their messages before the base class sees them. A windowless element holds a rectangle
 * and an owner: the owner calls Init first, then forwards the mouse and calls Paint, while a
 * change of state asks it to repaint just that rectangle. A click needs a button down followed by
 * an up on the same element.
 */
#include "launcher_controls.h"

#include <cmath>

#include "ui/cursor.h"
#include "ui/input.h"
#include "ui/message.h"
#include "ui/message_ids.h"

namespace login::ui {

namespace {

constexpr unsigned kOneLine = plat::DT_LEFT | plat::DT_VCENTER | plat::DT_SINGLELINE | plat::DT_NOPREFIX;

}  // namespace

plat::Font defaultGuiFont() { return plat::Font{L"微软雅黑", 12, plat::FW_NORMAL}; }

// ---- CMyButton -------------------------------------------------------------------------------

CMyButton::~CMyButton() { destroy(); }

bool CMyButton::LoadBitmaps(const plat::Image& normal, const plat::Image& hover, plat::Size* size) {
    normal_ = normal;
    hoverImage_ = hover;
    if (size) *size = normal_.size();
    return !normal_.isNull() && !hoverImage_.isNull();
}

void CMyButton::SetOwnerRect(plat::Window* owner, int left, int top, int right, int bottom) {
    owner_ = owner;
    ownerRect_ = {left, top, right, bottom};
}

void CMyButton::onCreated() {
    Button::onCreated();
    setCursor(plat::Cursor::standard(plat::IDC_HAND));
}

void CMyButton::drawItem(plat::DrawItem& item) {
    // Without a hover picture the normal one stays up while hovering; the plain fill below is for
    // when the chosen picture is null.
    const plat::Image& face = hover_ && !hoverImage_.isNull() ? hoverImage_ : normal_;
    if (face.isNull()) {
        item.canvas->fillRect(item.rcItem, 0x2A211C);
        return;
    }
    const plat::Rect r = item.rcItem;
    // The source rectangle has the item's size, so the picture is drawn unscaled and the button
    // should be created with the picture's own size.
    item.canvas->drawImage(face, r, plat::Rect{0, 0, r.right - r.left, r.bottom - r.top});
}

plat::LResult CMyButton::handleMessage(plat::Message& m) {
    switch (m.id) {
        case plat::WM_MOUSEMOVE:
            // Only the first move after entering arms the leave message and repaints; later moves
            // change nothing until WM_MOUSELEAVE resets the flag.
            if (!hover_) {
                trackMouseLeave();
                hover_ = true;
                invalidate();
            }
            break;
        case plat::WM_MOUSELEAVE:
            hover_ = false;
            invalidate();
            break;
        default:
            break;
    }
    return Button::handleMessage(m);
}

// ---- CMyEdit ---------------------------------------------------------------------------------

CMyEdit::~CMyEdit() { destroy(); }

plat::LResult CMyEdit::handleMessage(plat::Message& m) {
    const bool ctrlV = (m.id == plat::WM_KEYDOWN || m.id == plat::WM_KEYUP) && m.wparam == 'V' &&
                       plat::isKeyDown(plat::VK_CONTROL);
    if (ctrlV || m.id == plat::WM_RBUTTONDOWN || m.id == plat::WM_RBUTTONUP) return 0;
    if ((m.id == plat::WM_KEYDOWN || m.id == plat::WM_KEYUP) && m.wparam == plat::VK_TAB && onTab) onTab();
    // Enter runs the dialog's default command, as the dialog manager does.
    if (m.id == plat::WM_KEYDOWN && m.wparam == plat::VK_RETURN && parent()) {
        // Posted, so this handler has returned before the dialog acts. Code 0 is BN_CLICKED, which
        // makes Enter look like a click on the IDOK button.
        plat::post(parent()->handle(), plat::WM_COMMAND, plat::makeCommandWParam(plat::IDOK, 0), 0);
        return 0;
    }
    return Edit::handleMessage(m);
}

// ---- Windowless ------------------------------------------------------------------------------

void Windowless::Init(plat::Window* owner, int left, int top, int right, int bottom) {
    owner_ = owner;
    rect_ = {left, top, right, bottom};
}

bool Windowless::HitTest(int x, int y) const {
    // The right and bottom edges are outside, so touching rectangles never share a point and an
    // empty one is never hit.
    return x >= rect_.left && x < rect_.right && y >= rect_.top && y < rect_.bottom;
}

void Windowless::Invalidate() const {
    // An element may change state before its owner's window exists or after it is gone; then there
    // is nothing to repaint.
    if (owner_ && owner_->exists()) owner_->invalidate(rect_);
}

// ---- CLoginCheckBox --------------------------------------------------------------------------

CLoginCheckBox::CLoginCheckBox() : font_(defaultGuiFont()) {}
CLoginCheckBox::~CLoginCheckBox() = default;

void CLoginCheckBox::LoadBitmaps(const plat::Image& unchecked, const plat::Image& checked) {
    unchecked_ = unchecked;
    checked_image_ = checked;
}

void CLoginCheckBox::OnLButtonDown() { pressed_ = true; }

void CLoginCheckBox::OnLButtonUp() {
    if (pressed_) {
        checked_ = !checked_;
        Invalidate();
    }
    pressed_ = false;
}

void CLoginCheckBox::Paint(plat::Canvas& canvas) const {
    const plat::Image& box = checked_ ? checked_image_ : unchecked_;
    plat::Rect r = rect_;
    const int height = r.bottom - r.top;
    if (!box.isNull()) {
        // Centres a lower box: height 13 in a rectangle from 178 to 196 gives 178 + 5 / 2 = 180.
        // Both edges of the caption then move right by 13 + 3 = 16, so it keeps its width.
        const int top = box.height() < height ? r.top + (height - box.height()) / 2 : r.top;
        canvas.drawImage(box, r.left, top);
        r.left += box.width() + 3;
        r.right += box.width() + 3;
    }
    // No text colour is set here: the caller must choose one on the canvas first.
    canvas.setFont(font_);
    canvas.setBkMode(plat::BkMode::Transparent);
    canvas.drawText(caption_, r, kOneLine);
}

// ---- CLoginText ------------------------------------------------------------------------------

CLoginText::CLoginText() : font_(defaultGuiFont()) {}
CLoginText::~CLoginText() = default;

bool CLoginText::ScaleFont(double factor) {
    // Truncation happens at every call: 12 scaled twice by 1.3 gives 15, then 19, not 20. A result
    // of zero or less is refused and the font kept.
    const int height = static_cast<int>(std::trunc(font_.height * factor));
    if (height <= 0) return false;
    font_.height = height;
    return true;
}

void CLoginText::SetText(const std::wstring& text) {
    text_ = text;
    Invalidate();
}

void CLoginText::Paint(plat::Canvas& canvas) const {
    if (text_.empty()) return;
    canvas.setBkMode(plat::BkMode::Transparent);
    canvas.setFont(font_);
    canvas.setTextColor(color_);
    canvas.drawText(text_, rect_, kOneLine);
}

// ---- CMyStatic, CPicStatic ---------------------------------------------------------------------

void CMyStatic::Paint(plat::Canvas& canvas) const {
    canvas.setBkMode(plat::BkMode::Transparent);
    canvas.setFont(defaultGuiFont());
    canvas.setTextColor(color_);
    canvas.drawText(m_text, rect_, plat::DT_LEFT | plat::DT_TOP | plat::DT_SINGLELINE | plat::DT_NOPREFIX);
}

void CPicStatic::Paint(plat::Canvas& canvas) const {
    if (!image_.isNull()) canvas.drawImage(image_, rect_.left, rect_.top);
}

// ---- CIconLink -------------------------------------------------------------------------------

CIconLink::CIconLink(std::wstring target) : target_(std::move(target)) {}
CIconLink::~CIconLink() = default;

void CIconLink::OnMouseMove(int x, int y) {
    const bool inside = HitTest(x, y);
    if (inside != hot_) {
        hot_ = inside;
        Invalidate();
    }
}

void CIconLink::OnMouseLeave() {
    if (!hot_) return;
    hot_ = false;
    Invalidate();
}

void CIconLink::OnLButtonUp() {
    if (!pressed_) return;
    // Cleared before the slots run, because a slot may open a dialog of its own.
    pressed_ = false;
    // The target only gates the click, since slots get no argument: a link with neither target nor
    // text stays silent.
    if (target_.empty()) target_ = text_;  // kept once found
    if (target_.empty()) return;
    for (const auto& slot : clicked_) slot();
}

void CIconLink::Paint(plat::Canvas& canvas) const {
    plat::Rect textRect = rect_;
    if (!image_.isNull()) {
        // A 24 pixel icon in a row from 108 to 134 starts at 109. The text begins 28 pixels in, or
        // 4 without an icon.
        const int top = rect_.top + (rect_.bottom - rect_.top - kIconSize) / 2;
        canvas.setSmoothImages(true);
        canvas.drawImage(image_, plat::Rect{rect_.left, top, rect_.left + kIconSize, top + kIconSize});
        textRect.left += kIconSize + kIconGap;
    } else {
        textRect.left += kIconGap;
    }
    plat::Font font = defaultGuiFont();
    font.underline = underline_;
    canvas.setFont(font);
    canvas.setBkMode(plat::BkMode::Transparent);
    canvas.setTextColor(hot_ ? kHotColor : kNormalColor);
    canvas.drawText(text_, textRect, kOneLine);
}

}  // namespace login::ui
