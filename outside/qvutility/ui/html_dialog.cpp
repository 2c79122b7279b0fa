/*
 * Shows a web page in a captioned pop-up that closing hides rather than destroys. The constructor
 * makes the window and then the web view inside it; setinfo loads the address, or a blank page if
 * it is refused, then centres and shows the window. handleMessage paints the band, refits the view
 * on resizing and follows the pointer over the close box.
 */
#include "html_dialog.h"

#include <algorithm>

#include "popup_paint.h"
#include "qvutility.h"
#include "theme.h"
#include "ui/web/web_view.h"

namespace {
constexpr int kViewId = 1001;
constexpr int kBorder = 1;

// Folds only A to Z, which is enough for comparing URL schemes and does not depend on the locale.
std::wstring lower(std::wstring s) {
    std::transform(s.begin(), s.end(), s.begin(), [](wchar_t c) { return c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c; });
    return s;
}
}  // namespace

QvHtmlDialog::QvHtmlDialog(int kind, plat::Window* parent, int width, int height)
    : kind_(kind), parent_(parent), width_(std::max(width, 120)), height_(std::max(height, 80)) {
    if (!create(parent, plat::Rect{0, 0, width_, height_}, plat::ws::Popup | plat::ws::Frameless | plat::ws::Tool)) return;
    setCaptionHeight(qvpopup::kCaptionHeight);
    view_ = std::make_unique<plat::WebView>();
    view_->create(*this, kViewId, plat::Rect{0, 0, 10, 10}, 0, plat::ws::Visible);
    layoutView();
}

QvHtmlDialog::~QvHtmlDialog() {
    // Members are destroyed after this body, so without the explicit reset the window would go
    // before the view that was created in it.
    view_.reset();
    destroy();
}

bool QvHtmlDialog::isAllowedAddress(const std::wstring& url) {
    const std::wstring l = lower(url);
    return (l.rfind(L"http://", 0) == 0 && l.size() > 7) || (l.rfind(L"https://", 0) == 0 && l.size() > 8);
}

bool QvHtmlDialog::setinfo(const std::wstring& url, const std::wstring& caption) {
    // If the constructor could not create the window, view_ is null; this return comes before its
    // first use.
    if (!exists()) return false;
    caption_ = caption;
    setCaption(caption);
    const bool allowed = isAllowedAddress(url);
    if (allowed) {
        view_->navigate(url);
    } else {
        g_write_log(true, ".di.err", "QvHtmlDialog::setinfo, refused address " + wstring2string(url) + "\r\n");
        view_->setHtml(L"<html><body style='background:#10131a'></body></html>");
    }
    const plat::Rect around = parent_ && parent_->exists() ? parent_->windowRect() : workArea(cursorPos());
    move(plat::Rect::fromSize(around.center().x - width_ / 2, around.center().y - height_ / 2, width_, height_));
    show();
    invalidate();
    return allowed;
}

void QvHtmlDialog::layoutView() {
    // The view is made after the window, so a size message handled before then finds no view to
    // place.
    if (!view_ || !view_->exists()) return;
    const plat::Rect c = clientRect();
    view_->move(plat::Rect{c.left + kBorder, c.top + qvpopup::kCaptionHeight, c.right - kBorder, c.bottom - kBorder});
}

plat::LResult QvHtmlDialog::handleMessage(plat::Message& m) {
    switch (m.id) {
        case plat::WM_PAINT:
            if (auto* c = paintCanvas()) qvpopup::paintDialogFrame(*c, clientRect(), caption_, closeHover_);
            return 0;
        case plat::WM_ERASEBKGND:
            return 1;
        case plat::WM_SIZE:
            layoutView();
            return 0;
        case plat::WM_NCHITTEST: {
            // The close box is client area; the rest of the band drags.
            const plat::Point p = screenToClient(plat::pointFromLParam(m.lparam));
            // Hover and click test the same box grown by 2, so the three places must change
            // together.
            if (qvpopup::closeBoxRect(clientRect()).inflate(2, 2).contains(p)) return plat::HTCLIENT;
            break;
        }
        case plat::WM_MOUSEMOVE: {
            const bool hover = qvpopup::closeBoxRect(clientRect()).inflate(2, 2).contains(plat::pointFromLParam(m.lparam));
            if (hover != closeHover_) {
                closeHover_ = hover;
                invalidate();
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
            if (qvpopup::closeBoxRect(clientRect()).inflate(2, 2).contains(plat::pointFromLParam(m.lparam))) hide();
            return 0;
        // Window and view survive a close, so a later setinfo can show them again.
        case plat::WM_CLOSE:
            hide();
            return 0;
    }
    return Window::handleMessage(m);
}
