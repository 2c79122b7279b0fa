// The streamed market-wide runs against the one-stock path over the world's
// shares: the same selected sets for library conditions alone and combined,
// the same success-rate records and back-test trades byte for byte, on one
// worker and on several, with every loaded history released again.
#include "quantcore/store/backtest/market_selection.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <string>

#include <gtest/gtest.h>

#include "quantcore/data/commodity_mgr.h"
#include "quantcore/data/data_api.h"
#include "quantcore/data/stk_data.h"
#include "quantcore/store/archive_io.h"
#include "quantcore/store/backtest/index_evaluate.h"
#include "quantcore/store/backtest/market_tests.h"
#include "quantcore/store/backtest/success_rate_test.h"
#include "quantcore/store/formula.h"
#include "quantcore/store/formula_library.h"
#include "quantcore/store/formula_tree.h"
#include "testkit/world/world.h"

namespace {

namespace tw = testkit::world;

// The world's shares with their daily bars as the data service hands them over.
struct MarketOfWorld {
    // ids and records are filled in the same order, which is the candidate order the tests compare
    // against; bars are looked up by id.
    std::vector<uint32_t> ids;
    std::map<uint32_t, std::shared_ptr<const stKchartFetchData>> bars;
    std::vector<stCommodity> records;

    // Copies each A share's full range of daily bars once, so every path in the tests reads
    // identical input and a difference can only come from the way it is run.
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
                // The fraction of the traded amount is cut off, since the history record holds
                // whole units.
                h.amount = static_cast<int64_t>(b.amount);
                data->items.push_back(h);
            }
            // The fetch record carries its length beside the items, so the two have to be set
            // together.
            data->count = static_cast<int32_t>(data->items.size());
            stCommodity r;
            // At most 31 characters are taken; codeOf reads the code back up to the first zero.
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
    // Built on first use and constant afterwards, so worker threads can read the bars without a
    // lock.
    static const MarketOfWorld market;
    return market;
}

std::vector<std::wstring> treeFormulaNames() {
    std::vector<CFormula*> all;
    CFormulaTree::instance()->get_formula(all);
    std::vector<std::wstring> names;
    for (const CFormula* f : all) names.push_back(f->GetName());
    // Sorted because loadMarketConditions takes the difference of two such lists, and
    // std::set_difference needs both in order.
    std::sort(names.begin(), names.end());
    return names;
}

// Loads the library's conditions and trading systems unless the process-wide tree holds them;
// answers the names it added, which the test takes out again (other tests
// of this binary load the whole library and refuse duplicates).
std::vector<std::wstring> loadMarketConditions() {
    const std::vector<std::wstring> before = treeFormulaNames();
    // One formula stands for each file: if the tree already knows it, the whole file counts as
    // loaded and is skipped.
    const std::pair<const char*, const wchar_t*> files[] = {{"/conditions.fml", L"连续上涨"},
                                                            {"/systems.fml", L"MACD交易系统"}};
    for (const auto& [file, marker] : files) {
        if (CFormulaTree::instance()->GetFoumulaByName(marker)) continue;
        std::vector<std::string> errors;
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(quantcore::readWholeFile(std::string(TALVOR_FORMULA_SOURCES) + file, bytes));
        auto parsed = quantcore::parse_formula_library(std::string(bytes.begin(), bytes.end()), "", errors);
        quantcore::build_formula_library(std::move(parsed), *CFormulaTree::instance(), "", errors);
        // A source that does not parse or build would otherwise show up much later, as a missing
        // formula in some case.
        EXPECT_TRUE(errors.empty()) << file;
    }
    const std::vector<std::wstring> after = treeFormulaNames();
    std::vector<std::wstring> added;
    // Names present now but not before are exactly those this call brought in. If both files were
    // loaded already the list is empty and TearDown removes nothing.
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
    return added;
}

// Builds one group of library conditions on daily bars, each referred to by its name; all = true
// joins them with "and", false with "or".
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

// Joins whole groups in the same way, so a case can nest "and" inside "or" or the reverse.
select_stock_combine_condition marketCombine(std::vector<select_stock_condition_group> groups, bool all) {
    select_stock_combine_condition c;
    c.set_and(all);
    for (auto& g : groups) c.add(g);
    return c;
}

// Each test computes the expected answer by a oneStock function, which stores every history and
// takes the stocks in turn with one engine, and then runs the streamed version on the same bars.
// The one-stock functions empty the cache before they return, so heldHistories afterwards counts
// only what the streamed run left. The formula tree and the stock cache are shared by the whole
// process, which is why SetUp and TearDown both clean up.
class MarketSelection : public ::testing::Test {
protected:
    void SetUp() override {
        m_addedFormulas = loadMarketConditions();
        for (const stCommodity& r : marketOfWorld().records) CStkData::instance().add_stk(r);
        // The cache outlives a single test; a history left by an earlier one would be counted by
        // heldHistories.
        releaseAll();
    }
    void TearDown() override {
        releaseAll();
        // Only the formulas this fixture added are taken out; a library loaded by another test
        // stays.
        for (const std::wstring& name : m_addedFormulas) CFormulaTree::instance()->remove_formula(name);
    }
    std::vector<std::wstring> m_addedFormulas;
    static void releaseAll() {
        for (uint32_t id : marketOfWorld().ids) CStkData::instance().clean(static_cast<int>(id));
    }
    // The world's last day, 16:00 at UTC+8, and a window of its last weeks.
    static constexpr int64_t kEnd = 1796976000;
    // Thirty days before the end of the data, short enough that a condition picks some stocks and
    // not all.
    static constexpr int64_t kRecent = kEnd - 30 * 86400;

