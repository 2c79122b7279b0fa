#pragma once
// CTradeButton: a lightweight image button drawn into a window it does not
// own (the room window's caption bar). The host paints it, hit-tests it
// (visible, enabled, point inside) and hands it the mouse; it tracks the
// hot and pressed states, shows a skin picture per state with an optional
// centred caption, keeps its tool tip on the host window, and reports a
// click by its return value and its signal.
//
// Threads: UI thread only.
#include <string>

#include "signals.h"
#include "ui/canvas.h"
#include "ui/image.h"
#include "ui/types.h"

namespace plat {
class Window;
}
namespace ui {
class CEventObject;
class CTalvorArgs;
}  // namespace ui

class CTradeButton {
public:
    enum State { kNormal = 1, kHot = 2, kPressed = 3 };

    CTradeButton();
    virtual ~CTradeButton();
    CTradeButton(const CTradeButton&) = delete;
    CTradeButton& operator=(const CTradeButton&) = delete;

    virtual void Paint(plat::Canvas& canvas);
    virtual void OnMouseEnter();
    virtual void OnMouseLeave();
    virtual void OnLButtonDown();
    // The state before the release (0 while disabled); a release of a
    // pressed button clicks.
    virtual int OnLButtonUp();
    virtual void OnPressed() {}
    virtual void OnClicked() {}
    virtual const plat::Image* GetStateImage() const;

    // Stores the state and repaints the button on the host.
    void SetState(int state);
    int GetState() const { return state_; }
    // True when the host's hit test counts the point.
    bool HitTest(plat::Point point) const;

    // The tool tip over the button's rectangle on the host window: added
    // once while the button is visible; UpdateToolTip after a move.
    void AddToolTip();
    void RemoveToolTip();
    void UpdateToolTip();

    // Set by the owner after construction. The host window is the owner
    // of the tool tip too.
    plat::Window* host = nullptr;
    std::wstring toolTip;
    std::wstring caption;
    plat::Rect rect{0, 0, 0, 0};
    // Skin pictures, not owned.
    const plat::Image* normalImage = nullptr;
    const plat::Image* hotImage = nullptr;
    const plat::Image* pressedImage = nullptr;
    const plat::Image* disabledImage = nullptr;
    plat::Color normalColor = 0x8E614C, hotColor = 0x8E614C, pressedColor = 0x8E614C, disabledColor = 0x808080;
    int enabled = 1;
    int visible = 1;

    ui::signal2<ui::CEventObject*, ui::CTalvorArgs&> clicked;

private:
    void invalidate();
    bool hasToolTip() const;

    int state_ = kNormal;
    int pressed_ = 0;
    // The tool's id on the host window.
    int toolId_;
};
