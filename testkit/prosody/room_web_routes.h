#pragma once
// The expert web server's pages that the IM client frames in the browser
// program, an httpd route module: "/optionalview.aspx" (sharing of the
// user's stocks) and "/TeleCast.aspx" (a live chat's application and
// announcement). Each is a small page of the dark theme; every request is
// counted by path.
//
// Threads: handlers run on the server's thread; the public members may be
// called from any thread.
#include <map>
#include <mutex>
#include <string>

namespace testkit {

class HttpServer;

class RoomWebRoutes {
public:
    static constexpr const char* kStockShare = "/optionalview.aspx";
    static constexpr const char* kTeleCast = "/TeleCast.aspx";

    void addRoutes(HttpServer& server);
    // How often the page of `path` was asked for.
    int requests(const std::string& path) const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, int> requests_;
};

}  // namespace testkit