    // Every history held at once, one success-rate test over the stocks in turn.
    static std::vector<uint32_t> oneStockPath(const select_stock_combine_condition& condition, bool wholeRange,
                                              int64_t begin = 0) {
        const MarketOfWorld& market = marketOfWorld();
        // All histories are stored before the first stock is judged, so a formula that reads
        // another stock finds its bars whatever the order.
        for (uint32_t id : market.ids) quantcore::update_stock_hisdata(static_cast<int>(id), *market.bars.at(id));
        // With wholeRange the condition may hold anywhere between begin and the end; without it
        // only the last bar counts.
        auto test = quantcore::make_selection_test(wholeRange, begin, kEnd);
        std::vector<uint32_t> selected;
        for (uint32_t id : market.ids) {
            test->execute_formula(static_cast<int>(id), condition);
            // The test object is reused, and is_selected speaks of the stock judged last, so it is
            // asked before the next one runs.
            if (test->is_selected()) selected.push_back(id);
        }
        // The streamed run that follows has to start from an empty cache, or it would find
        // histories it did not load.
        releaseAll();
        return selected;
    }

    static quantcore::StreamedSelection batchPath(const select_stock_combine_condition& condition, bool wholeRange,
                                                  int64_t begin, int workers, const quantcore::CandidateStop& stop = {},
                                                  const quantcore::CandidateProgress& progress = {}) {
        const MarketOfWorld& market = marketOfWorld();
        // The bars are handed out as shared pointers to the one constant copy, so several workers
        // can fetch at the same time.
        return quantcore::select_market(
            market.ids, condition, wholeRange, begin, kEnd,
            [&](unsigned id) { return market.bars.at(id); }, workers, stop, progress);
    }

    // The success-rate test as the one-stock path runs it: every history
    // stored and kept, one engine over the stocks in turn.
    static std::vector<quantcore::StockSuccess> oneStockSuccess(const select_stock_combine_condition& condition,
                                                                const _stParam& param) {
        const MarketOfWorld& market = marketOfWorld();
        for (uint32_t id : market.ids) quantcore::update_stock_hisdata(static_cast<int>(id), *market.bars.at(id));
        CSuccessRateTest test;
        test.set_param(param);
        // One slot per candidate, at the candidate's index, so the slots line up with those of a
        // streamed run.
        std::vector<quantcore::StockSuccess> out(market.ids.size());
        for (size_t i = 0; i < market.ids.size(); ++i) {
            // Any code but 0 means the stock was not tested. Its slot keeps the default record,
            // and the streamed run is expected to leave the same.
            if (test.execute_formula(static_cast<int>(market.ids[i]), condition) != 0) continue;
            out[i].tested = true;
            out[i].record = test.get_test_reslult();
            out[i].details = test.get_enter_detail_set();
        }
        releaseAll();
        return out;
    }

    static std::vector<quantcore::StockEvaluation> oneStockEvaluation(const quantcore::EvaluationSource& source,
                                                                      const _stEvaluate_Option& option) {
        const MarketOfWorld& market = marketOfWorld();
        for (uint32_t id : market.ids) quantcore::update_stock_hisdata(static_cast<int>(id), *market.bars.at(id));
        CIndexEvaluate engine;
        engine.set_EvaluateOption(option);
        // A fixed clock keeps the window and the times in the result from depending on when the
        // test runs.
        engine.set_now_source([] { return kEnd; });
        // The engine works on a clone, so the formula in source is left as it was for the streamed
        // run. Without a formula the pointer stays null.
        std::unique_ptr<CFormula> formula(source.formula ? source.formula->clone() : nullptr);
        std::vector<quantcore::StockEvaluation> out(market.ids.size());
        for (size_t i = 0; i < market.ids.size(); ++i) {
            const int id = static_cast<int>(market.ids[i]);
            // Condition formulas and trading systems run by themselves; without a formula, or with
            // an indicator, the combined condition is used.
            const int code = formula && formula->type() != FORMULA_INDICATOR ? engine.execute_formula(id, formula.get())
                                                                             : engine.execute_formula(id, source.condition);
            if (code != 0) continue;
            out[i].tested = true;
            out[i].result = engine.get_EvaluateResult();
            out[i].trades = engine.get_TradeDetail();
        }
        releaseAll();
        return out;
    }

    // Bit for bit, field by field: the range record of an entry has padding
    // after each float, bytes nothing sets and a copy need not keep.
    template <class Field>
    static bool sameBits(const Field& a, const Field& b) {
        // Unlike ==, this takes a NaN as equal to the same NaN and tells 0.0 from -0.0.
        return std::memcmp(&a, &b, sizeof(Field)) == 0;
    }
    static bool sameRecord(const tagEXPL_ENTER_DETAIL& a, const tagEXPL_ENTER_DETAIL& b) {
        // Every field has to be listed by hand, those of the range record too; a field added to
        // the record and not here would go uncompared.
        const stRangeMaxPrice &r = a.range, &s = b.range;
        return sameBits(a.signal_time, b.signal_time) && sameBits(a.signal_open, b.signal_open) &&
               sameBits(a.success, b.success) && sameBits(a.entry_time, b.entry_time) &&
               sameBits(a.entry_price, b.entry_price) && sameBits(a.high, b.high) && sameBits(a.low, b.low) &&
               sameBits(a.end_close, b.end_close) && sameBits(a.gain, b.gain) && sameBits(a.end_gain, b.end_gain) &&
               sameBits(a.complete, b.complete) && sameBits(a.line_kind, b.line_kind) &&
               sameBits(r.high10, s.high10) && sameBits(r.time10, s.time10) && sameBits(r.high20, s.high20) &&
               sameBits(r.time20, s.time20) && sameBits(r.high30, s.high30) && sameBits(r.time30, s.time30) &&
               sameBits(r.high_all, s.high_all) && sameBits(r.time_all, s.time_all) &&
               sameBits(r.close10, s.close10) && sameBits(r.close10_time, s.close10_time);
    }
    // A trade record has no padding.
    static bool sameRecord(const stTradeTestResultDetail& a, const stTradeTestResultDetail& b) { return sameBits(a, b); }

