/*
 * Runs a modal warning box that a timer closes. onInitDialog creates the button and starts the
 * timer, handleMessage turns its ticks into Tick calls, and Tick lowers remaining_, refreshes the
 * button and at 0 ends the dialog with IDOK. The face is painted by hand, while the button is a
 * child control.
 */
#include "countdown_notice.h"

#include "ui/controls/button.h"
#include "ui/message_ids.h"

namespace shell {
namespace {

constexpr std::uintptr_t kCountdownTimer = 0x4B1C;
constexpr int kBoxWidth = 420;
constexpr int kBoxHeight = 150;
constexpr plat::Color kNoticeFace = plat::rgb(30, 34, 42);
constexpr plat::Color kNoticeText = plat::rgb(225, 230, 238);
constexpr plat::Color kWarningFill = plat::rgb(240, 180, 40);
const plat::Rect kIconRect = plat::Rect::fromSize(24, 28, 32, 28);
// Leaves 20 pixels free at the right: 72 + (420 - 92) = 400, the same right edge as the button's
// 310 + 90.
const plat::Rect kTextRect = plat::Rect::fromSize(72, 22, kBoxWidth - 92, 48);
const plat::Rect kButtonRect = plat::Rect::fromSize(kBoxWidth - 110, kBoxHeight - 44, 90, 26);

}  // namespace

CountdownNotice::CountdownNotice(std::wstring text, std::wstring caption, unsigned tickMs)
    : text_(std::move(text)), caption_(std::move(caption)), tickMs_(tickMs) {}

CountdownNotice::~CountdownNotice() { destroy(); }

int CountdownNotice::Run(plat::Window* owner) { return doModal(owner, {kBoxWidth, kBoxHeight}, caption_); }

std::wstring CountdownNotice::ButtonText() const {
    // The full count shows no number: at 10 the button reads 确定 alone, after the first tick
    // (9s)确定.
    return remaining_ < kSeconds ? L"(" + std::to_wstring(remaining_) + L"s)确定" : std::wstring(L"确定");
}

bool CountdownNotice::onInitDialog() {
    ok_ = std::make_unique<plat::Button>();
    ok_->create(*this, plat::IDOK, kButtonRect, plat::BS_DEFPUSHBUTTON);
    ok_->setText(ButtonText());
    setTimer(kCountdownTimer, tickMs_);
    return true;
}

void CountdownNotice::Tick() {
    // A tick arriving after the count has ended changes nothing, so endDialog is not called a
    // second time from here.
    if (remaining_ <= 0) return;
    --remaining_;
    // Tick is public and may run before onInitDialog has made the button.
    if (ok_) ok_->setText(ButtonText());
    if (remaining_ == 0) {
        killTimer(kCountdownTimer);
        endDialog(plat::IDOK);
    }
}

void CountdownNotice::paintFace() {
    plat::Canvas* c = paintCanvas();
    if (!c) return;
    c->fillRect(clientRect(), kNoticeFace);
    // The warning sign: a yellow triangle with an exclamation mark.
    const plat::Rect& i = kIconRect;
    c->setPen(plat::Pen{plat::PenStyle::Solid, 1, kWarningFill});
    c->setBrush(plat::Brush{plat::BrushStyle::Solid, kWarningFill});
    c->setAntialias(true);
    c->polygon({{i.left + i.width() / 2, i.top}, {i.right, i.bottom}, {i.left, i.bottom}});
    c->setAntialias(false);
    c->setFont(plat::Font{L"宋体", 16, plat::FW_BOLD});
    c->setBkMode(plat::BkMode::Transparent);
    // Drawn in the face colour, the mark looks cut out of the yellow triangle.
    c->setTextColor(kNoticeFace);
    c->drawText(L"!", plat::Rect{i.left, i.top + 8, i.right, i.bottom}, plat::DT_CENTER | plat::DT_SINGLELINE);
    c->setFont(plat::Font{L"宋体", 12});
    c->setTextColor(kNoticeText);
    c->drawText(text_, kTextRect, plat::DT_LEFT | plat::DT_WORDBREAK);
}

plat::LResult CountdownNotice::handleMessage(plat::Message& m) {
    switch (m.id) {
        case plat::WM_TIMER:
            if (m.wparam == kCountdownTimer) {
                Tick();
                return 0;
            }
            break;
        case plat::WM_ERASEBKGND:
            // paintFace fills the whole client area, so erasing it first would only add flicker.
            return 1;
        case plat::WM_PAINT:
            paintFace();
            return 0;
        default:
            break;
    }
    return plat::Dialog::handleMessage(m);
}

}  // namespace shell
