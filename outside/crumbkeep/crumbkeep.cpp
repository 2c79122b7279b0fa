/*
 * Keeps login cookies in one SQLite table behind a process-wide handle. crumbkeep_open() works out
 * the file, creates folder and table and leaves the connection in g_db; crumbkeep_set() then
 * writes through it until crumbkeep_close() clears it. A write outside that span is refused, and
 * g_lock serialises all of them.
 */
#include "crumbkeep.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <sys/stat.h>

#include <sqlite3.h>

namespace {

std::mutex g_lock;
sqlite3* g_db = nullptr;
std::string g_file;

// An empty XDG_DATA_HOME counts as unset. With HOME=/home/u the result is
// /home/u/.local/share/talvor; without HOME the path is relative to the working directory.
std::filesystem::path dataFolder() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "talvor";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home ? home : ".") / ".local/share/talvor";
}

// The primary key is what lets INSERT OR REPLACE in crumbkeep_set() find the row to replace.
constexpr const char kSchema[] =
    "CREATE TABLE IF NOT EXISTS cookies ("
    " domain TEXT NOT NULL, path TEXT NOT NULL, name TEXT NOT NULL,"
    " value TEXT NOT NULL, secure INTEGER NOT NULL, http_only INTEGER NOT NULL,"
    " expiry INTEGER NOT NULL, PRIMARY KEY (domain, path, name))";

}  // namespace

namespace crumbkeep {

const char* storeFileName() {
    std::lock_guard hold(g_lock);
    g_file = (dataFolder() / "cookies.sqlite").string();
    return g_file.c_str();
}

}  // namespace crumbkeep

extern "C" bool crumbkeep_open() {
    // Taken before the lock: storeFileName() locks g_lock itself, and a std::mutex locked twice by
    // one thread deadlocks.
    const std::string file = crumbkeep::storeFileName();
    std::lock_guard hold(g_lock);
    if (g_db) return true;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
    ::chmod(std::filesystem::path(file).parent_path().c_str(), 0700);
    // The file holds login cookies: private to the user from its creation.
    const mode_t old = ::umask(077);
    const int rc = sqlite3_open_v2(file.c_str(), &g_db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                                   nullptr);
    ::umask(old);
    if (rc != SQLITE_OK || sqlite3_exec(g_db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
        // SQLite can hand out a handle even when opening fails, so it is closed here; the null
        // lets a later call try again.
        sqlite3_close(g_db);
        g_db = nullptr;
        return false;
    }
    ::chmod(file.c_str(), 0600);
    sqlite3_busy_timeout(g_db, 2000);
    return true;
}

extern "C" bool crumbkeep_set(const char* domain, const char* path, unsigned char secure,
                              unsigned char httpOnly, std::int64_t expiry, const char* name,
                              const char* value) {
    std::lock_guard hold(g_lock);
    if (!g_db || !domain || !path || !name || !value) return false;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(g_db,
                           "INSERT OR REPLACE INTO cookies"
                           " (domain, path, name, value, secure, http_only, expiry)"
                           " VALUES (?, ?, ?, ?, ?, ?, ?)",
                           -1, &stmt, nullptr) != SQLITE_OK)
        return false;
    // Bound values stay data whatever quotes they contain; -1 reads up to the terminating NUL.
    sqlite3_bind_text(stmt, 1, domain, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 2, path, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 3, name, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 4, value, -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(stmt, 5, secure ? 1 : 0);
    sqlite3_bind_int(stmt, 6, httpOnly ? 1 : 0);
    sqlite3_bind_int64(stmt, 7, expiry);
    const bool ok = sqlite3_step(stmt) == SQLITE_DONE;
    sqlite3_finalize(stmt);
    return ok;
}

extern "C" void crumbkeep_close() {
    std::lock_guard hold(g_lock);
    if (g_db) sqlite3_close(g_db);
    g_db = nullptr;
}
