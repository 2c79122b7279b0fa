#pragma once
// The browser of one host window: a web view in the host's profile with the
// page object qvclient.uiapp in every frame, whose calls it answers, the
// host's policy for dialogs, downloads, permissions and outside schemes, and
// (for the main page) the input hook that also tells the parent.
//
// Threads: the UI thread.

#include <string>

#include "app/client_handler.h"
#include "ui/web/web_view.h"

namespace browserhost {

class PageBrowser : public plat::WebView {
public:
    // `hookInput`: the main page's input hook (Algorithms of the main window).
    PageBrowser(ClientHandler& handler, bool hookInput);
    ~PageBrowser() override;

    // Creates the browser over `rect` of `hostWindow` and loads `url`.
    bool createIn(plat::Window& hostWindow, const plat::Rect& rect, const std::wstring& url);
    // After a failed load: the host's error page in the main frame. Not
    // again when it is already shown (its own frames may fail too) and not
    // when the installation lacks it, which would fail and come back here
    // without end.
    void showErrorPage();

    plat::LResult handleMessage(plat::Message& m) override;

    // Answers one call of the page object (the request is the JSON text
    // ["name", [arguments]]); public for the benchmark.
    std::string answerPageCall(const std::string& request);

private:
    class Natives;
    ClientHandler& handler_;
    bool hookInput_;
    std::unique_ptr<Natives> natives_;
};

// A window for a page a page opened by script (window.open): top-level,
// with a browser of the host's profile; kept until the program ends.
PageBrowser* openScriptWindow(HostContext& context);

// The page-side script: the call function, the editable-focus report and
// the page object's wrappers.
const std::string& pageScript();

}  // namespace browserhost
