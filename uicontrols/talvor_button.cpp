/*
 * Button windows whose picture and caption colour follow one integer, state: 1 at rest, 2 under
 * the mouse, 3 pressed. Window messages arrive in handleMessage, which turns them into calls of
 * the mouse handlers; these change state through SetState, and the repaint it asks for comes back
 * through drawItem. The host has to call OnHostCreate before there is a window to draw; until then
 * a state is only stored. The push variant puts a filter on the move and leave handlers.
 */
#include "talvor_button.h"

#include "button_ex.h"
#include "draw_helpers.h"

namespace ui {

CTalvorButton::CTalvorButton() { typeName = L"BUTTON"; }

CTalvorButton::~CTalvorButton() { destroy(); }

void CTalvorButton::SetState(int s) {
    if (state == s) return;
    state = s;
    if (exists()) invalidate();
}

void CTalvorButton::OnHostCreate(HWND host) {
    window = host;
    if (!host || !host->exists()) return;
    // With a window already there, creation is skipped and only the handle, rectangle and caption
    // are set again.
    if (!exists() && !create(*host, 0, plat::Rect{}, plat::BS_OWNERDRAW, plat::ws::Visible)) return;
    SetHwnd(this);
    rect = {};
    setText(caption);
}

void CTalvorButton::CopyFrom(const CTalvorControlBase& source) {
    CTalvorWindowControl::CopyFrom(source);
    const auto* s = dynamic_cast<const CTalvorButton*>(&source);
    if (!s) return;
    window = nullptr;  // a copy gets its own window from its host
    textColorNormal = s->textColorNormal;
    textColorHover = s->textColorHover;
    textColorDown = s->textColorDown;
    textColorDisabled = s->textColorDisabled;
    // Only pictures the source has are cloned; a slot empty there keeps what this button already
    // held.
    if (s->imageNormal) imageNormal = ClonePicture(s->imageNormal.get());
    if (s->imageHover) imageHover = ClonePicture(s->imageHover.get());
    if (s->imageDown) imageDown = ClonePicture(s->imageDown.get());
    if (s->imageDisabled) imageDisabled = ClonePicture(s->imageDisabled.get());
    state = s->state;
    textAlign = s->textAlign;
}

void CTalvorButton::OnMouseMove(CTalvorMouseArgs&) {
    if (IsEnabled()) SetState(2);
}

// Goes to rest, not to hover; the next mouse move brings state 2 back if the button is enabled.
void CTalvorButton::OnLButtonUp(CTalvorMouseArgs&) { SetState(1); }

void CTalvorButton::OnMouseLeave(CTalvorMouseArgs&) {
    if (IsEnabled()) SetState(1);
}

plat::LResult CTalvorButton::handleMessage(plat::Message& m) {
    const int flags = static_cast<int>(plat::keyFlagsFromWParam(m.wparam));
    switch (m.id) {
        // Reports the background as erased, so nothing is painted beneath the picture first and
        // the button does not flicker.
        case plat::WM_ERASEBKGND: return 1;
        case plat::WM_LBUTTONDOWN: SetState(3); break;
        case plat::WM_LBUTTONUP: {
            CTalvorMouseArgs a = MouseArgsFromMessage(flags, 1, m.lparam);
            OnLButtonUp(a);
            break;
        }
        case plat::WM_MOUSEMOVE: {
            // Leave notices have to be requested; without one the hover look would stay after the
            // mouse has gone.
            trackMouseLeave();
            CTalvorMouseArgs a = MouseArgsFromMessage(flags, 1, m.lparam);
            OnMouseMove(a);
            invalidate();
            break;
        }
        case plat::WM_MOUSELEAVE: {
            CTalvorMouseArgs a(0, 1, 0, 0);
            OnMouseLeave(a);
            invalidate();
            break;
        }
        default: break;
    }
    // The mouse cases break instead of returning, because the base class needs these messages to
    // notify the parent of a click.
    return plat::Button::handleMessage(m);
}

void CTalvorButton::drawItem(plat::DrawItem& item) {
    plat::Canvas* g = item.canvas;
    if (!g) return;
    const plat::Rect clip = item.rcItem;
    CTalvorPaintArgs args(g, &clip);
    children.Paint(args);
    // Two flags are in play: isEnabled is the window's and chooses the picture, IsEnabled is the
    // control tree's and chooses the caption colour. A disabled window then overrides that colour
    // with grey.
    const bool windowEnabled = isEnabled();
    const plat::Image* p = imageNormal.get();
    if (windowEnabled) {
        if (state == 2) p = imageHover.get();
        if (state == 3) p = imageDown.get();
    } else {
        p = imageDisabled.get();
    }
    CTalvorButtonEx::DrawImage(g, p, item.rcItem);
    plat::Color c = textColorNormal;
    if (IsEnabled()) {
        if (state == 2) c = textColorHover;
        if (state == 3) c = textColorDown;
    } else {
        c = textColorDisabled;
    }
    if (!windowEnabled) c = 0x808080;
    StringFormat format;
    SetTextAlignment(format, textAlign);
    format.lineLimit = true;
    format.ellipsis = true;
    const plat::Rect r = item.rcItem;
    DrawString(g, text(), DefaultFont(), {r.left, r.top, r.right, r.bottom + 3}, format, c);
}

CTalvorPushButton::CTalvorPushButton() { typeName = L"PUSHBUTTON"; }

void CTalvorPushButton::CopyFrom(const CTalvorControlBase& source) {
    CTalvorButton::CopyFrom(source);
    if (const auto* s = dynamic_cast<const CTalvorPushButton*>(&source)) pushed = s->pushed;
}

void CTalvorPushButton::OnMouseMove(CTalvorMouseArgs& args) {
    if (!pushed) CTalvorButton::OnMouseMove(args);
}

void CTalvorPushButton::OnMouseLeave(CTalvorMouseArgs& args) {
    if (!pushed) CTalvorButton::OnMouseLeave(args);
}

}  // namespace ui
