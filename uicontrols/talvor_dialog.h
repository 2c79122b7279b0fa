#pragma once
// The skinned dialog: a dialog window without system caption or frame,
// drawn with the skin's nine-piece frame, a 30-pixel caption band with the
// window text, caption buttons (close, minimise, maximise/restore, title
// icon) as windowless buttons, a 4-pixel sizing border, dragging by any
// point that is not over a control, and a window region with cut corners.
// It is the root of its controls' tree and owns their tooltip control.
//
// Derived dialogs build their controls in OnCreateControls and connect to
// their signals. The Enter key and IDOK do nothing; Escape and WM_CLOSE
// end the dialog with IDCANCEL.
//
// Threads: UI thread only.

#include <string>
#include <vector>

#include "button_ex.h"
#include "control_base.h"
#include "dialog_template.h"
#include "host_support.h"
#include "ui/dialogs.h"

namespace ui {

class CTalvorDialog : public plat::Dialog, public CTalvorWindowControl {
public:
    // `templateId` names a registered description (size, caption, boxes);
    // without one the dialog is 300 x 200 pixels and has no boxes.
    CTalvorDialog(int templateId, plat::Window* parentWindow);
    ~CTalvorDialog() override;

    // Runs the dialog modally; returns the code given to EndDialog.
    int DoModal();
    // Creates the dialog modeless, centred on its owner (the window it was
    // opened from without one), and shows it.
    bool Create();
    void EndDialog(int code) { endDialog(code); }

    plat::LResult handleMessage(plat::Message& m) override;
    CToolTipCtrl* GetToolTipCtrl() override { return &tooltip; }

    virtual void OnCreateControls() {}
    virtual plat::Region CreateWindowRegion(int width, int height) { return CreateCutCornerRegion(width, height); }

    // Frame pieces from the skin table ("GenWindow*"), then a repaint.
    void LoadFrameImages();
    void init_Skin() { LoadFrameImages(); }
    // Template child windows (made by derived dialogs from their
    // description) that the caption band pushes down.
    void AddTemplateWindow(plat::Window* child) { templateWindows.push_back(child); }

    // Caption button slots.
    void OnCloseClicked(CEventObject* sender, CTalvorArgs& args);
    void OnMinimizeClicked(CEventObject* sender, CTalvorArgs& args);
    void OnMaximizeClicked(CEventObject* sender, CTalvorArgs& args);

    // The hit-test code for a client point (border, control or caption).
    int HitTestClient(plat::Point p) const;

    int templateId;
    plat::Window* parentWindow;
    plat::Size clientSize{300, 200};
    std::wstring title;
    std::uint32_t frameStyle = 0;
    int minTrackWidth = 0;
    int minTrackHeight = 0;
    HostFrame frame;
    CTalvorButtonEx* btnClose = nullptr;
    CTalvorButtonEx* btnMin = nullptr;
    CTalvorButtonEx* btnMax = nullptr;
    CTalvorButtonEx* btnRestore = nullptr;
    CToolTipCtrl tooltip;
    int mouseTracking = 0;
    std::vector<plat::Window*> templateWindows;

protected:
    bool onInitDialog() override;
    void onOK() override {}

private:
    void OnCreate();
    void CreateCaptionButtons();
    void OnSize(int cx, int cy);
    void ResetButtonState(CTalvorButtonEx* b);
};

// Moves every template child window of the dialog 30 pixels down.
void OffsetChildWindowsForCaption(CTalvorDialog& dialog);

}  // namespace ui
