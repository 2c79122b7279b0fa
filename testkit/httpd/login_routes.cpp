/*
 * Answers the launcher's login, update and file requests from tables held in memory, and adds
 * helpers for HTTP dates and 7-Zip packing. The tables are filled first; addRoutes then copies the
 * whole object, and its handlers answer from that copy. The login handlers look up an account and
 * turn it into XML through wapuserReply and xmlReply, so the outcome travels as a number in the
 * body. The logout list is the only state the handlers write; the original and the copy share it
 * under one lock.
 */
#include "login_routes.h"

#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <sys/wait.h>

#include "text/digest.h"

namespace testkit {
namespace {

// Leaves the status at HttpResponse's default: a refused login differs from an accepted one only
// in the XML.
HttpResponse xmlReply(std::string body) {
    HttpResponse r;
    r.headers["Content-Type"] = "text/xml; charset=utf-8";
    r.body = std::move(body);
    return r;
}

// Quotation marks pass unchanged, so the result fits element text but not an attribute value. GBK
// text survives as well, because the second byte of a GBK character is 0x40 or higher, above the
// codes of the three replaced characters.
std::string escapeXml(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            default: out += c;
        }
    }
    return out;
}

// A missing key and an empty value both give an empty string, so callers need only one test for
// the two cases.
std::string find(const std::map<std::string, std::string>& query, const char* key) {
    const auto it = query.find(key);
    return it == query.end() ? std::string() : it->second;
}


}  // namespace

bool makeSevenZipPackage(const std::string& folder, const std::vector<std::string>& names,
                         const std::string& archive) {
    // The "--" ends the switches, so a name that begins with "-" is still taken as a file name.
    std::vector<std::string> args{"7za", "a", "-bd", "-y", archive, "--"};
    args.insert(args.end(), names.begin(), names.end());
    // argv points into the strings of args, so args must be complete before this loop; a later
    // insertion could move the strings and leave the pointers dangling.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // The child changes directory before 7za starts, so the names, and a relative archive path
    // too, are resolved against folder. The caller's own working directory stays as it is.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, "7za", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    int status = 0;
    // Waiting both reaps the child and ensures that the archive is finished on return. An end by
    // signal counts as failure, like a nonzero exit code.
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string httpDate(std::time_t time) {
    std::tm tm{};
    gmtime_r(&time, &tm);
    char text[64];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &tm);
    return text;
}

// Reads the text as UTC with timegm, the inverse of the gmtime_r in httpDate; mktime would shift
// the result by the local time zone.
std::time_t parseHttpDate(const std::string& text) {
    std::tm tm{};
    const char* end = strptime(text.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &tm);
    if (!end) return -1;
    return timegm(&tm);
}

void LoginRoutes::addAccount(const std::string& name, LoginAccount account) {
    accounts_[name] = std::move(account);
}

// Error 1 is the success code: only then do the name and the cookies follow. With any other code
// the last three arguments are ignored, so callers pass empty strings.
std::string LoginRoutes::wapuserReply(int error, const std::string& userUtf8,
                                      const std::string& loginCookie,
                                      const std::string& snapCookie) {
    std::string body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<wapuser>\n";
    body += "<error>" + std::to_string(error) + "</error>\n";
    if (error == 1) {
        body += "<username>" + escapeXml(userUtf8) + "</username>\n";
        body += "<autologincookie>" + escapeXml(loginCookie) + "</autologincookie>\n";
        body += "<snapcookie>" + escapeXml(snapCookie) + "</snapcookie>\n";
    }
    body += "</wapuser>\n";
    return body;
}

// Answers 0 when the name or password is missing or empty, and -1 when the account is unknown or
// the password differs. Otherwise the account's own error value is sent, so a test can make a
// correct password yield another code.
HttpResponse LoginRoutes::passport(const HttpRequest& request) const {
    // The account and password come in the posted form only.
    const auto form = parseFormFields(request.body);
    const std::string name = find(form, "username");
    const std::string password = find(form, "password");
    if (name.empty() || password.empty()) return xmlReply(wapuserReply(0, "", "", ""));
    const auto it = accounts_.find(name);
    if (it == accounts_.end() || it->second.password != password)
        return xmlReply(wapuserReply(-1, "", "", ""));
    const LoginAccount& account = it->second;
    HttpResponse r = xmlReply(
        wapuserReply(account.error, account.nameUtf8, account.loginCookie, account.snapCookie));
    r.headers["Set-Cookie"] = "QirvoSession=" + account.loginCookie + "; Path=/";
    return r;
}

