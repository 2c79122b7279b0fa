// Windows that pages open by script: each a top-level window with its own
// browser. Its browser was not made by a host window, so it reports no
// 45602; its title becomes its window's; when its page closes it, the
// window goes.

#include <memory>
#include <vector>

#include "app/host_messages.h"
#include "app/page_browser.h"
#include "ui/web/web_view.h"

namespace browserhost {

namespace {

class ScriptWindow : public plat::Window {
public:
    explicit ScriptWindow(HostContext& context) : handler_(context, 0) {}
    ~ScriptWindow() override {
        browser_.reset();
        destroy();
    }

    PageBrowser* open() {
        if (!create(nullptr, plat::Rect::fromSize(120, 120, 800, 600), 0, L"")) return nullptr;
        handler_.SetHostWindow(handle());
        browser_ = std::make_unique<PageBrowser>(handler_, false);
        if (!browser_->create(*this, 1, clientRect())) return nullptr;
        show();
        return browser_.get();
    }

    plat::LResult handleMessage(plat::Message& m) override {
        switch (m.id) {
            case plat::WM_NOTIFY: {
                const auto* n = reinterpret_cast<const plat::NotifyWeb*>(m.lparam);
                if (n->hdr.code == plat::WVN_TITLECHANGED) setCaption(n->text);
                if (n->hdr.code == plat::WVN_CLOSEREQUESTED) {
                    hostLog("[>>] ClientHandler::OnBeforeClose");
                    postTo(handle(), QV_3W_UICLOSE);
                }
                return 0;
            }
            case plat::WM_SIZE:
                if (browser_ && browser_->exists()) browser_->move(clientRect());
                return 0;
            case QV_3W_UICLOSE:
            case plat::WM_CLOSE:
                browser_.reset();
                destroy();
                return 0;
            default: break;
        }
        return Window::handleMessage(m);
    }

private:
    ClientHandler handler_;
    std::unique_ptr<PageBrowser> browser_;
};

}  // namespace

PageBrowser* openScriptWindow(HostContext& context) {
    auto window = std::make_unique<ScriptWindow>(context);
    PageBrowser* browser = window->open();
    // Kept while the host runs: a page may still hold its window.
    context.scriptWindows.push_back(std::move(window));
    return browser;
}

}  // namespace browserhost
