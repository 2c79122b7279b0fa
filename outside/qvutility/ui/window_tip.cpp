/*
 * Shows a list of text lines in a small pop-up window that never takes the focus. The lines live
 * in QvWindowTip, and the inner window reads them through a reference when it paints, so text can
 * be added before the window exists. Showing needs a created window and at least one line; it
 * measures the lines, moves the window, then starts the hide timer. Measuring and painting use the
 * same font, padding and gaps and must be changed together.
 */
#include "window_tip.h"

#include <algorithm>

#include "popup_paint.h"
#include "theme.h"

namespace {
constexpr int kPad = 8;
constexpr int kIcon = 16;
constexpr int kLineGap = 4;
constexpr std::uintptr_t kHideTimer = 1;
}  // namespace

class QvWindowTip::Pop : public plat::Window {
public:
    explicit Pop(QvWindowTip& owner) : owner_(owner) {}
    ~Pop() override { destroy(); }
    plat::LResult handleMessage(plat::Message& m) override {
        switch (m.id) {
            case plat::WM_PAINT:
                if (auto* c = paintCanvas()) paint(*c);
                return 0;
            case plat::WM_ERASEBKGND:
                // Reports the background as erased: painting fills the whole client area anyway,
                // and a separate erase could flicker.
                return 1;
            case plat::WM_TIMER:
                if (m.wparam == kHideTimer) {
                    // The timer is stopped first, so one showing leads to one timed hide.
                    killTimer(kHideTimer);
                    hide();
                    return 0;
                }
                break;
            case plat::WM_LBUTTONDOWN:
                hide();
                return 0;
        }
        return Window::handleMessage(m);
    }

private:
    void paint(plat::Canvas& c) {
        const plat::Rect client = clientRect();
        c.fillRect(client, IGetColor(L"UI-TiShiBeiJingSe"));
        c.frameRect(client, IGetColor(L"UI-QiangDiaoSe"));
        c.setFont(qvtheme::font(L"UI-WenBenZiTi"));
        c.setBkMode(plat::BkMode::Transparent);
        c.setTextColor(IGetColor(L"UI-TiShiWenBenSe"));
        int y = kPad;
        for (const auto& line : owner_.lines_) {
            const plat::Size text = c.textExtent(line.text);
            // A line is as high as the taller of text and icon, and both are centred in it. With
            // 14-high text and an icon, h is 16, the text starts 1 lower, and the next line begins
            // at 8 + 16 + 4 = 28.
            const int h = std::max(text.cy, line.icon >= 0 ? kIcon : 0);
            int x = kPad;
            if (line.icon >= 0) {
                qvpopup::paintTipIcon(c, plat::Rect::fromSize(x, y + (h - kIcon) / 2, kIcon, kIcon), line.icon);
                x += kIcon + 6;
            }
            c.textOut(x, y + (h - text.cy) / 2, line.text);
            y += h + kLineGap;
        }
    }
    QvWindowTip& owner_;
};

QvWindowTip::QvWindowTip() = default;
QvWindowTip::~QvWindowTip() { DestroyTip(); }

bool QvWindowTip::CreateTipWnd(plat::Window* owner, bool autoHide) {
    autoHide_ = autoHide;
    // An existing window is kept together with its owner; only the auto-hide choice above changes.
    if (pop_ && pop_->exists()) return true;
    pop_ = std::make_unique<Pop>(*this);
    return pop_->create(owner, plat::Rect{0, 0, 40, 24},
                        plat::ws::Popup | plat::ws::Frameless | plat::ws::Tool | plat::ws::NoActivate | plat::ws::Topmost);
}

void QvWindowTip::SetDelay(unsigned ms) { delay_ = ms; }
void QvWindowTip::auto_hide(bool on) { autoHide_ = on; }

void QvWindowTip::AddTip(const std::wstring& text, int icon) {
    // An icon value other than the two known ones is stored as no icon.
    lines_.push_back(Line{text, icon == e_ICON_DONE || icon == e_ICON_REFUSED ? icon : e_ICON_NONE});
}

void QvWindowTip::ClearTip() { lines_.clear(); }

plat::Size QvWindowTip::get_TipSize() const {
    const plat::Font font = qvtheme::font(L"UI-WenBenZiTi");
    int width = 0, height = 0;
    for (const auto& line : lines_) {
        const plat::Size text = plat::textExtent(font, line.text);
        width = std::max(width, text.cx + (line.icon >= 0 ? kIcon + 6 : 0));
        height += std::max(text.cy, line.icon >= 0 ? kIcon : 0) + kLineGap;
    }
    // The last line has no gap below it. One line of 100 x 14 text with an icon gives 122 x 16,
    // and 138 x 32 with padding.
    if (!lines_.empty()) height -= kLineGap;
    return {width + 2 * kPad, height + 2 * kPad};
}

void QvWindowTip::ShowTip(plat::Point screen) {
    if (!pop_ || !pop_->exists() || lines_.empty()) return;
    const plat::Size size = get_TipSize();
    const plat::Rect area = plat::Window::workArea(screen);
    int x = std::min(screen.x, area.right - size.cx);
    int y = std::min(screen.y, area.bottom - size.cy);
    // The left and top limits are applied last, so a tip larger than the work area keeps its
    // top-left corner visible.
    x = std::max(x, area.left);
    y = std::max(y, area.top);
    pop_->move(plat::Rect::fromSize(x, y, size.cx, size.cy));
    pop_->show(plat::ShowCommand::ShowNoActivate);
    pop_->invalidate();
    // A delay of 0 is raised to 1 ms.
    if (autoHide_) pop_->setTimer(kHideTimer, std::max(1u, delay_));
}

void QvWindowTip::HideTip() {
    if (pop_ && pop_->exists()) {
        pop_->killTimer(kHideTimer);
        pop_->hide();
    }
}

// The lines and the delay survive, so a new CreateTipWnd can show the same text again.
void QvWindowTip::DestroyTip() { pop_.reset(); }

plat::Handle QvWindowTip::GetSafeHwnd() const { return pop_ && pop_->exists() ? pop_->handle() : 0; }
plat::Window* QvWindowTip::window() const { return pop_.get(); }
