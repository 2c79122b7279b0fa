/*
 * Plays recorded ticks through the data managers, one tick time per pass. procAddTestQuoteToBuffer
 * opens the test database, prepare loads quotes, commodities and times and renews t_quote, and
 * replayTime then feeds the ticks of one time to the managers and writes their rows. ReplayState
 * carries the running quotes from pass to pass, so totals, highs and lows build up. The caller's
 * run_state steers the loop: 2 replays, 1 pauses, any other value ends it.
 */
#include "feedgate/dataapi/quote_replay.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <thread>
#include <type_traits>
#include <vector>

#include "feedgate/api/feedgate_api.h"
#include "feedgate/dataapi/service_start.h"
#include "feedgate/managers/deal_data_mgr.h"
#include "feedgate/managers/history_data_mgr.h"
#include "feedgate/managers/min_data_mgr.h"
#include "feedgate/managers/pricestat_data_mgr.h"
#include "feedgate/managers/quote_data_mgr.h"
#include "feedgate/store/database.h"
#include "feedgate/store/db_mgr.h"
#include "feedgate/store/store_log.h"

namespace feedgate::dataapi {

namespace {
std::atomic<std::uint64_t> g_paused_passes{0};
}  // namespace

std::uint64_t ReplayPausedPasses() { return g_paused_passes.load(); }

namespace {

// A fraction between 0 and 2 of v from two draws.
std::int64_t depthVolume(std::int64_t v, const std::function<int()>& draw) {
    // The cast comes before the division, as integer division would give 0 for nearly every draw.
    // With fractions 0.25 and 0.5, a volume of 200 becomes 150.
    const double a = static_cast<double>(draw()) / RAND_MAX;
    const double b = static_cast<double>(draw()) / RAND_MAX;
    return static_cast<std::int64_t>(static_cast<double>(v) * (a + b));
}

}  // namespace

void ApplyReplayTick(stQuoteExt& ext, const ReplayTick& tick, std::uint64_t time, const std::function<int()>& draw) {
    stQuote_T& q = ext.quote;
    const std::int32_t p = tick.price;
    const std::int64_t v = tick.volume;
    const std::uint32_t side = tick.side & 0x3u;
    const std::int32_t count = static_cast<std::int32_t>(tick.count & 0xFFFFFFu);

    q.last_volume = static_cast<std::uint64_t>(v) & ((std::uint64_t{1} << 62) - 1);
    q.last_inout = side;
    ext.amount_delta = static_cast<std::uint64_t>(tick.amount);
    ext.deal_count_delta = count;

    // At price 100, side 2 puts the ask at 100 and the bid at 99, side 1 the bid at 100 and the
    // ask at 101, and any other side 99 and 101. The levels step outward by 1: for side 2, bids 99
    // to 95 and asks 100 to 104.
    std::int32_t buy1 = p - 1, sell1 = p + 1;
    if (side == 2) {
        sell1 = p;
    } else if (side == 1) {
        buy1 = p;
    }
    for (int level = 0; level < 5; ++level) {
        q.buy_price[level] = buy1 - level;
        q.sell_price[level] = sell1 + level;
    }
    // Level 0 keeps the volumes it had. The four other levels take two draws for each side, buy
    // first, so a scripted draw must supply 16 numbers per tick.
    for (int level = 1; level < 5; ++level) {
        q.buy_volume[level] = depthVolume(v, draw);
        q.sell_volume[level] = depthVolume(v, draw);
    }

    // A buy at the ask counts as outer volume (column 89), anything else as
    // inner volume (column 88).
    // Set by name: the packed record's 64-bit fields may be misaligned for a reference.
    const auto setSideTotal = [&q, side](std::int64_t total) {
        if (side == 2)
            q.out_volume = total;
        else
            q.in_volume = total;
    };
    // Time 0 marks a quote without a tick: the first one sets the totals and later ones add. After
    // 5 at 100 and then 2 at 103, volume is 7, open and low are 100 and high is 103.
    if (q.time == 0) {
        q.volume = v;
        q.amount = tick.amount;
        q.deal_count = count;
        q.open = q.high = q.low = p;
        setSideTotal(v);
    } else {
        q.volume += v;
        q.amount += tick.amount;
        q.deal_count += count;
        setSideTotal((side == 2 ? q.out_volume : q.in_volume) + v);
        if (p > q.high) q.high = p;
        if (p < q.low) q.low = p;
    }
    q.last = p;
    // Must come after the branch above, which reads the old time to recognise the first tick.
    q.time = time;
}

std::string ReplayQuoteRow(const stQuote_T& q) {
    // The insert names no columns, so this order has to match that of t_quote: 10 values, then
    // four runs of 5 levels, then 9, which makes 39.
    std::vector<std::int64_t> values = {q.cid, static_cast<std::int64_t>(q.time), q.last, q.volume, q.amount,
                                        q.open_interest, q.last_close, q.open, q.high, q.low};
    // By index and as copies, not by range, std::size or push_back's
    // reference: the packed record's arrays may be misaligned for those.
    constexpr std::size_t kLevels = std::extent_v<decltype(stQuote_T::buy_price)>;
    for (std::size_t level = 0; level < kLevels; ++level) values.push_back(q.buy_price[level]);
    for (std::size_t level = 0; level < kLevels; ++level) values.push_back(q.sell_price[level]);
    for (std::size_t level = 0; level < kLevels; ++level) values.push_back(std::int64_t{q.buy_volume[level]});
    for (std::size_t level = 0; level < kLevels; ++level) values.push_back(std::int64_t{q.sell_volume[level]});
    values.insert(values.end(), {q.in_volume, q.out_volume, static_cast<std::int64_t>(q.last_volume), q.settle,
                                 q.open_volume, q.close_volume, q.deal_count, q.income_rate, q.increase_speed});
    std::string row = "insert into t_quote values(";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) row += ",";
        row += std::to_string(values[i]);
    }
    return row + ");";
}

