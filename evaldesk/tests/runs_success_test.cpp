/*
 * Runs a success test without any window, feeding it canned bars and a scripted tester and
 * recording the messages it sends. A test sets the stocks, starts the run, waits for the final
 * message and then for the run itself, and only then reads records and details. The recorded
 * messages are shared between the run's side and the test, so they sit behind a mutex, while two
 * atomic flags hold one chosen stock in the tester for the interruption case. The input checks are
 * tried separately as a plain table.
 */
#include <atomic>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "evaldesk/runs/run_messages.h"
#include "evaldesk/runs/success_test_run.h"
#include "testkit/support/wait_for.h"

namespace {

using evaldesk::SuccessTestRun;

// Stocks above 100 have no bars; even stocks give no result; odd stocks
// one successful entry per 1 of their id; the tester of `gateId` waits.
class SuccessTestRunTest : public ::testing::Test {
protected:
    // The three callables are the message sink, the bar source and a factory that turns a request
    // into a tester. They capture the fixture, so a run must not outlive it; each test keeps its
    // run as a local.
    SuccessTestRun make() {
        return SuccessTestRun(
            [this](uint32_t id, uintptr_t wparam) {
                std::lock_guard lock(m_mutex);
                m_messages.emplace_back(id, wparam);
            },
            [](unsigned id, eTimePeriod_T, eDividedInfo_T, int64_t, int64_t) {
                auto data = std::make_shared<stKchartFetchData>();
                // Beyond 100 the result is a valid object with no items, not a null pointer.
                if (id <= 100) data->items.resize(2);
                return data;
            },
            [this](const evaldesk::SuccessTestRequest& request) {
                // The target is copied out of the request, so the tester does not depend on how
                // long the request lives.
                const float target = request.param.target_profit;
                return [this, target](unsigned id, const stKchartFetchData&, tagEXPL_RESULT& r,
                                      std::vector<tagEXPL_ENTER_DETAIL>& details) {
                    // Tells the test that this stock has been reached, then holds the run until
                    // `open` turns true.
                    if (id == gateId) {
                        reached = true;
                        while (!open) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    }
                    // Returns before touching the record or the details, so an even stock keeps
                    // what the run prepared for it.
                    if (id % 2 == 0) return false;
                    r.signal_count = static_cast<int>(id);
                    r.success_count = static_cast<int>(id);
                    r.best_gain = target;
                    details.assign(id, tagEXPL_ENTER_DETAIL{});
                    return true;
                };
            });
    }
    std::vector<std::pair<uint32_t, uintptr_t>> messages() {
        std::lock_guard lock(m_mutex);
        return m_messages;
    }
    static evaldesk::SuccessTestRequest request() {
        evaldesk::SuccessTestRequest r;
        r.param.target_profit = 12;
        return r;
    }

