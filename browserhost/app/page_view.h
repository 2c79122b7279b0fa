#pragma once
// The page view: the window inside the main window that holds the browser
// of the program's page. Made for the first address, then reused: later
// addresses load into the same browser.
//
// Threads: the UI thread.

#include <map>
#include <memory>
#include <string>

#include "app/client_handler.h"
#include "app/page_browser.h"
#include "ui/window.h"

namespace browserhost {

class ChildView : public plat::Window {
public:
    ChildView(HostContext& context, std::wstring url, std::wstring key);
    ~ChildView() override;

    // Makes the view window over the main window's client area and its
    // browser, which loads the view's address.
    bool Create(plat::Window& mainWindow);
    ClientHandler& handler() { return handler_; }
    PageBrowser* browser() { return browser_.get(); }
    const std::wstring& url() const { return url_; }

    plat::LResult handleMessage(plat::Message& m) override;

private:
    bool isCurrent() const { return context_.currentView == this; }

    HostContext& context_;
    std::wstring url_, key_;
    ClientHandler handler_;
    std::unique_ptr<PageBrowser> browser_;
};

class CViewManager {
public:
    // The current view, or a new one for `url` (then `created` is true).
    ChildView* GetView(HostContext& context, const std::wstring& url, plat::Window& mainWindow, bool& created);
    std::size_t entries() const { return keys_.size(); }
    ChildView* current() { return view_.get(); }

private:
    std::unique_ptr<ChildView> view_;
    std::map<std::wstring, ChildView*> keys_;
};

// Opens `url` in the page view of `mainWindow`.
void OpenPageInView(HostContext& context, CViewManager& views, const std::wstring& url, plat::Window& mainWindow);

// The key of a view: its address up to the first "?".
std::wstring viewKey(const std::wstring& url);

}  // namespace browserhost
