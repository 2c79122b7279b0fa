// The success-rate test on small fixtures in the bar cache.

#include "quantcore/store/backtest/success_rate_test.h"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "quantcore/store/backtest/tests/backtest_fixture.h"
#include "quantcore/store/select_condition.h"

using namespace backtest_fixture;

namespace {

// Runs the success-rate calculation on small hand-made bar series and checks its counts, gains and
// per-signal details. stock() puts a series in the cache under kId and fits the date range of
// m_param to it. runMarks() and runFormula() then judge a whole formula in one call, while
// runCombined() feeds a combined condition to the same tester one step at a time. These helpers
// hand m_param over on every run, so a test changes it between runs. stock() overwrites the range,
// so a narrower range must be set after it.
class SuccessRateTest : public ::testing::Test {
protected:
    static constexpr unsigned kId = 920001;

    void SetUp() override { stock(flatBars(60)); }
    // May be called again within a test: the new series is stored under the same id, and only the
    // two range ends of m_param are reset. Other settings, such as side, stay as the test left
    // them. The series must not be empty, because front() and back() are read.
    void stock(const std::vector<tagSTKDATA>& bars) {
        m_bars = bars;
        putStock(kId, bars);
        m_param.begin_time = bars.front().time;
        // The end lies 3600 past the last bar's time, which leaves that bar inside the range.
        m_param.end_time = bars.back().time + 3600;
    }
    // Runs the formula variant on a condition formula marking the bars.
    bool runMarks(const std::vector<int>& on) {
        // Starts from empty lines, so marks of an earlier run in the same test do not carry over.
        m_lines = Lines();
        m_lines.addFlags(L"BUY", static_cast<int>(m_bars.size()), on);
        return runFormula(FORMULA_EXPLORATION);
    }
    bool runFormula(int kind) {
        auto f = formulaFor(kind, m_lines);
        // Set before every calculation, so edits a test made to m_param since the last run take
        // effect here.
        test.set_param(m_param);
        return test.cal_excute_result(static_cast<int>(kId), f.get(), m_lines.items());
    }
    // One condition of a combined condition: an indicator line crossing 0.5, over the bars marked.
    struct Step {
        // Index into the two groups runCombined() creates, so only 0 and 1 are valid.
        int group;
        // Position of the condition within its group; the rows below count it up from 0 in each
        // group.
        int condition;
        std::vector<int> marks;
    };
    // Each step is a separate call on the same tester, so what the calls keep between them is
    // under test too. Parameters are set once, ahead of the first step. The result read afterwards
    // is that of the last call, while the details cover the joined steps.
    bool runCombined(bool combineAnd, bool groupAnd, const std::vector<Step>& steps) {
        // Only the and/or flag is filled in; the group and the condition of each step go to the
        // tester as separate arguments.
        select_stock_combine_condition combine;
        combine.set_and(combineAnd);
        bool ok = true;
        std::vector<select_stock_condition_group> groups(2);
        for (auto& g : groups) g.set_and(groupAnd);
        test.set_param(m_param);
        for (const Step& step : steps) {
            Lines lines;
            lines.addFlags(L"X", static_cast<int>(m_bars.size()), step.marks);
            auto f = formulaFor(FORMULA_INDICATOR, lines);
            st_conditon_param p;
            p.line_index = 0;
            p.compare_type = 0;  // above
            p.value1 = 0.5f;
            p.period = PERIOD_DAY;
            select_stock_condition c;
            c.set_param(p);
            // The call stands to the left of && so that it runs even when an earlier step has
            // failed; with ok first, a failure would skip the remaining steps.
            ok = test.cal_excute_result(static_cast<int>(kId), combine, groups[step.group], step.group, c,
                                        step.condition, f.get(), lines.items()) &&
                 ok;
        }
        return ok;
    }
    // Signal times in the order the tester holds them; a bar recorded twice would appear twice.
    std::vector<int64_t> detailTimes() const {
        std::vector<int64_t> times;
        for (const auto& d : test.get_enter_detail_set()) times.push_back(d.signal_time);
        return times;
    }

    CSuccessRateTest test;
    _stParam m_param;
    std::vector<tagSTKDATA> m_bars;
    Lines m_lines;
};

}  // namespace

