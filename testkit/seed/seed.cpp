/*
 * Builds the files an installation starts from: three SQLite databases and two ini files, filled
 * from a generated world and the seed options. Each database writer opens a new Db, runs the
 * schema's create statements, inserts its rows and returns the error flag that Db has gathered.
 * writeInstall runs the writers in turn and then copies the static database to the backup folder,
 * which works because the writer's Db has committed and closed by the time it returns.
 */
#include "testkit/seed/seed.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <variant>
#include <vector>

#include <sqlite3.h>

#include "testkit/httpd/finance_routes.h"
#include "testkit/seed/schema.h"
#include "testkit/world/monitor_events.h"

namespace testkit::seed {

namespace {

using Value = std::variant<std::nullptr_t, std::int64_t, double, std::string>;

// A single transaction over a newly created file. The first failure clears ok_, after which exec
// and insert do nothing, so a writer can issue all its rows unchecked and ask ok() once at the
// end.
class Db {
public:
    explicit Db(const std::string& path) {
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
        // An earlier file has to go first: the schema's plain create table statements fail on a
        // database that already holds the tables.
        std::filesystem::remove(path, ec);
        if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) ok_ = false;
        // The journal mode is set before begin because SQLite does not change it inside a
        // transaction. One transaction for the whole file spares a commit for each row.
        exec("pragma journal_mode=off; begin;");
    }
    // Commits only when nothing failed. The handle is closed in either case, since SQLite wants
    // that even after a failed open.
    ~Db() {
        if (ok_) exec("commit;");
        sqlite3_close(db_);
    }
    void exec(const std::string& sql) {
        if (!ok_) return;
        char* message = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            std::fprintf(stderr, "seed: %s: %s\n", message ? message : "?", sql.c_str());
            ok_ = false;
        }
        sqlite3_free(message);
    }
    // Binds the values to the question marks in order, so the list must follow the column order of
    // the table.
    void insert(const std::string& sql, const std::vector<Value>& values) {
        if (!ok_) return;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "seed: %s: %s\n", sqlite3_errmsg(db_), sql.c_str());
            ok_ = false;
            return;
        }
        // SQLite numbers its parameters from 1, not 0.
        int i = 1;
        for (const Value& v : values) {
            // The variant's alternative decides the column's storage type, and a nullptr becomes
            // NULL. SQLITE_TRANSIENT makes SQLite take its own copy of a text.
            if (auto n = std::get_if<std::int64_t>(&v)) sqlite3_bind_int64(stmt, i, *n);
            else if (auto d = std::get_if<double>(&v)) sqlite3_bind_double(stmt, i, *d);
            else if (auto s = std::get_if<std::string>(&v)) sqlite3_bind_text(stmt, i, s->c_str(), -1, SQLITE_TRANSIENT);
            else sqlite3_bind_null(stmt, i);
            ++i;
        }
        // An insert yields no rows, so success is SQLITE_DONE at the first step; a repeated
        // primary key, for one, ends up in this branch.
        if (sqlite3_step(stmt) != SQLITE_DONE) {
            std::fprintf(stderr, "seed: %s: %s\n", sqlite3_errmsg(db_), sql.c_str());
            ok_ = false;
        }
        // Needed on the failure path too: sqlite3_close refuses to close a connection that still
        // has unfinalized statements.
        sqlite3_finalize(stmt);
    }
    bool ok() const { return ok_; }

private:
    sqlite3* db_ = nullptr;
    bool ok_ = true;
};

// Gives an integer the exact type of Value's integer alternative, so that the conversion need not
// choose between integer and double.
std::int64_t n(std::int64_t v) { return v; }

// Splits a yyyymmdd number: 20130301 gives 2013, then 201303 % 100 = 3, then 1, hence
// "2013-03-01". The fixed width lets the texts sort as dates.
std::string dateText(int date) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date / 10000, date / 100 % 100, date % 100);
    return text;
}

}  // namespace

