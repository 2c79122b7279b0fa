#pragma once
// Window-backed controls: child windows with a native behaviour (button,
// edit, combo box, list box, tree, tab strip, date picker, rich edit) that
// report to their parent window with numbered notifications, as the common
// controls of Windows do:
//   - WM_COMMAND, wparam = makeCommandWParam(control id, code), lparam = the
//     control's handle (BN_*, EN_*, CBN_*, LBN_*);
//   - WM_NOTIFY, wparam = control id, lparam = pointer to a record that
//     starts with NotifyHeader (NM_*, TVN_*, TCN_*, DTN_*, EN_LINK); valid
//     only during the call.
// Notifications are sent (the parent handles them before the call returns)
// and only for changes the user made, not for the control's own setters,
// except EN_CHANGE, which follows every change of an edit's text.
//
// Messages for the control itself (mouse, keys, focus) reach its
// handleMessage first; passing one on to Window::handleMessage (the default
// processing) lets the native control act on it, not passing it on
// swallows it.

#include <cstdint>
#include <string>

#include "ui/canvas.h"
#include "ui/font.h"
#include "ui/window.h"

namespace plat {

// The record of WM_DRAWITEM (and of a control's own drawItem).
struct DrawItem {
    std::uint32_t ctlType = 0;  // ODT_*
    int ctlId = 0;
    int itemId = -1;  // list index; -1 for a button
    std::uint32_t itemState = 0;  // ODS_*
    Handle hwndItem = 0;
    Canvas* canvas = nullptr;
    Rect rcItem;
    std::uintptr_t itemData = 0;
};

// The record of WM_MEASUREITEM.
struct MeasureItem {
    std::uint32_t ctlType = 0;
    int ctlId = 0;
    int itemId = -1;
    int itemWidth = 0;
    int itemHeight = 0;
};

class Control : public Window {
public:
    // Creates the control as a child of `parent`. `controlStyle` holds the
    // control's own style bits (see each control); `windowStyle` the ws::
    // bits (ws::Child is implied).
    bool create(Window& parent, int id, const Rect& rect, std::uint32_t controlStyle = 0,
                std::uint32_t windowStyle = ws::Visible);
    int id() const { return id_; }
    std::uint32_t controlStyle() const { return controlStyle_; }

    void setFont(const Font& font);
    // Background and text colours of the control's face; what they colour
    // depends on the control (an edit: its text area).
    void setColors(Color background, Color text);

protected:
    bool isNativeControl() const override { return true; }
    // Called after the native widget exists and is watched.
    virtual void onCreated() {}

    // Sends WM_COMMAND with `code` to the parent.
    LResult notifyCommand(std::uint32_t code);
    // Sends WM_NOTIFY to the parent with `record`, whose header is filled.
    LResult notifyParent(NotifyHeader& record, std::int32_t code);

    // True while the control's own setters change it, so that the change
    // is not reported as the user's.
    bool quiet() const { return quiet_ > 0; }
    struct Quiet {
        explicit Quiet(Control& c) : c(c) { ++c.quiet_; }
        ~Quiet() { --c.quiet_; }
        Control& c;
    };

private:
    int id_ = 0;
    std::uint32_t controlStyle_ = 0;
    int quiet_ = 0;
};

}  // namespace plat
