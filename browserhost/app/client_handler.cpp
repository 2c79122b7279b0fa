/*
 * Turns the events of one browser into posted window messages and log lines. OnAfterCreated ties
 * the handler to a browser, and until OnBeforeClose unties it, handleNotify takes the
 * notifications that come from that browser's window and keeps the loading flag that MarkClosing
 * returns. Page messages take another path: a focus report updates the key forwarding flag in the
 * host context, and the others go to the delegate, which is built on AppHostWindows.
 */
#include "app/client_handler.h"

#include <cstdio>

#include "app/host_messages.h"
#include "app/page_browser.h"
#include "core/live_room.h"
#include "text/text.h"
#include "ui/web/web_view.h"
#include "ui/window.h"

namespace browserhost {

namespace {

// The real windows and transports of the host.
class AppHostWindows : public HostWindows {
public:
    explicit AppHostWindows(HostContext& c) : c_(c) {}
    plat::Handle mainWindow() const override { return c_.mainWindow; }
    plat::Handle launchParentWindow() const override { return c_.parent; }
    plat::Handle parentOf(plat::Handle window) const override { return c_.parentOf(window); }
    void post(plat::Handle to, std::uint32_t id, plat::WParam wparam, plat::LParam lparam) override {
        postTo(to, id, wparam, lparam);
    }
    void sendPacketToRoom(const std::string& packet, plat::Handle room) override {
        if (!room) return;
        // These conditions decide only whether the line is logged; the packet is sent either way.
        if (c_.parent && !c_.closing)
            hostLog("[>>] Qv3w Send \"" + packet + "\" " + std::to_string(packet.size()));
        plat::copyData(room, c_.mainWindow, 0, WrapPacket(packet), std::chrono::milliseconds(3000));
    }
    void log(const std::string& line) override { hostLog(line); }

private:
    // Read anew at each call, so later changes to its handles are seen. The context must outlive
    // this object.
    HostContext& c_;
};

}  // namespace

void postTo(plat::Handle to, std::uint32_t id, plat::WParam wparam, plat::LParam lparam) {
    if (to) plat::post(to, id, wparam, lparam);
}

// windows_ must stay declared before delegate_ in the class: members are initialized in
// declaration order, and delegate_ is built from *windows_.
ClientHandler::ClientHandler(HostContext& context, plat::Handle hostWindow)
    : context_(context), host_(hostWindow), windows_(new AppHostWindows(context)), delegate_(*windows_) {}

ClientHandler::~ClientHandler() = default;

bool ClientHandler::MarkClosing() {
    closing_ = true;
    return loading_;
}

void ClientHandler::OnAfterCreated(PageBrowser& browser) {
    hostLog("[>>] OnAfterCreated: " + plat::text::toUtf8(browser.url()));
    // While one browser is tied to the handler, a further one is logged but neither adopted nor
    // announced to the host window.
    if (browser_) return;
    browser_ = &browser;
    hostLog("[>>] OnAfterCreated.2");
    postTo(host_, QV_3WINITFANISH);
}

void ClientHandler::OnBeforeClose(PageBrowser& browser) {
    hostLog("[>>] ClientHandler::OnBeforeClose.0");
    // The closing of another browser leaves the tie alone. Once it is cleared, handleNotify
    // returns false for everything.
    if (browser_ == &browser) browser_ = nullptr;
}

bool ClientHandler::handleNotify(const plat::Message& m) {
    if (m.id != plat::WM_NOTIFY || !browser_) return false;
    const auto* n = reinterpret_cast<const plat::NotifyWeb*>(m.lparam);
    // Only the common header is read before this check; the fields specific to web notifications
    // are used once the sender is known to be this browser.
    if (n->hdr.from != browser_->handle()) return false;
    const std::string url = plat::text::toUtf8(browser_->url());
    switch (n->hdr.code) {
        case plat::WVN_LOADSTARTED:
            loading_ = true;
            hostLog("[>>] OnLoadStart: " + url);
            return true;
        case plat::WVN_LOADFINISHED:
            loading_ = false;
            hostLog("[>>] OnLoadEnd: " + url);
            postTo(host_, WM_3WLOADFANISH);
            // The same message was posted when the browser was made, so the host window must
            // accept it more than once.
            postTo(host_, QV_3WINITFANISH);
            return true;
        case plat::WVN_LOADERROR: {
            // Aborted loads (a stop, a download) are no errors; an address
            // handed to the desktop is none either.
            if (n->code == -3) return true;
            // Searching backwards from position 0 can match only at the start, which makes this a
            // prefix test.
            if (n->code == -302 && n->text.rfind(L"spotify:", 0) == 0) return true;
            hostLog("[>>] OnLoadError");
            // Goes to the parent of the browser's window as the context gives it, not to host_,
            // with the error code in lparam. A null parent drops it in postTo.
            postTo(context_.parentOf(browser_->handle()), QV_3WLOADERROR, 0, n->code);
            return true;
        }
        case plat::WVN_CLOSEREQUESTED:
            hostLog("[>>] ClientHandler::DoClose.0");
            // Only passes the request on to the host window; nothing is closed here.
            postTo(host_, QV_3W_UICLOSE);
            hostLog("[>>] ClientHandler::DoClose");
            return true;
        case plat::WVN_RENDERERGONE: {
            static const char* const kTexts[] = {"异常终止", "被杀死", "崩溃"};
            // The range check guards the table: codes 0 to 2 pick a text, and any other code is
            // logged with an empty status.
            const std::string status = n->code >= 0 && n->code < 3 ? kTexts[n->code] : "";
            hostLog("[>>] ClientHandler::OnRenderProcessTerminated. BrowserID=" + std::to_string(browser_->browserId()) +
                    ", " + status + ", " + url);
            return true;
        }
        case plat::WVN_URLCHANGED: hostLog("[>>] OnAddressChange: " + plat::text::toUtf8(n->text)); return true;
        default: return false;
    }
}

bool ClientHandler::OnProcessMessageReceived(PageBrowser& browser, const ProcessMessage& message) {
    if (message.name == kFocusedNodeChangedMsg) {
        editable_ = message.boolAt(0);
        // Focus in an editable node turns key forwarding off, and focus elsewhere turns it on
        // again.
        context_.forwardKeys = !editable_;
        return true;
    }
    return delegate_.OnProcessMessageReceived(browser.handle(), message);
}

void ClientHandler::consoleLine(const std::wstring& message, const std::wstring& source, int line) {
    // Beside the program's other logs, never in whatever folder it was
    // started from.
    const std::filesystem::path file = context_.programFolder / "log" / "console.log";
    std::error_code ec;
    // An error is not examined here: if the folder could not be made, opening the file fails and
    // the line is dropped.
    std::filesystem::create_directories(file.parent_path(), ec);
    std::FILE* f = std::fopen(file.c_str(), "a");
    if (!f) return;
    const std::string text = "Message: " + plat::text::toUtf8(message) + "\r\nSource: " + plat::text::toUtf8(source) +
                             "\r\nLine: " + std::to_string(line) + "\r\n-----------------------\r\n";
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

}  // namespace browserhost
