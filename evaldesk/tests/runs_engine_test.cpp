// The workers over the real engines: bars handed over as the data service
// answers them, condition formulas from the system library.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <mutex>
#include <set>

#include "evaldesk/runs/run_messages.h"
#include "evaldesk/runs/selection_run.h"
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

}  // namespace
