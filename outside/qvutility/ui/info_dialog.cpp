/*
 * Runs the single notice pop-up, which shows either a text or a web page under its caption band.
 * setinfo stores the contents, creates the window if it is not there, and picks the mode: an empty
 * text with a web address as caption goes to showPage, anything else hides the page. Painting
 * follows the page's visibility, so the same window can switch between modes from one call to the
 * next.
 */
#include "info_dialog.h"

#include <algorithm>
#include <cwctype>
#include <memory>

#include "popup_paint.h"
#include "theme.h"
#include "ui/web/web_view.h"

namespace {
constexpr int kPageViewId = 1002;
constexpr int kPageBorder = 1;

std::unique_ptr<QvInfoDialog>& slot() {
    static std::unique_ptr<QvInfoDialog> dialog;
    return dialog;
}

bool isWebAddress(const std::wstring& text) {
    std::wstring head = text.substr(0, 8);
    std::transform(head.begin(), head.end(), head.begin(), [](wchar_t c) { return std::towlower(c); });
    return (head.rfind(L"http://", 0) == 0 && text.size() > 7) || (head == L"https://" && text.size() > 8);
}
}  // namespace

QvInfoDialog::QvInfoDialog() = default;

QvInfoDialog* QvInfoDialog::Instance() {
    auto& d = slot();
    // The constructor is private, which rules out std::make_unique here.
    if (!d) d.reset(new QvInfoDialog());
    return d.get();
}

void QvInfoDialog::unInstance() { slot().reset(); }

QvInfoDialog::~QvInfoDialog() {
    // The page lives in this window, so it is released before the window is destroyed.
    page_.reset();
    destroy();
}

void QvInfoDialog::setinfo(const std::wstring& caption, const std::wstring& text, const plat::Rect& screen) {
    caption_ = caption;
    text_ = text;
    if (!exists()) {
        // A page of the closed pop-up went with its window.
        page_.reset();
        if (!create(nullptr, screen,
                    plat::ws::Popup | plat::ws::Frameless | plat::ws::Tool | plat::ws::Topmost))
            return;
    }
    move(screen);
    if (text.empty() && isWebAddress(caption)) {
        showPage(caption);
    } else if (page_) {
        // The page is kept, only hidden, so page() can be non-null while a text shows and the next
        // address reuses the same view.
        page_->hide();
    }
    show(plat::ShowCommand::ShowNoActivate);
    invalidate();
}

void QvInfoDialog::showPage(const std::wstring& url) {
    if (!page_) {
        page_ = std::make_unique<plat::WebView>();
        page_->setContextMenuEnabled(false);
        if (!page_->create(*this, kPageViewId, plat::Rect{0, 0, 10, 10}, 0, plat::ws::Visible)) {
            // Dropping the failed view lets the next call try again; until then paint finds no
            // page and draws the address as the caption.
            page_.reset();
            return;
        }
    }
    layoutPage();
    page_->show();
    // Showing the address the page already has does not load it again.
    if (page_->url() != url) page_->navigate(url);
}

void QvInfoDialog::layoutPage() {
    if (!page_ || !page_->exists()) return;
    const plat::Rect c = clientRect();
    page_->move(plat::Rect{c.left + kPageBorder, c.top + qvpopup::kCaptionHeight, c.right - kPageBorder,
                           c.bottom - kPageBorder});
}

plat::LResult QvInfoDialog::handleMessage(plat::Message& m) {
    switch (m.id) {
        case plat::WM_PAINT:
            if (auto* c = paintCanvas()) paint(*c);
            return 0;
        case plat::WM_ERASEBKGND:
            return 1;
        case plat::WM_SIZE:
            layoutPage();
            return 0;
        case plat::WM_NOTIFY:
            // The page's title names it in the caption band.
            if (m.lparam &&
                reinterpret_cast<const plat::NotifyWeb*>(m.lparam)->hdr.code == plat::WVN_TITLECHANGED)
                invalidate(plat::Rect{0, 0, clientRect().right, qvpopup::kCaptionHeight});
            return 0;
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
            // Posting lets this handler return before the close is processed, and sends the click
            // down the same path as a WM_CLOSE from outside.
            if (qvpopup::closeBoxRect(clientRect()).inflate(2, 2).contains(plat::pointFromLParam(m.lparam)))
                plat::post(handle(), plat::WM_CLOSE);
            return 0;
    }
    return Window::handleMessage(m);
}

void QvInfoDialog::paint(plat::Canvas& c) {
    const plat::Rect client = clientRect();
    const bool page = page_ && page_->isVisible();
    // Until the page has a title the band shows caption_, which in this mode is the address.
    const std::wstring title = page ? page_->title() : std::wstring();
    qvpopup::paintDialogFrame(c, client, title.empty() ? caption_ : title, closeHover_);
    // The page covers the area below the band, so the text is drawn only without one.
    if (page) return;
    c.setFont(qvtheme::font(L"UI-WenBenZiTi"));
    c.setTextColor(IGetColor(L"UI-KongJianWenBenSe"));
    c.setBkMode(plat::BkMode::Transparent);
    c.drawText(text_, plat::Rect{client.left + 14, client.top + qvpopup::kCaptionHeight + 12, client.right - 14, client.bottom - 12},
               plat::DT_WORDBREAK | plat::DT_NOPREFIX | plat::DT_LEFT);
}
