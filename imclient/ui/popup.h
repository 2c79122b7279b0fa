#pragma once
// The pop-up window: a borderless top-level window owned by another that
// hosts windowless controls (the emotion picker). It fills and frames
// itself as its flags say, paints its controls, routes the mouse to them
// and, with `closeOnFocusLoss`, closes when it loses the focus.
//
// `Create` builds it hidden and anew each time (the children are deleted
// and `OnPopupCreated` makes them again); the owner places and shows it.
//
// Threads: UI thread only.
#include "control_base.h"
#include "tooltip.h"
#include "ui/window.h"

namespace ui {

class CTalvorPopup : public plat::Window, public CTalvorWindowControl {
public:
    CTalvorPopup();
    ~CTalvorPopup() override;

    // `rect` in screen coordinates; `owner` may be null. False when no
    // window resulted.
    bool Create(const plat::Rect& rect, plat::Window* owner);
    plat::Handle Owner() const { return owner_; }

    virtual void OnPopupCreating() {}
    virtual void OnPopupCreated() {}
    virtual void OnPopupDestroyed() {}
    virtual void OnSize(int type, int cx, int cy);

    void OnHostCreate(HWND host) override;
    CToolTipCtrl* GetToolTipCtrl() override { return &tooltip_; }
    plat::LResult handleMessage(plat::Message& m) override;

    int closeOnFocusLoss = 0;
    int border = 0;
    int fill = 0;
    plat::Color borderColor = 0xFFFFFF;
    plat::Color fillColor = 0xFFFFFF;

private:
    void OnPaint();

    plat::Handle owner_ = 0;
    plat::Rect createRect_;
    plat::Window* ownerWindow_ = nullptr;
    CToolTipCtrl tooltip_;
    int mouseTracking_ = 0;
};

}  // namespace ui
