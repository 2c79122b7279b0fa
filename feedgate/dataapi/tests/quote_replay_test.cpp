// The tick replay test entry point: one tick's effect on a quote, the row
// text, and whole runs over a test database.

#include "feedgate/dataapi/quote_replay.h"

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "api_fixture.h"
#include "feedgate/api/feedgate_api.h"
#include "feedgate/store/database.h"
#include "feedgate/store/db_mgr.h"

using feedgate::dataapi::ApplyReplayTick;
using feedgate::dataapi::ReplayQuoteRow;
using feedgate::dataapi::ReplayTick;

namespace {

// Packed record fields are compared as copies: gtest takes references, and
// the record's 64-bit fields may be misaligned for one.
template <class T>
T packed(T field) {
    return field;
}

// The replay tests start from this quote: a last close of 1000 and no trades yet, so the first
// tick applied to it sets open, high and low. Totals such as the volume start at zero, which the
// sums checked below rely on.
stQuoteExt freshQuote() {
    stQuoteExt q;
    q.quote.cid = 1600001;
    q.quote.last_close = 1000;
    return q;
}

TEST(ReplayTick, DepthFollowsTheSideOfTheTick) {
    // The low two bits of the side choose where the tick's price lands in the book. With 2 the
    // price becomes the best ask, so 1010 gives 1009/1010; with 1 it becomes the best bid, giving
    // 1010/1011; 0 and 3 leave it between the two, giving 1009/1011. Side 6 checks the mask: 6 & 3
    // is 2, so it must act like 2.
    struct Case {
        std::uint32_t side;
        std::int32_t buy1, sell1;
    } cases[] = {{2, 1009, 1010}, {1, 1010, 1011}, {0, 1009, 1011}, {3, 1009, 1011}, {6, 1009, 1010}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.side);
        stQuoteExt q = freshQuote();
        // The tick's values are price, volume, amount, side and deal count, with the amount being
        // 1010 * 100. The last argument is the random source for the depth volumes; a constant 0
        // keeps the run repeatable, and only prices matter here.
        ApplyReplayTick(q, {1010, 100, 101000, c.side, 1}, 20240102093000000ULL, [] { return 0; });
        for (int level = 0; level < 5; ++level) {
            // Each level lies one price unit further out: for side 2, level index 4 is 1005 on the
            // buy side and 1014 on the sell side.
            EXPECT_EQ(q.quote.buy_price[level], c.buy1 - level);
            EXPECT_EQ(q.quote.sell_price[level], c.sell1 + level);
        }
        EXPECT_EQ(q.quote.last_inout, c.side & 3u);
    }
}

// Three ticks tell running totals from values of the latest tick. Volume, amount and deal count
// add up over the ticks, while last, last_volume and the two deltas describe only the third.
TEST(ReplayTick, FirstTickOpensLaterTicksAccumulate) {
    stQuoteExt q = freshQuote();
    ApplyReplayTick(q, {1010, 200, 202000, 2, 3}, 20240102093000000ULL, [] { return 0; });
    EXPECT_EQ(q.quote.open, 1010);
    EXPECT_EQ(q.quote.high, 1010);
    EXPECT_EQ(q.quote.low, 1010);
    EXPECT_EQ(packed(q.quote.volume), 200);
    EXPECT_EQ(packed(q.quote.out_volume), 200);  // a buy at the ask
    EXPECT_EQ(packed(q.quote.in_volume), 0);
    // The deal count 0x1000002 has a bit set above the low 24, so it must count as 2, and the
    // total becomes 3 + 2 + 1 = 6.
    ApplyReplayTick(q, {990, 50, 49500, 1, 0x1000002}, 20240102093100000ULL, [] { return 0; });
    // Side 0 names no direction, yet its volume goes to in_volume with that of side 1: 50 + 30 =
    // 80. Only the first tick's 200 is in out_volume.
    ApplyReplayTick(q, {1020, 30, 30600, 0, 1}, 20240102093200000ULL, [] { return 0; });
    EXPECT_EQ(q.quote.open, 1010);
    EXPECT_EQ(q.quote.high, 1020);
    EXPECT_EQ(q.quote.low, 990);
    EXPECT_EQ(q.quote.last, 1020);
    EXPECT_EQ(packed(q.quote.volume), 280);
    // The sum of the three amounts: 202000 + 49500 + 30600.
    EXPECT_EQ(packed(q.quote.amount), 282100);
    EXPECT_EQ(q.quote.deal_count, 6);  // the count's low 24 bits only
    EXPECT_EQ(packed(q.quote.out_volume), 200);
    EXPECT_EQ(packed(q.quote.in_volume), 80);
    EXPECT_EQ(q.quote.last_volume, 30u);
    EXPECT_EQ(q.amount_delta, 30600u);
    EXPECT_EQ(q.deal_count_delta, 1);
    EXPECT_EQ(packed(q.quote.time), 20240102093200000ULL);
}