// Target 20 bars and 10 %, long, next open, settlement 1, signal on bar 10: the formula form
// judges bars 11 to 31, the combined form bars 12 to 31.
TEST_F(SuccessRateTest, JudgingWindows) {
    // The spikes sit on the edges of the two windows: 11 opens the formula form's, 12 opens the
    // combined form's, 31 is the last bar of both and 32 is the first bar past them.
    const struct {
        int spike;
        bool formulaSuccess;
        bool combinedSuccess;
    } rows[] = {{11, true, false}, {12, true, true}, {31, true, true}, {32, false, false}};
    for (const auto& row : rows) {
        auto bars = flatBars(60);
        // A high of 11.5 over the entry price of 10 is a gain of 15 %, enough for the 10 % target,
        // so only the bar's position decides the outcome.
        setBar(bars, row.spike, 10.0f, 11.5f, 9.9f, 10.0f);
        stock(bars);
        // The formula form is run and checked first, because runCombined() below puts the same
        // tester through another calculation.
        ASSERT_TRUE(runMarks({10}));
        const tagEXPL_RESULT& r = test.get_test_reslult();
        EXPECT_EQ(r.success_count, row.formulaSuccess ? 1 : 0) << row.spike;
        EXPECT_EQ(r.fail_count, row.formulaSuccess ? 0 : 1) << row.spike;
        EXPECT_EQ(r.signal_count, 1);
        ASSERT_TRUE(runCombined(true, true, {{0, 0, {10}}}));
        EXPECT_EQ(test.get_test_reslult().success_count, row.combinedSuccess ? 1 : 0) << row.spike;
        EXPECT_EQ(test.get_test_reslult().fail_count, row.combinedSuccess ? 0 : 1) << row.spike;
    }
}

TEST_F(SuccessRateTest, GainsAndCounts) {
    // Entry is at 10, so a high of 11.2 gains 12 %, 12.1 gains 21 % and 13.1 gains 31 %. Passing
    // two or three times the 10 % target raises the double or triple count, and a triple is
    // counted as a success and a double as well.
    const struct {
        const char* label;
        float high;
        float endClose;
        int success;
        int doubles;
        int triples;
        // Counts a failure whose window also closes below the entry price; the first row fails
        // too, but closes at exactly 10 and gives 0.
        int endLoss;
    } rows[] = {
        {"short of the target", 10.5f, 10.0f, 0, 0, 0, 0},
        {"success", 11.2f, 10.0f, 1, 0, 0, 0},
        {"double", 12.1f, 10.0f, 1, 1, 0, 0},
        {"triple", 13.1f, 10.0f, 1, 1, 1, 0},
        {"failure ending lower", 10.5f, 9.0f, 0, 0, 0, 1},
    };
    for (const auto& row : rows) {
        auto bars = flatBars(60);
        setBar(bars, 20, 10.0f, row.high, 9.9f, 10.0f);
        // Bar 31 is the last of the window, so its close is the end close. Only that field
        // changes: the bar's low is left alone, which is why the detail's low is still 9.9 in the
        // row closing at 9.
        bars[31].close = row.endClose;
        stock(bars);
        ASSERT_TRUE(runMarks({10}));
        const tagEXPL_RESULT& r = test.get_test_reslult();
        EXPECT_EQ(r.commodity_id, kId);
        EXPECT_EQ(r.success_count, row.success) << row.label;
        EXPECT_EQ(r.fail_count, 1 - row.success) << row.label;
        EXPECT_EQ(r.double_count, row.doubles) << row.label;
        EXPECT_EQ(r.triple_count, row.triples) << row.label;
        EXPECT_EQ(r.end_loss_count, row.endLoss) << row.label;
        EXPECT_FLOAT_EQ(r.success_rate, row.success * 100.0f) << row.label;
        // The gain is measured to the highest price reached and does not stop at the target: 13.1
        // gives 31, not 10.
        const float gain = (row.high - 10.0f) / 10.0f * 100.0f;
        EXPECT_NEAR(r.best_gain, gain, 1e-3) << row.label;
        EXPECT_NEAR(r.avg_gain, gain, 1e-3) << row.label;
        // Short form of (close - 10) / 10 * 100: a close of 9 gives -10 %.
        EXPECT_NEAR(r.avg_end_gain, (row.endClose - 10.0f) * 10.0f, 1e-3) << row.label;
        // The last signal is dated by its own bar, 10, although the price beside it is the entry
        // price of bar 11.
        EXPECT_EQ(r.last_time, dayTime(10));
        EXPECT_FLOAT_EQ(r.last_price, 10.0f);
        EXPECT_NEAR(r.last_gain, gain, 1e-3) << row.label;
        ASSERT_EQ(test.get_enter_detail_set().size(), 1u);
        const tagEXPL_ENTER_DETAIL& d = test.get_enter_detail_set()[0];
        EXPECT_EQ(d.signal_time, dayTime(10));
        EXPECT_EQ(d.entry_time, dayTime(11));
        EXPECT_FLOAT_EQ(d.entry_price, 10.0f);
        EXPECT_FLOAT_EQ(d.high, row.high);
        EXPECT_FLOAT_EQ(d.low, 9.9f);
        EXPECT_FLOAT_EQ(d.end_close, row.endClose);
        EXPECT_EQ(d.complete, 1);
        EXPECT_EQ(d.success, row.success);
        EXPECT_FLOAT_EQ(d.range.high_all, row.high);
    }
}

