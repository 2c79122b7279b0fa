/*
 * Answers the live rooms' web requests from maps a test fills through the setters, and keeps each
 * request so the test can look at it afterwards. install() puts GET handlers on the HTTP server;
 * they record the request before choosing an answer, so refused and failed ones show up in
 * requests() too. One mutex guards the maps, the counter and the recorded list. The handlers
 * capture this, so the object must outlive their use by the server.
 */
#include "live_web_routes.h"

#include "http_server.h"

namespace testkit {

namespace {

ImWebRequest describeLiveRequest(const HttpRequest& request) {
    ImWebRequest out;
    out.path = request.path;
    if (auto it = request.headers.find("cookie"); it != request.headers.end()) out.cookie = it->second;
    out.query = request.query;
    return out;
}

// The user of "LoginStateCookie=state-<user>"; empty without one.
std::string liveCookieUser(const std::string& cookieHeader) {
    const std::string key = "LoginStateCookie=state-";
    const auto at = cookieHeader.find(key);
    if (at == std::string::npos) return {};
    const auto start = at + key.size();
    // For "LoginStateCookie=state-amy; x=1" start is 23 and the ';' is at 26, which gives "amy".
    // Without a ';' the length stays huge and substr stops at the end of the header.
    return cookieHeader.substr(start, cookieHeader.find(';', start) - start);
}

// Whether the cookie header holds a login cookie of any form: the IM web
// sign-in's "state-<user>" or the launcher's token.
bool hasLoginCookie(const std::string& cookieHeader) {
    const std::string key = "LoginStateCookie=";
    // Goes on past matches that don't count: in "XLoginStateCookie=a; LoginStateCookie=b" the
    // match at 1 follows an 'X' and is skipped, the one at 21 follows a space and is taken. An
    // empty value does not count either.
    for (auto at = cookieHeader.find(key); at != std::string::npos; at = cookieHeader.find(key, at + 1)) {
        const bool startsName = at == 0 || cookieHeader[at - 1] == ' ' || cookieHeader[at - 1] == ';';
        const auto start = at + key.size();
        if (startsName && start < cookieHeader.size() && cookieHeader[start] != ';') return true;
    }
    return false;
}

std::string liveQueryValue(const ImWebRequest& request, const char* key) {
    const auto it = request.query.find(key);
    return it == request.query.end() ? std::string() : it->second;
}

HttpResponse liveXmlReply(const std::string& result, const std::string& error) {
    HttpResponse response;
    response.headers["Content-Type"] = "text/xml; charset=utf-8";
    response.body = "<?xml version=\"1.0\" encoding=\"utf-8\"?><r><result>" + result + "</result>" +
                    (error.empty() ? std::string() : "<error>" + error + "</error>") + "</r>";
    return response;
}

}  // namespace

void LiveWebRoutes::setAudience(const std::string& room, std::string text) {
    std::lock_guard<std::mutex> guard(lock_);
    audience_[room] = std::move(text);
}

void LiveWebRoutes::setAudienceCounter(AudienceCounter counter) {
    std::lock_guard<std::mutex> guard(lock_);
    counter_ = std::move(counter);
}

void LiveWebRoutes::addPicture(const std::string& path, std::string bytes, int failures) {
    std::lock_guard<std::mutex> guard(lock_);
    // Adding a path again replaces the whole entry, so its request count starts over at 0.
    pictures_[path] = StoredPicture{std::move(bytes), failures, 0};
}

int LiveWebRoutes::pictureRequests(const std::string& path) const {
    std::lock_guard<std::mutex> guard(lock_);
    const auto it = pictures_.find(path);
    return it == pictures_.end() ? 0 : it->second.requests;
}

std::set<std::string> LiveWebRoutes::followed(const std::string& user) const {
    std::lock_guard<std::mutex> guard(lock_);
    const auto it = follows_.find(user);
    // Returns a copy, so the caller can walk it while handlers add to the original.
    return it == follows_.end() ? std::set<std::string>{} : it->second;
}

std::vector<ImWebRequest> LiveWebRoutes::requests() const {
    std::lock_guard<std::mutex> guard(lock_);
    return requests_;
}

void LiveWebRoutes::record(ImWebRequest request) {
    std::lock_guard<std::mutex> guard(lock_);
    requests_.push_back(std::move(request));
}

void LiveWebRoutes::install(HttpServer& server) {
    server.route("GET", kInterface, [this](const HttpRequest& request) {
        record(describeLiveRequest(request));
        HttpResponse response;
        response.body = "1";
        return response;
    });
    server.route("GET", kAudience, [this](const HttpRequest& request) {
        ImWebRequest seen = describeLiveRequest(request);
        const bool signedIn = hasLoginCookie(seen.cookie);
        // Has to be read before seen is moved into the record.
        const std::string room = liveQueryValue(seen, "username");
        record(std::move(seen));
        HttpResponse response;
        if (!signedIn) {
            response.status = 403;
            return response;
        }
        AudienceCounter counter;
        {
            std::lock_guard<std::mutex> guard(lock_);
            const auto it = audience_.find(room);
            // Presence decides, not content: a text set to "" is still served instead of asking
            // the counter.
            if (it != audience_.end()) {
                response.body = it->second;
                return response;
            }
            // The counter is copied under the lock but called after its release. It may then be
            // slow or call this object's public members; with the non-recursive mutex held, such a
            // call would deadlock.
            counter = counter_;
        }
        const std::optional<int> counted = counter ? counter(room) : std::nullopt;
        response.body = std::to_string(counted.value_or(0));
        return response;
    });
    server.route("GET", kFollowExpert, [this](const HttpRequest& request) {
        ImWebRequest seen = describeLiveRequest(request);
        const std::string user = liveCookieUser(seen.cookie);
        const std::string expert = liveQueryValue(seen, "euname");
        record(std::move(seen));
        if (user.empty()) return liveXmlReply("0", "请先登录");
        std::lock_guard<std::mutex> guard(lock_);
        // The first follow creates the user's set; insert reports false for a name already in it,
        // so a repeated request gets result 0.
        if (!follows_[user].insert(expert).second) return liveXmlReply("0", "您已经关注了该用户");
        return liveXmlReply("3", "");
    });
    server.route("GET", std::string(kPictures) + "/*", [this](const HttpRequest& request) {
        record(describeLiveRequest(request));
        HttpResponse response;
        std::lock_guard<std::mutex> guard(lock_);
        // Cuts the prefix and its slash: "/live/files/ab/abcd.png" becomes "ab/abcd.png", the key
        // addPicture stores.
        const auto it = pictures_.find(request.path.substr(std::string(kPictures).size() + 1));
        if (it == pictures_.end()) {
            response.status = 404;
            return response;
        }
        StoredPicture& picture = it->second;
        // Counted before the failure check, so pictureRequests includes attempts answered with
        // 500.
        ++picture.requests;
        if (picture.failures != 0) {
            // With failures at 2, two requests get 500 while it drops to 0, and the third gets the
            // bytes. A negative number is left alone and so never reaches 0.
            if (picture.failures > 0) --picture.failures;
            response.status = 500;
            return response;
        }
        response.body = picture.bytes;
        return response;
    });
}

}  // namespace testkit
