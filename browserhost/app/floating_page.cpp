/*
 * Keeps one popup window with a browser inside a painted frame and reuses it from request to
 * request. A caller stores the request with SetRequest and then calls Show, which builds window,
 * handler and browser when there is no window yet and otherwise navigates and moves what exists.
 * handleMessage refits the browser after a size change and hides the window once the mouse is
 * outside it.
 */
#include "app/floating_page.h"

#include "app/host_messages.h"

namespace browserhost {

namespace {
constexpr int kFrame = 5;
const plat::Color kFrameColor = plat::rgb(29, 32, 44);
}  // namespace

CFloatingPage::~CFloatingPage() { Close(); }

void CFloatingPage::SetRequest(const std::wstring& url, const std::wstring& title, int x, int y, int width, int height) {
    url_ = url;
    title_ = title;
    x_ = x;
    y_ = y;
    width_ = width;
    height_ = height;
}

// The far edges are applied after the lower limit of 0: a point at x = 1800 with a page 640 wide
// on an area 1920 wide ends at x = 1280.
plat::Rect CFloatingPage::placement(const plat::Point& p, int width, int height, const plat::Rect& work) {
    int x = std::max(0, p.x);
    int y = std::max(0, p.y);
    if (x + width > work.width()) x = work.width() - width;
    if (y + height > work.height()) y = work.height() - height;
    return plat::Rect::fromSize(x, y, width, height);
}

void CFloatingPage::place(plat::Window& owner) {
    const plat::Point at = owner.clientToScreen(plat::Point{x_ + 5, y_ + 5});
    move(placement(at, width_, height_, plat::Window::workArea(at)));
}

void CFloatingPage::Show(HostContext& context, plat::Window& owner) {
    if (exists()) {
        if (browser_) browser_->navigate(url_);
        place(owner);
        show();
        bringToFront();
        return;
    }
    if (!create(&owner, plat::Rect::fromSize(0, 0, width_, height_), plat::ws::Popup | plat::ws::Tool, L"")) return;
    handler_ = std::make_unique<ClientHandler>(context, handle());
    browser_ = std::make_unique<PageBrowser>(*handler_, false);
    const plat::Rect c = clientRect();
    browser_->createIn(*this, plat::Rect{c.left + kFrame, c.top + kFrame, c.right - kFrame, c.bottom - kFrame}, url_);
    place(owner);
    show();
}

void CFloatingPage::Close() {
    // The browser was built on a reference to the handler, so the handler goes last; in between,
    // handleMessage can still consult it while the window is destroyed.
    browser_.reset();
    destroy();
    handler_.reset();
}

plat::LResult CFloatingPage::handleMessage(plat::Message& m) {
    if (handler_ && handler_->handleNotify(m)) return 0;
    switch (m.id) {
        case plat::WM_SIZE: {
            const plat::Rect c = clientRect();
            if (browser_ && browser_->exists())
                browser_->move(plat::Rect{c.left + kFrame, c.top + kFrame, c.right - kFrame, c.bottom - kFrame});
            return 0;
        }
        case plat::WM_PAINT:
            if (plat::Canvas* c = paintCanvas()) c->fillRect(clientRect(), kFrameColor);
            return 0;
        case plat::WM_CLOSE:
            hide();
            browser_.reset();
            destroy();
            return 0;
        case plat::WM_MOUSEMOVE:
            if (!tracking_) {
                trackMouseLeave();
                tracking_ = true;
            }
            return 0;
        case plat::WM_MOUSELEAVE:
            tracking_ = false;
            // The pointer may have left the frame inwards, onto the browser, so its position
            // decides: inside the window rectangle the page stays.
            if (!windowRect().contains(plat::Window::cursorPos())) hide();
            return 0;
        case QV_3WINITFANISH: postTo(handle(), plat::WM_SIZE); return 0;
        case WM_3WLOADFANISH: setCaption(title_); return 0;
        default: break;
    }
    return Window::handleMessage(m);
}

}  // namespace browserhost
