/*
 * Builds the stock-sharing page's list for one HTTP request. The session cookie is resolved to a
 * demo user, that user's ids are read from the SQLite file, and each id is then priced from the
 * world at the caller's `now`. Nothing is cached, so each call that finds a user opens the
 * database again.
 */
#include "testkit/demo/demo_stock_share.h"

#include <sqlite3.h>

#include "testkit/demo/demo_world.h"

namespace testkit::demo {

namespace {

// The demo user whose sign-in token the request's session cookie carries
// (the passport's "QirvoSession" or the terminal's "LoginStateCookie"); the
// remembered user without either; none for a token of nobody.
const DemoUser* stockShareUser(const HttpRequest& request) {
    const auto header = request.headers.find("cookie");
    if (header == request.headers.end()) return &kDemoUser;
    const std::string& cookies = header->second;
    for (const std::string key : {"QirvoSession=", "LoginStateCookie="}) {
        std::size_t at = cookies.find(key);
        // A hit counts only at the start or after a space or ';', so the tail of a longer cookie
        // name is skipped.
        while (at != std::string::npos && at != 0 && cookies[at - 1] != ' ' && cookies[at - 1] != ';')
            at = cookies.find(key, at + 1);
        if (at == std::string::npos) continue;
        const std::size_t from = at + key.size();
        // With "QirvoSession=abc; x=1", from is 13 and the ';' is at 16, giving "abc"; without a
        // ';' the rest is taken.
        const std::string token = cookies.substr(from, cookies.find(';', from) - from);
        for (const DemoUser& user : kDemoUsers)
            if (token == user.token) return &user;
        // The first cookie found decides: an unknown QirvoSession token ends here without trying
        // LoginStateCookie.
        return nullptr;
    }
    return &kDemoUser;
}

}  // namespace

std::vector<std::uint32_t> customStockIds(const std::filesystem::path& folder, const std::string& user) {
    std::vector<std::uint32_t> ids;
    sqlite3* db = nullptr;
    const std::string file = (folder / "Data" / "talvor_client.dat").string();
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        // Wait up to two seconds for a lock held by another connection.
        sqlite3_busy_timeout(db, 2000);
        sqlite3_stmt* rows = nullptr;
        if (sqlite3_prepare_v2(db,
                               "select fld_ID from block_code_info where fld_Blockid = 1 and fld_User = ? "
                               "order by fld_Usersort;",
                               -1, &rows, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(rows, 1, user.c_str(), -1, SQLITE_TRANSIENT);
            while (sqlite3_step(rows) == SQLITE_ROW)
                ids.push_back(static_cast<std::uint32_t>(sqlite3_column_int64(rows, 0)));
        }
        sqlite3_finalize(rows);
    }
    // Closed even after a failed open, which can still leave a handle; the statement must be
    // finalized first.
    sqlite3_close(db);
    return ids;
}

RoomStockList demoStockShare(const std::filesystem::path& folder, const world::World& world,
                             std::uint64_t now, const HttpRequest& request) {
    const DemoUser* user = stockShareUser(request);
    if (user == nullptr) return {};
    RoomStockList list{user->name, {}};
    for (const std::uint32_t id : customStockIds(folder, user->name)) {
        const world::Commodity* c = world.commodity(id);
        if (c == nullptr) continue;
        const world::Quote q = world.quoteAt(id, now);
        const double scale = static_cast<double>(c->scale);
        // The scale cancels out of the percentage: last 1050, lastClose 1000 and scale 100 give
        // 10.5 and 5.0.
        list.stocks.push_back({c->code, c->name, q.last / scale,
                               q.lastClose ? 100.0 * (q.last - q.lastClose) / q.lastClose : 0.0,
                               c->decimals});
    }
    return list;
}

}  // namespace testkit::demo
