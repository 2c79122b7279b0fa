#pragma once
// HTTP route modules of the testkit host for the data service:
// - the custom-stock synchronisation service (state, upload, default list),
//   one state per user, the user known by the sign-in cookie the terminal
//   sends ("LoginStateCookie=<token>;SnapCookie=<snap>;");
// - the pre-market update files (a zip of SQL scripts, gzip JSON documents).

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "http_server.h"

namespace testkit::seed {

class CustomStockService {
public:
    struct Group {
        int gid = 0;      // row key - 1
        int groupid = 0;  // the server's id of the group
        int gsort = 0;
        std::string gname;  // GBK bytes, as the clients send them
        std::vector<std::uint32_t> codes;
    };

    // GET /custom/state, POST /custom/upload, POST /custom/default.
    void install(HttpServer& server);

    // Keeps every user's groups and version in `file` across runs, as the
    // real service keeps them: reads what an earlier run left there (false
    // when it cannot be read) and writes each change through. The uploads
    // seen and the default lists belong to a run and are not kept.
    bool keepIn(std::filesystem::path file);

    // A user signed in with this login state cookie (the token the login
    // service gave): requests carrying it are that user's.
    void signIn(const std::string& loginStateCookie, const std::string& user);
    void setState(const std::string& user, std::uint64_t version, std::vector<Group> groups);
    std::uint64_t version(const std::string& user) const;
    std::vector<Group> groups(const std::string& user) const;
    std::vector<std::string> uploads(const std::string& user) const;  // the "stockdata" texts received
    void setDefaultList(const std::string& user, std::vector<std::uint32_t> codes);

private:
    struct State {
        std::uint64_t version = 100000;
        std::vector<Group> groups;
        std::vector<std::string> uploads;
        std::vector<std::uint32_t> defaultList;
    };
    // The signed-in user of the request's cookies; empty when unknown.
    std::string userOf(const HttpRequest& request) const;
    HttpResponse state(const HttpRequest& request);
    HttpResponse upload(const HttpRequest& request);
    HttpResponse defaultList(const HttpRequest& request);
    void apply(State& state, const std::string& difference);
    // Writes the kept state (under lock_); false when it cannot be written.
    bool saveLocked() const;

    mutable std::mutex lock_;
    std::map<std::string, State> users_;
    std::map<std::string, std::string> signedIn_;  // login state cookie -> user
    int nextGroupId_ = 5000;
    std::filesystem::path file_;  // empty: nothing kept
};

// Serves fixed bytes at a path (GET), e.g. "/update/static.zip".
void serveFile(HttpServer& server, const std::string& path, std::string bytes, std::string contentType);

}  // namespace testkit::seed