HttpResponse LoginRoutes::file(const HttpRequest& request) const {
    // The route is registered as kFiles plus "*", so the path is at least as long as the prefix:
    // "/files/a.7z" looks up "a.7z".
    const auto it = files_.find(request.path.substr(std::string(kFiles).size()));
    if (it == files_.end()) return HttpResponse{404, {}, "not found"};
    const auto since = request.headers.find("if-modified-since");
    if (since != request.headers.end()) {
        const std::time_t t = parseHttpDate(since->second);
        // A file dated exactly at the header's time counts as unchanged. A date that can't be
        // parsed gives -1 and falls through to the full file.
        if (t != -1 && it->second.lastModified <= t) return HttpResponse{304, {}, ""};
    }
    HttpResponse r;
    r.headers["Content-Type"] = "application/octet-stream";
    r.headers["Last-Modified"] = httpDate(it->second.lastModified);
    r.body = it->second.bytes;
    return r;
}

std::vector<std::string> LoginRoutes::logouts() const {
    const std::lock_guard hold(logouts_->lock);
    return logouts_->names;
}

void LoginRoutes::addRoutes(HttpServer& server) const {
    // The handlers share ownership of this copy, so they stay valid after the original is gone,
    // and later changes to the original's tables don't reach them. Copying logouts_ copies only
    // the pointer, which is why logouts() on the original sees the requests.
    auto self = std::make_shared<LoginRoutes>(*this);
    server.route("POST", kPassport, [self](const HttpRequest& r) { return self->passport(r); });
    server.route("GET", kUserType, [self](const HttpRequest& r) {
        const auto it = self->accounts_.find(find(r.query, "username"));
        if (it == self->accounts_.end()) return HttpResponse{404, {}, "unknown"};
        return HttpResponse{200, {{"Content-Type", "text/plain"}}, it->second.userType};
    });
    server.route("GET", kVersion, [self](const HttpRequest&) { return xmlReply(self->versionXml_); });
    server.route("GET", kDataVersion, [self](const HttpRequest&) {
        return HttpResponse{200, {{"Content-Type", "text/plain"}}, self->dataVersion_};
    });
    server.route("GET", kLogout, [self](const HttpRequest& r) {
        const std::lock_guard hold(self->logouts_->lock);
        self->logouts_->names.push_back(find(r.query, "username"));
        return HttpResponse{200, {{"Content-Type", "text/plain"}}, "ok"};
    });
    server.route("POST", kThirdPassport, [self](const HttpRequest& r) {
        const auto form = parseFormFields(r.body);
        const std::string token = find(form, "access_token");
        const std::string from = find(form, "from");
        // The checks run in a fixed order: 6 for no token, 8 for a kind other than "qq" or "sina",
        // then 4 for a pair that isn't registered. A request without both fields therefore gets 6.
        if (token.empty()) return xmlReply(wapuserReply(6, "", "", ""));
        if (from != "qq" && from != "sina") return xmlReply(wapuserReply(8, "", "", ""));
        // The key must be built just as addOutsideToken builds it, kind, line feed, token; the
        // same token under another kind is a different entry.
        const auto it = self->outside_.find(from + "\n" + token);
        if (it == self->outside_.end()) return xmlReply(wapuserReply(4, "", "", ""));
        const LoginAccount& a = it->second;
        HttpResponse reply = xmlReply(wapuserReply(a.error, a.nameUtf8, a.loginCookie, a.snapCookie));
        reply.headers["Set-Cookie"] = "QirvoSession=" + a.loginCookie + "; Path=/";
        return reply;
    });
    server.route("GET", kGuest, [self](const testkit::HttpRequest& r) {
        // The code must equal the MD5 hex text of the ticks followed by the constant. While no
        // constant is set, each request is refused with error 1.
        const bool signedRight =
            !self->guestConstant_.empty() &&
            plat::text::md5Hex(find(r.query, "ticks") + self->guestConstant_) == find(r.query, "code");
        if (!signedRight) return xmlReply("<result><error>1</error></result>");
        return xmlReply("<result><error>0</error><username>" + escapeXml(self->guestUser_) +
                        "</username><password>" + escapeXml(self->guestPassword_) +
                        "</password></result>");
    });
    server.route("GET", std::string(kFiles) + "*", [self](const HttpRequest& r) { return self->file(r); });
}

}  // namespace testkit