    template <class Record>
    static bool sameMarketBytes(const std::vector<Record>& a, const std::vector<Record>& b) {
        // The form of std::equal with both ends also fails when the lengths differ. The record
        // type picks the sameRecord overload.
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                          [](const Record& x, const Record& y) { return sameRecord(x, y); });
    }

    static size_t heldHistories() {
        size_t held = 0;
        // Each comparison adds 0 or 1. Only daily histories are looked at, the period all of these
        // tests load.
        for (uint32_t id : marketOfWorld().ids) held += CStkData::instance().get_hisdata(id, PERIOD_DAY) != nullptr;
        return held;
    }
};

TEST_F(MarketSelection, SelectsTheSetsOfTheOneStockPath) {
    // Three conditions used twice with "and" and once with "or", so both ways of joining meet the
    // same input.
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
        {"an \"and\" group ANDed with an \"or\" group, recent weeks",
         marketCombine({marketGroup({L"均线多头排列", L"放量上涨"}, true), marketGroup({L"RSI超卖", L"突破新高"}, false)},
                       true),
         true, kRecent},
    };
    size_t nonEmpty = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint32_t> expected = oneStockPath(c.condition, c.wholeRange, c.begin);
        // Counts the cases that select some stocks but not all. Equal sets say little when every
        // stock or no stock is chosen.
        nonEmpty += !expected.empty() && expected.size() < marketOfWorld().ids.size();
        for (int workers : {1, 3}) {
            const quantcore::StreamedSelection got = batchPath(c.condition, c.wholeRange, c.begin, workers);
            // Comparing vectors also checks the order: the selection has to come in candidate
            // order, whatever order the workers finish in.
            EXPECT_EQ(got.selected, expected) << workers << " workers";
            EXPECT_EQ(got.judged, marketOfWorld().ids.size());
            EXPECT_FALSE(got.ended);
            EXPECT_EQ(heldHistories(), 0u) << "streamed histories are released";
        }
    }
    // The cases tell sets apart: most select some stocks but not all.
    EXPECT_GE(nonEmpty, 3u);
}

// Lanes of one worker judging the same stock at once: one waits for the
// other's history to be released, and both give the one-stock answer.
TEST_F(MarketSelection, StockListedTwiceSideBySideIsJudgedTwiceInLanes) {
    const auto three = {L"MACD金叉", L"KDJ超卖金叉", L"RSI超卖"};
    const select_stock_combine_condition condition = marketCombine({marketGroup(three, false)}, true);
    const std::vector<uint32_t> once = oneStockPath(condition, true, kRecent);
    const MarketOfWorld& market = marketOfWorld();
    std::vector<uint32_t> twice, expected;
    // The two copies of a stock stand side by side, so neighbouring lanes take them at nearly the
    // same time and need the same history in the cache.
    for (uint32_t id : market.ids) twice.insert(twice.end(), {id, id});
    for (uint32_t id : once) expected.insert(expected.end(), {id, id});
    // One worker and the default number of lanes, so any waiting is between lanes of the same
    // thread.
    const quantcore::StreamedSelection got = quantcore::select_market(
        twice, condition, true, kRecent, kEnd, [&](unsigned id) { return market.bars.at(id); }, 1);
    EXPECT_EQ(got.selected, expected);
    // Judged counts candidates, not different stocks.
    EXPECT_EQ(got.judged, twice.size());
    EXPECT_EQ(heldHistories(), 0u);
}

TEST_F(MarketSelection, HistoryHeldBeforeTheRunStaysInTheCache) {
    const MarketOfWorld& market = marketOfWorld();
    const uint32_t kept = market.ids[3];
    // Stored before the run as if some other part of the program were using it; the run may read
    // this history but must not release it.
    quantcore::update_stock_hisdata(static_cast<int>(kept), *market.bars.at(kept));
    const auto condition = marketCombine({marketGroup({L"均线金叉"}, true)}, true);
    batchPath(condition, true, 0, 2);
    const CStkHisData* his = CStkData::instance().get_hisdata(kept, PERIOD_DAY);
    ASSERT_NE(his, nullptr);
    // The history also has to be whole still, not replaced by a shorter one.
    EXPECT_EQ(his->get_hisdata_count(), static_cast<int>(market.bars.at(kept)->items.size()));
    // Exactly the one kept stock: the histories the run loaded itself are gone.
    EXPECT_EQ(heldHistories(), 1u);
}

