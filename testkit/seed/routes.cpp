/*
 * Holds each user's stock groups in memory and serves them over HTTP, with an optional SQLite file
 * that carries them from run to run. keepIn names the file and loads it; after that, setState and
 * each accepted upload write the whole state anew. The state and upload requests find their user
 * through a cookie registered by signIn, while the default list takes the name from its form. The
 * mutex lock_ guards the shared state: saveLocked and apply expect it held, whereas userOf takes
 * it itself and so must run before a handler locks. serveFile stands apart and routes fixed bytes.
 */
#include "testkit/seed/routes.h"

#include <algorithm>
#include <regex>

#include <sqlite3.h>

namespace testkit::seed {

namespace {

// Empty pieces are skipped and leading zeros are lost: "600105,,000158" gives 600105 and 158.
// std::stoul throws on a piece that does not start as a number, which keepIn catches for lists
// read from the file.
std::vector<std::uint32_t> parseCodes(const std::string& text) {
    std::vector<std::uint32_t> codes;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(',', start);
        // The last piece has no comma after it; start then moves past the end and the loop stops.
        if (end == std::string::npos) end = text.size();
        if (end > start) codes.push_back(static_cast<std::uint32_t>(std::stoul(text.substr(start, end - start))));
        start = end + 1;
    }
    return codes;
}

// A database file closed with its handle.
struct Sqlite {
    // SQLite may hand out a handle even when opening fails, and closing null does nothing, so the
    // destructor fits every outcome. Statements must be gone first, so declare them after this
    // object or in an inner scope.
    sqlite3* db = nullptr;
    ~Sqlite() { sqlite3_close(db); }
    bool exec(const char* sql) const { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
};

// A prepared statement finalized with its handle.
struct Statement {
    sqlite3_stmt* q = nullptr;
    // A failed prepare, for example on a missing table, leaves q null; keepIn tests for that.
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &q, nullptr); }
    ~Statement() { sqlite3_finalize(q); }
    std::string text(int column) const {
        // SQLite gives a null pointer for an empty blob as well as for NULL, and both become an
        // empty string. The length is asked for after the pointer, and bytes are taken as stored,
        // zero bytes included.
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(q, column));
        return bytes ? std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(q, column))) : std::string();
    }
};

// The reverse of parseCodes: 600105 and 158 give "600105,158", and no codes give "".
std::string joinCodes(const std::vector<std::uint32_t>& codes) {
    std::string text;
    for (std::size_t i = 0; i < codes.size(); ++i) text += (i ? "," : "") + std::to_string(codes[i]);
    return text;
}

HttpResponse json(std::string body) {
    HttpResponse r;
    r.headers["Content-Type"] = "application/json";
    r.body = std::move(body);
    return r;
}

}  // namespace

// The handlers keep a pointer to this service, so it has to outlive their use by the server.
void CustomStockService::install(HttpServer& server) {
    server.route("GET", "/custom/state", [this](const HttpRequest& r) { return state(r); });
    server.route("POST", "/custom/upload", [this](const HttpRequest& r) { return upload(r); });
    server.route("POST", "/custom/default", [this](const HttpRequest& r) { return defaultList(r); });
}

