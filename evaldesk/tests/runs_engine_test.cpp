// The workers over the real engines: bars handed over as the data service
// answers them, condition formulas from the system library; several workers
// give what one gives, in the same order.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>

#include "evaldesk/runs/evaluate_run.h"
#include "evaldesk/runs/run_messages.h"
#include "evaldesk/runs/selection_run.h"
#include "evaldesk/runs/success_test_run.h"
#include "quantcore/data/stk_data.h"
#include "quantcore/store/archive_io.h"
#include "quantcore/store/backtest/success_rate_test.h"
#include "quantcore/store/formula_library.h"
#include "quantcore/store/formula_tree.h"
#include "run_world.h"
#include "testkit/support/wait_for.h"

namespace {

using evaldesk::SelectionRun;

using namespace evaldesk::test;

select_stock_condition condition(const wchar_t* formula) {
    st_conditon_param p;
    p.formula_name = formula;
    p.period = PERIOD_DAY;
    select_stock_condition c;
    c.set_param(p);
    return c;
}

select_stock_combine_condition combine(std::vector<const wchar_t*> formulas, bool all) {
    select_stock_condition_group group;
    group.set_and(all);
    for (const wchar_t* f : formulas) group.add(condition(f));
    select_stock_combine_condition c;
    c.add(group);
    return c;
}

class SelectionOverEngine : public ::testing::Test {
protected:
    void SetUp() override {
        loadConditions();
        registerWaveStocks();
    }

    std::vector<uint32_t> run(const select_stock_combine_condition& c) {
        std::mutex mutex;
        bool done = false;
        SelectionRun selection(
            [&](uint32_t message, uintptr_t) {
                std::lock_guard lock(mutex);
                done = done || message == evaldesk::UM_EXPLORATION_DONE;
            },
            [](unsigned id, eTimePeriod_T, eDividedInfo_T, int64_t, int64_t) { return waveBars(id); });
        evaldesk::SelectionRequest request;
        for (unsigned id = kFirstId; id < kFirstId + kStocks; ++id) request.candidates.push_back(id);
        request.condition = c;
        request.history = true;
        request.begin = kRangeBegin;
        request.end = kRangeEnd;
        selection.start(request);
        EXPECT_TRUE(testkit::waitFor([&] {
            std::lock_guard lock(mutex);
            return done;
        }, std::chrono::seconds(30)));
        selection.wait();
        return selection.selected();
    }

    // What the engine alone says of each stock for one formula.
    std::set<uint32_t> alone(const wchar_t* formula) {
        std::set<uint32_t> chosen;
        for (unsigned id = kFirstId; id < kFirstId + kStocks; ++id) {
            CSuccessRateTest test;
            _stParam param;
            param.whole_range = true;
            const auto range = SelectionRun::runRange(true, kRangeBegin, kRangeEnd, 0);
            param.begin_time = range.first;
            param.end_time = range.second;
            test.set_param(param);
            test.set_is_select_stock(true);
            quantcore::update_stock_hisdata(static_cast<int>(id), *waveBars(id));
            test.execute_formula(static_cast<int>(id), combine({formula}, true));
            if (test.is_selected()) chosen.insert(id);
        }
        return chosen;
    }
};

TEST_F(SelectionOverEngine, OrSelectsWhatEachConditionSelects) {
    const auto ma = alone(L"均线金叉");
    const auto rsi = alone(L"RSI超卖");
    ASSERT_FALSE(ma.empty());
    const auto single = run(combine({L"均线金叉"}, true));
    EXPECT_EQ(std::set<uint32_t>(single.begin(), single.end()), ma);

    std::set<uint32_t> either = ma;
    either.insert(rsi.begin(), rsi.end());
    const auto any = run(combine({L"均线金叉", L"RSI超卖"}, false));
    EXPECT_EQ(std::set<uint32_t>(any.begin(), any.end()), either);
    // The fixture keeps the case telling: neither condition alone selects the union.
    EXPECT_NE(either, ma);
    EXPECT_NE(either, rsi);
    EXPECT_LT(either.size(), static_cast<size_t>(kStocks));
}

// The success-rate test and the back-test run by their workers over the wave
// stocks, listed twice over so that several workers share the list.
class RunsOverEngineWorkers : public ::testing::Test {
protected:
    void SetUp() override {
        loadConditions();
        registerWaveStocks();
        // Other tests leave the wave histories in the cache.
        for (unsigned id = kFirstId; id < kFirstId + kStocks; ++id) CStkData::instance().clean(static_cast<int>(id));
        for (int round = 0; round < 2; ++round)
            for (unsigned id = kFirstId; id < kFirstId + kStocks; ++id) m_ids.push_back(id);
    }

    static evaldesk::SelectionRun::Bars waveSource() {
        return [](unsigned id, eTimePeriod_T, eDividedInfo_T, int64_t, int64_t) { return waveBars(id); };
    }