// Bars handed over are the history's own for the run (never copied: the
// history converts what the run reads from them) and are let go with it, so
// their memory is free for the next fetch.
TEST_F(MarketSelection, BarsHandedOverAreKeptForTheRunAndLetGoAfterIt) {
    const MarketOfWorld& market = marketOfWorld();
    const uint32_t id = market.ids[5];
    // A separate copy, because the shared market keeps its own pointer alive for good and the weak
    // pointer below could then not expire.
    auto bars = std::make_shared<const stKchartFetchData>(*market.bars.at(id));
    const std::weak_ptr<const stKchartFetchData> watch = bars;
    bool ran = false;
    // Moving the pointer gives up the test's own share, so from here on only the streamed history
    // can keep the bars alive.
    quantcore::with_streamed_history(id, std::move(bars), [&] {
        ran = true;
        EXPECT_FALSE(watch.expired()) << "the history reads the bars handed over";
        const CStkHisData* his = CStkData::instance().get_hisdata(id, PERIOD_DAY);
        // Inside the lambda an ASSERT leaves only the lambda; the checks after the call still run.
        ASSERT_NE(his, nullptr);
        EXPECT_EQ(his->get_hisdata_count(), static_cast<int>(market.bars.at(id)->items.size()));
    });
    // The body is a callback that could be skipped silently, so the test makes sure that it ran.
    EXPECT_TRUE(ran);
    EXPECT_TRUE(watch.expired()) << "the bars are let go with the history";
    EXPECT_EQ(heldHistories(), 0u);
    // A null pointer means that there are no bars, and then the body must not run at all.
    quantcore::with_streamed_history(id, std::shared_ptr<const stKchartFetchData>(), [&] { ADD_FAILURE() << "no bars"; });
}

TEST_F(MarketSelection, ProgressReportsEveryCandidateOnce) {
    const auto condition = marketCombine({marketGroup({L"RSI超卖"}, true)}, true);
    std::mutex mutex;
    std::map<size_t, int> seen;
    size_t selectedReports = 0;
    const quantcore::StreamedSelection got = batchPath(condition, true, kRecent, 3, {}, [&](size_t index, bool chosen) {
        // Progress can be told from several worker threads, so the shared map and counter are
        // guarded.
        std::lock_guard lock(mutex);
        ++seen[index];
        selectedReports += chosen;
    });
    ASSERT_EQ(seen.size(), marketOfWorld().ids.size());
    // The keys are candidate indexes. Together with the size check above, a count of 1 each means
    // that none is missing and none is told twice.
    for (const auto& [index, times] : seen) EXPECT_EQ(times, 1) << index;
    // The flag given with each report has to agree with the final selection, at least in number.
    EXPECT_EQ(selectedReports, got.selected.size());
}

TEST_F(MarketSelection, StopEndsTheRunWithThePartialSet) {
    const auto condition = marketCombine({marketGroup({L"RSI超卖"}, false)}, true);
    const std::vector<uint32_t> all = oneStockPath(condition, true, kRecent);
    // The stop is asked before each stock is taken: ten are taken. (Progress
    // is told in candidate order and may wait for a stock of the other worker.)
    std::atomic<size_t> asked{0};
    // The counter answers false for the first ten calls and true from the eleventh on. It is
    // atomic because both workers ask.
    const quantcore::StreamedSelection got = batchPath(condition, true, kRecent, 2, [&] { return ++asked > 10; });
    EXPECT_TRUE(got.ended);
    // Stocks already taken are finished after the stop, so at least the ten are judged.
    EXPECT_GE(got.judged, 10u);
    EXPECT_LT(got.judged, marketOfWorld().ids.size());
    // Every stock it selected is one the whole run selects.
    for (uint32_t id : got.selected) EXPECT_NE(std::find(all.begin(), all.end(), id), all.end()) << id;
    EXPECT_EQ(heldHistories(), 0u);
}

TEST_F(MarketSelection, SuccessRateTestGivesTheRecordsOfTheOneStockPath) {
    _stParam param;
    param.begin_time = kEnd - 365 * 86400LL;
    param.end_time = kEnd;
    param.target_period = 10;
    param.target_profit = 5;
    // The second case turns the test to the short side and enters at the open of the signal bar,
    // so both directions and two entry prices are compared.
    _stParam shortSide = param;
    shortSide.side = 1;
    shortSide.entry_price = 0;
    shortSide.settle_days = 0;
    struct Case {
        const char* name;
        select_stock_combine_condition condition;
        _stParam param;
    } cases[] = {
        {"three ORed, long", marketCombine({marketGroup({L"MACD金叉", L"KDJ超卖金叉", L"RSI超卖"}, false)}, true), param},
        {"two groups ORed, short at the signal's open",
         marketCombine({marketGroup({L"布林下轨支撑", L"连续上涨"}, false), marketGroup({L"均线金叉"}, false)}, false),
         shortSide},
    };
    const MarketOfWorld& market = marketOfWorld();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<quantcore::StockSuccess> expected = oneStockSuccess(c.condition, c.param);
        // Two empty results would be equal as well; at least eleven signals make the comparison
        // worth something.
        size_t signals = 0;
        for (const auto& s : expected) signals += s.details.size();
        EXPECT_GT(signals, 10u) << "the case has signals to compare";
        for (int workers : {1, 3}) {
            const quantcore::StreamedSuccess got = quantcore::test_success_market(
                market.ids, c.condition, c.param, [&](unsigned id) { return market.bars.at(id); }, workers);
            ASSERT_EQ(got.stocks.size(), expected.size());
            EXPECT_EQ(got.judged, market.ids.size());
            EXPECT_FALSE(got.ended);
            for (size_t i = 0; i < expected.size(); ++i) {
                EXPECT_EQ(got.stocks[i].tested, expected[i].tested) << market.ids[i];
                // The summary record is compared as raw bytes, for untested stocks too, where both
                // sides have to hold the same default. The details go through sameMarketBytes,
                // which skips the padding.
                EXPECT_EQ(std::memcmp(&got.stocks[i].record, &expected[i].record, sizeof(tagEXPL_RESULT)), 0)
                    << market.ids[i] << ", " << workers << " workers";
                EXPECT_TRUE(sameMarketBytes(got.stocks[i].details, expected[i].details)) << market.ids[i];
            }
            EXPECT_EQ(heldHistories(), 0u) << "streamed histories are released";
        }
    }
}