    // A plain value read by the tester, so set it before start(). The default 0 matches no stock
    // used here and nothing waits.
    unsigned gateId = 0;
    std::atomic<bool> reached{false}, open{false};
    std::mutex m_mutex;
    std::vector<std::pair<uint32_t, uintptr_t>> m_messages;
};

TEST_F(SuccessTestRunTest, RecordsFollowTheCandidates) {
    SuccessTestRun run = make();
    // The return value tells whether the list changed: a new run has no stocks, so an empty list
    // changes nothing.
    EXPECT_FALSE(run.setStocks({}));
    ASSERT_TRUE(run.setStocks({3, 4, 101}));
    run.start(request());
    ASSERT_TRUE(testkit::waitFor([&] { return !messages().empty() && messages().back().first == evaldesk::UM_WORKER_PROGRESS; }));
    // The final message can arrive while the run is still winding down; wait() makes the records
    // settled before they are read.
    run.wait();
    // Stock 4 without a result and stock 101 without bars still post a step each, which keeps the
    // progress at one per stock.
    const std::vector<std::pair<uint32_t, uintptr_t>> expected = {
        {evaldesk::UM_TEST_STEP, 0}, {evaldesk::UM_TEST_STEP, 0}, {evaldesk::UM_TEST_STEP, 0},
        {evaldesk::UM_WORKER_PROGRESS, 0}};
    EXPECT_EQ(messages(), expected);
    ASSERT_EQ(run.records().size(), 3u);
    EXPECT_EQ(run.records()[0].commodity_id, 3u);
    EXPECT_EQ(run.records()[0].success_count, 3);
    EXPECT_EQ(run.records()[0].best_gain, 12.0f);
    EXPECT_EQ(run.records()[1].commodity_id, 4u);  // no result: the zeroed record stays
    EXPECT_EQ(run.records()[1].signal_count, 0);
    EXPECT_EQ(run.records()[2].signal_count, 0);  // no bars
    EXPECT_EQ(run.details().at(3).size(), 3u);
    // at() throws for a missing key, so this also checks that a stock without bars has an entry,
    // only an empty one.
    EXPECT_TRUE(run.details().at(101).empty());

    // The same stocks keep the results; other stocks, even as many, start empty.
    EXPECT_FALSE(run.setStocks({3, 4, 101}));
    EXPECT_EQ(run.records()[0].success_count, 3);
    // The same three ids in another order count as a new list, because records are matched to
    // stocks by position.
    EXPECT_TRUE(run.setStocks({4, 3, 101}));
    EXPECT_EQ(run.records()[1].commodity_id, 3u);
    EXPECT_EQ(run.records()[1].success_count, 0);
    EXPECT_TRUE(run.details().at(3).empty());
}

TEST_F(SuccessTestRunTest, InterruptedTestEndsSilentlyAndANewOneRuns) {
    gateId = 5;
    SuccessTestRun run = make();
    run.setStocks({1, 5, 7});
    run.start(request());
    // Once stock 5 is in the tester, stock 1 is done and 7 has not begun. The interruption has to
    // come before the gate opens, or 7 could still be tested.
    ASSERT_TRUE(testkit::waitFor([&] { return reached.load(); }));
    run.interrupt();
    open = true;
    run.wait();
    EXPECT_FALSE(run.running());
    // Steps may have been posted, but an interrupted run must not send the final message.
    for (const auto& m : messages()) EXPECT_EQ(m.first, evaldesk::UM_TEST_STEP);
    EXPECT_EQ(run.records()[0].success_count, 1);
    EXPECT_EQ(run.records()[2].success_count, 0);

    // `open` stays true from before, so this run passes stock 5 without stopping.
    run.start(request());
    ASSERT_TRUE(testkit::waitFor([&] { return messages().back().first == evaldesk::UM_WORKER_PROGRESS; }));
    run.wait();
    EXPECT_EQ(run.records()[2].success_count, 7);
    // The report and the chart read the finished records.
    const std::wstring report = evaldesk::build_success_report(run.records());
    // 1 + 5 + 7 = 13. Adding to the interrupted run's result for stock 1 would give 14, so the
    // second run has to start from zeroed records.
    EXPECT_NE(report.find(L"共发出指示：13  成功指示：13"), std::wstring::npos);
}

TEST(SuccessTestInputs, FirstFailingCheck) {
    // An empty message means accepted. The second and third rows sit on the limits, with equal
    // begin and end times allowed, and each later row breaks one rule. 0.01f widened to double is
    // slightly below 0.01, so the second row also depends on how the lower limit is compared.
    struct Case {
        int period;
        float profit;
        int settle;
        int64_t begin, end;
        bool condition;
        const wchar_t* message;
    } cases[] = {
        {20, 10, 1, 0, 100, true, L""},
        {1, 0.01f, 0, 5, 5, true, L""},
        {1000, 300, 10, 0, 1, true, L""},
        {0, 10, 1, 0, 100, true, L"请输入一个1和1000之间的整数。"},
        {1001, 10, 1, 0, 100, true, L"请输入一个1和1000之间的整数。"},
        {20, 0.001f, 1, 0, 100, true, L"请输入一个0.01和300之间的数。"},
        {20, 301, 1, 0, 100, true, L"请输入一个0.01和300之间的数。"},
        {20, 10, 11, 0, 100, true, L"请输入一个0和10之间的整数。"},
        {20, 10, 1, 100, 0, true, L"终了时间不允许小于起始时间"},
        {20, 10, 1, 0, 100, false, L"您还没有添加测试的条件"},
    };
    for (const Case& c : cases) {
        _stParam p;
        p.target_period = c.period;
        p.target_profit = c.profit;
        p.settle_days = c.settle;
        p.begin_time = c.begin;
        p.end_time = c.end;
        EXPECT_EQ(SuccessTestRun::checkInputs(p, c.condition), c.message) << c.period << " " << c.profit;
    }
}

}  // namespace
