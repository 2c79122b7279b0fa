/*
 * Turns the mouse events handed in by a host window into a state, a repaint and a click. The
 * pressed flag is kept apart from the state: leaving sets the state to normal but keeps the flag,
 * so coming back shows pressed again. A release clicks only when flag and state agree. State
 * changes invalidate the button's rectangle on the host, and Paint then picks picture and text
 * colour from the state.
 */
#include "live/trade_button.h"

#include "event_args.h"
#include "ui/window.h"

namespace {

// Tool ids of the buttons on their host windows: one per button, away from
// the small ids windows give their own tools.
int nextTradeButtonToolId() {
    // The counter is shared by all buttons, so two on one host never replace each other's tool;
    // the first id is 0x7001.
    static int next = 0x7000;
    return ++next;
}

plat::Font tradeButtonFont() {
    plat::Font font;
    font.face = L"arial";
    font.height = 12;
    return font;
}

}  // namespace

CTradeButton::CTradeButton() : toolId_(nextTradeButtonToolId()) {}

CTradeButton::~CTradeButton() = default;

void CTradeButton::invalidate() {
    if (host != nullptr && host->exists()) host->invalidate(rect);
}

void CTradeButton::SetState(int state) {
    state_ = state;
    invalidate();
}

bool CTradeButton::HitTest(plat::Point point) const {
    return visible != 0 && enabled != 0 && rect.contains(point);
}

void CTradeButton::OnMouseEnter() {
    if (!enabled) return;
    SetState(pressed_ ? kPressed : kHot);
}

void CTradeButton::OnMouseLeave() {
    if (!enabled) return;
    SetState(kNormal);
}

void CTradeButton::OnLButtonDown() {
    if (!enabled) return;
    pressed_ = 1;
    SetState(kPressed);
    OnPressed();
}

int CTradeButton::OnLButtonUp() {
    if (!enabled) return 0;
    // Read before the click handlers run, since they may change the state.
    const int before = state_;
    if (pressed_ && state_ == kPressed) {
        OnClicked();
        ui::CTalvorArgs args;
        clicked.emit(nullptr, args);
    }
    // Only the flag is cleared. The state stays pressed until the next enter or leave.
    pressed_ = 0;
    return before;
}

const plat::Image* CTradeButton::GetStateImage() const {
    // Disabled wins over a stored hot or pressed state.
    if (!enabled) return disabledImage;
    if (state_ == kHot) return hotImage;
    if (state_ == kPressed) return pressedImage;
    return normalImage;
}

void CTradeButton::Paint(plat::Canvas& canvas) {
    if (!visible || (rect.left == 0 && rect.top == 0 && rect.right == 0 && rect.bottom == 0)) return;
    if (const plat::Image* image = GetStateImage(); image != nullptr && !image->isNull()) canvas.drawImage(*image, rect);
    if (caption.empty()) return;
    plat::Color color = disabledColor;
    if (enabled) color = state_ == kHot ? hotColor : state_ == kPressed ? pressedColor : normalColor;
    canvas.setFont(tradeButtonFont());
    canvas.setBkMode(plat::BkMode::Transparent);
    canvas.setTextColor(color);
    canvas.drawText(caption, rect, plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE | plat::DT_NOPREFIX);
}

bool CTradeButton::hasToolTip() const { return host != nullptr && host->exists(); }

void CTradeButton::AddToolTip() {
    if (!hasToolTip() || !visible) return;
    // One tool per button: setting it again replaces it.
    host->setTooltip(toolId_, rect, toolTip);
}

void CTradeButton::RemoveToolTip() {
    if (hasToolTip()) host->removeTooltip(toolId_);
}

void CTradeButton::UpdateToolTip() {
    // Removing first means a button hidden meanwhile ends up without a tip, as AddToolTip then
    // does nothing.
    RemoveToolTip();
    AddToolTip();
}
