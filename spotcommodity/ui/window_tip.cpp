/*
 * Shows a short text in a topmost pop-up at a given point until a timer ends the showing. Create
 * makes the hidden window, set_Text measures the text, and show_At places the window and starts
 * the timer that leads to onTimer. The inner Pop window only passes paint and timer messages back;
 * the state stays in QvWindowTip.
 */
#include "ui/window_tip.h"

#include "platform/ui/canvas.h"

namespace spot {

class QvWindowTip::Pop : public plat::Window {
public:
    explicit Pop(QvWindowTip& tip) : tip_(tip) {}
    ~Pop() override { Window::destroy(); }
    plat::LResult handleMessage(plat::Message& m) override {
        switch (m.id) {
        case plat::WM_PAINT: tip_.paint(*paintCanvas()); return 0;
        case plat::WM_TIMER:
            if (m.wparam == kTimer) tip_.onTimer();
            return 0;
        default: return Window::handleMessage(m);
        }
    }

private:
    QvWindowTip& tip_;
};

QvWindowTip::QvWindowTip() = default;

QvWindowTip::~QvWindowTip() { destroy(); }

plat::Window* QvWindowTip::window() const { return pop_.get(); }

bool QvWindowTip::Create(plat::Window* owner) {
    pop_ = std::make_unique<Pop>(*this);
    if (!pop_->create(owner, {0, 0, 1, 1},
                      plat::ws::Popup | plat::ws::Frameless | plat::ws::Tool | plat::ws::Topmost | plat::ws::NoActivate,
                      L"ITS ME")) {
        pop_.reset();
        return false;
    }
    pop_->hide();
    // This discards an earlier size, and set_Text does not measure an unchanged text again, so the
    // text has to be set after Create. The same goes for `follow`.
    width_ = height_ = 1;
    follow = false;
    marginX_ = marginY_ = 5;
    owner_ = owner;
    font_ = plat::Font{L"MS Sans Serif", 17, plat::FW_NORMAL};
    return true;
}

void QvWindowTip::set_Text(const std::wstring& text) {
    if (text == text_) return;
    width_ = height_ = 0;
    text_ = text;
    const plat::Size extent = text.empty() ? plat::Size{} : plat::textExtent(font_, text);
    // The height is that of the margins only, whatever the text.
    height_ += 2 * marginY_ + 8;
    // With margins of 5, a text 40 pixels wide gives 3 * 5 + 40 = 55 by 2 * 5 + 8 = 18. Empty text
    // still gives 15 by 18.
    width_ += 3 * marginX_ + extent.cx;
}

// The point is in the owner's client coordinates and is converted to the screen; without an
// existing owner it is taken as a screen position.
void QvWindowTip::show_At(plat::Point point) {
    if (!pop_) return;
    plat::Point screen = point;
    if (owner_ && owner_->exists()) {
        const plat::Rect r = owner_->clientToScreen(plat::Rect{point.x, point.y, point.x, point.y});
        screen = {r.left, r.top};
    }
    // A size still at 1 by 1 gives an empty target, and the window is then shown without being
    // moved.
    const plat::Rect target = width_ > 1 && height_ > 1
                                  ? plat::Rect{screen.x, screen.y, screen.x + width_, screen.y + height_}
                                  : plat::Rect{};
    auto showThere = [&] {
        if (!target.isEmpty()) pop_->move(target);
        pop_->show(plat::ShowCommand::ShowNoActivate);
    };
    // In this mode each call shows the tip afresh and restarts the delay, even at the same point.
    if (follow) {
        last_ = point;
        if (pop_->isVisible()) {
            pop_->killTimer(kTimer);
            shown_ = 0;
            pop_->hide();
        }
        shown_ = 1;
        showThere();
        pop_->setTimer(kTimer, delay);
        pop_->invalidate(true);
        return;
    }
    // The same point is ignored, so a tip that has timed out does not come back until the point
    // changes.
    if (point == last_) return;
    pop_->killTimer(kTimer);
    if (shown_) {
        shown_ = 0;
        pop_->hide();
    }
    showThere();
    last_ = point;
    shown_ = 1;
    pop_->setTimer(kTimer, delay);
}

// Each showing gets one tick, as every path stops the timer. Without autoHide the tip stays
// visible and is repainted.
void QvWindowTip::onTimer() {
    if (!pop_) return;
    if (follow) {
        pop_->killTimer(kTimer);
        if (pop_->isVisible()) pop_->hide();
        shown_ = 0;
        return;
    }
    if (autoHide) {
        shown_ = 0;
        if (pop_->isVisible()) pop_->hide();
    } else {
        shown_ = 1;
        pop_->show(plat::ShowCommand::ShowNoActivate);
        pop_->invalidate(true);
    }
    pop_->killTimer(kTimer);
}

void QvWindowTip::destroy() {
    if (!pop_) return;
    pop_->killTimer(kTimer);
    pop_.reset();
}

void QvWindowTip::paint(plat::Canvas& c) {
    const plat::Rect r = pop_->clientRect();
    c.setPen(plat::Pen{plat::PenStyle::Solid, 2, plat::rgb(149, 125, 74)});
    c.setBrush(plat::Brush{plat::BrushStyle::Solid, plat::rgb(244, 233, 244)});
    c.setFont(font_);
    c.rectangle(r);
    c.setBkMode(plat::BkMode::Transparent);
    // Without a current showing only the frame and background are drawn.
    if (shown_) {
        c.setTextColor(plat::rgb(0, 0, 0));
        c.drawText(text_, r, plat::DT_CENTER | plat::DT_VCENTER);
    }
}

}  // namespace spot
