#include "terminal/helpers/tab_data_cache.h"

#include <cstdlib>
#include <optional>
#include <string>

#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>

namespace {

// The connection and its statements, each prepared once: a position's
// values are written as the main tab loads, a few dozen at a start, and
// preparing two statements for each took longer than running them.
struct Store {
    Store() : db(soci::sqlite3, ":memory:") {
        db << "DROP TABLE IF EXISTS example";
        db << "CREATE TABLE IF NOT EXISTS example (  key TEXT NOT NULL, value TEXT NOT NULL )";
        countRows.emplace((db.prepare << "select count(*) from example where key = :key", soci::use(key),
                           soci::into(count)));
        insert.emplace((db.prepare << "insert into example( key, value) values( :key, :value)", soci::use(key),
                        soci::use(value)));
        update.emplace(
            (db.prepare << "update example set value=:value where key = :key", soci::use(value), soci::use(key)));
        select.emplace((db.prepare << "select value from example where key = :key", soci::use(key), soci::into(value)));
    }

    // Rows under `key`.
    int rows() {
        count = 0;
        countRows->execute(true);
        return count;
    }

    soci::session db;
    // The statements' parameters and results, bound where they are made.
    std::string key, value;
    int count = 0;
    std::optional<soci::statement> countRows, insert, update, select;
};

// Built once and destroyed by the run-time at process exit, which closes
// the database.
Store& store() {
    static Store s;
    return s;
}

}  // namespace

soci::session& TabDataCache::Connection() { return store().db; }

std::string TabDataCache::Key(std::uint16_t category, std::uint16_t item, std::uint16_t subItem,
                              const std::string& name) {
    return "tab" + std::to_string(category) + "-" + std::to_string(item) + "-" + std::to_string(subItem) + "-" + name;
}

void TabDataCache::SetText(std::uint16_t category, std::uint16_t item, std::uint16_t subItem, const std::string& name,
                           const std::string& text) {
    Store& s = store();
    s.key = Key(category, item, subItem, name);
    const bool stored = s.rows() >= 1;
    s.value = text;
    (stored ? s.update : s.insert)->execute(true);
}

void TabDataCache::SetInt(std::uint16_t category, std::uint16_t item, std::uint16_t subItem, const std::string& name,
                          std::int32_t value) {
    SetText(category, item, subItem, name, std::to_string(value));
}

int TabDataCache::GetInt(std::uint16_t category, std::uint16_t item, std::uint16_t subItem, const std::string& name,
                         int fallback) {
    Store& s = store();
    s.key = Key(category, item, subItem, name);
    if (s.rows() < 1) return fallback;
    s.value = "-1";
    s.select->execute(true);
    return std::atoi(s.value.c_str());
}