TEST(ReplayTick, DepthVolumesAreBetweenNothingAndTwiceTheTick) {
    stQuoteExt q = freshQuote();
    // The 7 differs from both possible extremes, 0 and 200, so any write to this level would show.
    q.quote.buy_volume[0] = 7;
    // RAND_MAX is the largest value the random source can give and must map to twice the tick's
    // volume, 2 * 100 = 200.
    ApplyReplayTick(q, {1010, 100, 101000, 0, 1}, 1, [] { return RAND_MAX; });
    for (int level = 1; level < 5; ++level) {
        EXPECT_EQ(packed(q.quote.buy_volume[level]), 200);
        EXPECT_EQ(packed(q.quote.sell_volume[level]), 200);
    }
    EXPECT_EQ(packed(q.quote.buy_volume[0]), 7);  // level 1 is left alone
    ApplyReplayTick(q, {1010, 100, 101000, 0, 1}, 2, [] { return 0; });
    // The 200 left by the first tick has become 0, so depth volumes are set again on each tick and
    // not added up.
    EXPECT_EQ(packed(q.quote.sell_volume[4]), 0);
}

TEST(ReplayTick, RowHoldsTheThirtyNineQuoteValues) {
    stQuoteExt q = freshQuote();
    ApplyReplayTick(q, {1010, 200, 202000, 2, 3}, 20240102093000000ULL, [] { return 0; });
    const std::string row = ReplayQuoteRow(q.quote);
    // With a start position of 0, rfind can match only at the front, which makes this a prefix
    // check. It also fixes the order of the leading columns: id, time, last price, volume, amount.
    ASSERT_EQ(row.rfind("insert into t_quote values(1600001,20240102093000000,1010,200,202000,", 0), 0u) << row;
    ASSERT_EQ(row.substr(row.size() - 2), ");");
    // Thirty-nine values need 38 separators; the count holds because the values themselves contain
    // no comma.
    EXPECT_EQ(std::count(row.begin(), row.end(), ','), 38);
}