// Signals whose window the range cuts: reached already is a success, else unfinished.
TEST_F(SuccessRateTest, UnfinishedSignals) {
    auto bars = flatBars(60);
    setBar(bars, 52, 10.0f, 11.5f, 9.9f, 10.0f);
    stock(bars);
    // With 20 target bars, none of these windows fits before bar 59, the last one; the window of
    // 45 alone would run to bar 66.
    ASSERT_TRUE(runMarks({45, 50, 55, 59}));
    const tagEXPL_RESULT& r = test.get_test_reslult();
    // 45 and 50 reach 11.5 at bar 52; 55 is cut short; 59 has no sale bar in the range.
    EXPECT_EQ(r.success_count, 2);
    EXPECT_EQ(r.fail_count, 0);
    EXPECT_EQ(r.open_count, 2);
    // The signal on bar 59 counts here and among the open ones but leaves no detail record, since
    // there is no bar to enter on. That is why four signals give three details.
    EXPECT_EQ(r.signal_count, 4);
    ASSERT_EQ(test.get_enter_detail_set().size(), 3u);
    // The third detail belongs to the signal on bar 55, whose bars 56 to 59 never reach the
    // target.
    EXPECT_EQ(test.get_enter_detail_set()[2].complete, 0);
    // Open signals stay out of the rate: 2 successes of 2 decided signals give 100 %, not 2 of 4.
    EXPECT_FLOAT_EQ(r.success_rate, 100.0f);
    EXPECT_NEAR(r.avg_gain, 15.0f * 2 / 4, 1e-3);  // complete signals' gains over every signal
    // A range that ends at bar 40: its end limits the windows.
    m_param.end_time = dayTime(40);
    // The window of 10 ends at bar 31 and is complete, so it fails; that of 25 would run to bar 46
    // and is cut at 40, so it stays open. The spike on bar 52 lies outside the range.
    ASSERT_TRUE(runMarks({10, 25}));
    EXPECT_EQ(test.get_test_reslult().fail_count, 1);
    EXPECT_EQ(test.get_test_reslult().open_count, 1);
}

TEST_F(SuccessRateTest, NoSignalsAndShortSide) {
    // A run without a signal still succeeds; it only leaves the counts, the rate and the details
    // empty.
    ASSERT_TRUE(runMarks({}));
    EXPECT_EQ(test.get_test_reslult().signal_count, 0);
    EXPECT_EQ(test.get_test_reslult().success_rate, 0.0f);
    EXPECT_TRUE(test.get_enter_detail_set().empty());
    EXPECT_FALSE(test.is_selected());
    // Short: gains are falls.
    auto bars = flatBars(60);
    // The low of 8.8 is a 12 % fall from the entry at 10, while the high of 10.1 is a rise of just
    // 1 %, so the success can only come from the short side.
    setBar(bars, 20, 10.0f, 10.1f, 8.8f, 10.0f);
    stock(bars);
    m_param.side = 1;
    ASSERT_TRUE(runMarks({10}));
    EXPECT_EQ(test.get_test_reslult().success_count, 1);
    EXPECT_NEAR(test.get_test_reslult().best_gain, 12.0f, 1e-3);
}

// Selection: with the whole range off only the range's last bar can select.
TEST_F(SuccessRateTest, SelectionMode) {
    test.set_is_select_stock(true);
    m_param.whole_range = false;
    m_param.end_time = dayTime(40);
    // The range ends exactly on bar 40, which still belongs to it. Bar 30 lies inside but is not
    // the last, and 41 is already outside; a mark on 30 does not spoil the one on 40.
    const struct {
        std::vector<int> marks;
        bool selected;
    } rows[] = {{{30}, false}, {{40}, true}, {{41}, false}, {{30, 40}, true}, {{}, false}};
    for (const auto& row : rows) {
        ASSERT_TRUE(runMarks(row.marks));
        EXPECT_EQ(test.is_selected(), row.selected) << row.marks.size();
    }
    m_param.whole_range = true;
    ASSERT_TRUE(runMarks({30}));
    EXPECT_TRUE(test.is_selected());
    // Outside selection mode the whole range counts.
    test.set_is_select_stock(false);
    m_param.whole_range = false;
    ASSERT_TRUE(runMarks({30}));
    EXPECT_TRUE(test.is_selected());
}