bool writeConfigDb(const std::string& path, const SeedOptions& options) {
    Db db(path);
    db.exec(schema::kConfigTables);
    // Numbered from 1 in list order, which puts t_quote ahead of v_quote, the view that selects
    // from it.
    int order = 0;
    for (const schema::StoredStatement& s : schema::storedStatements())
        db.insert("insert into sql_statement values(?,?,?,?);", {s.sql, s.name, s.category, n(++order)});
    // The colours of a column's states, by colour table index: column 9
    // colours state 2, which is a rise (a price above the previous close, a
    // volume ratio from 1.00 on), red (1); column 10 a fall, green (2).
    constexpr std::int64_t kRisingColour = 1, kFallingColour = 2, kPlainColour = 3;
    // The id is the table's primary key, so a repeated id in titleRows() makes the whole writer
    // report failure.
    for (const schema::TitleRow& t : schema::titleRows()) {
        db.insert("insert into title_info values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);",
                  {n(t.id), n(t.valueType), n(0), n(t.source), n(t.format), n(0), t.caption, t.table, t.field,
                   n(kRisingColour), n(kFallingColour), n(kPlainColour), std::string(), n(0), t.sortExpr});
    }
    for (const world::MonitorEventKind& e : world::kMonitorEventKinds)
        db.insert("insert into string_table values(?,?,?,'');", {std::string("MarketMonitor"), n(e.type), std::string(e.name)});
    // The paths appended below begin with a slash, so the base URL must not end with one.
    const std::string base = options.serviceBaseUrl;
    db.insert("insert into string_table values(?,?,?,'');", {std::string("HisDataDownloadURL"), n(0), base + "/data/history/"});
    db.insert("insert into string_table values(?,?,?,'');", {std::string("IndexWebServiceURL"), n(0), base});
    // The position in this array becomes the row's id (upload is 1), so reordering it changes
    // which address an id yields.
    const char* custom[] = {"/custom/state", "/custom/upload", "/custom/default", "/custom/logout", "/custom/reserved"};
    for (int i = 0; i < 5; ++i)
        db.insert("insert into string_table values(?,?,?,'');", {std::string("CustomCommodityInterfaceURL"), n(i), base + custom[i]});
    db.insert("insert into string_table values(?,?,?,'');", {std::string("StaticUpdateURL"), n(0), base + "/update/static.zip"});
    return db.ok();
}

bool writeStaticDb(const world::World& world, const std::string& path) {
    Db db(path);
    db.exec(schema::kStaticTables);
    for (const world::Exchange& e : world.exchanges()) {
        std::vector<Value> v{n(e.number), e.name, e.desc};
        // The table has four interval columns: an exchange with two sessions gets two texts and
        // two empty strings, and sessions past the fourth are not stored.
        for (std::size_t i = 0; i < 4; ++i) v.push_back(i < e.sessions.size() ? e.sessions[i].text() : std::string());
        v.push_back(n(e.tradeMins()));
        v.push_back(n(e.minIndexBegin()));
        db.insert("insert into secu_ex_info values(?,?,?,?,?,?,?,?,?);", v);
    }
    const std::string updated = dateText(world.config().lastDate) + " 08:00:00";
    for (const world::Commodity& c : world.commodities()) {
        db.insert("insert into code_info values(?,?,?,?,?,?,?,?,?,?);",
                  {n(c.id), c.code, c.name, n(c.market), n(c.exchange), n(c.type), n(c.scale), n(1), updated, n(c.blockRow)});
        if (c.kind == world::Kind::Future) db.insert("insert into code_future_info values(?,?);", {n(c.id), n(c.moneySign)});
        // Commodities without shares get no row, so v_code's left join shows NULL for them. The
        // net asset value is made up from the id and stays within 1.00 to 9.99: id 1234 gives 1.0
        // + 0.01 * 334 = 4.34.
        if (c.totalShares > 0)
            db.insert("insert into finance_info values(?,?,?,?,?,?);",
                      {n(c.id), n(c.totalShares), n(c.floatShares),
                       // The newest report's, as the finance service serves it.
                       newestReportEps(c.code, c.totalShares, world.tradingDays()),
                       1.0 + 0.01 * static_cast<double>(c.id % 900), dateText(c.listDate)});
    }
    // The five days' average volume before the world's last trading day,
    // the day the market server plays.
    const int playedDay = world.tradingDays().empty() ? 0 : world.tradingDays().back();
    // The average is the divisor of the volume ratio's sort expression, so a commodity without a
    // positive one gets no row.
    for (const world::Commodity& c : world.commodities()) {
        if (c.kind == world::Kind::Index || c.kind == world::Kind::BlockIndex) continue;
        const world::Exchange* e = world.exchange(c.exchange);
        const double average = world.fiveDayAverageVolume(c.id, playedDay);
        if (e == nullptr || average <= 0) continue;
        db.insert("insert into volume_info values(?,?,?);", {n(c.id), average, n(e->tradeMins())});
    }
    // The stored count is the number of member rows written next, and b.row links the two tables.
    for (const world::Block& b : world.blocks()) {
        db.insert("insert into block_info values(?,?,?,?,?,?,?,?,?);",
                  {n(b.row), b.blockno, b.name, n(b.indexId), n(static_cast<std::int64_t>(b.category)), n(b.typeCode),
                   n(static_cast<std::int64_t>(b.members.size())), n(1), updated});
        for (std::uint32_t m : b.members) db.insert("insert into block_code_info values(?,?,1,?);", {n(b.row), n(m), updated});
    }
    for (const world::ExRights& e : world.exRights())
        db.insert("insert into allocate_info values(?,?,?,?,?,?,?);",
                  {n(e.id), dateText(e.date), e.cashPerShare, e.bonusPerShare, e.transferPerShare, e.rightsPerShare, e.rightsPrice});
    return db.ok();
}

