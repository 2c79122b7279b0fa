#pragma once
// CefContent: a pane that shows one web page. Pages create it by class name
// ("CefContent", record "QvWeb" with the address in URL); the main view
// creates it with an address (empty for a blank pane). The page is a web
// view, a child window of the page window kept over the pane's rectangle.
//
// Only web addresses (http, https) are opened: an address from a saved
// layout or a command must not open local files or run script.
//
// A pane that follows the shared goods (record key SHAREED, the default)
// shows the web address the shared record carries as its third text when
// the page asks it to fetch: the main tab hands a tool-box page's address
// so, and a text that is no web address leaves the pane as it is. A pane
// made for a page of its own (an address given, or a layout's URL) keeps it
// until an address is handed after it was made. A handed address is shown,
// not saved: the layout keeps the pane's own page, shown again when the
// page is opened anew.
//
// The page speaks to the window the pane was created on (the main view)
// through its page object `qvbrowser` (see pane_calls.h), once the page's
// scripts run (the document event "qvbrowserready"); only a page of the
// pane's own origin is heard.
//
// UI thread only.

#include <memory>
#include <string>

#include "content_factory.h"
#include "panel_content_data.h"
#include "qvcontent.h"

namespace plat {
class WebView;
}

class CefContent : public QvContent {
public:
    DECLARE_QV_CONTENT(CefContent)

    CefContent();
    explicit CefContent(const std::wstring& address);
    ~CefContent() override;

    // The embedded engine for the process: started once before the
    // application object (the engine library prepares itself when it
    // loads) and stopped at exit; both only record the state.
    static bool initcef();
    static void shutdowncef();
    static bool IsEngineStarted();

    void Serialize(QvSerialize& archive) override;
    void SaveToMemory(QvSerialize& archive) override;
    bool Create(plat::Window* parent) override;
    void SetRect(plat::Rect r) override;
    void Paint(plat::Canvas* dc, const plat::Rect& clip) override;
    void SetRunTimeRectStat(int stat) override;
    void fetchgoodsdata(link_message_info info) override;

    CWeb_SerializeData* GetSerializaPtr() const { return props_.get(); }
    // The address shown (empty: a blank page).
    const std::wstring& Address() const { return address_; }
    // Makes another address the pane's own page and shows it; false (and
    // nothing changes) for one that is not a web address.
    bool Navigate(const std::wstring& address);
    plat::WebView* View() const { return view_.get(); }

    static constexpr const char* kPageObject = "qvbrowser";

private:
    // Shows an address without making it the pane's own page.
    bool Show(const std::wstring& address);
    void placeView();
    std::string OnPageCall(const std::string& method, const std::string& argsJson);

    std::unique_ptr<CWeb_SerializeData> props_;
    std::unique_ptr<plat::WebView> view_;
    std::wstring address_;
    // The shared record's address this pane took last (or found there when
    // it was made for a page of its own).
    std::wstring handed_;
    plat::Handle host_ = 0;
};
