/*
 * Holds the page's browser in a child window and carries its messages upwards. OpenPageInView asks
 * CViewManager for the view, which is made once and handed back afterwards, so later addresses
 * navigate the same browser. Messages are first offered to the ClientHandler; many of the others
 * go on to the main window, and the load-finished ones to the parent, provided
 * context_.currentView is this view.
 */
#include "app/page_view.h"

#include "app/host_messages.h"
#include "text/text.h"
#include "ui/web/web_view.h"

namespace browserhost {

std::wstring viewKey(const std::wstring& url) { return url.substr(0, url.find(L'?')); }

ChildView::ChildView(HostContext& context, std::wstring url, std::wstring key)
    : context_(context), url_(std::move(url)), key_(std::move(key)), handler_(context, 0) {}

// The browser goes first: it lives in this window and reports to handler_ as it closes.
ChildView::~ChildView() {
    browser_.reset();
    destroy();
}

bool ChildView::Create(plat::Window& mainWindow) {
    const plat::Rect area = mainWindow.clientRect();
    if (!create(&mainWindow, area, plat::ws::Child | plat::ws::Visible, L"window")) return false;
    // Set before the browser exists, since its dialogs take their owner window from the handler.
    handler_.SetHostWindow(handle());
    // The input hook is on in every page mode but the room mode.
    browser_ = std::make_unique<PageBrowser>(handler_, context_.pageMode != kPageModeRoom);
    return browser_->createIn(*this, clientRect(), url_);
}

plat::LResult ChildView::handleMessage(plat::Message& m) {
    if (handler_.handleNotify(m)) return 0;
    switch (m.id) {
        case plat::WM_NOTIFY: {
            const auto* n = reinterpret_cast<const plat::NotifyWeb*>(m.lparam);
            // The page's title becomes the main window's.
            if (n->hdr.code == plat::WVN_TITLECHANGED && isCurrent()) {
                hostLog("[>>] ChildProc::WM_SETTEXT, " + plat::text::toGbk(n->text));
                // Dispatched at once instead of posted, because lparam points into the
                // notification, which need not outlive this call.
                if (plat::Window* main = parent()) main->dispatch(plat::WM_SETTEXT, 0, reinterpret_cast<plat::LParam>(&n->text));
            }
            return 0;
        }
        case plat::WM_DESTROY: hostLog("[>>] " + plat::text::toGbk(url_) + ", CChildView::WM_DESTROY"); break;
        case plat::WM_SIZE:
            hostLog("[>>] ChildProc, WM_SIZE");
            // A size message can come while the window is being made, before there is a browser.
            if (browser_ && browser_->exists()) browser_->move(clientRect());
            if (isCurrent() && parent()) postTo(parent()->handle(), plat::WM_SIZE, 0, 0);
            break;
        case plat::WM_SETFOCUS:
            hostLog("[>>] ChildWndProc, WM_SETFOCUS");
            if (isCurrent() && parent()) postTo(parent()->handle(), plat::WM_SETFOCUS, m.wparam, m.lparam);
            return 0;
        // Nothing to draw: the browser covers the whole client area.
        case plat::WM_PAINT: return 0;
        case QV_3WINITFANISH:
            hostLog("[>>] ChildWndProc, QV_3WINITFANISH");
            if (isCurrent() && parent()) {
                hostLog("[>>] ChildProc, QV_3WINITFANISH 2");
                postTo(parent()->handle(), m.id, m.wparam, m.lparam);
            }
            return 0;
        case QV_3WSETFOCUS:
        case QV_3WLOADERROR:
        case QV_3WCHECK_STATE:
        case QV_3WENABLE_FOCUS:
            if (isCurrent() && parent()) postTo(parent()->handle(), m.id, m.wparam, m.lparam);
            return 0;
        case WM_3WLOADFANISH:
        case WM_3WLOADFANISHFORIM:
            hostLog(m.id == WM_3WLOADFANISH ? "[>>] ChildWndProc, WM_3WLOADFANISH"
                                            : "[>>] ChildWndProc, WM_3WLOADFANISHFORIM");
            // Straight to the parent, past the main window.
            if (isCurrent()) postTo(context_.parent, m.id, m.wparam, m.lparam);
            return 0;
        case QV_3WENABLE_KEYBOARD: hostLog("[>>] CChildProc, QV_3WENABLE_KEYBOARD"); return 0;
        case QV_3W_UICLOSE: hostLog("[>>] ChildProc, QV_3W_UICLOSE"); break;
        case QV_3WFORMULA_REQUEST:
            hostLog("[>>] ChildProc::47100");
            // Unlike the cases above, this is passed on even when the view is not current, and
            // without the parameters.
            if (parent()) postTo(parent()->handle(), QV_3WFORMULA_REQUEST);
            return 0;
        default: break;
    }
    return Window::handleMessage(m);
}

// Once a view exists, `url` is ignored here and loading it is left to the caller. The key stays
// that of the first address, so keys_ never holds more than one entry.
ChildView* CViewManager::GetView(HostContext& context, const std::wstring& url, plat::Window& mainWindow, bool& created) {
    created = false;
    if (view_) return view_.get();
    const std::wstring key = viewKey(url);
    view_ = std::make_unique<ChildView>(context, url, key);
    keys_.emplace(key, view_.get());
    // Set before Create, so that messages arriving during creation already pass the isCurrent
    // test.
    context.currentView = view_.get();
    view_->Create(mainWindow);
    created = true;
    hostLog("[>>] _map.Count=" + std::to_string(keys_.size()));
    return view_.get();
}

void OpenPageInView(HostContext& context, CViewManager& views, const std::wstring& url, plat::Window& mainWindow) {
    context.forwardKeys = true;
    bool created = false;
    ChildView* view = views.GetView(context, url, mainWindow, created);
    if (context.currentView && context.currentView != view) context.currentView->hide();
    context.currentView = view;
    // A new view has already started loading `url` in Create; navigating again would load it
    // twice.
    if (created || !view->browser()) return;
    if (view->handler().isLoading()) view->browser()->stop();
    view->browser()->navigate(url);
}

}  // namespace browserhost