TEST_F(MarketSelection, BackTestGivesTheTradesOfTheOneStockPath) {
    _stEvaluate_Option option;
    option.test_days = 730;
    // Added to the default stops, not in their place, so profit, period and an 8 percent loss rule
    // can all end a trade.
    option.stops.push_back({STOP_MAX_LOSS, 0, 0.08f, 1});
    struct Case {
        const char* name;
        const wchar_t* formula;  // none: the combined condition
        select_stock_combine_condition condition;
    } cases[] = {
        {"trading system", L"MACD交易系统", {}},
        {"condition formula", L"KDJ超卖金叉", {}},
        {"combined condition", nullptr, marketCombine({marketGroup({L"均线金叉", L"RSI超卖"}, false)}, true)},
    };
    const MarketOfWorld& market = marketOfWorld();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        quantcore::EvaluationSource source;
        // Either a formula is cloned into the source or the pointer stays null and the combined
        // condition is used, the same choice that oneStockEvaluation makes.
        if (c.formula) {
            const CFormula* stored = CFormulaTree::instance()->GetFoumulaByName(c.formula);
            ASSERT_NE(stored, nullptr);
            source.formula.reset(stored->clone());
        }
        source.condition = c.condition;
        const std::vector<quantcore::StockEvaluation> expected = oneStockEvaluation(source, option);
        size_t trades = 0;
        for (const auto& s : expected) trades += s.trades.size();
        // As with the signals, a case without trades would pass without comparing anything.
        EXPECT_GT(trades, 10u) << "the case has trades to compare";
        for (int workers : {1, 3}) {
            const quantcore::StreamedEvaluation got = quantcore::evaluate_market(
                market.ids, source, option, [&](unsigned id) { return market.bars.at(id); }, workers,
                [] { return kEnd; });
            ASSERT_EQ(got.stocks.size(), expected.size());
            EXPECT_EQ(got.judged, market.ids.size());
            for (size_t i = 0; i < expected.size(); ++i) {
                EXPECT_EQ(got.stocks[i].tested, expected[i].tested) << market.ids[i];
                EXPECT_EQ(std::memcmp(&got.stocks[i].result, &expected[i].result, sizeof(stTradeTestResult)), 0)
                    << market.ids[i] << ", " << workers << " workers";
                EXPECT_TRUE(sameMarketBytes(got.stocks[i].trades, expected[i].trades)) << market.ids[i];
            }
            EXPECT_EQ(heldHistories(), 0u) << "streamed histories are released";
        }
    }
}

TEST_F(MarketSelection, StoppedSuccessRateTestKeepsWhatItTested) {
    _stParam param;
    param.begin_time = kRecent;
    param.end_time = kEnd;
    const auto condition = marketCombine({marketGroup({L"RSI超卖", L"均线金叉"}, false)}, true);
    const std::vector<quantcore::StockSuccess> all = oneStockSuccess(condition, param);
    const MarketOfWorld& market = marketOfWorld();
    std::atomic<size_t> reported{0};
    std::atomic<size_t> asked{0};  // asked before each stock is taken: five are taken
    // With two workers, which stocks are finished at the stop depends on timing, so the checks
    // below hold for any outcome and do not name stocks.
    const quantcore::StreamedSuccess got = quantcore::test_success_market(
        market.ids, condition, param, [&](unsigned id) { return market.bars.at(id); }, 2,
        [&] { return ++asked > 5; }, [&](size_t, bool) { ++reported; });
    EXPECT_TRUE(got.ended);
    // Judged has to equal the number of progress reports, so a caller following the progress ends
    // with the same figure.
    EXPECT_EQ(got.judged, reported.load());
    EXPECT_LT(got.judged, market.ids.size());
    size_t tested = 0;
    for (size_t i = 0; i < got.stocks.size(); ++i) {
        if (!got.stocks[i].tested) continue;
        ++tested;
        // Slots line up by index, so a stock finished before the stop can be held against the
        // complete run.
        EXPECT_EQ(std::memcmp(&got.stocks[i].record, &all[i].record, sizeof(tagEXPL_RESULT)), 0) << market.ids[i];
    }
    // A judged stock may still be untested, when its run gave a code other than 0, so this is not
    // an equality.
    EXPECT_LE(tested, got.judged);
    EXPECT_EQ(heldHistories(), 0u);
}

