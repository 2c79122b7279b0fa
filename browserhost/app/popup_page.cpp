/*
 * Shows pages in frameless popup windows with a skin drawn from images. CPopPageManager keeps one
 * CChildPage per title; SetRequest has to come before Show, which reads the address and size from
 * the fields it fills. Show either navigates the open window or makes a new one with its browser.
 * The image heights read in the constructor fix the caption and bottom strips that layout, paint
 * and the hit test share. Closing destroys the window and browser but keeps the object, so the
 * same title can open again later.
 */
#include "app/popup_page.h"

#include <algorithm>

#include "app/host_messages.h"
#include "ui/font.h"
#include "ui/region.h"
#include "ui/web/web_view.h"

namespace browserhost {

namespace {
// Width of the side borders: the browser is inset by it and paint fills the gap.
constexpr int kBorder = 1;
const plat::Color kBorderColor = plat::rgb(102, 121, 156);
// Light on the dark caption of our skin.
const plat::Color kTitleColor = plat::rgb(0xd6, 0xda, 0xe4);
}  // namespace

CChildPage::CChildPage(HostContext& context) : context_(context), handler_(context, 0) {
    const auto pic = context.sysFolder() / "pic";
    auto load = [&](plat::Image& img, const char* name) { img = plat::Image::load(pic / name); };
    load(left_, "share_left.png");
    load(center_, "share_center.png");
    load(right_, "share_right.png");
    load(bottom_, "share_buttom.png");
    load(close_n_, "htmldlgclose.png");
    load(close_h_, "htmldlgclose-h.png");
    load(min_n_, "htmldlgmin.png");
    load(min_h_, "htmldlgmin-h.png");
    // A missing image counts as height 0, so the browser takes up that strip and the window still
    // works without the skin.
    captionHeight_ = center_.isNull() ? 0 : center_.height();
    bottomHeight_ = bottom_.isNull() ? 0 : bottom_.height();
}

// The browser sits in this window and uses handler_, so it is closed before either goes.
CChildPage::~CChildPage() {
    browser_.reset();
    destroy();
}

// Only stores the values. A new width or height has no effect on a window that is already open, as
// Show uses them just when it creates one.
void CChildPage::SetRequest(const PopupPageRequest& r) {
    url_ = r.url;
    title_ = r.title;
    width_ = r.width;
    height_ = r.height;
    reload_ = r.reload;
    kind_ = r.kind;
    opener_ = r.opener;
}

void CChildPage::Show() {
    // Still open: the window keeps its place and size and only loads the new address. After
    // closePage there is no window, so a closed page takes the path below.
    if (exists()) {
        if (browser_) browser_->navigate(url_);
        show();
        bringToFront();
        return;
    }
    // Limited to the screen and centred on it.
    const plat::Rect screen = plat::Window::workArea(plat::Window::cursorPos());
    const int w = std::min(width_, screen.width());
    const int h = std::min(height_, screen.height());
    // On a work area of 1920 by 1040 at the origin, a page of 800 by 600 lands at (560, 220). One
    // 3000 wide is cut to 1920 and starts at the left edge.
    const plat::Rect at = plat::Rect::fromSize(screen.left + (screen.width() - w) / 2, screen.top + (screen.height() - h) / 2, w, h);
    if (!create(nullptr, at, plat::ws::Frameless, L"")) return;
    setCaptionHeight(captionHeight_);
    // The handler needs the window before the browser is made, because the browser's dialogs are
    // owned by it.
    handler_.SetHostWindow(handle());
    browser_ = std::make_unique<PageBrowser>(handler_, false);
    const plat::Rect client = clientRect();
    browser_->createIn(*this,
                       plat::Rect{client.left + kBorder, client.top + captionHeight_, client.right - kBorder,
                                  client.bottom - bottomHeight_},
                       url_);
    // Sets the button areas, tooltips and window shape once the browser exists, whatever size
    // messages came during creation.
    layout();
    show();
}

void CChildPage::layout() {
    const plat::Rect c = clientRect();
    const int bw = close_n_.isNull() ? 0 : close_n_.width();
    const int bh = close_n_.isNull() ? 0 : close_n_.height();
    // Both buttons take the size of the normal close image. In a client area 800 wide with an
    // image 30 wide, close spans 770 to 800 and minimise 740 to 770.
    close_ = plat::Rect{c.right - bw, c.top, c.right, c.top + bh};
    minimise_ = plat::Rect{close_.left - bw, c.top, close_.left, c.top + bh};
    setTooltip(1, close_, L"关闭");
    setTooltip(2, minimise_, L"最小化");
    // The same area that Show passes to createIn; the two must stay alike.
    if (browser_ && browser_->exists())
        browser_->move(plat::Rect{c.left + kBorder, c.top + captionHeight_, c.right - kBorder, c.bottom - bottomHeight_});
    // Corners cut by one pixel.
    if (c.width() >= 4 && c.height() >= 4) {
        // At 800 by 600 the pixels (0, 0), (799, 0), (799, 599) and (0, 599) are taken out of the
        // region. Very small windows are left alone.
        plat::Region r = plat::Region::rect(plat::Rect{0, 0, c.width(), c.height()});
        for (plat::Point p : {plat::Point{0, 0}, plat::Point{c.width() - 1, 0}, plat::Point{c.width() - 1, c.height() - 1},
                              plat::Point{0, c.height() - 1}})
            r = r.combined(plat::Region::rect(plat::Rect::fromSize(p.x, p.y, 1, 1)), plat::Region::Combine::Diff);
        setRegion(r);
    }
}

void CChildPage::paint(plat::Canvas& c) {
    const plat::Rect client = clientRect();
    const int lw = left_.isNull() ? 0 : left_.width();
    const int rw = right_.isNull() ? 0 : right_.width();
    if (!left_.isNull()) c.drawImage(left_, 0, 0);
    // Stretched over the gap between the two end images, whose widths count as 0 when they are
    // missing.
    if (!center_.isNull()) c.drawImage(center_, plat::Rect{lw, 0, client.width() - rw, captionHeight_});
    if (!right_.isNull()) c.drawImage(right_, client.width() - rw, 0);
    c.fillRect(plat::Rect{0, captionHeight_, kBorder, client.height() - bottomHeight_}, kBorderColor);
    c.fillRect(plat::Rect{client.width() - kBorder, captionHeight_, client.width(), client.height() - bottomHeight_},
               kBorderColor);
    if (!bottom_.isNull()) c.drawImage(bottom_, plat::Rect{0, client.height() - bottomHeight_, client.width(), client.height()});
    // The hot flags pick the image here; the mouse handling sets them and asks for a repaint.
    const plat::Image& closeImg = closeHot_ ? close_h_ : close_n_;
    const plat::Image& minImg = minHot_ ? min_h_ : min_n_;
    if (!closeImg.isNull()) c.drawImage(closeImg, close_);
    if (!minImg.isNull()) c.drawImage(minImg, minimise_);
    plat::Font font;
    font.face = L"宋体";
    font.height = 14;
    c.setFont(font);
    c.setTextColor(kTitleColor);
    c.setBkMode(plat::BkMode::Transparent);
    // Each character is given the width of one full-width character, so narrower letters fit as
    // well. At 14 pixels, a title of 6 characters gets 84 pixels and the area runs from 10 to 94.
    const int charWidth = c.textExtent(L"图").cx;
    c.drawText(caption(), plat::Rect{10, 0, 10 + static_cast<int>(caption().size()) * charWidth, captionHeight_},
               plat::DT_SINGLELINE | plat::DT_VCENTER | plat::DT_LEFT);
}

// Ends the window first and then, if asked, reloads the opener. The object itself lives on in the
// manager, so its fields can still be read after destroy.
void CChildPage::closePage() {
    hostLog("[>>] CChildPage::WM_CLOSE");
    browser_.reset();
    destroy();
    if (kind_ == 1 && reload_) {
        hostLog("[>>] CChildPage::Reload()");
        ChildView* main = context_.currentView;
        PageBrowser* b = main ? main->browser() : nullptr;
        // The script runs only if the main view's browser is still the one that opened this page;
        // an opener of 0 never matches.
        if (opener_ != 0 && b && b->browserId() == opener_) b->runScript(L"Reload();");
    }
    hostLog("[>>] CChildPage::WM_CLOSE, 2");
}

plat::LResult CChildPage::handleMessage(plat::Message& m) {
    if (handler_.handleNotify(m)) return 0;
    switch (m.id) {
        case plat::WM_SIZE: layout(); return 0;
        case plat::WM_PAINT:
            if (plat::Canvas* c = paintCanvas()) paint(*c);
            return 0;
        case plat::WM_CLOSE: closePage(); return 0;
        case plat::WM_NCHITTEST: {
            // This message carries screen coordinates, unlike the mouse messages below, which are
            // already in client coordinates.
            const plat::Point p = screenToClient(plat::pointFromLParam(m.lparam));
            // The buttons lie inside the caption strip, so they are tested first: as caption they
            // would drag the window and get no client clicks.
            if (close_.contains(p) || minimise_.contains(p)) return plat::HTCLIENT;
            if (p.y < captionHeight_) return plat::HTCAPTION;
            return plat::HTCLIENT;
        }
        case plat::WM_MOUSEMOVE: {
            const plat::Point p = plat::pointFromLParam(m.lparam);
            // At most one button is hot, and a repaint is asked for only when something changed.
            const bool ch = close_.contains(p), mh = !ch && minimise_.contains(p);
            if (ch != closeHot_ || mh != minHot_) {
                closeHot_ = ch;
                minHot_ = mh;
                invalidate();
            }
            return 0;
        }
        case plat::WM_LBUTTONDOWN: {
            const plat::Point p = plat::pointFromLParam(m.lparam);
            // A press only marks the button; the action waits for the release.
            if (close_.contains(p)) {
                closeHot_ = false;
                closePressed_ = true;
            } else if (minimise_.contains(p)) {
                minHot_ = false;
                minPressed_ = true;
            }
            return 0;
        }
        case plat::WM_LBUTTONUP: {
            const plat::Point p = plat::pointFromLParam(m.lparam);
            // Acts only if press and release hit the same button. The close is posted, so the
            // browser and window are not torn down inside this handler.
            if (close_.contains(p) && closePressed_)
                postTo(handle(), plat::WM_CLOSE);
            else if (minimise_.contains(p) && minPressed_)
                show(plat::ShowCommand::Minimize);
            // Cleared on every release, so a press that ends elsewhere cannot trigger a later
            // click.
            closePressed_ = minPressed_ = false;
            return 0;
        }
        case WM_3WLOADFANISH:
            // The title appears only once the page has loaded; the repaint draws it into the
            // caption.
            setCaption(title_);
            invalidate();
            return 0;
        case QV_3W_UICLOSE:
            hostLog("[>>] CChildPage::QV_3W_UICLOSE");
            // Posted as well, so the browser is not destroyed while this message is still being
            // handled.
            postTo(handle(), plat::WM_CLOSE);
            return 0;
        default: break;
    }
    return Window::handleMessage(m);
}

// Reuses the page with the same title, open or closed, and otherwise adds one. The list holds
// pointers, so a page stays at its address when the list grows.
void CPopPageManager::ShowPage(HostContext& context, const PopupPageRequest& r) {
    CChildPage* page = FindByTitle(r.title);
    if (!page) {
        pages_.push_back(std::make_unique<CChildPage>(context));
        page = pages_.back().get();
    }
    page->SetRequest(r);
    page->Show();
}

// Compares the whole title exactly, so requests with an empty title share one page too.
CChildPage* CPopPageManager::FindByTitle(const std::wstring& title) {
    for (auto& p : pages_)
        if (p->title() == title) return p.get();
    return nullptr;
}

}  // namespace browserhost
