#include "testkit/seed/routes.h"

#include <algorithm>
#include <regex>

namespace testkit::seed {

namespace {

std::vector<std::uint32_t> parseCodes(const std::string& text) {
    std::vector<std::uint32_t> codes;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) codes.push_back(static_cast<std::uint32_t>(std::stoul(text.substr(start, end - start))));
        start = end + 1;
    }
    return codes;
}

HttpResponse json(std::string body) {
    HttpResponse r;
    r.headers["Content-Type"] = "application/json";
    r.body = std::move(body);
    return r;
}

}  // namespace

void CustomStockService::install(HttpServer& server) {
    server.route("GET", "/custom/state", [this](const HttpRequest& r) { return state(r); });
    server.route("POST", "/custom/upload", [this](const HttpRequest& r) { return upload(r); });
    server.route("POST", "/custom/default", [this](const HttpRequest& r) { return defaultList(r); });
}

void CustomStockService::signIn(const std::string& loginStateCookie, const std::string& user) {
    std::lock_guard<std::mutex> g(lock_);
    signedIn_[loginStateCookie] = user;
}

std::string CustomStockService::userOf(const HttpRequest& request) const {
    auto it = request.headers.find("cookie");
    if (it == request.headers.end()) return {};
    static const std::regex state(R"((?:^|;)\s*LoginStateCookie=([^;]*))");
    std::smatch m;
    if (!std::regex_search(it->second, m, state)) return {};
    std::lock_guard<std::mutex> g(lock_);
    const auto user = signedIn_.find(m[1].str());
    return user == signedIn_.end() ? std::string() : user->second;
}

void CustomStockService::setState(const std::string& user, std::uint64_t version, std::vector<Group> groups) {
    std::lock_guard<std::mutex> g(lock_);
    users_[user].version = version;
    users_[user].groups = std::move(groups);
}

std::uint64_t CustomStockService::version(const std::string& user) const {
    std::lock_guard<std::mutex> g(lock_);
    auto it = users_.find(user);
    return it == users_.end() ? 100000 : it->second.version;
}

std::vector<CustomStockService::Group> CustomStockService::groups(const std::string& user) const {
    std::lock_guard<std::mutex> g(lock_);
    auto it = users_.find(user);
    return it == users_.end() ? std::vector<Group>{} : it->second.groups;
}

std::vector<std::string> CustomStockService::uploads(const std::string& user) const {
    std::lock_guard<std::mutex> g(lock_);
    auto it = users_.find(user);
    return it == users_.end() ? std::vector<std::string>{} : it->second.uploads;
}

void CustomStockService::setDefaultList(const std::string& user, std::vector<std::uint32_t> codes) {
    std::lock_guard<std::mutex> g(lock_);
    users_[user].defaultList = std::move(codes);
}

HttpResponse CustomStockService::state(const HttpRequest& request) {
    const std::string user = userOf(request);
    if (user.empty()) return HttpResponse{401, {}, "{}"};
    std::lock_guard<std::mutex> g(lock_);
    const State& s = users_[user];
    std::string body = "{\"stockno\":\"" + std::to_string(s.version) + "\",\"stockdata\":[";
    for (std::size_t i = 0; i < s.groups.size(); ++i) {
        const Group& group = s.groups[i];
        body += (i ? "," : "") + std::string("{\"gid\":") + std::to_string(group.gid) + ",\"groupid\":" +
                std::to_string(group.groupid) + ",\"gsort\":" + std::to_string(group.gsort) + ",\"gname\":\"" + group.gname +
                "\",\"code\":[";
        for (std::size_t j = 0; j < group.codes.size(); ++j) body += (j ? "," : "") + std::to_string(group.codes[j]);
        body += "]}";
    }
    return json(body + "]}");
}

void CustomStockService::apply(State& s, const std::string& difference) {
    static const std::regex entry(
        R"(\{gid:(-?\d+),gname:'([^']*)',gsort:(-?\d+),groupid:(\d+),(?:(delete:1)|addcode:'([\d,]*)'|delcode:'([\d,]*)')\})");
    for (auto it = std::sregex_iterator(difference.begin(), difference.end(), entry); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        const int gid = std::stoi(m[1].str()), groupid = std::stoi(m[4].str());
        auto found = std::find_if(s.groups.begin(), s.groups.end(), [&](const Group& g) {
            return groupid != 0 ? g.groupid == groupid : g.gid == gid;
        });
        if (m[5].matched) {
            if (found != s.groups.end()) s.groups.erase(found);
            continue;
        }
        if (found == s.groups.end()) {
            Group g;
            g.gid = gid;
            g.groupid = groupid != 0 ? groupid : nextGroupId_++;
            s.groups.push_back(g);
            found = s.groups.end() - 1;
        }
        found->gname = m[2].str();
        found->gsort = std::stoi(m[3].str());
        if (m[6].matched)
            for (std::uint32_t c : parseCodes(m[6].str()))
                if (std::find(found->codes.begin(), found->codes.end(), c) == found->codes.end()) found->codes.push_back(c);
        if (m[7].matched)
            for (std::uint32_t c : parseCodes(m[7].str())) std::erase(found->codes, c);
    }
}

HttpResponse CustomStockService::upload(const HttpRequest& request) {
    const std::string user = userOf(request);
    if (user.empty()) return HttpResponse{401, {}, "{}"};
    std::string difference;
    for (const MultipartField& f : parseMultipart(request))
        if (f.name == "stockdata") difference = f.body;
    if (difference.empty() || difference.front() != '[') return json("{\"success\":0}");
    std::lock_guard<std::mutex> g(lock_);
    State& s = users_[user];
    s.uploads.push_back(difference);
    apply(s, difference);
    ++s.version;
    return json("{\"success\":1,\"stockno\":\"" + std::to_string(s.version) + "\"}");
}

HttpResponse CustomStockService::defaultList(const HttpRequest& request) {
    std::string user;
    for (const MultipartField& f : parseMultipart(request))
        if (f.name == "username") user = f.body;
    std::lock_guard<std::mutex> g(lock_);
    const State& s = users_[user];
    std::string codes;
    for (std::size_t i = 0; i < s.defaultList.size(); ++i) codes += (i ? "," : "") + std::to_string(s.defaultList[i]);
    HttpResponse r;
    r.body = "([{username:'" + user + "',code:'" + codes + "'}])";
    return r;
}

void serveFile(HttpServer& server, const std::string& path, std::string bytes, std::string contentType) {
    server.route("GET", path, [bytes = std::move(bytes), contentType = std::move(contentType)](const HttpRequest&) {
        HttpResponse r;
        r.headers["Content-Type"] = contentType;
        r.body = bytes;
        return r;
    });
}

}  // namespace testkit::seed
