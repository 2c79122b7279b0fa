#pragma once
// The news and report servers of the main window's status bar:
//   - "/info/scroll/scroll.inc": the headline fragment, GBK, one anchor per
//     line (nine anchors: three microblog posts, three financial news,
//     three headlines). Each request serves the next of a few editions, so
//     the headlines change as the day goes on; a fragment set by the test
//     replaces them.
//   - "/info/scroll/stall.inc": a fragment that does not come until
//     released (at the latest after 30 s).
//   - "/web/tv.html": the video page, whose items lead to the programmes'
//     pages "/web/tv/<n>.html".
//   - "/client/box.php": the application list of the tool box, whose links
//     open pages of the tool-box tab; "/client/app/*": those pages;
//     "/client/open.html": a page that asks for one of them when it loads.
//
// Threads: handlers run on the server's thread; the setters from any thread.

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "http_server.h"

namespace testkit {

class StatusNewsRoutes {
public:
    static constexpr const char* kScroll = "/info/scroll/scroll.inc";
    static constexpr const char* kStall = "/info/scroll/stall.inc";
    static constexpr const char* kVideo = "/web/tv.html";
    static constexpr const char* kVideoPages = "/web/tv/";
    static constexpr const char* kApps = "/client/box.php";
    // A page that asks at once to open the top-list application in the
    // tool-box tab, as a click in the list does.
    static constexpr const char* kAppsOpening = "/client/open.html";

    ~StatusNewsRoutes() { release(); }
    void addRoutes(HttpServer& server);

    // The titles (UTF-8) of the edition served at the given request number.
    static std::vector<std::string> editionTitles(int request);
    // The edition's fragment with links on `base` (GBK).
    static std::string editionFragment(int request, const std::string& base);
    // Serves this GBK fragment from now on; none: the editions again.
    void setFragment(std::optional<std::string> gbk);

    void release();
    bool stallRequested() const;
    int scrollRequests() const;

private:
    mutable std::mutex lock_;
    std::condition_variable released_;
    bool release_ = false;
    bool stallRequested_ = false;
    int scrollRequests_ = 0;
    std::optional<std::string> fragment_;
};

}  // namespace testkit
