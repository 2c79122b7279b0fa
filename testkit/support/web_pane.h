#pragma once
// A web pane of a page as a user sees it: the wait for it to show a page of
// a host, and what it shows otherwise. Header-only; the test links
// QvBrowser and QvPanelManager.

#include <chrono>
#include <functional>
#include <string>

#include "cef_content.h"
#include "page_contents.h"
#include "qvnodepanel.h"
#include "text/text.h"
#include "ui/web/web_view.h"
#include "ui_home.h"

namespace testkit {

// A web pane as a wait for it left it.
struct WebPaneSeen {
    bool shown = false;  // it showed the page waited for
    CefContent* pane = nullptr;
    plat::WebView* web = nullptr;

    // What the pane shows, for a failure's message.
    std::string what() const {
        if (web) return "\"" + plat::text::toUtf8(web->title()) + "\" at " + plat::text::toUtf8(web->url());
        return pane ? "a web pane without a view" : "no web pane";
    }
};

// Handles events until a web pane of the page `page` gives (asked at each
// look: the view may change its page) shows, loaded, the page at an
// address beginning with `address` titled `title`, or `limit` passes.
inline WebPaneSeen waitForWebPage(const std::function<QvNodePanel*()>& page, const std::string& address,
                                  const std::wstring& title, std::chrono::milliseconds limit) {
    WebPaneSeen seen;
    seen.shown = pumpUntil(
        [&] {
            seen.pane = findContent<CefContent>(page());
            seen.web = seen.pane ? seen.pane->View() : nullptr;
            return seen.web && seen.web->isVisible() && !seen.web->isLoading() &&
                   seen.web->title() == title && plat::text::toUtf8(seen.web->url()).rfind(address, 0) == 0;
        },
        limit);
    return seen;
}

}  // namespace testkit
