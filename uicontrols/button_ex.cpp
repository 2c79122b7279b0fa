/*
 * Drives windowless buttons: mouse handlers turn presses, releases, entry and exit into a `state`,
 * that state picks the picture and the text colour, and a change of state asks the parent for a
 * repaint, which arrives in Paint. `pressed` links a press to its release, so a click needs both
 * on the same button. The radio and check boxes reuse this path, react through the OnClicked hook
 * and choose between two picture sets by `checked`. The child-list method at the end unchecks the
 * other radio boxes of a group.
 */
#include "button_ex.h"

namespace ui {

// ---- CTalvorButtonEx ------------------------------------------------------------------------------

CTalvorButtonEx::CTalvorButtonEx(int defaultImages) {
    typeName = L"BUTTON_WNDLESS";
    // A picture missing from the skin leaves that state without one.
    if (defaultImages) LoadDefaultImages();
}

void CTalvorButtonEx::SetState(int s) {
    if (state == s) return;
    state = s;
    Invalidate(&rect, false);
}

void CTalvorButtonEx::SetPicture(Picture& slot, const plat::Image* picture) {
    slot = ClonePicture(picture);
    Invalidate(&rect, false);
}

void CTalvorButtonEx::SetNormalImage(const plat::Image* p) { SetPicture(imageNormal, p); }
void CTalvorButtonEx::SetHoverImage(const plat::Image* p) { SetPicture(imageHover, p); }
void CTalvorButtonEx::SetDownImage(const plat::Image* p) { SetPicture(imageDown, p); }
void CTalvorButtonEx::SetDisabledImage(const plat::Image* p) { SetPicture(imageDisabled, p); }

void CTalvorButtonEx::SetImages(const std::wstring& normal, const std::wstring& hover, const std::wstring& down,
                                const std::wstring& disabled) {
    SetNormalImage(FindSkinImage(normal));
    SetHoverImage(FindSkinImage(hover));
    SetDownImage(FindSkinImage(down));
    SetDisabledImage(FindSkinImage(disabled));
}

void CTalvorButtonEx::SetText(const std::wstring& text) {
    caption = text;
    Invalidate(&rect, false);
}

// Being disabled overrides `state`, which is kept meanwhile. The pointer refers to the button's
// own slot, so it lasts only until that picture is replaced.
const plat::Image* CTalvorButtonEx::GetCurrentImage() const {
    if (!IsEnabled()) return imageDisabled.get();
    switch (state) {
        case kHover: return imageHover.get();
        case kDown: return imageDown.get();
        default: return imageNormal.get();
    }
}

void CTalvorButtonEx::SetEnabled(bool e) {
    // The mouse handlers leave `state` alone while the button is disabled, so it may be out of
    // date and is worked out afresh. The comparison has to precede the base call, which updates
    // the enabled flag.
    if (e && (e ? 1 : 0) != IsEnabled()) {
        // Coming back enabled under the mouse shows the hover picture.
        bool over = false;
        // `rect` is in client coordinates of the host window, so the screen position is converted
        // first. Without a live window the button goes to kNormal.
        if (HWND w = GetHwnd(); w && w->exists()) over = rect.contains(w->screenToClient(plat::Window::cursorPos()));
        SetState(over ? kHover : kNormal);
    }
    CTalvorWindowlessControl::SetEnabled(e);
}

void CTalvorButtonEx::OnHostCreate(HWND) { Invalidate(&rect, false); }

void CTalvorButtonEx::CopyFrom(const CTalvorControlBase& source) {
    CTalvorWindowlessControl::CopyFrom(source);
    const auto* s = dynamic_cast<const CTalvorButtonEx*>(&source);
    if (!s) return;
    textColorNormal = s->textColorNormal;
    textColorHover = s->textColorHover;
    textColorDown = s->textColorDown;
    textColorDisabled = s->textColorDisabled;
    // A source without some picture leaves the copy without it.
    SetPicture(imageNormal, s->imageNormal.get());
    SetPicture(imageHover, s->imageHover.get());
    SetPicture(imageDown, s->imageDown.get());
    SetPicture(imageDisabled, s->imageDisabled.get());
    // Assigned directly, since the SetPicture calls above have already asked for a repaint.
    state = s->state;
    textAlign = s->textAlign;
}

// The base call comes first because it computes the new `rect`, from which the children get their
// area and origin.
void CTalvorButtonEx::Move(int width, int height, const plat::Point* origin, bool flag) {
    CTalvorWindowlessControl::Move(width, height, origin, flag);
    const plat::Point o = rect.topLeft();
    children.OnHostSize(rect.width(), rect.height(), &o);
}

void CTalvorButtonEx::Paint(CTalvorPaintArgs& args) {
    DrawImage(args.graphics, GetCurrentImage(), rect);
    DrawText(rect, *this, args.graphics);
    children.Paint(args);
}

void CTalvorButtonEx::OnLButtonDown(CTalvorMouseArgs& args) {
    if (!IsEnabled()) return;
    pressed = 1;
    SetState(kDown);
    OnPressed(args);
    SetFocus();
}

void CTalvorButtonEx::OnLButtonUp(CTalvorMouseArgs& args) {
    if (!IsEnabled()) return;
    // Read before SetState overwrites it. A press begun elsewhere and released here finds
    // `pressed` 0 and kHover, so it is no click.
    const int previous = state;
    SetState(rect.contains({args.x, args.y}) ? kHover : kNormal);
    if (pressed == 1 && previous == kDown) {
        // Runs before clickSignal, so its listeners find a radio or check box already in its new
        // check state.
        OnClicked(args);
        if (args.keyFlags == 1) {
            CTalvorArgs a;
            pressed = 0;  // a slot may delete the button: nothing is touched after emit
            clickSignal.emit(this, a);
            return;
        }
    }
    pressed = 0;
}

void CTalvorButtonEx::OnMouseEnter(CTalvorMouseArgs&) {
    if (!IsEnabled()) return;
    // Leaving does not clear `pressed`, so coming back during a held press restores kDown, which
    // OnLButtonUp requires for a click.
    SetState(pressed == 1 ? kDown : kHover);
}

void CTalvorButtonEx::OnMouseLeave(CTalvorMouseArgs&) {
    if (IsEnabled()) SetState(kNormal);
    Invalidate(&rect, false);
}

void CTalvorButtonEx::DrawImage(plat::Canvas* g, const plat::Image* p, const plat::Rect& r) {
    if (!g || !p || p->isNull()) return;
    const int w = p->width(), h = p->height();
    const int W = r.width(), Hr = r.height();
    // Wider than the picture: for w = 11 and W = 30, half is 5 and middle is 30 - 11 + 1 = 20, so
    // 5 + 20 + 5 fills the rect. The middle repeats source column 5, the centre one.
    if (W > w) {
        const int half = w / 2;
        DrawImagePart(g, p, r.left, r.top, half, Hr, 0, half, h);
        DrawImagePart(g, p, r.right - half, r.top, half, Hr, w - half, half, h);
        const int middle = W - w + (w % 2);
        if (middle > 0 && h > 0) DrawImagePart(g, p, r.left + half, r.top, middle, Hr, half, 1, h);
    } else {
        // No wider than the picture: columns are left out of its centre instead of being squeezed.
        // For w = 10 and W = 7 the left part shows columns 0 to 3 and the right part columns 7 to
        // 9.
        const int leftCount = W / 2 + W % 2;
        const int rightCount = W / 2;
        DrawImagePart(g, p, r.left, r.top, leftCount, Hr, 0, leftCount, h);
        DrawImagePart(g, p, r.left + leftCount, r.top, rightCount, Hr, w - rightCount, rightCount, h);
    }
}

plat::Color CTalvorButtonEx::CurrentTextColor() const {
    if (!IsEnabled()) return textColorDisabled;
    if (state == kHover) return textColorHover;
    if (state == kDown) return textColorDown;
    return textColorNormal;
}

void CTalvorButtonEx::DrawText(const plat::Rect& r, const CTalvorButtonEx& b, plat::Canvas* g) {
    StringFormat format;
    SetTextAlignment(format, b.textAlign);
    format.lineLimit = true;
    format.ellipsis = true;
    // Only the text layout gains 3 pixels at the bottom; a rect 20 high gives the caption 23.
    const plat::Rect layout{r.left, r.top, r.right, r.bottom + 3};
    DrawString(g, b.caption, DefaultFont(), layout, format, b.CurrentTextColor());
}

// ---- CTalvorRadioBox ------------------------------------------------------------------------------

CTalvorRadioBox::CTalvorRadioBox() {
    // The group logic in OnChildChecked finds its members by this name, so changing it takes the
    // box out of its group.
    typeName = L"RADIOBOX";
    textAlign = 1;
}

// The inherited picture slots serve as the checked set. Unlike the plain button, a state outside
// the three known ones yields no picture.
const plat::Image* CTalvorRadioBox::GetCurrentImage() const {
    const bool on = checked != 0;
    if (!IsEnabled()) return on ? imageDisabled.get() : uncheckedDisabled.get();
    switch (state) {
        case kNormal: return on ? imageNormal.get() : uncheckedNormal.get();
        case kHover: return on ? imageHover.get() : uncheckedHover.get();
        case kDown: return on ? imageDown.get() : uncheckedDown.get();
        default: return nullptr;
    }
}

void CTalvorRadioBox::SetUncheckedImages(const std::wstring& normal, const std::wstring& hover,
                                         const std::wstring& down, const std::wstring& disabled) {
    SetPicture(uncheckedNormal, FindSkinImage(normal));
    SetPicture(uncheckedHover, FindSkinImage(hover));
    SetPicture(uncheckedDown, FindSkinImage(down));
    SetPicture(uncheckedDisabled, FindSkinImage(disabled));
}

plat::Rect CTalvorRadioBox::DrawStateImage(plat::Canvas* g, plat::Rect r) const {
    const plat::Image* p = GetCurrentImage();
    if (!p || p->isNull()) return r;
    // A 13 pixel picture in a rect 20 high starts (20 - 13) / 2 = 3 pixels below the top.
    const int y = r.top + (r.height() - p->height()) / 2;
    DrawImageAt(g, p, r.left, y);
    return plat::Rect::fromSize(r.left, y, p->width(), p->height());
}

void CTalvorRadioBox::Paint(CTalvorPaintArgs& args) {
    // With rect.left at 100 and a picture 13 wide, the picture covers 102 to 115 and the caption
    // starts at 117.
    const plat::Rect box = DrawStateImage(args.graphics, {rect.left + 2, rect.top, rect.right, rect.bottom});
    DrawText({box.right + 2, rect.top, rect.right, rect.bottom}, *this, args.graphics);
    children.Paint(args);
}

// Does not touch the group: setting a box here leaves its siblings as they are.
void CTalvorRadioBox::SetCheck(bool on) {
    if (checked == (on ? 1 : 0)) return;
    checked = on ? 1 : 0;
    Invalidate(&rect, false);
}

void CTalvorRadioBox::Check() {
    if (checked) return;
    checked = 1;
    Invalidate(&rect, false);
    // Travels up the parent chain before the signal goes out, so the group can uncheck the others
    // before listeners run.
    OnChildChecked(this, 0);
    CTalvorArgs a;
    checkChangedSignal.emit(this, a);
}

// ---- CTalvorCheckBox ------------------------------------------------------------------------------

CTalvorCheckBox::CTalvorCheckBox() { typeName = L"CHECKBOX"; }

void CTalvorCheckBox::Toggle() {
    // Any nonzero value counts as checked and becomes 0. The parent is not told, so siblings keep
    // their state.
    checked = 1 - (checked ? 1 : 0);
    Invalidate(&rect, false);
    CTalvorArgs a;
    checkChangedSignal.emit(this, a);
}

// ---- The radio group of a child list -------------------------------------------------------------

void CChildControls::OnChildChecked(CTalvorControlBase* radioBox) {
    for (CTalvorControlBase* c : Snapshot()) {
        // The name test is needed besides the cast, because a check box is also a CTalvorRadioBox
        // and must stay out of the group. Only direct children are visited.
        if (!c || c == radioBox || c->typeName != L"RADIOBOX") continue;
        if (auto* r = dynamic_cast<CTalvorRadioBox*>(c)) r->SetCheck(false);
    }
}

}  // namespace ui
