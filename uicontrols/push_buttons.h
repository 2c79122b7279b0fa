#pragma once
// Windowless buttons that stay down (push button, used for tabs), the
// on/off switch, and the link-style button that draws only its caption.

#include "button_ex.h"

namespace ui {

// Uses the button's pressed flag as its pushed state: it stays set after
// a press until SetCheck(false). The click comes on the press.
class CTalvorPushButtonEx : public CTalvorButtonEx {
public:
    CTalvorPushButtonEx();
    void OnLButtonDown(CTalvorMouseArgs& args) override;
    void OnLButtonUp(CTalvorMouseArgs&) override {}
    void OnMouseLeave(CTalvorMouseArgs& args) override;
    void SetCheck(bool on);
    bool GetCheck() const { return pressed != 0; }
};

class CTalvorSwitchButton : public CTalvorPushButtonEx {
public:
    CTalvorSwitchButton();
    void OnLButtonDown(CTalvorMouseArgs& args) override;

    signal2<CEventObject*, CTalvorArgs&> switchedOffSignal;
    signal2<CEventObject*, CTalvorArgs&> switchedOnSignal;
};

class CTalvorLinkButton : public CTalvorButtonEx {
public:
    CTalvorLinkButton();
    void Paint(CTalvorPaintArgs& args) override;
};

}  // namespace ui