TEST_F(SuccessRateTest, TradingSystemLineKinds) {
    m_lines = Lines();
    // Bar 5 is marked on both the entry and the exit line. Four marks thus give three details, the
    // first of them with the entry's kind 1.
    m_lines.addFlags(L"ENTERLONG", 60, {5});
    m_lines.addFlags(L"EXITLONG", 60, {5, 8});
    m_lines.addFlags(L"OTHER", 60, {12});
    ASSERT_TRUE(runFormula(FORMULA_TRADE_SYSTEM));
    ASSERT_EQ(test.get_enter_detail_set().size(), 3u);
    EXPECT_EQ(test.get_enter_detail_set()[0].line_kind, 1);
    EXPECT_EQ(test.get_enter_detail_set()[1].line_kind, 2);
    EXPECT_EQ(test.get_enter_detail_set()[2].line_kind, 0);
}

TEST_F(SuccessRateTest, SeveralSetsAndFailures) {
    _stParam longer = m_param, shorter = m_param;
    // With the signal on bar 10, the spike on bar 25 falls within the 20-bar window ending at 31
    // but far beyond one of 5 bars, so the same signal succeeds in the first set and fails in the
    // second.
    shorter.target_period = 5;
    auto bars = flatBars(60);
    setBar(bars, 25, 10.0f, 11.5f, 9.9f, 10.0f);
    stock(bars);
    // Both sets were copied before stock() ran again, so they take over the range it has just set.
    longer.begin_time = shorter.begin_time = m_param.begin_time;
    longer.end_time = shorter.end_time = m_param.end_time;
    test.set_param(std::vector<_stParam>{longer, shorter});
    Lines lines;
    lines.addFlags(L"BUY", 60, {10});
    auto f = formulaFor(FORMULA_EXPLORATION, lines);
    ASSERT_TRUE(test.cal_excute_result(static_cast<int>(kId), f.get(), lines.items()));
    // Results and details come per parameter set, in the order the sets were passed.
    ASSERT_EQ(test.get_test_reslults().size(), 2u);
    EXPECT_EQ(test.get_test_reslults()[0].success_count, 1);
    EXPECT_EQ(test.get_test_reslults()[1].fail_count, 1);
    EXPECT_EQ(test.get_enter_detail_sets()[1].size(), 1u);
    // A missing stock, and a range before every bar.
    EXPECT_FALSE(test.cal_excute_result(920999, f.get(), lines.items()));
    _stParam early = m_param;
    // Both ends lie ten days before bar 0, so the range holds no bar and the call reports failure,
    // unlike a range with bars but no signals.
    early.begin_time = early.end_time = dayTime(-10);
    test.set_param(early);
    EXPECT_FALSE(test.cal_excute_result(static_cast<int>(kId), f.get(), lines.items()));
    putStock(kId + 1, flatBars(CSuccessRateTest::kMaxBars + 1));
    EXPECT_FALSE(test.cal_excute_result(static_cast<int>(kId + 1), f.get(), lines.items()));
}

// Joining conditions keeps one record per bar.
TEST_F(SuccessRateTest, CombinedConditions) {
    const struct {
        const char* label;
        bool combineAnd;
        bool groupAnd;
        std::vector<Step> steps;
        std::vector<int> bars;
        // Signals counted by the last call alone, not over the whole row: in the first row the
        // second step marks bars 10 and 30 and counts 2, though three bars are held by then.
        int lastCallSignals;
    } rows[] = {
        {"or group, same bar twice", true, false, {{0, 0, {10, 20}}, {0, 1, {10, 30}}}, {10, 20, 30}, 2},
        {"and group keeps what both mark", true, true, {{0, 0, {10, 20}}, {0, 1, {20, 30}}}, {20}, 1},
        {"and group of three", true, true, {{0, 0, {10, 20, 30}}, {0, 1, {20, 30, 40}}, {0, 2, {30, 40}}}, {30}, 1},
        {"groups joined by and", true, true, {{0, 0, {10, 20}}, {1, 0, {20, 30}}}, {10, 20}, 1},
        {"groups joined by or", false, true, {{0, 0, {10, 20}}, {1, 0, {20, 30}}}, {10, 20, 30}, 1},
    };
    for (const auto& row : rows) {
        ASSERT_TRUE(runCombined(row.combineAnd, row.groupAnd, row.steps)) << row.label;
        std::vector<int64_t> want;
        for (int b : row.bars) want.push_back(dayTime(b));
        auto got = detailTimes();
        // The wanted times are in bar order, while records may follow the order of the steps.
        // Sorting removes no duplicates, so a bar recorded twice would still fail the comparison.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, want) << row.label;
        EXPECT_EQ(test.get_test_reslult().signal_count, row.lastCallSignals) << row.label;
        // On flat bars no signal reaches the target, and the latest bar kept, 30, has its full
        // window by bar 51. Every counted signal is therefore a failure.
        EXPECT_EQ(test.get_test_reslult().fail_count, row.lastCallSignals) << row.label;
    }
}