// Whole runs through the export.
class Replay : public dataapitest::ApiTest {
protected:
    void SetUp() override {
        ApiTest::SetUp();
        set_request_networkio_option(false);
        share_ = dataapitest::world().commodities().back().id;
        testDb_ = path("/replay.db");
    }
    void TearDown() override {
        set_request_networkio_option(true);
        ApiTest::TearDown();
    }
    // Writes a source database with closing prices for the share under test and for commodity 999.
    // The deals are appended as raw SQL statements, so an empty string leaves t_deal with no rows.
    void makeTestDb(const std::string& deals) {
        execOn("/replay.db",
               "create table t_quote(commodity_id integer, last_close integer);"
               "create table t_deal(commodity_id integer, time integer, price integer, volume integer, amount "
               "integer, side integer, c6 integer, count integer, c8 integer, c9 integer, c10 integer);"
               "insert into t_quote values(" + std::to_string(share_) + ", 1000);"
               "insert into t_quote values(999, 500);" + deals);
    }
    // A t_quote of the replay's own 39 columns in the dynamic database.
    void useReplayQuoteTable() {
        // The loop adds c1 to c38 after commodity_id, which makes 39. A column's number is its
        // zero-based place in the row, so c2 holds the third value, the last price.
        std::string columns = "commodity_id integer";
        for (int i = 1; i < 39; ++i) columns += ", c" + std::to_string(i) + " integer";
        // The create statement sits inside a single-quoted SQL literal, so the column list must
        // contain no single quotes. Tests call this before the replay starts, so that the changed
        // statement is in place by then.
        execOn("/Data/talvor_config.dat", "update sql_statement set sql = 'create table t_quote(" + columns +
                                              ");' where name = 't_quote';");
        CloseDB();
    }
    // Runs the replay on a thread of its own and waits for its end, so the result can be read
    // without a lock. The 99 matches neither result the tests expect, 0 or -1, and so shows up a
    // result that was never set.
    int run(stTestQuoteReplay& control) {
        std::strncpy(control.database, testDb_.c_str(), sizeof control.database - 1);
        int result = 99;
        std::thread t([&] { result = procAddTestQuoteToBuffer(&control); });
        t.join();
        return result;
    }
    // The query must return a count in its first column; a query without a row reads as false.
    bool dynamicHas(const std::string& sql) {
        auto db = g_dbmgr.GetDynamicDB();
        auto q = db->prepare(sql);
        return q.step() && q.getInt64(0) > 0;
    }

    // The callback is a plain function pointer with no room for a context, so its record has to be
    // static. It therefore outlives a single test, and each test that reads it clears it first,
    // before the replay thread starts. The mutex is needed because the callback writes while the
    // test thread may be reading.
    static std::mutex progressMutex;
    static std::vector<std::string> progress;
    static void onProgress(int first, const char* text) {
        std::lock_guard lock(progressMutex);
        progress.push_back(std::to_string(first) + " " + text);
    }
    // Returns a copy made under the lock, so the caller can compare it while the replay goes on
    // adding entries.
    static std::vector<std::string> progressSeen() {
        std::lock_guard lock(progressMutex);
        return progress;
    }

    std::uint32_t share_ = 0;
    std::string testDb_;
};
std::mutex Replay::progressMutex;
std::vector<std::string> Replay::progress;

// Three ticks at two different times, one of them for commodity 999. The share's own two ticks
// give a volume of 200 + 100 and an amount of 202000 + 100500.
TEST_F(Replay, TicksReachTheManagersAndTheDynamicDatabase) {
    useReplayQuoteTable();
    const std::string s = std::to_string(share_);
    makeTestDb("insert into t_deal values(" + s + ", 20240102093000000, 1010, 200, 202000, 2, 0, 3, 0, 0, 0);"
               "insert into t_deal values(999, 20240102093000000, 510, 10, 5100, 1, 0, 1, 0, 0, 0);"
               "insert into t_deal values(" + s + ", 20240102093100000, 1005, 100, 100500, 1, 0, 2, 0, 0, 0);");
    progress.clear();
    stTestQuoteReplay control;
    control.run_state = 2;
    control.progress = &Replay::onProgress;
    EXPECT_EQ(run(control), 0);
    // Progress comes once per distinct time, not per tick: two ticks share 093000 and yield one
    // entry. The text is the hour, minute and second part of the tick's time.
    EXPECT_EQ(progressSeen(), (std::vector<std::string>{"0 Last Quote Time:093000", "0 Last Quote Time:093100"}));

    const auto quote = FetchQuoteData(share_);
    EXPECT_EQ(quote->quote.last, 1005);
    EXPECT_EQ(packed(quote->quote.volume), 300);
    EXPECT_EQ(packed(quote->quote.amount), 302500);
    EXPECT_EQ(quote->quote.high, 1010);
    EXPECT_EQ(quote->quote.low, 1005);
    EXPECT_EQ(packed(quote->quote.time), 20240102093100000ULL);

    EXPECT_TRUE(dynamicHas("select count(*) from sqlite_master where name = 't_quote_bak';"));
    // The stored row carries the price of the share's last tick, not that of its first.
    EXPECT_TRUE(dynamicHas("select count(*) from t_quote where commodity_id = " + s + " and c2 = 1005;"));
    // The commodity the table does not know is skipped.
    EXPECT_FALSE(dynamicHas("select count(*) from t_quote where commodity_id = 999;"));
}

