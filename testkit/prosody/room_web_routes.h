#pragma once
// The expert web server's pages that the IM client frames in the browser
// program, an httpd route module: "/optionalview.aspx" (sharing of the
// user's stocks) and "/TeleCast.aspx" (a live chat's application and
// announcement). Each is a small page of the dark theme; every request is
// counted by path.
//
// The sharing page lists the signed-in user's 自选股 as the host's owner
// gives them for the request (the demo: the user's own group, with the
// market's names and prices); its 分享给好友 posts the codes back to the
// page, which keeps the share for the user's friends and says so.
//
// Threads: handlers run on the server's thread; the public members may be
// called from any thread; setStocks before the server starts.
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "http_server.h"

namespace testkit {

// One row of the sharing page.
struct RoomSharedStock {
    std::string code;
    std::string nameUtf8;
    double last = 0;
    double changePercent = 0;  // against the previous close
    int decimals = 2;
};

// What the sharing page knows of the request's user: the name (empty when
// the request names nobody signed in) and the 自选股.
struct RoomStockList {
    std::string user;
    std::vector<RoomSharedStock> stocks;
};

class RoomWebRoutes {
public:
    static constexpr const char* kStockShare = "/optionalview.aspx";
    static constexpr const char* kTeleCast = "/TeleCast.aspx";
    // The sharing page's titles: the list, and the answer to a share.
    static constexpr const char* kStockShareTitle = "自选股分享";
    static constexpr const char* kSharedTitle = "已分享给好友";

    // One share of 分享给好友: who shared which codes.
    struct Share {
        std::string user;
        std::vector<std::string> codes;
    };

    void setStocks(std::function<RoomStockList(const HttpRequest&)> stocks) { stocks_ = std::move(stocks); }
    void addRoutes(HttpServer& server);
    // How often the page of `path` was asked for.
    int requests(const std::string& path) const;
    std::vector<Share> shares() const;

private:
    HttpResponse stockShare(const HttpRequest& request);

    mutable std::mutex mutex_;
    std::map<std::string, int> requests_;
    std::vector<Share> shares_;
    std::function<RoomStockList(const HttpRequest&)> stocks_;
};

}  // namespace testkit