namespace {

// Both maps are keyed by commodity id; times holds the distinct tick times in ascending order,
// which is the order of replay.
struct ReplayState {
    std::map<std::uint32_t, stQuoteExt> quotes;
    std::map<std::uint32_t, std::shared_ptr<stCommodity>> commodities;
    std::vector<std::uint64_t> times;
};

// run_state is a plain field of the caller's struct; atomic_ref lets the loop read it atomically
// while another thread changes it.
std::int32_t runState(stTestQuoteReplay* control) {
    return std::atomic_ref<std::int32_t>(control->run_state).load();
}

// Steps 1-4 of a run: the test database's quotes and tick times, and a
// fresh t_quote in the dynamic database. Throws DbError.
void prepare(fgstore::Database& test, ReplayState& state) {
    {
        auto rows = test.prepare("SELECT commodity_id, last_close FROM t_quote;");
        while (rows.step()) {
            const auto id = static_cast<std::uint32_t>(rows.getInt64(0));
            stQuoteExt quote;
            quote.quote.cid = id;
            quote.quote.last_close = rows.getInt(1);
            state.quotes[id] = quote;
            // An id the commodity manager doesn't know still gets a record here; replayTime leaves
            // out those whose id is 0.
            state.commodities[id] = FetchCommodityData(id);
        }
    }
    {
        auto rows = test.prepare("select distinct time from t_deal order by time;");
        while (rows.step()) state.times.push_back(static_cast<std::uint64_t>(rows.getInt64(0)));
    }
    // Leaves before the rename, so a test database with nothing to replay doesn't touch the
    // dynamic t_quote.
    if (state.quotes.empty() || state.times.empty()) return;
    std::string create;
    if (auto config = g_dbmgr.GetConfigDB()) {
        auto rows = config->prepare(
            "select sql from sql_statement where name = 't_quote' and category like '%dynamic%';");
        if (rows.step()) create = rows.getText(0);
    }
    if (create.empty()) return;
    auto dynamic = g_dbmgr.GetDynamicDB();
    if (!dynamic) throw fgstore::DbError("dynamic database not available");
    // The old table has to give up its name before the create statement can use it; its rows stay
    // in t_quote_bak.
    dynamic->execScript("alter table t_quote rename to t_quote_bak;");
    dynamic->execScript(create);
}

// Step 6: every tick of time T. Throws DbError.
void replayTime(fgstore::Database& test, ReplayState& state, std::uint64_t time, stTestQuoteReplay* control) {
    // Keeps the last nine digits: a time ending in 093015250 gives 93015250, and the progress
    // text, after division by 1000, shows 093015.
    const auto of_day = static_cast<int>(time % 1000000000ULL);
    char sql[128];
    std::snprintf(sql, sizeof sql, "select * from t_deal where time %% 1000000000 = %d;", of_day);
    auto rows = test.prepare(sql);
    char progress[64];
    std::snprintf(progress, sizeof progress, "Last Quote Time:%06d", of_day / 1000);
    if (control->progress) control->progress(0, progress);

    std::string batch;
    static const std::function<int()> draw = [] { return std::rand(); };
    while (rows.step()) {
        const auto id = static_cast<std::uint32_t>(rows.getInt64(0));
        auto quote = state.quotes.find(id);
        auto commodity = state.commodities.find(id);
        if (quote == state.quotes.end() || commodity == state.commodities.end() || !commodity->second ||
            commodity->second->id == 0)
            continue;
        ReplayTick tick;
        // Columns are read by position from "select *", so t_deal must keep id, price, volume,
        // amount, side and count at 0, 2, 3, 4, 5 and 7.
        tick.price = rows.getInt(2);
        tick.volume = rows.getInt64(3);
        tick.amount = rows.getInt64(4);
        tick.side = static_cast<std::uint32_t>(rows.getInt64(5));
        tick.count = static_cast<std::uint32_t>(rows.getInt64(7));
        stQuoteExt& ext = quote->second;
        // Comes before the row and the manager calls, which all take the updated quote. ext refers
        // into state, so the next tick of this id continues from it.
        ApplyReplayTick(ext, tick, time, draw);
        batch += ReplayQuoteRow(ext.quote) + "\r\n";
        CQuoteDataMgr::Instance().SaveQuotes(&ext.quote, 1, std::string());
        CDealDataMgr::Instance().AddQuote(commodity->second, ext);
        CMinDataMgr::Instance().AddQuote(commodity->second, ext);
        CPriceStatDataMgr::Instance().AddQuote(commodity->second, ext);
        CHistoryDataMgr::Instance().AddQuoteBar(ext.quote);
        std::this_thread::yield();
    }
    auto dynamic = g_dbmgr.GetDynamicDB();
    if (!dynamic) throw fgstore::DbError("dynamic database not available");
    // One transaction for all rows of this time. If it throws, the managers have already taken the
    // ticks; only the table rows are rolled back, by the caller.
    dynamic->execScript("begin;" + batch + "commit;");
}

}  // namespace

}  // namespace feedgate::dataapi

