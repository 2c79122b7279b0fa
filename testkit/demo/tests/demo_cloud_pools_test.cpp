// The demo's indicator web service gives each demo user the cloud stock
// pools of the user's indicators, as the script the data service runs into
// its indicator database; the terminal's 云指标 block lists them.

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "demo_http.h"
#include "testkit/demo/demo_world.h"
#include "testkit/support/test_environment.h"
#include "text/text.h"

namespace {

namespace fs = std::filesystem;

// The members of each pool after the data service's indicator database (its
// stockid_tab as the seed makes it) has run the script.
std::map<std::string, std::set<std::uint32_t>> poolsAfter(const std::string& script) {
    std::map<std::string, std::set<std::uint32_t>> pools;
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    char* error = nullptr;
    // The service writes in the system code page; the data service runs it
    // converted to UTF-8.
    const std::string utf8 = plat::text::toUtf8(plat::text::fromGbk(script));
    EXPECT_EQ(sqlite3_exec(db, "create table stockid_tab(ss_stockid integer, ss_stockname text);", nullptr,
                           nullptr, &error),
              SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, utf8.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_stmt* rows = nullptr;
    sqlite3_prepare_v2(db, "select ss_stockname, ss_stockid from stockid_tab;", -1, &rows, nullptr);
    while (sqlite3_step(rows) == SQLITE_ROW)
        pools[reinterpret_cast<const char*>(sqlite3_column_text(rows, 0))].insert(
            static_cast<std::uint32_t>(sqlite3_column_int64(rows, 1)));
    sqlite3_finalize(rows);
    sqlite3_close(db);
    return pools;
}

TEST(DemoCloudPools, EachDemoUserGetsThePoolsOfTheUsersCloudIndicators) {
    const fs::path folder = testkit::testFolders().temp / ("demo-cloud-pools-" + std::to_string(::getpid()));
    testkit::demo::DemoOptions options;
    options.smallWorld = true;
    options.withXmpp = false;
    options.programs = testkit::testBinFolder();
    testkit::demo::DemoWorld world(folder, options);
    ASSERT_TRUE(world.seed(false)) << world.lastError();
    ASSERT_TRUE(world.start()) << world.lastError();

    const std::string macd = "MACD(云)", signal = "MACD金叉(云)";
    for (const auto& user : testkit::demo::kDemoUsers) {
        SCOPED_TRACE(user.name);
        const DemoReply reply =
            demoGet(world.httpBase() + "/kmrinner/KMRIF/GetSqlByUserName?username=" + user.name);
        ASSERT_EQ(reply.status, 200) << reply.body;
        auto pools = poolsAfter(reply.body);
        EXPECT_FALSE(pools[macd].empty()) << reply.body;
        // A share whose DIF has just crossed over DEA stands above it.
        for (const std::uint32_t id : pools[signal]) {
            EXPECT_TRUE(pools[macd].count(id)) << id;
            const auto* c = world.world().commodity(id);
            ASSERT_NE(c, nullptr) << id;
            EXPECT_EQ(c->kind, testkit::world::Kind::AShare) << id;
        }
        // Run twice (every sign-in), the pools are not doubled.
        const auto again = poolsAfter(reply.body + reply.body);
        EXPECT_EQ(again.at(macd).size(), pools[macd].size());
    }
    world.stop();
    std::error_code ec;
    fs::remove_all(folder, ec);
}

}  // namespace
