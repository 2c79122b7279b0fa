/*
 * Drives an EvaluateRun with a made-up bar source and a made-up test, and checks what it posts and
 * what it leaves in results(). The run works on its own thread, so a test starts it, waits for the
 * end message or for the gate, and calls wait() before it reads the results. Messages are gathered
 * under a mutex, and the gate holds one commodity so that a run can be interrupted at a known
 * point.
 */
#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "evaldesk/runs/evaluate_run.h"
#include "evaldesk/runs/run_messages.h"
#include "testkit/support/wait_for.h"

namespace {

using evaldesk::EvaluateRun;

// Commodity 1 has no bars, 4 fails its test; every other commodity makes
// `id` trades of 100 profit each. The test of `gateId` waits for `open`.
class EvaluateRunTest : public ::testing::Test {
protected:
    // The callables keep a pointer to the fixture, so the run must end before the fixture does; as
    // a local of the test body it does.
    EvaluateRun make() {
        return EvaluateRun(
            [this](uint32_t id, uintptr_t wparam) {
                std::lock_guard lock(m_mutex);
                m_messages.emplace_back(id, wparam);
            },
            [](unsigned id, eTimePeriod_T, eDividedInfo_T mode, int64_t, int64_t) {
                auto data = std::make_shared<stKchartFetchData>();
                // Bars come only for DIVIDED_FORWARD, so a run that asked for another mode would
                // end without results.
                if (id != 1 && mode == DIVIDED_FORWARD) data->items.resize(5);
                return data;
            },
            [this](const evaldesk::EvaluateRequest& request) {
                seenDays = request.option.test_days;
                return [this](unsigned id, const stKchartFetchData&, stTradeTestResult& r,
                              std::vector<stTradeTestResultDetail>& trades) {
                    if (id == gateId) {
                        // Set before the wait, so the test knows the worker is inside this
                        // commodity and cannot leave it yet.
                        reached = true;
                        while (!open) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    }
                    if (id == 4) return false;
                    r.commodity_id = id;
                    r.capital = 1000;
                    r.trades = r.wins = static_cast<int>(id);
                    r.gross_profit = r.net_profit = 100.0 * id;
                    r.begin_time = 0;
                    // The ranges differ, two days for commodity 2 and three for 3, which lets the
                    // overall row show whose range it took.
                    r.end_time = 86400 * static_cast<int64_t>(id);
                    trades.assign(id, stTradeTestResultDetail{});
                    return true;
                };
            });
    }
    // Looks through all messages so far, so an end message left from an earlier run would count
    // too.
    bool done() {
        std::lock_guard lock(m_mutex);
        return std::find(m_messages.begin(), m_messages.end(), std::pair<uint32_t, uintptr_t>{
                                                                    evaldesk::UM_WORKER_PROGRESS, 0}) != m_messages.end();
    }
    size_t steps() {
        std::lock_guard lock(m_mutex);
        return static_cast<size_t>(std::count(m_messages.begin(), m_messages.end(),
                                              std::pair<uint32_t, uintptr_t>{evaldesk::UM_TEST_STEP, 0}));
    }
    static evaldesk::EvaluateRequest request(std::vector<uint32_t> ids) {
        evaldesk::EvaluateRequest r;
        r.option.test_days = 730;
        r.commodities = std::move(ids);
        return r;
    }

    // A plain number, because it is set before the run starts; the flags below change while the
    // worker runs and are atomic. No test uses commodity 0, so 0 means no gate.
    unsigned gateId = 0;
    std::atomic<int> seenDays{0};
    std::atomic<bool> reached{false}, open{false};
    std::mutex m_mutex;
    std::vector<std::pair<uint32_t, uintptr_t>> m_messages;
};

TEST_F(EvaluateRunTest, OverallRowFirstOverTheCommoditiesWithResults) {
    EvaluateRun run = make();
    run.start(request({1, 2, 3, 4}));
    ASSERT_TRUE(testkit::waitFor([&] { return done(); }));
    run.wait();
    // A step for every commodity tested, with a result or without, then the end.
    const std::pair<uint32_t, uintptr_t> step{evaldesk::UM_TEST_STEP, 0};
    // Comparing the whole list without the lock is possible only after wait(), when nothing is
    // posted any more.
    EXPECT_EQ(m_messages, (std::vector<std::pair<uint32_t, uintptr_t>>{
                              step, step, step, step, {evaldesk::UM_WORKER_PROGRESS, 0}}));
    EXPECT_EQ(seenDays, 730);
    const auto& results = run.results();
    ASSERT_EQ(results.summaries.size(), 3u);
    ASSERT_EQ(results.trades.size(), 2u);
    // Trades have no entry for the overall row, so index 1 here is commodity 3, whose summary has
    // index 2.
    EXPECT_EQ(results.trades[1].size(), 3u);
    EXPECT_EQ(results.summaries[0].commodity_id, 0);
    EXPECT_EQ(results.summaries[0].trades, 5);
    EXPECT_EQ(results.summaries[0].test_periods, 2);  // the first contributor's range
    EXPECT_DOUBLE_EQ(results.summaries[0].net_profit, 500);
    EXPECT_EQ(results.summaries[1].commodity_id, 2);
    EXPECT_EQ(results.summaries[2].commodity_id, 3);
    EXPECT_EQ(results.summaries[2].trades_per_year, 1);  // 3 trades over 2 years
}

TEST_F(EvaluateRunTest, SingleCommodityAndNoResults) {
    EvaluateRun run = make();
    run.start(request({3}));
    ASSERT_TRUE(testkit::waitFor([&] { return done(); }));
    run.wait();
    ASSERT_EQ(run.results().summaries.size(), 1u);
    EXPECT_EQ(run.results().summaries[0].commodity_id, 3);

    // Without this, done() would find the first run's end message and return at once.
    m_messages.clear();
    run.start(request({1, 4}));
    ASSERT_TRUE(testkit::waitFor([&] { return done(); }));
    run.wait();
    // Commodity 1 has no bars and 4 fails. The run still posts its end, and the earlier results
    // are gone.
    EXPECT_TRUE(run.results().summaries.empty());
    EXPECT_TRUE(run.results().trades.empty());
}

TEST_F(EvaluateRunTest, InterruptedRunPostsNoEnd) {
    gateId = 2;
    EvaluateRun run = make();
    run.start(request({2, 3}));
    ASSERT_TRUE(testkit::waitFor([&] { return reached.load(); }));
    // Must come before the gate opens; otherwise the worker could go on to commodity 3 first.
    run.interrupt();
    open = true;
    run.wait();
    EXPECT_FALSE(run.running());
    // Checked after wait(), so a late end message cannot slip in behind it.
    EXPECT_FALSE(done());
    EXPECT_EQ(steps(), 1u) << "only the commodity under test when interrupted";
}

}  // namespace
