/*
 * Three variants of the base button: one that goes down and stays down, a switch that flips on
 * each press, and one that paints its caption alone. The first two share the pressed flag, which
 * SetCheck keeps in step with the drawn state.
 */
#include "push_buttons.h"

namespace ui {

CTalvorPushButtonEx::CTalvorPushButtonEx() { typeName = L"PUSHBUTTON_WNDLESS"; }

void CTalvorPushButtonEx::OnLButtonDown(CTalvorMouseArgs& args) {
    if (!IsEnabled() || pressed) return;
    pressed = 1;
    SetState(kDown);
    SetFocus();
    // The button goes down for other keyFlags values too, but without a click signal.
    if (args.keyFlags == 1) {
        CTalvorArgs a;
        clickSignal.emit(this, a);
    }
}

void CTalvorPushButtonEx::OnMouseLeave(CTalvorMouseArgs& args) {
    if (!pressed) CTalvorButtonEx::OnMouseLeave(args);
}

void CTalvorPushButtonEx::SetCheck(bool on) {
    pressed = on ? 1 : 0;
    const int previous = state;
    state = on ? kDown : kNormal;
    if (!on) KillFocus();
    if (state != previous) Invalidate(&rect, false);
}

CTalvorSwitchButton::CTalvorSwitchButton() { typeName = L"SWICHBUTTON"; }

void CTalvorSwitchButton::OnLButtonDown(CTalvorMouseArgs&) {
    if (!IsEnabled()) return;
    SetCheck(!pressed);
    SetFocus();
    CTalvorArgs a;
    if (pressed) {
        switchedOnSignal.emit(this, a);
    } else {
        // SetCheck(false) left the state normal, though the pointer is still on the button.
        SetState(kHover);
        switchedOffSignal.emit(this, a);
    }
}

CTalvorLinkButton::CTalvorLinkButton() { typeName = L"LINKBUTTON"; }

void CTalvorLinkButton::Paint(CTalvorPaintArgs& args) { DrawText(rect, *this, args.graphics); }

}  // namespace ui
