/*
 * Answers the IM client's web requests from maps that a test fills beforehand, and keeps a record
 * of what was asked. Each handler turns its request into an ImWebRequest with describe and hands
 * it to record; those that need stored data look it up under lock_. Login state lives only in the
 * cookie: the login handler writes the user's name into it, and the follow lists, follow deletion
 * and profile save read it back with cookieUser. One mutex guards the maps, the record and the
 * hold flag, and stored-file requests also wait on a condition variable while files are held.
 */
#include "im_web_routes.h"

#include "http_server.h"

namespace testkit {

// The path has no leading slash: a request for "/im/files/ab/abcd.png" looks up "ab/abcd.png".
// Adding a path again replaces its bytes.
void ImWebRoutes::addFile(const std::string& path, std::string bytes) {
    std::lock_guard<std::mutex> guard(lock_);
    files_[path] = std::move(bytes);
}

// The flag changes under the lock so that a handler about to wait cannot miss it. The notice goes
// out after the unlock, so woken handlers can take the mutex at once; they check the flag again,
// which makes the notice harmless when held is true.
void ImWebRoutes::holdFiles(bool held) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        filesHeld_ = held;
    }
    filesReleased_.notify_all();
}

ImWebRoutes::~ImWebRoutes() { holdFiles(false); }

void ImWebRoutes::addUserData(const std::string& user, std::string xml) {
    std::lock_guard<std::mutex> guard(lock_);
    users_[user] = std::move(xml);
}

void ImWebRoutes::addAccount(const std::string& user) {
    std::lock_guard<std::mutex> guard(lock_);
    // Ids count up from 1000 in the order of adding: the first account gets 1000, the second 1001.
    // Adding a name again keeps its first id, and since accounts are not removed, no two share
    // one.
    accounts_.emplace(user, static_cast<int>(accounts_.size()) + 1000);
}

void ImWebRoutes::setProfile(const std::string& user, std::map<std::string, std::string> fields) {
    std::lock_guard<std::mutex> guard(lock_);
    profiles_[user] = std::move(fields);
}

// Passport users and accounts are separate lists: a user who can log in is found by kUserList only
// after addAccount as well.
void ImWebRoutes::addPassportUser(const std::string& user, const std::string& password) {
    std::lock_guard<std::mutex> guard(lock_);
    passwords_[user] = password;
}

void ImWebRoutes::addFollower(const std::string& user, FollowEntry entry) {
    std::lock_guard<std::mutex> guard(lock_);
    followers_[user].push_back(std::move(entry));
}

// Duplicates are kept: an entry added twice is listed twice, and each kDeleteFollow request takes
// away one of them.
void ImWebRoutes::addFollowing(const std::string& user, FollowEntry entry) {
    std::lock_guard<std::mutex> guard(lock_);
    followings_[user].push_back(std::move(entry));
}

// Returns a copy made under the lock, so a test can look at it while handlers change the list. An
// unknown user gives an empty list.
std::vector<ImWebRoutes::FollowEntry> ImWebRoutes::followings(const std::string& user) const {
    std::lock_guard<std::mutex> guard(lock_);
    const auto it = followings_.find(user);
    return it == followings_.end() ? std::vector<FollowEntry>{} : it->second;
}

std::vector<ImWebRequest> ImWebRoutes::requests() const {
    std::lock_guard<std::mutex> guard(lock_);
    return requests_;
}

// Takes lock_ itself, and the mutex is not recursive, so a handler must call this outside its own
// locked block.
void ImWebRoutes::record(ImWebRequest request) {
    std::lock_guard<std::mutex> guard(lock_);
    requests_.push_back(std::move(request));
}

namespace {

// A file part's bytes go into fields like any other value, which is where the upload handlers
// measure them; fileNames gains an entry only when the part carries a file name. Of several parts
// with one name, the last wins.
ImWebRequest describe(const HttpRequest& request) {
    ImWebRequest out;
    out.path = request.path;
    if (auto it = request.headers.find("cookie"); it != request.headers.end()) out.cookie = it->second;
    out.query = request.query;
    for (const auto& field : parseMultipart(request)) {
        out.fields[field.name] = field.body;
        if (!field.filename.empty()) out.fileNames[field.name] = field.filename;
    }
    return out;
}

// The user named by the request's "LoginStateCookie=state-<user>"; empty
// without one.
std::string cookieUser(const std::string& cookieHeader) {
    const std::string key = "LoginStateCookie=state-";
    const auto at = cookieHeader.find(key);
    if (at == std::string::npos) return {};
    const auto start = at + key.size();
    // Without a closing semicolon, find gives npos and the oversized length is cut at the end of
    // the string. For "LoginStateCookie=state-anna; Path=/" start is 23 and the semicolon is at
    // 27, so the four letters "anna" remain.
    return cookieHeader.substr(start, cookieHeader.find(';', start) - start);
}

// Reads the input once, character by character, so the ampersand of an escape just written is not
// escaped again. Quotes pass unchanged: the result fits element text, not attribute values.
std::string xmlText(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '&') out += "&amp;";
        else out += c;
    }
    return out;
}

