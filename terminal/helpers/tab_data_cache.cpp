#include "terminal/helpers/tab_data_cache.h"

#include <cstdlib>
#include <memory>

#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>

namespace {

int countRows(soci::session& db, const std::string& key) {
    int count = 0;
    db << "select count(*) from example where key = :key", soci::use(key), soci::into(count);
    return count;
}

}  // namespace

soci::session& TabDataCache::Connection() {
    // Built once and destroyed by the run-time at process exit, which closes
    // the database.
    static std::unique_ptr<soci::session> db = [] {
        auto s = std::make_unique<soci::session>(soci::sqlite3, ":memory:");
        try {
            *s << "drop table example";
        } catch (const soci::soci_error&) {
            // A new database has no such table.
        }
        *s << "CREATE TABLE IF NOT EXISTS example (  key TEXT NOT NULL, value TEXT NOT NULL )";
        return s;
    }();
    return *db;
}

std::string TabDataCache::Key(std::uint16_t category, std::uint16_t item, std::uint16_t subItem,
                              const std::string& name) {
    return "tab" + std::to_string(category) + "-" + std::to_string(item) + "-" + std::to_string(subItem) + "-" + name;
}

void TabDataCache::SetText(std::uint16_t category, std::uint16_t item, std::uint16_t subItem, const std::string& name,
                           const std::string& text) {
    soci::session& db = Connection();
    const std::string key = Key(category, item, subItem, name);
    if (countRows(db, key) < 1) {
        db << "insert into example( key, value) values( :key, :value)", soci::use(key), soci::use(text);
    } else {
        db << "update example set value=:value where key = :key", soci::use(text), soci::use(key);
    }
}

void TabDataCache::SetInt(std::uint16_t category, std::uint16_t item, std::uint16_t subItem, const std::string& name,
                          std::int32_t value) {
    SetText(category, item, subItem, name, std::to_string(value));
}

int TabDataCache::GetInt(std::uint16_t category, std::uint16_t item, std::uint16_t subItem, const std::string& name,
                         int fallback) {
    soci::session& db = Connection();
    const std::string key = Key(category, item, subItem, name);
    if (countRows(db, key) < 1) return fallback;
    std::string value = "-1";
    db << "select value from example where key = :key", soci::use(key), soci::into(value);
    return std::atoi(value.c_str());
}