// Lanes against one stock at a time, for each of the three runs, whole and
// stopped mid-run, on one worker and on several: progress tells the indexes
// 0, 1, 2, ... in turn, each once; the run has handled exactly the indexes it
// told; every stock told has the one-stock path's result byte for byte (its
// selection, its success record and details, its back-test result and
// trades) and no stock after them has one.
TEST_F(MarketSelection, LanesGiveTheOneStockResultsInCandidateOrder) {
    const MarketOfWorld& market = marketOfWorld();
    const size_t count = market.ids.size();
    const select_stock_combine_condition condition =
        marketCombine({marketGroup({L"MACD金叉", L"KDJ超卖金叉", L"RSI超卖"}, false)}, true);
    _stParam param;
    param.begin_time = kEnd - 365 * 86400LL;
    param.end_time = kEnd;
    param.target_period = 10;
    param.target_profit = 5;
    _stEvaluate_Option option;
    option.test_days = 730;
    option.stops.push_back({STOP_MAX_LOSS, 0, 0.08f, 1});
    quantcore::EvaluationSource system;
    const CFormula* stored = CFormulaTree::instance()->GetFoumulaByName(L"MACD交易系统");
    ASSERT_NE(stored, nullptr);
    system.formula.reset(stored->clone());

    // The three reference results are worked out once and serve all cases; only workers, lanes and
    // the stop vary below.
    const std::vector<uint32_t> selectedAlone = oneStockPath(condition, true, kRecent);
    const std::vector<quantcore::StockSuccess> successAlone = oneStockSuccess(condition, param);
    const std::vector<quantcore::StockEvaluation> tradesAlone = oneStockEvaluation(system, option);
    // The selection has to be a real part of the market, or the chosen flags told by the progress
    // would all be alike.
    ASSERT_FALSE(selectedAlone.empty());
    ASSERT_LT(selectedAlone.size(), count);
    auto selectedByAlone = [&](uint32_t id) {
        return std::find(selectedAlone.begin(), selectedAlone.end(), id) != selectedAlone.end();
    };

    // One value for each of the three streamed runs; the number appears in the trace of a failure.
    enum Run { kSelect, kSuccess, kEvaluate };
    struct Case {
        const char* name;
        int workers;
        // How many stocks one worker has in hand at a time; 1 gives the plain one-after-the-other
        // run to compare with.
        int lanes;
        size_t stopAfter;  // stocks taken before the stop is pressed; 0: run to the end
    } cases[] = {
        {"one at a time", 1, 1, 0},
        {"one worker, 8 lanes", 1, 8, 0},
        {"three workers, 8 lanes", 3, 8, 0},
        {"one worker, 3 lanes", 1, 3, 0},
        {"one worker, 16 lanes", 1, 16, 0},
        {"three workers, 16 lanes, stopped", 3, 16, 17},
        {"one at a time, stopped", 1, 1, 17},
        {"one worker, 8 lanes, stopped", 1, 8, 17},
        {"three workers, 5 lanes, stopped", 3, 5, 17},
    };
    for (const Case& c : cases) {
        for (Run run : {kSelect, kSuccess, kEvaluate}) {
            SCOPED_TRACE(std::string(c.name) + ", run " + std::to_string(run));
            std::mutex mutex;
            std::vector<size_t> told;
            std::vector<char> toldChosen;
            auto progress = [&](size_t index, bool chosen) {
                // Index and flag are stored under one lock, so the two lists stay in step and keep
                // the order in which the reports came.
                std::lock_guard lock(mutex);
                told.push_back(index);
                toldChosen.push_back(chosen ? 1 : 0);
            };
            // Pressed once that many stocks have been taken (a stock is taken
            // before its bars are asked for), whatever has been told by then.
            std::atomic<size_t> taken{0};
            // With stopAfter 0 the stop is never pressed. Otherwise another worker can take a
            // stock between the seventeenth and the next question, so more than 17 may be handled.
            auto stop = [&] { return c.stopAfter > 0 && taken.load() >= c.stopAfter; };
            auto bars = [&](unsigned id) {
                ++taken;
                return market.bars.at(id);
            };
            size_t judged = 0;
            bool ended = false;
            if (run == kSelect) {
                const quantcore::StreamedSelection got = quantcore::select_market(
                    market.ids, condition, true, kRecent, kEnd, bars, c.workers, stop, progress, c.lanes);
                judged = got.judged;
                ended = got.ended;
                std::vector<uint32_t> expected;
                // After a stop the handled stocks are the first judged ones of the list, so the
                // expected selection is the one-stock answer cut at that index.
                for (size_t i = 0; i < judged && i < count; ++i)
                    if (selectedByAlone(market.ids[i])) expected.push_back(market.ids[i]);
                EXPECT_EQ(got.selected, expected);
            } else if (run == kSuccess) {
                const quantcore::StreamedSuccess got = quantcore::test_success_market(
                    market.ids, condition, param, bars, c.workers, stop, progress, c.lanes);
                judged = got.judged;
                ended = got.ended;
                ASSERT_EQ(got.stocks.size(), count);
                for (size_t i = 0; i < count; ++i) {
                    const quantcore::StockSuccess& one = got.stocks[i];
                    if (i >= judged) {
                        // A stock beyond the last one told must not carry a result, even if some
                        // lane had already begun it.
                        EXPECT_FALSE(one.tested) << "not handled: " << market.ids[i];
                        continue;
                    }
                    EXPECT_EQ(one.tested, successAlone[i].tested) << market.ids[i];
                    EXPECT_EQ(std::memcmp(&one.record, &successAlone[i].record, sizeof(tagEXPL_RESULT)), 0)
                        << market.ids[i];
                    EXPECT_TRUE(sameMarketBytes(one.details, successAlone[i].details)) << market.ids[i];
                }
            } else {
                const quantcore::StreamedEvaluation got = quantcore::evaluate_market(
                    market.ids, system, option, bars, c.workers, [] { return kEnd; }, stop, progress, c.lanes);
                judged = got.judged;
                ended = got.ended;
                ASSERT_EQ(got.stocks.size(), count);
                for (size_t i = 0; i < count; ++i) {
                    const quantcore::StockEvaluation& one = got.stocks[i];
                    if (i >= judged) {
                        EXPECT_FALSE(one.tested) << "not handled: " << market.ids[i];
                        continue;
                    }
                    EXPECT_EQ(one.tested, tradesAlone[i].tested) << market.ids[i];
                    // Checked for tested and untested stocks alike; an untested slot has to equal
                    // the default result.
                    EXPECT_EQ(std::memcmp(&one.result, &tradesAlone[i].result, sizeof(stTradeTestResult)), 0)
                        << market.ids[i];
                    EXPECT_TRUE(sameMarketBytes(one.trades, tradesAlone[i].trades)) << market.ids[i];
                }
            }
            if (c.stopAfter == 0) {
                EXPECT_EQ(judged, count);
                EXPECT_FALSE(ended);
            } else {
                EXPECT_TRUE(ended);
                // Every stock taken before the stop is finished and told, hence at least 17. Fewer
                // than all shows that the stop took effect.
                EXPECT_GE(judged, c.stopAfter);
                EXPECT_LT(judged, count);
            }
            // This ties the reports to judged, and the loop then asks for the indexes 0, 1, 2 and
            // so on without a gap, even when a later stock was finished first.
            ASSERT_EQ(told.size(), judged);
            for (size_t i = 0; i < told.size(); ++i) {
                ASSERT_EQ(told[i], i) << "progress in candidate order";
                const uint32_t id = market.ids[i];
                // The flag means selected in a selection run, but tested in the two others.
                const bool expected = run == kSelect    ? selectedByAlone(id)
                                      : run == kSuccess ? successAlone[i].tested
                                                        : tradesAlone[i].tested;
                EXPECT_EQ(toldChosen[i] != 0, expected) << id;
            }
            EXPECT_EQ(heldHistories(), 0u) << "streamed histories are released";
        }
    }
}