TEST_F(Replay, EmptyTickTableReplaysNothing) {
    makeTestDb("");
    stTestQuoteReplay control;
    control.run_state = 2;  // no progress callback: none is called
    EXPECT_EQ(run(control), 0);
    // A run with ticks leaves this table behind, so its absence shows that an empty run did not
    // get as far as preparing the quote table.
    EXPECT_FALSE(dynamicHas("select count(*) from sqlite_master where name = 't_quote_bak';"));
}

TEST_F(Replay, PauseHoldsTheCurrentTime) {
    useReplayQuoteTable();
    const std::string s = std::to_string(share_);
    makeTestDb("insert into t_deal values(" + s + ", 20240102093000000, 1010, 200, 202000, 2, 0, 3, 0, 0, 0);"
               "insert into t_deal values(" + s + ", 20240102093100000, 1005, 100, 100500, 1, 0, 2, 0, 0, 0);");
    progress.clear();
    stTestQuoteReplay control;
    // In these tests a run_state of 1 pauses the replay, 2 lets it run and 0 stops it.
    control.run_state = 1;
    control.progress = &Replay::onProgress;
    std::strncpy(control.database, testDb_.c_str(), sizeof control.database - 1);
    std::atomic<int> result{99};
    // Taken before the thread starts, because the counter may already stand above zero from an
    // earlier run; only the growth since then is compared.
    const std::uint64_t paused_from = feedgate::dataapi::ReplayPausedPasses();
    // The run helper would block until the end, but here the state has to change while the replay
    // is under way. The thread uses control and result by reference, so it must be joined before
    // they go out of scope.
    std::thread t([&] { result = procAddTestQuoteToBuffer(&control); });
    // Three paused rounds go by without a replayed time.
    EXPECT_TRUE(dataapitest::waitFor([&] { return feedgate::dataapi::ReplayPausedPasses() >= paused_from + 3; }));
    EXPECT_TRUE(progressSeen().empty());
    // The replay thread reads this plain integer at the same time, so the store has to be atomic
    // to avoid a data race.
    std::atomic_ref<std::int32_t>(control.run_state).store(2);
    EXPECT_TRUE(dataapitest::waitFor([] { return !progressSeen().empty(); }));
    // Stopped during the pause after the first time: the second is never replayed.
    std::atomic_ref<std::int32_t>(control.run_state).store(0);
    t.join();
    // A run that is stopped early still returns 0; -1 is for errors.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(progressSeen(), std::vector<std::string>{"0 Last Quote Time:093000"});
}

TEST_F(Replay, DatabaseErrorBeforeTheStepsEndsTheRun) {
    // The database opens but has neither t_quote nor t_deal, so the failure comes from reading the
    // tables.
    execOn("/replay.db", "create table other(x integer);");
    stTestQuoteReplay control;
    control.run_state = 2;
    EXPECT_EQ(run(control), -1);
    EXPECT_NE(allLogs().find("procAddTestQuoteToBuffer, "), std::string::npos);
}

TEST_F(Replay, TestUnitChangesNothing) {
    const std::string before = allLogs();
    TestUnit();
    EXPECT_EQ(allLogs(), before);
}

}  // namespace
