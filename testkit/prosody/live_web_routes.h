#pragma once
// The live rooms' web services for tests and the demo, an httpd route
// module: the broadcast switch, the audience count, following an expert
// and stored pictures that fail a chosen number of times before they are
// served. Every request is recorded (cookie header included).
//
// Threads: handlers run on the server's thread; the public members may be
// called from any thread.
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "im_web_routes.h"

namespace testkit {

class HttpServer;

class LiveWebRoutes {
public:
    // ?use=1|0&room=<expert>: recorded, answered "1"; the peer sends no
    // cookie here.
    static constexpr const char* kInterface = "/inc/Interface.aspx";
    // ?username=<room>: the audience text set with setAudience, else the
    // count the audience counter gives, else "0"; 403 without a login
    // cookie (LoginStateCookie of any value).
    static constexpr const char* kAudience = "/GetAudience.aspx";
    // ?username=&euname=: "<r><result>3</result></r>" when the cookie's user
    // now follows euname; result 0 with an "error" text when the user
    // follows it already or has no login cookie.
    static constexpr const char* kFollowExpert = "/rest/XMLUserFollowExpertsByUserName.aspx";
    // Stored pictures: kPictures + "/ab/abcd.png".
    static constexpr const char* kPictures = "/live/files";

    void setAudience(const std::string& room, std::string text);
    // Counts the people in a room (none when it cannot); called on the
    // server's thread for each audience request without a set text.
    using AudienceCounter = std::function<std::optional<int>(const std::string& room)>;
    void setAudienceCounter(AudienceCounter counter);
    // The picture at kPictures + "/" + path answers 500 `failures` times,
    // then serves the bytes; a negative count fails for ever.
    void addPicture(const std::string& path, std::string bytes, int failures = 0);
    // How often the picture was asked for.
    int pictureRequests(const std::string& path) const;
    // The experts `user` follows.
    std::set<std::string> followed(const std::string& user) const;

    void install(HttpServer& server);
    std::vector<ImWebRequest> requests() const;

private:
    struct StoredPicture {
        std::string bytes;
        int failures = 0;
        int requests = 0;
    };
    void record(ImWebRequest request);

    mutable std::mutex lock_;
    std::map<std::string, std::string> audience_;
    AudienceCounter counter_;
    std::map<std::string, StoredPicture> pictures_;
    std::map<std::string, std::set<std::string>> follows_;
    std::vector<ImWebRequest> requests_;
};

}  // namespace testkit
