#include "info_dialog.h"

#include <memory>

#include "popup_paint.h"
#include "theme.h"

namespace {
std::unique_ptr<QvInfoDialog>& slot() {
    static std::unique_ptr<QvInfoDialog> dialog;
    return dialog;
}
}  // namespace

QvInfoDialog* QvInfoDialog::Instance() {
    auto& d = slot();
    if (!d) d.reset(new QvInfoDialog());
    return d.get();
}

void QvInfoDialog::unInstance() { slot().reset(); }

QvInfoDialog::~QvInfoDialog() { destroy(); }

void QvInfoDialog::setinfo(const std::wstring& caption, const std::wstring& text, const plat::Rect& screen) {
    caption_ = caption;
    text_ = text;
    if (!exists() && !create(nullptr, screen, plat::ws::Popup | plat::ws::Frameless | plat::ws::Tool | plat::ws::Topmost))
        return;
    move(screen);
    show(plat::ShowCommand::ShowNoActivate);
    invalidate();
}

plat::LResult QvInfoDialog::handleMessage(plat::Message& m) {
    switch (m.id) {
        case plat::WM_PAINT:
            if (auto* c = paintCanvas()) paint(*c);
            return 0;
        case plat::WM_ERASEBKGND:
            return 1;
        case plat::WM_MOUSEMOVE: {
            const bool hover = qvpopup::closeBoxRect(clientRect()).contains(plat::pointFromLParam(m.lparam));
            if (hover != closeHover_) {
                closeHover_ = hover;
                invalidate(qvpopup::closeBoxRect(clientRect()).inflate(3, 3));
            }
            trackMouseLeave();
            return 0;
        }
        case plat::WM_MOUSELEAVE:
            if (closeHover_) {
                closeHover_ = false;
                invalidate();
            }
            return 0;
        case plat::WM_LBUTTONUP:
            if (qvpopup::closeBoxRect(clientRect()).inflate(2, 2).contains(plat::pointFromLParam(m.lparam)))
                plat::post(handle(), plat::WM_CLOSE);
            return 0;
    }
    return Window::handleMessage(m);
}

void QvInfoDialog::paint(plat::Canvas& c) {
    const plat::Rect client = clientRect();
    qvpopup::paintDialogFrame(c, client, caption_, closeHover_);
    c.setFont(qvtheme::font(L"UI-WenBenZiTi"));
    c.setTextColor(IGetColor(L"UI-KongJianWenBenSe"));
    c.setBkMode(plat::BkMode::Transparent);
    c.drawText(text_, plat::Rect{client.left + 14, client.top + qvpopup::kCaptionHeight + 12, client.right - 14, client.bottom - 12},
               plat::DT_WORDBREAK | plat::DT_NOPREFIX | plat::DT_LEFT);
}
