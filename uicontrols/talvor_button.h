#pragma once
// Window-backed skinned buttons: an owner-drawn button window that draws
// its state picture (three-slice) and caption. Clicks reach the parent as
// the system's button notification; the click signal is for owners that
// raise it themselves. The push button keeps its state while pushed.

#include <string>

#include "control_base.h"
#include "skin_images.h"
#include "ui/controls/button.h"

namespace ui {

class CTalvorButton : public plat::Button, public CTalvorWindowControl {
public:
    CTalvorButton();
    ~CTalvorButton() override;
    void OnHostCreate(HWND host) override;
    void CopyFrom(const CTalvorControlBase& source) override;
    void OnMouseMove(CTalvorMouseArgs& args) override;
    void OnLButtonUp(CTalvorMouseArgs& args) override;
    void OnMouseLeave(CTalvorMouseArgs& args) override;

    plat::LResult handleMessage(plat::Message& m) override;
    void drawItem(plat::DrawItem& item) override;
    std::wstring GetText() const { return caption; }

    signal2<CEventObject*, CTalvorArgs&> clickSignal;
    plat::Color textColorNormal = 0, textColorHover = 0, textColorDown = 0, textColorDisabled = 0;
    Picture imageNormal, imageHover, imageDown, imageDisabled;
    int state = 1;
    int textAlign = 0;
    std::wstring caption;

protected:
    void SetState(int s);
};

class CTalvorPushButton : public CTalvorButton {
public:
    CTalvorPushButton();
    void CopyFrom(const CTalvorControlBase& source) override;
    void OnMouseMove(CTalvorMouseArgs& args) override;
    void OnMouseLeave(CTalvorMouseArgs& args) override;

    int pushed = 0;
};

}  // namespace ui