// Checks the streaming itself, without stocks or formulas: the judge is a plain rule that accepts
// odd numbers, so 5, 5 and 9 remain, in list order, with 5 kept twice.
TEST(MarketSelectionDuplicates, CandidateListedTwiceIsJudgedTwice) {
    std::atomic<int> made{0};
    const std::vector<uint32_t> candidates = {5, 8, 5, 9, 12};
    // The outer function makes a judge and the inner one judges. Four workers may be used, so
    // between one and four judges are made, fewer when some worker is not needed.
    const quantcore::StreamedSelection got = quantcore::select_streamed(candidates, 4, [&] {
        ++made;
        return [](uint32_t id) { return id % 2 == 1; };
    });
    EXPECT_EQ(got.selected, (std::vector<uint32_t>{5, 5, 9}));
    EXPECT_EQ(got.judged, candidates.size());
    EXPECT_GE(made.load(), 1);
    EXPECT_LE(made.load(), 4);
}


// Formulas reading other candidates' bars while those candidates are loaded,
// judged and released by other lanes and workers: a code's field
// ("code$CLOSE"), another stock's line (STKINDI) and both together. The data
// service hands over the world's bars, so every read of another stock sees
// the bars the one-stock path sees; the streamed run must give its sets and
// leave no history behind.
class MarketCrossReads : public MarketSelection {
protected:
    // The base fixture comes first, since it registers the shares and clears the cache. After that
    // the data service, the commodity list, the stocks to read and the formulas are set up, each
    // step using the one before.
    void SetUp() override {
        MarketSelection::SetUp();
        const MarketOfWorld& market = marketOfWorld();
        // Starts from the offline service and replaces just the two calls these tests need.
        quantcore::data::DataApi api = quantcore::data::offlineDataApi();
        // The market number is ignored and every request gets all the shares. The captured market
        // is the static one, so the reference outlives this function.
        api.fetchCommodityDataByMarketID = [&market](unsigned) {
            auto out = std::make_shared<stCommodityFetchData>();
            out->items = market.records;
            out->count = static_cast<int32_t>(out->items.size());
            return out;
        };
        // The last |count| daily bars, as the data service answers a fetch ending in the future.
        api.fetchKchartData = [&market](uint32_t id, eTimePeriod_T period, stDividedInfo_T, int64_t, int count, bool,
                                        bool) {
            auto out = std::make_shared<stKchartFetchData>();
            const auto it = market.bars.find(id);
            // An unknown stock or another period gets an empty answer, not a null pointer.
            if (it == market.bars.end() || period != PERIOD_DAY) return out;
            const auto& items = it->second->items;
            // The sign of the count is dropped, so -120 and 120 both ask for 120 bars. Widening
            // before the negation keeps the lowest int from overflowing.
            const size_t want = static_cast<size_t>(count < 0 ? -static_cast<int64_t>(count) : count);
            // The newest bars are kept: of 500 bars a request for 120 starts at index 380. A
            // request for more than there are gets the whole list.
            const size_t from = items.size() > want ? items.size() - want : 0;
            out->items.assign(items.begin() + static_cast<std::ptrdiff_t>(from), items.end());
            out->count = static_cast<int32_t>(out->items.size());
            return out;
        };
        quantcore::data::setDataApi(api);
        // Done after the service is installed, so the commodities come from the world's records
        // and the formulas can name stocks by code.
        ASSERT_TRUE(CCommodityMgr::instance().update_commodity(false));
        // Read stocks spread over the list, so that while one lane or worker
        // judges them others read them; the shortest histories, so no read
        // ever asks for more bars than the read stock has.
        size_t shortest = SIZE_MAX;
        for (uint32_t id : market.ids) shortest = std::min(shortest, market.bars.at(id)->items.size());
        // Steps through indexes 1, 6, 11 and so on, to keep the read stocks apart in the candidate
        // list.
        for (size_t i = 1; i < market.ids.size() && m_read.size() < 4; i += 5)
            if (market.bars.at(market.ids[i])->items.size() == shortest) m_read.push_back(market.ids[i]);
        // If the wide steps found fewer than four, the rest are taken from anywhere in the list;
        // the search keeps a stock from being chosen twice.
        for (size_t i = 0; i < market.ids.size() && m_read.size() < 4; ++i)
            if (market.bars.at(market.ids[i])->items.size() == shortest &&
                std::find(m_read.begin(), m_read.end(), market.ids[i]) == m_read.end())
                m_read.push_back(market.ids[i]);
        // The formula texts below use m_read[0] to m_read[3] without any further check.
        ASSERT_EQ(m_read.size(), 4u);
        std::string text;
        // Appends one formula in the library's text form, so these go through the same parser and
        // builder as the library files.
        auto add = [&](const std::string& name, int kind, const std::string& source) {
            text += "formula: " + name + "\nkind: " + std::to_string(kind) + "\ngroup: 跨品种\nsource:\n" + source +
                    "\nend\n\n";
        };
        // Gives no selection itself; its lines X and Y are what the third formula reads from other
        // stocks.
        add("跨品种均线", 0, "X:EMA(CLOSE,12);\nY:EMA(CLOSE,26);");
        // R is the stock's strength against the first read stock. The condition holds when its
        // 5-bar average crosses above the 20-bar one, or when R has risen more than 4 percent in 3
        // bars.
        add("跨品种强弱", 1,
            "R:=CLOSE/\"" + codeOf(m_read[0]) + "$CLOSE\";\nCROSS(EMA(R,5),EMA(R,20)) OR R>REF(R,3)*1.04;");
        // D is the ratio X / Y of the second read stock divided by that of the third, so each bar
        // needs four line reads from two other stocks. The condition holds when the stock's own
        // ratio crosses above D.
        add("跨品种指标", 1,
            "D:=STKINDI('" + codeOf(m_read[1]) + "','跨品种均线.X',0,0)/STKINDI('" + codeOf(m_read[1]) +
                "','跨品种均线.Y',0,0)*STKINDI('" + codeOf(m_read[2]) + "','跨品种均线.Y',0,0)/STKINDI('" +
                codeOf(m_read[2]) + "','跨品种均线.X',0,0);\nCROSS(EMA(CLOSE,12)/EMA(CLOSE,26),D);");
        // Reads three other stocks at once: the volumes of two are added and averaged, and the
        // close of a third has to be above the one before.
        add("跨品种成交", 1,
            "VV:=\"" + codeOf(m_read[3]) + "$VOL\"+\"" + codeOf(m_read[1]) + "$VOL\";\nVOL>EMA(VV,10)/2 AND " +
                "\"" + codeOf(m_read[2]) + "$CLOSE\">REF(\"" + codeOf(m_read[2]) + "$CLOSE\",1);");
        std::vector<std::string> errors;
        auto parsed = quantcore::parse_formula_library(text, "", errors);
        quantcore::build_formula_library(std::move(parsed), *CFormulaTree::instance(), "", errors);
        // The first message is read only when the check fails, so an empty list is no problem
        // here.
        ASSERT_TRUE(errors.empty()) << errors.front();
    }
    void TearDown() override {
        // Undone in reverse: the formulas that read other stocks go first, then the offline
        // service is put back, then the base fixture clears the cache and its own formulas.
        for (const std::wstring& name : m_crossFormulas) CFormulaTree::instance()->remove_formula(name);
        quantcore::data::setDataApi(quantcore::data::offlineDataApi());
        MarketSelection::TearDown();
    }
    // Turns the stored code back into plain characters for the formula text. It stops at the first
    // zero and gives an empty text for an id outside the market.
    static std::string codeOf(uint32_t id) {
        for (const stCommodity& r : marketOfWorld().records)
            if (r.id == id) {
                std::string code;
                for (char16_t c : r.code)
                    if (c) code.push_back(static_cast<char>(c));
                    else break;
                return code;
            }
        return {};
    }
    // The four stocks the formulas read. They are candidates of the runs as well, so one may be
    // judged and released while another lane reads it.
    std::vector<uint32_t> m_read;
    // Has to list the same names as the add calls in SetUp; TearDown takes out what stands here,
    // and a name left out would stay in the shared tree.
    const std::vector<std::wstring> m_crossFormulas = {L"跨品种均线", L"跨品种强弱", L"跨品种指标", L"跨品种成交"};
};

