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
#include "testkit/support/wait_for.h"

namespace {

using evaldesk::SelectionRun;

constexpr unsigned kFirstId = 931001;
constexpr int kStocks = 6;
constexpr int kBars = 160;
// The last three weeks of the bars: only some stocks cross there.
constexpr int64_t kRangeBegin = 1704153600 + 139 * 86400;
constexpr int64_t kRangeEnd = 1704153600 + 159 * 86400;

// Other tests of this binary replace the process-wide tree: the conditions
// are built again whenever they are missing.
void loadConditions() {
    if (CFormulaTree::instance()->GetFoumulaByName(L"均线金叉") &&
        CFormulaTree::instance()->GetFoumulaByName(L"RSI超卖"))
        return;
    std::vector<std::string> errors;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(quantcore::readWholeFile(std::string(TALVOR_FORMULA_SOURCES) + "/conditions.fml", bytes));
    auto parsed = quantcore::parse_formula_library(std::string(bytes.begin(), bytes.end()), "", errors);
    quantcore::build_formula_library(std::move(parsed), *CFormulaTree::instance(), "", errors);
    ASSERT_TRUE(errors.empty());
    ASSERT_NE(CFormulaTree::instance()->GetFoumulaByName(L"均线金叉"), nullptr);
}

// Daily bars of waves whose length and phase differ per stock, as the data
// service answers them (prices in cents, day times as YYYYMMDD000000000).
std::shared_ptr<stKchartFetchData> waveBars(unsigned id) {
    auto data = std::make_shared<stKchartFetchData>();
    std::tm day{};
    day.tm_year = 124;
    day.tm_mon = 0;
    day.tm_mday = 2;
    day.tm_hour = 12;
    const int offset = static_cast<int>(id - kFirstId);
    for (int i = 0; i < kBars; ++i) {
        std::tm t = day;
        t.tm_mday += i;
        std::mktime(&t);
        stHistory_T bar;
        bar.time = (static_cast<uint64_t>(t.tm_year + 1900) * 10000 + static_cast<uint64_t>(t.tm_mon + 1) * 100 +
                    static_cast<uint64_t>(t.tm_mday)) * 1000000000ULL;
        const double price = 20 + 3 * std::sin((i + 7 * offset) / (6.0 + 2 * offset)) + 0.01 * i * offset;
        bar.close = static_cast<int32_t>(price * 100);
        bar.open = bar.close - 5;
        bar.high = bar.close + 20;
        bar.low = bar.open - 20;
        bar.volume = 10000;
        data->items.push_back(bar);
    }
    return data;
}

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
        for (unsigned id = kFirstId; id < kFirstId + kStocks; ++id) {
            stCommodity record;
            record.id = id;
            record.code[0] = u'9';
            record.status = 1;
            record.scale = 100;
            CStkData::instance().add_stk(record);
        }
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
