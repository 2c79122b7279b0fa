// The streamed market-wide selection against the one-stock path over the
// world's shares: the same selected sets for library conditions alone and
// combined, on one worker and on several, with every loaded history
// released again.
#include "quantcore/store/backtest/market_selection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <map>
#include <mutex>
#include <string>

#include "quantcore/data/stk_data.h"
#include "quantcore/store/archive_io.h"
#include "quantcore/store/backtest/success_rate_test.h"
#include "quantcore/store/formula_library.h"
#include "quantcore/store/formula_tree.h"
#include "testkit/world/world.h"

namespace {

namespace tw = testkit::world;

// The world's shares with their daily bars as the data service hands them over.
struct MarketOfWorld {
    std::vector<uint32_t> ids;
    std::map<uint32_t, std::shared_ptr<const stKchartFetchData>> bars;
    std::vector<stCommodity> records;

    MarketOfWorld() {
        const tw::World world;
        const auto& days = world.tradingDays();
        for (const tw::Commodity& c : world.commodities()) {
            if (c.kind != tw::Kind::AShare) continue;
            auto data = std::make_shared<stKchartFetchData>();
            for (const tw::Bar& b : world.dailyBars(c.id, days.front(), days.back())) {
                stHistory_T h;
                h.time = b.time;
                h.open = b.open;
                h.high = b.high;
                h.low = b.low;
                h.close = b.close;
                h.last_close = b.lastClose;
                h.volume = b.volume;
                h.amount = static_cast<int64_t>(b.amount);
                data->items.push_back(h);
            }
            data->count = static_cast<int32_t>(data->items.size());
            stCommodity r;
            for (size_t i = 0; i < c.code.size() && i < 31; ++i) r.code[i] = static_cast<char16_t>(c.code[i]);
            r.id = c.id;
            r.market = c.market;
            r.exchange = c.exchange;
            r.type = c.type;
            r.status = 1;
            r.scale = c.scale;
            records.push_back(r);
            ids.push_back(c.id);
            bars[c.id] = std::move(data);
        }
    }
};

const MarketOfWorld& marketOfWorld() {
    static const MarketOfWorld market;
    return market;
}

std::vector<std::wstring> treeFormulaNames() {
    std::vector<CFormula*> all;
    CFormulaTree::instance()->get_formula(all);
    std::vector<std::wstring> names;
    for (const CFormula* f : all) names.push_back(f->GetName());
    std::sort(names.begin(), names.end());
    return names;
}

// Loads the library's conditions unless the process-wide tree holds them;
// answers the names it added, which the test takes out again (other tests
// of this binary load the whole library and refuse duplicates).
std::vector<std::wstring> loadMarketConditions() {
    if (CFormulaTree::instance()->GetFoumulaByName(L"KDJ超卖金叉") &&
        CFormulaTree::instance()->GetFoumulaByName(L"连续上涨"))
        return {};
    const std::vector<std::wstring> before = treeFormulaNames();
    std::vector<std::string> errors;
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(quantcore::readWholeFile(std::string(TALVOR_FORMULA_SOURCES) + "/conditions.fml", bytes));
    auto parsed = quantcore::parse_formula_library(std::string(bytes.begin(), bytes.end()), "", errors);
    quantcore::build_formula_library(std::move(parsed), *CFormulaTree::instance(), "", errors);
    EXPECT_TRUE(errors.empty());
    const std::vector<std::wstring> after = treeFormulaNames();
    std::vector<std::wstring> added;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
    return added;
}

select_stock_condition_group marketGroup(std::vector<const wchar_t*> formulas, bool all) {
    select_stock_condition_group group;
    group.set_and(all);
    for (const wchar_t* f : formulas) {
        st_conditon_param p;
        p.formula_name = f;
        p.period = PERIOD_DAY;
        select_stock_condition c;
        c.set_param(p);
        group.add(c);
    }
    return group;
}

select_stock_combine_condition marketCombine(std::vector<select_stock_condition_group> groups, bool all) {
    select_stock_combine_condition c;
    c.set_and(all);
    for (auto& g : groups) c.add(g);
    return c;
}

class MarketSelection : public ::testing::Test {
protected:
    void SetUp() override {
        m_addedFormulas = loadMarketConditions();
        for (const stCommodity& r : marketOfWorld().records) CStkData::instance().add_stk(r);
        releaseAll();
    }
    void TearDown() override {
        releaseAll();
        for (const std::wstring& name : m_addedFormulas) CFormulaTree::instance()->remove_formula(name);
    }
    std::vector<std::wstring> m_addedFormulas;
    static void releaseAll() {
        for (uint32_t id : marketOfWorld().ids) CStkData::instance().clean(static_cast<int>(id));
    }
    // The world's last day, 16:00 at UTC+8, and a window of its last weeks.
    static constexpr int64_t kEnd = 1796976000;
    static constexpr int64_t kRecent = kEnd - 30 * 86400;

    // Every history held at once, one success-rate test over the stocks in turn.
    static std::vector<uint32_t> oneStockPath(const select_stock_combine_condition& condition, bool wholeRange,
                                              int64_t begin = 0) {
        const MarketOfWorld& market = marketOfWorld();
        for (uint32_t id : market.ids) quantcore::update_stock_hisdata(static_cast<int>(id), *market.bars.at(id));
        auto test = quantcore::make_selection_test(wholeRange, begin, kEnd);
        std::vector<uint32_t> selected;
        for (uint32_t id : market.ids) {
            test->execute_formula(static_cast<int>(id), condition);
            if (test->is_selected()) selected.push_back(id);
        }
        releaseAll();
        return selected;
    }