bool CustomStockService::keepIn(std::filesystem::path file) {
    std::lock_guard<std::mutex> g(lock_);
    file_ = std::move(file);
    std::error_code ec;
    // With no file yet, the present state is written at once, so a place that cannot be written
    // shows in the result here.
    if (!std::filesystem::exists(file_, ec)) return saveLocked();
    Sqlite kept;
    if (sqlite3_open_v2(file_.c_str(), &kept.db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return false;
    // Everything is read into locals first; a file that fails halfway changes neither users_ nor
    // nextGroupId_.
    std::map<std::string, State> users;
    int next = nextGroupId_;
    {
        Statement q(kept.db, "select next_group_id from service;");
        if (!q.q) return false;
        if (sqlite3_step(q.q) == SQLITE_ROW) next = sqlite3_column_int(q.q, 0);
    }
    {
        Statement q(kept.db, "select user, version from users;");
        if (!q.q) return false;
        while (sqlite3_step(q.q) == SQLITE_ROW)
            users[q.text(0)].version = static_cast<std::uint64_t>(sqlite3_column_int64(q.q, 1));
    }
    {
        // SQL promises no row order without "order by"; place brings back the order the groups had
        // in memory.
        Statement q(kept.db, "select user, gid, groupid, gsort, gname, codes from groups order by place;");
        if (!q.q) return false;
        while (sqlite3_step(q.q) == SQLITE_ROW) {
            Group group;
            group.gid = sqlite3_column_int(q.q, 1);
            group.groupid = sqlite3_column_int(q.q, 2);
            group.gsort = sqlite3_column_int(q.q, 3);
            group.gname = q.text(4);
            try {
                group.codes = parseCodes(q.text(5));
            } catch (const std::exception&) {
                return false;  // not a list this service wrote
            }
            users[q.text(0)].groups.push_back(std::move(group));
        }
    }
    // Only version and groups are replaced. Uploads and default lists already in memory stay, as
    // do users the file does not know.
    for (auto& [user, state] : users) {
        users_[user].version = state.version;
        users_[user].groups = std::move(state.groups);
    }
    nextGroupId_ = next;
    return true;
}

bool CustomStockService::saveLocked() const {
    // Without a file the service works from memory alone, which counts as success.
    if (file_.empty()) return true;
    // Written beside and renamed over: a run cut short leaves the last whole state.
    std::filesystem::path fresh = file_;
    fresh += ".new";
    std::error_code ec;
    // A leftover from a run cut short would already hold the tables and make "create table" fail.
    std::filesystem::remove(fresh, ec);
    {
        // The block finalizes the statements and closes the database, in that order, before the
        // file is renamed. An early return leaves the file under its real name untouched.
        Sqlite kept;
        if (sqlite3_open(fresh.c_str(), &kept.db) != SQLITE_OK ||
            !kept.exec("begin;"
                       "create table service(next_group_id integer);"
                       "create table users(user blob, version integer);"
                       "create table groups(place integer, user blob, gid integer, groupid integer, gsort integer, "
                       "gname blob, codes text);"))
            return false;
        Statement service(kept.db, "insert into service values(?);");
        // Parameters are numbered from 1, while the result columns read in keepIn start at 0.
        sqlite3_bind_int(service.q, 1, nextGroupId_);
        if (sqlite3_step(service.q) != SQLITE_DONE) return false;
        Statement user(kept.db, "insert into users values(?, ?);");
        Statement group(kept.db, "insert into groups values(?, ?, ?, ?, ?, ?, ?);");
        // Runs on across users: with two groups for the first and one for the second, the places
        // are 0, 1 and 2.
        int place = 0;
        for (const auto& [name, state] : users_) {
            // A statement that has been stepped must be reset before it takes new values; on the
            // first round this does nothing.
            sqlite3_reset(user.q);
            sqlite3_bind_blob(user.q, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(user.q, 2, static_cast<sqlite3_int64>(state.version));
            if (sqlite3_step(user.q) != SQLITE_DONE) return false;
            for (const Group& g : state.groups) {
                const std::string codes = joinCodes(g.codes);
                sqlite3_reset(group.q);
                sqlite3_bind_int(group.q, 1, place++);
                sqlite3_bind_blob(group.q, 2, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
                sqlite3_bind_int(group.q, 3, g.gid);
                sqlite3_bind_int(group.q, 4, g.groupid);
                sqlite3_bind_int(group.q, 5, g.gsort);
                sqlite3_bind_blob(group.q, 6, g.gname.data(), static_cast<int>(g.gname.size()), SQLITE_TRANSIENT);
                // SQLITE_TRANSIENT makes SQLite copy the text, as codes lives for this round of
                // the loop only.
                sqlite3_bind_text(group.q, 7, codes.c_str(), -1, SQLITE_TRANSIENT);
                if (sqlite3_step(group.q) != SQLITE_DONE) return false;
            }
        }
        if (!kept.exec("commit;")) return false;
    }
    // The new file lies in the same folder, so the rename stays within one file system and puts it
    // in place of the old one in a single step.
    std::filesystem::rename(fresh, file_, ec);
    return !ec;
}

void CustomStockService::signIn(const std::string& loginStateCookie, const std::string& user) {
    std::lock_guard<std::mutex> g(lock_);
    // Signing in again with the same cookie value replaces its user.
    signedIn_[loginStateCookie] = user;
}

std::string CustomStockService::userOf(const HttpRequest& request) const {
    auto it = request.headers.find("cookie");
    if (it == request.headers.end()) return {};
    // The name must begin the header or follow a ";", so "OldLoginStateCookie=x" does not match.
    // From "a=1; LoginStateCookie=x7; b=2" the value is "x7".
    static const std::regex state(R"((?:^|;)\s*LoginStateCookie=([^;]*))");
    std::smatch m;
    if (!std::regex_search(it->second, m, state)) return {};
    std::lock_guard<std::mutex> g(lock_);
    const auto user = signedIn_.find(m[1].str());
    // An unknown cookie gives the same empty name as a missing one, which state and upload answer
    // with 401.
    return user == signedIn_.end() ? std::string() : user->second;
}

void CustomStockService::setState(const std::string& user, std::uint64_t version, std::vector<Group> groups) {
    std::lock_guard<std::mutex> g(lock_);
    users_[user].version = version;
    users_[user].groups = std::move(groups);
    saveLocked();
}

std::uint64_t CustomStockService::version(const std::string& user) const {
    std::lock_guard<std::mutex> g(lock_);
    auto it = users_.find(user);
    // Uses find, so that asking about an unknown user does not create one.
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
    // Not saved, as the default list is no part of the file.
    users_[user].defaultList = std::move(codes);
}

HttpResponse CustomStockService::state(const HttpRequest& request) {
    const std::string user = userOf(request);
    if (user.empty()) return HttpResponse{401, {}, "{}"};
    std::lock_guard<std::mutex> g(lock_);
    // Creates the user's state on the first request, so a signed-in user without groups gets an
    // empty "stockdata" list.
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
    // One entry looks like {gid:1,gname:'a',gsort:2,groupid:0,addcode:'600105,158'} and carries
    // exactly one of delete:1, addcode or delcode, as match 5, 6 or 7. The pattern is compiled
    // once.
    static const std::regex entry(
        R"(\{gid:(-?\d+),gname:'([^']*)',gsort:(-?\d+),groupid:(\d+),(?:(delete:1)|addcode:'([\d,]*)'|delcode:'([\d,]*)')\})");
    for (auto it = std::sregex_iterator(difference.begin(), difference.end(), entry); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        const int gid = std::stoi(m[1].str()), groupid = std::stoi(m[4].str());
        // A groupid other than 0 decides alone; with 0, for a group that has no number from here
        // yet, the gid is compared instead.
        auto found = std::find_if(s.groups.begin(), s.groups.end(), [&](const Group& g) {
            return groupid != 0 ? g.groupid == groupid : g.gid == gid;
        });
        // Deleting a group that is not there changes nothing, and name and sort order are not
        // looked at.
        if (m[5].matched) {
            if (found != s.groups.end()) s.groups.erase(found);
            continue;
        }
        if (found == s.groups.end()) {
            Group g;
            g.gid = gid;
            // A new group with groupid 0 draws the next number; a given number is kept as it is.
            g.groupid = groupid != 0 ? groupid : nextGroupId_++;
            s.groups.push_back(g);
            // push_back may move the vector's storage, so the iterator is taken anew.
            found = s.groups.end() - 1;
        }
        // Name and sort order are set for both kinds of code change, so an entry with addcode:''
        // only renames or moves the group.
        found->gname = m[2].str();
        found->gsort = std::stoi(m[3].str());
        // A code already present keeps its place: codes 1, 2 with addcode:'2,3' become 1, 2, 3.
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
    // Refused before the lock and before any change, so neither the version nor the list of
    // uploads moves.
    if (difference.empty() || difference.front() != '[') return json("{\"success\":0}");
    std::lock_guard<std::mutex> g(lock_);
    State& s = users_[user];
    s.uploads.push_back(difference);
    apply(s, difference);
    // Rises by one with each accepted upload, whatever its entries changed: from 7, the answer
    // says 8.
    ++s.version;
    saveLocked();
    return json("{\"success\":1,\"stockno\":\"" + std::to_string(s.version) + "\"}");
}

HttpResponse CustomStockService::defaultList(const HttpRequest& request) {
    std::string user;
    for (const MultipartField& f : parseMultipart(request))
        if (f.name == "username") user = f.body;
    std::lock_guard<std::mutex> g(lock_);
    const State& s = users_[user];
    const std::string codes = joinCodes(s.defaultList);
    HttpResponse r;
    // Written as a script expression in parentheses, with bare keys and single quotes, so a JSON
    // parser would not take it.
    r.body = "([{username:'" + user + "',code:'" + codes + "'}])";
    return r;
}

void serveFile(HttpServer& server, const std::string& path, std::string bytes, std::string contentType) {
    // The handler owns the bytes and copies them into each response, so the route can be served
    // again and again.
    server.route("GET", path, [bytes = std::move(bytes), contentType = std::move(contentType)](const HttpRequest&) {
        HttpResponse r;
        r.headers["Content-Type"] = contentType;
        r.body = bytes;
        return r;
    });
}

}  // namespace testkit::seed
