#pragma once
// The engine client of one host window's browser: turns the page's events
// into the host's window messages (browser ready, page loaded, load failed,
// page asks to close), keeps the loading state the host windows ask for,
// writes page console lines to a file and takes the page messages.
//
// Threads: the UI thread (the engine's events reach it there).

#include <memory>
#include <string>

#include "app/host_context.h"
#include "core/focus_reporter.h"
#include "core/process_message_delegate.h"
#include "ui/message.h"

namespace plat {
struct NotifyWeb;
}

namespace browserhost {

class PageBrowser;

class ClientHandler {
public:
    ClientHandler(HostContext& context, plat::Handle hostWindow);
    ~ClientHandler();

    void SetHostWindow(plat::Handle window) { host_ = window; }
    plat::Handle hostWindow() const { return host_; }
    bool isLoading() const { return loading_; }
    // Records the close request; returns whether the page is loading.
    bool MarkClosing();
    bool closeRequested() const { return closing_; }

    // The browser was made: the first one posts 45602 to the host window.
    void OnAfterCreated(PageBrowser& browser);
    PageBrowser* GetBrowser() const { return browser_; }
    void OnBeforeClose(PageBrowser& browser);

    // The host window's WM_NOTIFY from its browser; true when it was one.
    bool handleNotify(const plat::Message& m);

    // A page message from `browser`'s page.
    bool OnProcessMessageReceived(PageBrowser& browser, const ProcessMessage& message);
    bool editableFocus() const { return editable_; }

    HostContext& context() { return context_; }
    // The focus report of the page script: the message when it changed.
    ClientRenderDelegate& renderDelegate() { return renderDelegate_; }

private:
    void consoleLine(const std::wstring& message, const std::wstring& source, int line);

    HostContext& context_;
    plat::Handle host_ = 0;
    PageBrowser* browser_ = nullptr;
    bool loading_ = false;
    bool closing_ = false;
    bool editable_ = false;
    std::unique_ptr<HostWindows> windows_;
    talvor_delegate::CTalvorProcessMessageDelegate delegate_;
    ClientRenderDelegate renderDelegate_;

    friend class PageBrowser;
};

// Posts `id` with the same parameters to `to`; nothing for a null target.
void postTo(plat::Handle to, std::uint32_t id, plat::WParam wparam = 0, plat::LParam lparam = 0);

}  // namespace browserhost