TEST_F(MarketCrossReads, SelectsTheSetsOfTheOneStockPath) {
    const MarketOfWorld& market = marketOfWorld();
    struct Case {
        const char* name;
        select_stock_combine_condition condition;
        bool wholeRange;
    } cases[] = {
        {"a code's close", marketCombine({marketGroup({L"跨品种强弱"}, true)}, true), true},
        {"another stock's lines", marketCombine({marketGroup({L"跨品种指标"}, true)}, true), true},
        {"reads ORed with a plain condition, last bar",
         marketCombine({marketGroup({L"跨品种成交", L"跨品种强弱", L"MACD金叉"}, false)}, true), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint32_t> expected = oneStockPath(c.condition, c.wholeRange, kRecent);
        // As before, the expected set must be neither empty nor the whole market, or the
        // comparison would prove little.
        EXPECT_FALSE(expected.empty());
        EXPECT_LT(expected.size(), market.ids.size());
        for (int workers : {1, 3}) {
            // Which lane reads a stock while another releases it changes from run to run, so each
            // case is repeated to meet different timings.
            for (int round = 0; round < 3; ++round) {
                const quantcore::StreamedSelection got = batchPath(c.condition, c.wholeRange, kRecent, workers);
                EXPECT_EQ(got.selected, expected) << workers << " workers";
                EXPECT_EQ(got.judged, market.ids.size());
                EXPECT_EQ(heldHistories(), 0u) << "streamed and read histories are released";
                // Empties the cache even if the check above failed, so one leftover history does
                // not spoil the following rounds.
                releaseAll();
            }
        }
        // The read stocks' own judgements use their own bars, whoever read them before.
        const quantcore::StreamedSelection readOnly = quantcore::select_market(
            m_read, c.condition, c.wholeRange, kRecent, kEnd, [&](unsigned id) { return market.bars.at(id); }, 2);
        // The read stocks appear once in each candidate list, so each count is 0 or 1 and the
        // comparison asks whether both runs chose the stock.
        for (uint32_t id : m_read)
            EXPECT_EQ(std::count(readOnly.selected.begin(), readOnly.selected.end(), id),
                      std::count(expected.begin(), expected.end(), id))
                << id;
    }
}

}  // namespace