// Blocks its thread for the whole replay, pausing a second between times. Returns -1 when opening
// or preparing fails, and 0 for a null control, a finished run or a stopped one.
int procAddTestQuoteToBuffer(stTestQuoteReplay* control) {
    using namespace feedgate::dataapi;
    EnsureDataService();
    if (!control) return 0;
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    // One byte longer than the field and zeroed, so the path ends in a NUL even when database is
    // filled to its last character.
    char path[sizeof control->database + 1] = {};
    std::memcpy(path, control->database, sizeof control->database);

    fgstore::Database test;
    ReplayState state;
    try {
        test.open(path);
        prepare(test, state);
    } catch (const std::exception& e) {
        fgstore::logError(std::string("procAddTestQuoteToBuffer, ") + e.what() + "\r\n");
        return -1;
    }

    std::size_t next = 0;
    while (next < state.times.size()) {
        const std::int32_t run = runState(control);
        if (run == 2) {
            try {
                replayTime(test, state, state.times[next], control);
            } catch (const std::exception& e) {
                // A script that failed after its "begin" may leave the transaction open, which
                // would upset the next one. The failed time isn't retried, since next advances
                // after the catch as well.
                if (auto dynamic = g_dbmgr.GetDynamicDB()) dynamic->rollbackQuietly();
                fgstore::logError(std::string(e.what()) + "\r\n");
            }
            // The pause between two replayed times; none after the last.
            if (++next < state.times.size()) std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        } else if (run == 1) {
            // next stays put during a pause, so the replay resumes at the same time. The round is
            // counted after the sleep, when it is complete.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            feedgate::dataapi::g_paused_passes.fetch_add(1);
        } else {
            break;
        }
    }
    return 0;
}