    static quantcore::StreamedSelection batchPath(const select_stock_combine_condition& condition, bool wholeRange,
                                                  int64_t begin, int workers, const quantcore::CandidateStop& stop = {},
                                                  const quantcore::CandidateProgress& progress = {}) {
        const MarketOfWorld& market = marketOfWorld();
        return quantcore::select_market(
            market.ids, condition, wholeRange, begin, kEnd,
            [&](unsigned id) { return market.bars.at(id); }, workers, stop, progress);
    }

    static size_t heldHistories() {
        size_t held = 0;
        for (uint32_t id : marketOfWorld().ids) held += CStkData::instance().get_hisdata(id, PERIOD_DAY) != nullptr;
        return held;
    }
};

TEST_F(MarketSelection, SelectsTheSetsOfTheOneStockPath) {
    const auto three = {L"MACD金叉", L"KDJ超卖金叉", L"RSI超卖"};
    struct Case {
        const char* name;
        select_stock_combine_condition condition;
        bool wholeRange;
        int64_t begin;
    } cases[] = {
        {"three ANDed, whole history", marketCombine({marketGroup(three, true)}, true), true, 0},
        {"three ANDed, last bar", marketCombine({marketGroup(three, true)}, true), false, 0},
        {"three ORed, recent weeks", marketCombine({marketGroup(three, false)}, true), true, kRecent},
        {"MA cross, last bar", marketCombine({marketGroup({L"均线金叉"}, true)}, true), false, 0},
        {"two groups ORed, recent weeks",
         marketCombine({marketGroup({L"均线多头排列", L"放量上涨"}, true), marketGroup({L"突破新高"}, true)}, false),
         true, kRecent},
        {"two groups ANDed, recent weeks",
         marketCombine({marketGroup({L"布林下轨支撑", L"连续上涨"}, false), marketGroup({L"均线金叉"}, true)}, true),
         true, kRecent},
    };
    size_t nonEmpty = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint32_t> expected = oneStockPath(c.condition, c.wholeRange, c.begin);
        nonEmpty += !expected.empty() && expected.size() < marketOfWorld().ids.size();
        for (int workers : {1, 3}) {
            const quantcore::StreamedSelection got = batchPath(c.condition, c.wholeRange, c.begin, workers);
            EXPECT_EQ(got.selected, expected) << workers << " workers";
            EXPECT_EQ(got.judged, marketOfWorld().ids.size());
            EXPECT_FALSE(got.ended);
            EXPECT_EQ(heldHistories(), 0u) << "streamed histories are released";
        }
    }
    // The cases tell sets apart: most select some stocks but not all.
    EXPECT_GE(nonEmpty, 3u);
}

TEST_F(MarketSelection, HistoryHeldBeforeTheRunStaysInTheCache) {
    const MarketOfWorld& market = marketOfWorld();
    const uint32_t kept = market.ids[3];
    quantcore::update_stock_hisdata(static_cast<int>(kept), *market.bars.at(kept));
    const auto condition = marketCombine({marketGroup({L"均线金叉"}, true)}, true);
    batchPath(condition, true, 0, 2);
    const CStkHisData* his = CStkData::instance().get_hisdata(kept, PERIOD_DAY);
    ASSERT_NE(his, nullptr);
    EXPECT_EQ(his->get_hisdata_count(), static_cast<int>(market.bars.at(kept)->items.size()));
    EXPECT_EQ(heldHistories(), 1u);
}

TEST_F(MarketSelection, ProgressReportsEveryCandidateOnce) {
    const auto condition = marketCombine({marketGroup({L"RSI超卖"}, true)}, true);
    std::mutex mutex;
    std::map<size_t, int> seen;
    size_t selectedReports = 0;
    const quantcore::StreamedSelection got = batchPath(condition, true, kRecent, 3, {}, [&](size_t index, bool chosen) {
        std::lock_guard lock(mutex);
        ++seen[index];
        selectedReports += chosen;
    });
    ASSERT_EQ(seen.size(), marketOfWorld().ids.size());
    for (const auto& [index, times] : seen) EXPECT_EQ(times, 1) << index;
    EXPECT_EQ(selectedReports, got.selected.size());
}

TEST_F(MarketSelection, StopEndsTheRunWithThePartialSet) {
    const auto condition = marketCombine({marketGroup({L"RSI超卖"}, false)}, true);
    const std::vector<uint32_t> all = oneStockPath(condition, true, kRecent);
    std::atomic<size_t> judged{0};
    const quantcore::StreamedSelection got =
        batchPath(condition, true, kRecent, 2, [&] { return judged.load() >= 10; }, [&](size_t, bool) { ++judged; });
    EXPECT_TRUE(got.ended);
    EXPECT_GE(got.judged, 10u);
    EXPECT_LT(got.judged, marketOfWorld().ids.size());
    // Every stock it selected is one the whole run selects.
    for (uint32_t id : got.selected) EXPECT_NE(std::find(all.begin(), all.end(), id), all.end()) << id;
    EXPECT_EQ(heldHistories(), 0u);
}

TEST(MarketSelectionDuplicates, CandidateListedTwiceIsJudgedTwice) {
    std::atomic<int> made{0};
    const std::vector<uint32_t> candidates = {5, 8, 5, 9, 12};
    const quantcore::StreamedSelection got = quantcore::select_streamed(candidates, 4, [&] {
        ++made;
        return [](uint32_t id) { return id % 2 == 1; };
    });
    EXPECT_EQ(got.selected, (std::vector<uint32_t>{5, 5, 9}));
    EXPECT_EQ(got.judged, candidates.size());
    EXPECT_GE(made.load(), 1);
    EXPECT_LE(made.load(), 4);
}

}  // namespace