// The data document of an account that was given none: its id and name,
// and the fields of its last profile save.
std::string accountDocument(const std::string& user, int id,
                            const std::map<std::string, std::string>& saved) {
    std::string body = "<?xml version=\"1.0\" encoding=\"utf-8\"?><user><userid>" + std::to_string(id) +
                       "</userid><username>" + xmlText(user) + "</username><nickname>" + xmlText(user) +
                       "</nickname>";
    // This list fixes the order of the elements and keeps other saved query parameters out of the
    // document. A field that was never saved is left out; one saved empty gives an empty element.
    for (const char* field :
         {"truename", "sex", "birthday", "country", "zone", "city", "mobile", "email", "intro"})
        if (const auto it = saved.find(field); it != saved.end())
            body += std::string("<") + field + ">" + xmlText(it->second) + "</" + field + ">";
    return body + "</user>";
}

std::string followDocument(const std::vector<ImWebRoutes::FollowEntry>& entries) {
    std::string body = "<?xml version=\"1.0\" encoding=\"utf-8\"?><data><users>";
    for (const auto& e : entries)
        body += "<user><user_id>" + xmlText(e.userId) + "</user_id><user_name>" + xmlText(e.userName) +
                "</user_name><tuser_name>" + xmlText(e.tuserName) + "</tuser_name><user_logo>" + xmlText(e.userLogo) +
                "</user_logo></user>";
    return body + "</users></data>";
}

}  // namespace

