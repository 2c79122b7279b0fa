#pragma once
// Test pages of the browser host: a plain page that reports its size (also
// the terminal's browser pane's "今日行情": its names, links and buttons ask
// the terminal through the pane's page object `qvbrowser`), a page that
// calls the natives of qvclient.uiapp, a page that loads slowly
// until released, a pop-up opener and a page that writes to the console.
//
// Threads: handlers run on the server's thread; release() from any thread.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "http_server.h"

namespace testkit {

// One row of the page's index table.
struct BrowserIndexRow {
    std::string name;
    double last = 0;
    double changePercent = 0;  // against the previous close
    int decimals = 2;
    std::string code;         // the name opens it in the terminal
    unsigned market = 0;
    std::uint32_t id = 0;     // the terminal's goods id ("加自选")
};

class BrowserRoutes {
public:
    static constexpr const char* kPage = "/browser/page.html";
    // The same page as the command bar's 市场资讯 names it.
    static constexpr const char* kMarketNews = "/market/";
    static constexpr const char* kNatives = "/browser/natives.html";
    static constexpr const char* kSlow = "/browser/slow.html";
    static constexpr const char* kPopupOpener = "/browser/popup.html";
    static constexpr const char* kConsole = "/browser/console.html";
    // A file offered for download under a name that tries to leave its folder.
    static constexpr const char* kDownload = "/browser/download";
    // Asks for storage of each size in the query's "sizes" (comma separated)
    // and reports "quota:<asked>=<granted>" for each, then "quota done".
    static constexpr const char* kQuota = "/browser/quota.html";
    // A page whose inner frame loads from 127.0.0.1 at the query's "port"
    // (where nothing listens); it reports "framed" once loaded.
    static constexpr const char* kFailingFrame = "/browser/failing-frame.html";

    ~BrowserRoutes() { release(); }
    // The indicator group the page's 趋势组合 link hands the terminal (kind
    // 21) for the first row's goods: that goods' 趋势组合 as the index
    // group routes serve it to the K-line's menu (the demo's groups), of the
    // cloud indicators KDJ and MACD, so the chart's panes take them over.
    static std::string indexGroupText(std::uint32_t goods);
    // The rows of the page's index table, asked for at each request (the
    // demo gives the market's indices as its market server plays them);
    // unset: three fixed rows. Set before the server starts.
    void setIndexRows(std::function<std::vector<BrowserIndexRow>()> rows) { indexRows_ = std::move(rows); }
    // The user the page's chat button asks the IM client to chat with (the
    // demo's expert); set before the server starts.
    void setChatPartner(std::string user) { chatPartner_ = std::move(user); }
    void addRoutes(HttpServer& server);
    // Lets a slow page's answer go (at the latest it goes after 30 s).
    void release();
    bool slowRequested() const;

private:
    mutable std::mutex lock_;
    std::condition_variable released_;
    bool release_ = false;
    bool slowRequested_ = false;
    std::function<std::vector<BrowserIndexRow>()> indexRows_;
    std::string chatPartner_ = "expert";
};

}  // namespace testkit