// Starts the user off with a single group, id 1, that has no members yet.
bool writeClientDb(const std::string& path, const SeedOptions& options) {
    Db db(path);
    db.exec(schema::kClientTables);
    db.insert("insert into block_info values(1,'',?,NULL,0,?);", {std::string("自选股"), options.user});
    return db.ok();
}

bool writeFormulaSettings(const std::string& root, const SeedOptions& options) {
    std::string host = "127.0.0.1", port = "8080";
    const std::string& base = options.serviceBaseUrl;
    const auto scheme = base.find("://");
    const std::string authority = scheme == std::string::npos ? base : base.substr(scheme + 3);
    const auto colon = authority.rfind(':');
    if (colon != std::string::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
    } else {
        host = authority;
    }
    std::error_code ec;
    std::filesystem::create_directories(root + "/sys", ec);
    std::filesystem::create_directories(root + "/Data/cloud_index", ec);
    std::ofstream settings(root + "/sys/formula_engine.ini", std::ios::trunc);
    settings << "[services]\n"
             << "update_host=" << host << "\nupdate_port=" << port << "\n"
             << "index_service_address=" << base << "\nindex_service_host=" << kIndexServiceHost << "\n"
             << "cloud_server_address=" << base << "\ncloud_index_site=" << kCloudIndexSite << "\n"
             << "cloud_data_site=" << kCloudDataSite << "\n"
             << "signing_constant=" << kSigningConstant << "\n";
    std::ofstream config(root + "/Data/cloud_index/config.ini", std::ios::trunc);
    config << "[cloud_index]\nlast_update_date=2013-03-01\n";
    return static_cast<bool>(settings) && static_cast<bool>(config);
}

bool writeInstall(const world::World& world, const std::string& root, const SeedOptions& options) {
    const std::string data = root + "/Data/";
    // The && chain stops at the first database that fails.
    bool ok = writeConfigDb(data + "talvor_config.dat", options) && writeStaticDb(world, data + "talvor_static.dat") &&
              writeClientDb(data + "talvor_client.dat", options);
    std::error_code ec;
    std::filesystem::create_directories(root + "/sys/backup", ec);
    std::filesystem::create_directories(root + "/QvTemp", ec);
    std::filesystem::copy_file(data + "talvor_static.dat", root + "/sys/backup/talvor_static.bak",
                               std::filesystem::copy_options::overwrite_existing, ec);
    // The call stands left of && ok so that the settings are written even when a database failed.
    ok = writeFormulaSettings(root, options) && ok;
    // Each filesystem call resets ec, so here it tells whether the backup copy succeeded.
    return ok && !ec;
}

}  // namespace testkit::seed