// The handlers hold a plain pointer to this object, so it must stay alive for as long as the
// server can call them.
void ImWebRoutes::install(HttpServer& server) {
    server.route("POST", kLogin, [this](const HttpRequest& request) {
        ImWebRequest seen = describe(request);
        HttpResponse response;
        std::string user, password;
        if (auto it = seen.fields.find("username"); it != seen.fields.end()) user = it->second;
        if (auto it = seen.fields.find("password"); it != seen.fields.end()) password = it->second;
        // The password is not kept in the record.
        seen.fields.erase("password");
        bool known = false;
        {
            std::lock_guard<std::mutex> guard(lock_);
            const auto it = passwords_.find(user);
            // A form without a username leaves user empty, and that fails even if an empty name
            // was added as a passport user.
            known = it != passwords_.end() && it->second == password && !user.empty();
        }
        record(std::move(seen));
        if (known) {
            // cookieUser searches for exactly this "LoginStateCookie=state-" prefix, so the two
            // must change together.
            response.cookies = {"LoginStateCookie=state-" + user + "; Path=/", "SnapCookie=snap-" + user + "; Path=/"};
            response.body = "1";
        } else {
            response.body = "-1";
        }
        return response;
    });
    server.route("GET", kAdvertise, [this](const HttpRequest& request) {
        record(describe(request));
        HttpResponse page;
        page.headers["Content-Type"] = "text/html; charset=utf-8";
        // With border-box sizing the 55 pixels include the border, so the banner does not grow
        // beyond its height.
        page.body = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><title>广告</title></head>
<body style="margin:0;background:#0b1f44;font:12px sans-serif;color:#dfe8f8;overflow:hidden">
<div style="box-sizing:border-box;height:55px;border:1px solid #3a5a8c;display:flex;align-items:center;justify-content:space-between;padding:0 10px">
<span><b style="color:#ffc23d;font-size:14px">盘后精选</b><br>沪深两市资金流向每日解读</span>
<span style="background:#d9412b;color:#fff;padding:3px 8px;border-radius:3px">立即查看</span></div></body></html>)";
        return page;
    });
    server.route("GET", kChatRoomLog, [this](const HttpRequest& request) {
        record(describe(request));
        HttpResponse response;
        response.body = "1";
        return response;
    });
    for (const bool followers : {true, false}) {
        // followers is captured by value because the loop variable is gone by the time a request
        // arrives.
        server.route("GET", followers ? kFollowers : kFollowings, [this, followers](const HttpRequest& request) {
            ImWebRequest seen = describe(request);
            const std::string user = cookieUser(seen.cookie);
            record(std::move(seen));
            HttpResponse response;
            // Only a missing name is refused; a named user without a list gets a document with no
            // entries.
            if (user.empty()) {
                response.status = 403;
                response.body = "-1";
                return response;
            }
            std::lock_guard<std::mutex> guard(lock_);
            auto& lists = followers ? followers_ : followings_;
            const auto it = lists.find(user);
            response.headers["Content-Type"] = "text/xml; charset=utf-8";
            response.body = followDocument(it == lists.end() ? std::vector<FollowEntry>{} : it->second);
            return response;
        });
    }
    server.route("GET", kDeleteFollow, [this](const HttpRequest& request) {
        ImWebRequest seen = describe(request);
        const std::string user = cookieUser(seen.cookie);
        const std::string followed = seen.query.count("euname") ? seen.query.at("euname") : std::string();
        record(std::move(seen));
        bool removed = false;
        {
            std::lock_guard<std::mutex> guard(lock_);
            auto& list = followings_[user];
            // Erasing invalidates the iterator, so the loop must stop right after it, and one
            // request removes the first match only. An empty user skips the loop, which leaves
            // removed false and selects the login error below.
            for (auto it = list.begin(); !user.empty() && it != list.end(); ++it) {
                if (it->tuserName != followed) continue;
                list.erase(it);
                removed = true;
                break;
            }
        }
        HttpResponse response;
        response.headers["Content-Type"] = "text/xml; charset=utf-8";
        response.body = removed ? "<?xml version=\"1.0\" encoding=\"utf-8\"?><r><result>3</result></r>"
                                : "<?xml version=\"1.0\" encoding=\"utf-8\"?><r><result>0</result><error>" +
                                      std::string(user.empty() ? "请先登录" : "您没有关注该用户") + "</error></r>";
        return response;
    });
    server.route("POST", kUpload, [this](const HttpRequest& request) {
        ImWebRequest seen = describe(request);
        HttpResponse response;
        // The iterator points into seen.fields, so the answer must be built before seen is moved
        // into the record. A 5-byte file named a.png is answered "OK a.png 5".
        const auto file = seen.fields.find("file");
        if (file == seen.fields.end()) {
            response.status = 400;
        } else {
            response.body = "OK " + seen.fileNames["file"] + " " + std::to_string(file->second.size());
        }
        record(std::move(seen));
        return response;
    });
    server.route("GET", std::string(kFiles) + "/*", [this](const HttpRequest& request) {
        // Recorded before the wait, so a test can see that a download was asked for while its
        // answer is still held back.
        record(describe(request));
        HttpResponse response;
        std::unique_lock<std::mutex> guard(lock_);
        // Waiting gives up lock_, so other calls go on meanwhile. The lookup comes afterwards and
        // thus finds a file added during the hold.
        filesReleased_.wait(guard, [this] { return !filesHeld_; });
        const auto it = files_.find(request.path.substr(std::string(kFiles).size() + 1));
        if (it == files_.end()) response.status = 404;
        else response.body = it->second;
        return response;
    });
    server.route("GET", kUserData, [this](const HttpRequest& request) {
        ImWebRequest seen = describe(request);
        HttpResponse response;
        {
            std::lock_guard<std::mutex> guard(lock_);
            // A request without the username parameter is looked up under the empty name, which
            // ends in 404 unless something was added under that name.
            const auto name = seen.query.find("username");
            const std::string user = name == seen.query.end() ? std::string() : name->second;
            const auto given = users_.find(user);
            const auto account = accounts_.find(user);
            if (given != users_.end())
                response.body = given->second;
            else if (account != accounts_.end())
                response.body = accountDocument(user, account->second, profiles_[user]);
            else
                response.status = 404;
            if (response.status == 200) response.headers["Content-Type"] = "text/xml; charset=utf-8";
        }
        record(std::move(seen));
        return response;
    });
    server.route("GET", kUserList, [this](const HttpRequest& request) {
        ImWebRequest seen = describe(request);
        int id = -1;
        {
            std::lock_guard<std::mutex> guard(lock_);
            const auto key = seen.query.find("key");
            // A missing key takes the same path as an unknown account: the id stays -1 and the
            // document is sent as usual.
            const auto it = key == seen.query.end() ? accounts_.end() : accounts_.find(key->second);
            if (it != accounts_.end()) id = it->second;
        }
        record(std::move(seen));
        HttpResponse response;
        response.headers["Content-Type"] = "text/xml; charset=utf-8";
        response.body = "<?xml version=\"1.0\" encoding=\"utf-8\"?><user><userid>" + std::to_string(id) +
                        "</userid></user>";
        return response;
    });
    server.route("GET", kModifyInfo, [this](const HttpRequest& request) {
        ImWebRequest seen = describe(request);
        {
            std::lock_guard<std::mutex> guard(lock_);
            const std::string user = cookieUser(seen.cookie);
            // The save replaces the whole profile: if city and email were stored and the new query
            // holds only city, email disappears from the user's document. Without a matching
            // account nothing is stored, though the answer is still "1".
            if (accounts_.count(user)) profiles_[user] = seen.query;
        }
        record(std::move(seen));
        HttpResponse response;
        response.body = "1";
        return response;
    });
    server.route("POST", kLogoUpload, [this](const HttpRequest& request) {
        ImWebRequest seen = describe(request);
        HttpResponse response;
        // Only a missing part gives 400; an empty file is accepted and answered "OK 0".
        const auto file = seen.fields.find("file");
        if (file == seen.fields.end()) response.status = 400;
        else response.body = "OK " + std::to_string(file->second.size());
        record(std::move(seen));
        return response;
    });
    // The answer does not depend on the post, so a test checks what was sent through requests().
    server.route("POST", kWeibo, [this](const HttpRequest& request) {
        record(describe(request));
        HttpResponse response;
        response.body = "{\"result\":1}";
        return response;
    });
}

}  // namespace testkit