    struct SuccessOutcome {
        std::vector<tagEXPL_RESULT> records;
        evaldesk::SuccessDetailMap details;
    };
    SuccessOutcome successWith(int workers) {
        std::atomic<bool> done{false};
        std::atomic<int> steps{0};
        evaldesk::SuccessTestRun run(
            [&](uint32_t message, uintptr_t) {
                if (message == evaldesk::UM_TEST_STEP) ++steps;
                if (message == evaldesk::UM_WORKER_PROGRESS) done = true;
            },
            waveSource());
        run.setWorkers(workers);
        run.setStocks(m_ids);
        evaldesk::SuccessTestRequest request;
        request.condition = combine({L"均线金叉", L"RSI超卖"}, false);
        request.param.begin_time = kRangeBegin - 100 * 86400;
        request.param.end_time = kRangeEnd;
        request.param.target_period = 5;
        request.param.target_profit = 2;
        run.start(request);
        EXPECT_TRUE(testkit::waitFor([&] { return done.load(); }, std::chrono::seconds(30)));
        run.wait();
        EXPECT_EQ(steps.load(), static_cast<int>(m_ids.size())) << "one step per stock";
        return {run.records(), run.details()};
    }

    evaldesk::EvaluateResults evaluateWith(int workers) {
        std::atomic<bool> done{false};
        evaldesk::EvaluateRun run([&](uint32_t message, uintptr_t) { done = done || message == evaldesk::UM_WORKER_PROGRESS; },
                                  waveSource());
        run.setWorkers(workers);
        evaldesk::EvaluateRequest request;
        request.option.test_days = 36500;  // the wave bars lie in the past
        request.condition = combine({L"均线金叉", L"RSI超卖"}, false);
        request.commodities = m_ids;
        run.start(request);
        EXPECT_TRUE(testkit::waitFor([&] { return done.load(); }, std::chrono::seconds(30)));
        run.wait();
        return run.results();
    }

    static size_t heldWaveHistories() {
        size_t held = 0;
        for (unsigned id = kFirstId; id < kFirstId + kStocks; ++id)
            held += CStkData::instance().get_hisdata(id, PERIOD_DAY) != nullptr;
        return held;
    }

    std::vector<uint32_t> m_ids;
};

TEST_F(RunsOverEngineWorkers, SuccessRateRecordsDoNotDependOnTheWorkers) {
    const SuccessOutcome one = successWith(1);
    const SuccessOutcome several = successWith(3);
    ASSERT_EQ(one.records.size(), m_ids.size());
    ASSERT_EQ(several.records.size(), one.records.size());
    int signals = 0;
    for (size_t i = 0; i < one.records.size(); ++i) {
        EXPECT_EQ(several.records[i].commodity_id, m_ids[i]);
        EXPECT_EQ(std::memcmp(&several.records[i], &one.records[i], sizeof(tagEXPL_RESULT)), 0) << i;
        signals += one.records[i].signal_count;
    }
    EXPECT_GT(signals, 0) << "the fixture has signals to compare";
    ASSERT_EQ(several.details.size(), one.details.size());
    for (const auto& [id, list] : one.details) {
        const auto& other = several.details.at(id);
        ASSERT_EQ(other.size(), list.size()) << id;
        EXPECT_TRUE(list.empty() || std::memcmp(other.data(), list.data(), list.size() * sizeof(list[0])) == 0) << id;
    }
    EXPECT_EQ(heldWaveHistories(), 0u) << "each stock's history is released after its test";
}

TEST_F(RunsOverEngineWorkers, BackTestResultsDoNotDependOnTheWorkers) {
    const evaldesk::EvaluateResults one = evaluateWith(1);
    const evaldesk::EvaluateResults several = evaluateWith(3);
    ASSERT_EQ(several.trades.size(), one.trades.size());
    size_t trades = 0;
    for (size_t i = 0; i < one.trades.size(); ++i) {
        ASSERT_EQ(several.trades[i].size(), one.trades[i].size()) << i;
        trades += one.trades[i].size();
        if (!one.trades[i].empty())
            EXPECT_EQ(std::memcmp(several.trades[i].data(), one.trades[i].data(),
                                  one.trades[i].size() * sizeof(stTradeTestResultDetail)),
                      0)
                << i;
    }
    EXPECT_GT(trades, 0u) << "the fixture has trades to compare";
    ASSERT_EQ(several.summaries.size(), one.summaries.size());
    for (size_t i = 0; i < one.summaries.size(); ++i) {
        const stTradeTestSummary &a = one.summaries[i], &b = several.summaries[i];
        EXPECT_EQ(b.commodity_id, a.commodity_id) << i;
        EXPECT_EQ(b.trades, a.trades) << i;
        EXPECT_EQ(b.net_profit, a.net_profit) << i;
        EXPECT_EQ(b.annual_return, a.annual_return) << i;
        EXPECT_EQ(b.win_rate, a.win_rate) << i;
        EXPECT_EQ(b.max_profit, a.max_profit) << i;
        EXPECT_EQ(b.max_loss, a.max_loss) << i;
        EXPECT_EQ(b.avg_hold_bars, a.avg_hold_bars) << i;
    }
    EXPECT_EQ(heldWaveHistories(), 0u) << "each commodity's history is released after its run";
}

}  // namespace
