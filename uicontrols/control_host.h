#pragma once
// A plain child window whose content is a tree of windowless controls
// (strips and bars inside another window, such as a tab strip). It paints
// an optional background, border, nine-piece frame and window text, then
// its controls; and wherever no control lies it is transparent for the
// mouse, so clicks fall through to the window below.
//
// Threads: UI thread only.

#include "control_base.h"
#include "host_support.h"
#include "ui/window.h"

namespace ui {

class CTalvorControlHost : public plat::Window, public CTalvorWindowControl {
public:
    CTalvorControlHost();
    ~CTalvorControlHost() override;

    // Creates the host as a child of `parentWindow` at `r`.
    bool Create(plat::Window* parentWindow, const plat::Rect& r, const std::wstring& text = {});
    plat::LResult handleMessage(plat::Message& m) override;
    CToolTipCtrl* GetToolTipCtrl() override { return &tooltip; }

    virtual plat::Region CreateWindowRegion(int width, int height) { return CreateCutCornerRegion(width, height); }
    // Runs at the end of creation; stores the window as the control
    // window. Returns 1.
    virtual int OnCreated();
    virtual void OnParentMaximized(bool) {}

    // The background of two skin pieces: the right piece and the centre.
    void SetBackgroundImages(const std::wstring& rightId, const std::wstring& centreId) {
        frame.r = CloneSkinImage(rightId);
        frame.c = CloneSkinImage(centreId);
        Invalidate(&rect, false);
    }

    int minTrackWidth = 0;
    int minTrackHeight = 0;
    HostFrame frame;
    CToolTipCtrl tooltip;
    plat::Color borderColor = 0xFFFFFF;
    plat::Color backgroundColor = 0xFFFFFF;
    int drawBorder = 0;
    int fillBackground = 0;
    int mouseTracking = 0;

private:
    void OnSize(int cx, int cy);
    void OnPaint();
};

}  // namespace ui
