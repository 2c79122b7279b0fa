// The back-test engine on small fixtures in the bar cache with a fixed clock.

#include "quantcore/store/backtest/index_evaluate.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>

#include <gtest/gtest.h>

#include "quantcore/store/backtest/success_rate_test.h"
#include "quantcore/store/backtest/tests/backtest_fixture.h"
#include "quantcore/store/select_condition.h"

using namespace backtest_fixture;

namespace {

// Exposes the account for the invariants.
class Engine : public CIndexEvaluate {
public:
    using CIndexEvaluate::cash;
};

// Short kinds are the long kinds shifted by TRADE_SHORT, so an entry has two codes. If the second
// were left out, checkInvariants would take short entries for exits and demand a quantity of at
// most 0.
bool isEntry(const stTradeTestResultDetail& t) {
    return t.kind == TRADE_ENTER || t.kind == TRADE_SHORT + TRADE_ENTER;
}

// What must hold after every run.
void checkInvariants(const Engine& e) {
    // The figures are rebuilt from the trade list alone and then held against the engine's
    // summary, so a summary that drifts from its own trades fails in whichever test caused it.
    const stTradeTestResult& r = e.get_EvaluateResult();
    double sum = 0;
    int exits = 0, wins = 0, losses = 0;
    long held = 0;
    // The lowest value lets the first trade pass the strict comparison below.
    int64_t previous = INT64_MIN;
    for (const stTradeTestResultDetail& t : e.get_TradeDetail()) {
        // Two trades booked on one bar still need different times, which is why expectTrades
        // allows a small shift from the bar's own time.
        EXPECT_GT(t.time, previous) << "trade times rise strictly";
        previous = t.time;
        // Entries carry a positive quantity and exits a negative one on both sides, so the running
        // sum reaches 0 when nothing is left open.
        held += t.quantity;
        if (isEntry(t)) {
            EXPECT_GE(t.quantity, 0);
            // Shares are booked in lots of 100. An entry of 0 passes here on purpose: an order
            // below one lot is still listed as a trade.
            EXPECT_EQ(t.quantity % 100, 0);
            // Profit is booked on the exit, the entry's fee included, so an entry carries exactly
            // 0.
            EXPECT_EQ(t.profit, 0.0f);
            continue;
        }
        EXPECT_LE(t.quantity, 0);
        EXPECT_TRUE(std::isfinite(t.profit));
        ++exits;
        sum += t.profit;
        // A trade within FLT_MIN of 0 is neither a win nor a loss, so wins plus losses may be
        // fewer than the exits.
        if (t.profit > FLT_MIN) ++wins;
        if (t.profit < -FLT_MIN) ++losses;
    }
    // EXPECT_DOUBLE_EQ allows only 4 units in the last place, so net_profit has to equal the
    // double sum of the float profits as stored, not of unrounded ones.
    EXPECT_DOUBLE_EQ(r.net_profit, sum);
    // A trade is counted when it is closed; an entry alone does not raise the number.
    EXPECT_EQ(r.trades, exits);
    EXPECT_EQ(r.wins, wins);
    EXPECT_EQ(r.losses, losses);
    EXPECT_EQ(r.long_trades + r.short_trades, r.trades);
    // Losses are kept as negative numbers and 0 stands for none, so the largest loss is the lowest
    // value.
    EXPECT_LE(r.max_loss, 0);
    EXPECT_LE(r.max_float_loss, 0);
    EXPECT_GE(r.max_profit, 0);
    EXPECT_GE(r.max_float_profit, 0);
    // The averages are quotients; a run without trades or with empty positions must not turn them
    // into NaN or infinity.
    EXPECT_TRUE(std::isfinite(r.avg_position));
    EXPECT_TRUE(std::isfinite(r.avg_holding));
    // Cash matches capital plus profit only once every share is sold. The tolerance covers the
    // rounding of float profits: for a capital of 1000000 it is 1 + 0.05.
    if (held == 0) { EXPECT_NEAR(e.cash(), r.capital + r.net_profit, 1e-6 * r.capital + 0.05); }
}

// A test calls stock() first, which stores the bars and sets clock and window, then adjusts
// m_option, then calls run() or runMarks(). Engine and options live for the whole test, so a
// setting made for one run also holds for the next unless it is put back.
class EvaluateTest : public ::testing::Test {
protected:
    static constexpr unsigned kId = 910001;

    // The window ends an hour after the last bar and spans every bar.
    void stock(const std::vector<tagSTKDATA>& bars) {
        putStock(kId, bars);
        m_now = bars.back().time + 3600;
        // The window counts days back from the clock, so n bars need n - 1 days: 100 bars give 99,
        // and the engine then reports 100 test periods.
        m_option.test_days = static_cast<int>(bars.size()) - 1;
    }
    // The kind decides how the lines are read: as marks of a condition or as the named lines of a
    // trading system. The invariants are checked whatever the engine answers, and its answer is
    // handed back for the test to assert.
    bool run(int kind, Lines& lines) {
        auto f = formulaFor(kind, lines);
        // The clock is captured by value, so a test that changes m_now sees the change only from
        // the next run on.
        engine.set_now_source([now = m_now] { return now; });
        engine.set_EvaluateOption(m_option);
        const bool ok = engine.cal_excute_result(static_cast<int>(kId), f.get(), lines.items());
        checkInvariants(engine);
        return ok;
    }
    // A condition formula with marks on the given bars.
    bool runMarks(int count, const std::vector<int>& on) {
        Lines lines;
        lines.addFlags(L"BUY", count, on);
        return run(FORMULA_EXPLORATION, lines);
    }
    const std::vector<stTradeTestResultDetail>& trades() const { return engine.get_TradeDetail(); }
    // Both accessors hand out references into the engine, whose contents the next run replaces; a
    // test that compares two runs has to copy the first.
    const stTradeTestResult& result() const { return engine.get_EvaluateResult(); }

    Engine engine;
    _stEvaluate_Option m_option;
    int64_t m_now = 0;
};

// A trade as a test writes it down: the bar is an index into the fixture, turned into a time by
// dayTime, and the quantity is signed, negative for exits of either side.
struct Expected {
    int kind;
    int bar;
    float price;
    int quantity;
};

void expectTrades(const std::vector<stTradeTestResultDetail>& got, const std::vector<Expected>& want,
                  const std::string& label = "") {
    // A wrong count leaves this function before the loop can read past the end of the shorter
    // list; the calling test goes on.
    ASSERT_EQ(got.size(), want.size()) << label;
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].kind, want[i].kind) << label << " trade " << i;
        // A later trade on the same bar is moved on by a second.
        EXPECT_LE(std::llabs(got[i].time - dayTime(want[i].bar)), 2) << label << " trade " << i;
        // The price is a float worked out by the engine, so it gets a tolerance; kind and quantity
        // must match exactly.
        EXPECT_NEAR(got[i].price, want[i].price, 1e-4) << label << " trade " << i;
        EXPECT_EQ(got[i].quantity, want[i].quantity) << label << " trade " << i;
    }
}

}  // namespace

// The runner and the signal words have one owner.
static_assert(!std::is_copy_constructible_v<CIndexEvaluate> && !std::is_copy_assignable_v<CIndexEvaluate>);
static_assert(!std::is_copy_constructible_v<CSuccessRateTest> && !std::is_copy_assignable_v<CSuccessRateTest>);

// The codes are pinned as bare numbers because the labels depend on them: 0 to 7 are the long
// kinds, and adding 8 gives the short kind of the same meaning, as 4 + 8 = 12 for the stop-loss
// exit. Numbers outside 0 to 15 give an empty text, not a null pointer.
TEST(TradeRecords, KindsAndLayout) {
    EXPECT_STREQ(trade_kind_label(0), L"多头建仓");
    EXPECT_STREQ(trade_kind_label(2), L"多头强制平仓");
    EXPECT_STREQ(trade_kind_label(7), L"多头横盘平仓");
    EXPECT_STREQ(trade_kind_label(8), L"空头建仓");
    EXPECT_STREQ(trade_kind_label(12), L"空头止损平仓");
    EXPECT_STREQ(trade_kind_label(15), L"空头横盘平仓");
    EXPECT_STREQ(trade_kind_label(16), L"");
    EXPECT_STREQ(trade_kind_label(-1), L"");
    const _stEvaluate_Option option;
    // Tests that leave the stops alone rely on these two defaults: out after 20 periods, or at a
    // gain of 10 percent.
    ASSERT_EQ(option.stops.size(), 2u);
    EXPECT_EQ(option.stops[0].type, STOP_TARGET_PERIOD);
    EXPECT_EQ(option.stops[0].periods, 20);
    EXPECT_EQ(option.stops[1].type, STOP_TARGET_PROFIT);
    EXPECT_FLOAT_EQ(option.stops[1].value, 0.1f);
    stTradeTestResultDetail detail;
    // The text is longer than the field on purpose: 31 characters are kept and the string still
    // ends with its terminator.
    copy_trade_code(detail.code, std::string(40, 'x'));
    EXPECT_EQ(std::string(detail.code), std::string(31, 'x'));
}

// Entry flags on bars 9 and 40 of 100 flat bars, default options.
TEST_F(EvaluateTest, TargetPeriodExampleAndFlatRuns) {
    stock(flatBars(100));
    ASSERT_TRUE(runMarks(100, {9, 40}));
    // All cash goes in, with the 0.5 percent fee counted in the price: 1000000 / 10.05 = 99502.4,
    // cut to whole lots of 100 = 99500 shares.
    const int q = static_cast<int>(1000000 / (1.005 * 10.0)) / 100 * 100;
    // The mark on bar 9 is filled on bar 10, and 20 periods later the period rule sells on bar 30.
    // The mark on bar 40 books no entry.
    expectTrades(trades(), {{TRADE_ENTER, 10, 10.0f, q}, {TRADE_STOP_PERIOD, 30, 10.0f, -q}});
    const stTradeTestResult& r = result();
    EXPECT_EQ(r.formula_no, 7);
    EXPECT_EQ(r.commodity_id, kId);
    EXPECT_STREQ(r.code, "610001");
    EXPECT_EQ(r.end_time, m_now);
    // The window starts 99 days before the clock, from the test_days that stock() set.
    EXPECT_EQ(r.begin_time, m_now - 99 * kDay);
    EXPECT_EQ(r.test_periods, 100);
    EXPECT_EQ(r.trades, 1);
    EXPECT_EQ(r.losses, 1);  // the fees
    // Both marks count as signals, although only the first led to a trade.
    EXPECT_EQ(r.signals, 2);
    // Bars 10 to 40 count as held, 31 in all. That leaves two idle runs, bars 0 to 9 and bars 41
    // to 99: 10 + 59 = 69, the longest 59, the average 34.5.
    EXPECT_EQ(r.idle_periods, 69);
    EXPECT_EQ(r.max_idle, 59);
    EXPECT_FLOAT_EQ(r.avg_idle, 34.5f);
    // The shares held are averaged over all 100 periods of the window, not over the held ones: 31
    // x 99500 / 100 = 30845.
    EXPECT_DOUBLE_EQ(r.avg_holding, 31.0 * q / 100);
    EXPECT_DOUBLE_EQ(r.max_holding, q);
    // Invested money includes the entry fee, 999975 here, while turnover is the bare value of both
    // fills, 1990000, and fees are 0.5 percent of it, 9950.
    EXPECT_NEAR(r.invested, q * 10.0 * 1.005, 0.01);
    EXPECT_NEAR(r.turnover, 2 * q * 10.0, 0.01);
    EXPECT_NEAR(r.fees, 2 * q * 10.0 * 0.005, 0.01);
    // The length of the losing trade, from bar 10 to bar 30.
    EXPECT_EQ(r.loss_bars, 20);
    ASSERT_EQ(engine.get_TradeSignalDetail().size(), 2u);
    // A signal is dated by the bar that carries the mark, not by the next bar on which an entry
    // would be filled.
    EXPECT_EQ(engine.get_TradeSignalDetail()[1].time, dayTime(40));
    EXPECT_EQ(engine.get_TradeSignalDetail()[1].kind, TRADE_ENTER);
}

// A single entry, and the high reaching 1.1 x the entry price at bar 15.
TEST_F(EvaluateTest, TargetProfitExitAtTheCloseOfTheTouchingBar) {
    auto bars = flatBars(60);
    // The high of 11.2 passes the target of 1.1 x 10 = 11, while the close of 10.8 stays below it,
    // so the expected price tells a fill at the close from one at the target.
    setBar(bars, 15, 10.2f, 11.2f, 10.1f, 10.8f);
    stock(bars);
    ASSERT_TRUE(runMarks(60, {4, 40}));  // the rules are tested when a later signal comes
    const int q = static_cast<int>(1000000 / (1.005 * 10.0)) / 100 * 100;
    expectTrades(trades(), {{TRADE_ENTER, 5, 10.0f, q}, {TRADE_STOP_PROFIT, 15, 10.8f, -q}});
    EXPECT_EQ(result().wins, 1);
    // Entry on bar 5, exit on bar 15.
    EXPECT_EQ(result().win_bars, 10);
    EXPECT_EQ(result().target_hits, 1);
    // The best open gain is taken at the bar's high, not at the fill: 1.2 x 99500 = 119400. The
    // tolerance covers 11.2 stored as a float.
    EXPECT_NEAR(result().max_float_profit, (11.2 - 10.0) * q, 1.0);
}

TEST_F(EvaluateTest, NoSignalsKeepsHeadOnly) {
    auto bars = flatBars(30);
    // Only the last close moves, so buying and holding gives (12 - 10) / 10, reported as 20
    // percent.
    bars.back().close = 12;
    stock(bars);
    ASSERT_TRUE(runMarks(30, {}));
    EXPECT_TRUE(trades().empty());
    EXPECT_EQ(result().idle_periods, 30);
    // Without an entry the whole window is one idle run, yet the average of the runs stays 0.
    EXPECT_EQ(result().max_idle, 30);
    EXPECT_EQ(result().avg_idle, 0.0f);
    EXPECT_EQ(result().signals, 0);
    EXPECT_FLOAT_EQ(result().hold_return, 20.0f);
}

// The ten price choices of an entry, on a bar with distinct prices.
TEST_F(EvaluateTest, EntryPriceChoices) {
    auto bars = flatBars(40);
    setBar(bars, 5, 10.0f, 10.6f, 9.7f, 10.3f);
    setBar(bars, 6, 10.4f, 10.9f, 10.2f, 10.5f);
    stock(bars);
    // With no exit rule the position lasts to the forced close on the last bar, so each row
    // differs only in its entry.
    m_option.stops.clear();
    // Choices 0 to 4 are the signal bar's typical price, open, high, low and close; 5 to 9 are the
    // same five of the next bar. Typical is the mean of high, low and close.
    const float typical5 = (10.6f + 9.7f + 10.3f) / 3, typical6 = (10.9f + 10.2f + 10.5f) / 3;
    const struct {
        int choice;
        int bar;
        float price;
    } rows[] = {{0, 5, typical5}, {1, 5, 10.0f}, {2, 5, 10.6f}, {3, 5, 9.7f}, {4, 5, 10.3f},
                {5, 6, typical6}, {6, 6, 10.4f}, {7, 6, 10.9f}, {8, 6, 10.2f}, {9, 6, 10.5f}};
    for (const auto& row : rows) {
        m_option.enter_long_price = row.choice;
        ASSERT_TRUE(runMarks(40, {5}));
        // The share count depends on the fill price, so it is worked out for each row: at 10.9 it
        // is 1000000 / 10.9545 = 91286, cut to 91200.
        const int q = static_cast<int>(1000000 / (1.005 * row.price)) / 100 * 100;
        expectTrades(trades(), {{TRADE_ENTER, row.bar, row.price, q}, {TRADE_FORCED_CLOSE, 39, 10.0f, -q}},
                     "choice " + std::to_string(row.choice));
    }
}

// Each exit rule on one fixture, with both bases and the three fills.
TEST_F(EvaluateTest, ExitRules) {
    // Entry at the open of bar 2 (10.0); bar 6 spikes to 11.5 high and 8.5 low, closing at 10.0.
    auto bars = flatBars(40);
    // The spike crosses the 10 percent levels on both sides, 11 and 9, but closes back at 10.
    // Rules on highs and lows fire here and rules on the close do not.
    setBar(bars, 6, 10.0f, 11.5f, 8.5f, 10.0f);
    // An open unlike the close of bar 6 shows which bar a next-open fill took. The bar also lies
    // below 11.5 x 0.9 = 10.35, the level a 10 percent trailing stop draws from the spike.
    setBar(bars, 7, 10.3f, 10.4f, 10.2f, 10.3f);
    const struct {
        const char* label;
        _stStopSet rule;
        bool longSide;
        // 0 tests the rule on closes, 1 on the bar's high or low.
        int basis;
        // 0 fills at the close of the bar that fires, 1 at the touched level, 2 at the next open.
        // For the profit rule with entry at 10 that gives 10.0 on bar 6, 11.0 on bar 6 and 10.3 on
        // bar 7.
        int fill;
        int kind;
        // Periods count from the entry on bar 2: 3 periods end on bar 5, 10 on bar 12, and 5
        // periods with a next-open fill on bar 8.
        int bar;
        float price;
    } rows[] = {
        {"period close", {STOP_TARGET_PERIOD, 3, 0, 1}, true, 1, 0, TRADE_STOP_PERIOD, 5, 10.0f},
        {"period next open", {STOP_TARGET_PERIOD, 5, 0, 1}, true, 1, 2, TRADE_STOP_PERIOD, 8, 10.0f},
        {"period short", {STOP_TARGET_PERIOD, 3, 0, 1}, false, 1, 0, TRADE_SHORT + TRADE_STOP_PERIOD, 5, 10.0f},
        {"profit high touch", {STOP_TARGET_PROFIT, 0, 0.1f, 1}, true, 1, 1, TRADE_STOP_PROFIT, 6, 11.0f},
        {"profit high close", {STOP_TARGET_PROFIT, 0, 0.1f, 1}, true, 1, 0, TRADE_STOP_PROFIT, 6, 10.0f},
        {"profit high next open", {STOP_TARGET_PROFIT, 0, 0.1f, 1}, true, 1, 2, TRADE_STOP_PROFIT, 7, 10.3f},
        {"profit on close never", {STOP_TARGET_PROFIT, 0, 0.1f, 1}, true, 0, 1, TRADE_FORCED_CLOSE, 39, 10.0f},
        {"profit short low", {STOP_TARGET_PROFIT, 0, 0.1f, 1}, false, 1, 1, TRADE_SHORT + TRADE_STOP_PROFIT, 6, 9.0f},
        {"loss low touch", {STOP_MAX_LOSS, 0, 0.1f, 1}, true, 1, 1, TRADE_STOP_LOSS, 6, 9.0f},
        {"loss on close never", {STOP_MAX_LOSS, 0, 0.1f, 1}, true, 0, 1, TRADE_FORCED_CLOSE, 39, 10.0f},
        {"loss short high", {STOP_MAX_LOSS, 0, 0.1f, 1}, false, 1, 1, TRADE_SHORT + TRADE_STOP_LOSS, 6, 11.0f},
        {"trailing low", {STOP_TRAILING, 5, 0.1f, 1}, true, 1, 1, TRADE_STOP_TRAILING, 7, 10.3f},
        {"trailing close", {STOP_TRAILING, 5, 0.1f, 1}, true, 0, 0, TRADE_FORCED_CLOSE, 39, 10.0f},
        {"trailing short", {STOP_TRAILING, 5, 0.1f, 1}, false, 1, 0, TRADE_SHORT + TRADE_STOP_TRAILING, 7, 10.3f},
        {"sideways close basis", {STOP_SIDEWAYS, 10, 0.05f, 1}, true, 0, 1, TRADE_STOP_SIDEWAYS, 12, 10.0f},
        {"sideways high basis", {STOP_SIDEWAYS, 10, 0.05f, 1}, true, 1, 1, TRADE_FORCED_CLOSE, 39, 10.0f},
        {"sideways short", {STOP_SIDEWAYS, 10, 0.05f, 1}, false, 0, 0, TRADE_SHORT + TRADE_STOP_SIDEWAYS, 12, 10.0f},
        {"unknown type", {9, 1, 0.01f, 1}, true, 1, 0, TRADE_FORCED_CLOSE, 39, 10.0f},
    };
    stock(bars);
    for (const auto& row : rows) {
        // One rule at a time, in place of the defaults, so the first exit can only come from the
        // rule under test or from the forced close.
        m_option.stops = {row.rule};
        m_option.long_side = row.longSide;
        m_option.stop_basis = row.basis;
        m_option.stop_fill = row.fill;
        // The mark on bar 1 enters at the open of bar 2. The one on bar 30 is the later signal
        // that makes the engine test the rules before the window ends.
        ASSERT_TRUE(runMarks(40, {1, 30}));
        // The mark on bar 30 may open another position once the first is closed, so more than two
        // trades are accepted and only the first pair is checked.
        ASSERT_GE(trades().size(), 2u) << row.label;
        EXPECT_EQ(trades()[0].kind, row.longSide ? TRADE_ENTER : TRADE_SHORT + TRADE_ENTER) << row.label;
        EXPECT_EQ(trades()[0].time, dayTime(2)) << row.label;
        EXPECT_EQ(trades()[1].kind, row.kind) << row.label;
        EXPECT_EQ(trades()[1].time, dayTime(row.bar)) << row.label;
        EXPECT_NEAR(trades()[1].price, row.price, 1e-4) << row.label;
    }
}

namespace {

// A trading system's four named lines with flags on the given bars.
struct SystemFlags {
    // The tables below fill these by position, so their order is part of how a row reads: long in,
    // long out, short in, short out.
    std::vector<int> enterLong, exitLong, enterShort, exitShort;
};

// All four lines are added even when a side has no flags, so a row with an empty list still looks
// like a complete trading system to the engine.
Lines systemLines(int count, const SystemFlags& f) {
    Lines lines;
    lines.addFlags(L"ENTERLONG", count, f.enterLong);
    lines.addFlags(L"EXITLONG", count, f.exitLong);
    lines.addFlags(L"ENTERSHORT", count, f.enterShort);
    lines.addFlags(L"EXITSHORT", count, f.exitShort);
    return lines;
}

}  // namespace

TEST_F(EvaluateTest, TradingSystemSignals) {
    auto bars = flatBars(40);
    for (int i = 0; i < 40; ++i) bars[i].open = 10.0f + 0.1f * i;  // every open tells its bar
    stock(bars);
    m_option.stops.clear();
    // With one_way off both sides can be open together, which the row with a long and a short
    // position needs.
    m_option.one_way = false;
    // A fixed number of shares keeps the quantities free of price and fees, so each row can write
    // a plain 1000.
    m_option.buy_mode = 3;
    m_option.buy_amount = 1000;
    auto open = [&](int i) { return bars[i].open; };
    const struct {
        const char* label;
        SystemFlags flags;
        // Price choices as in the entry test: 1 is this bar's open, 4 this bar's close, 6 the next
        // bar's open.
        int exitPrice;  // both exits
        int enterPrice; // both entries
        std::vector<Expected> trades;
    } rows[] = {
        {"exit and entry on one bar, next opens", {{2, 10}, {10}, {}, {}}, 6, 6,
         {{TRADE_ENTER, 3, open(3), 1000}, {TRADE_EXIT_SIGNAL, 11, open(11), -1000},
          {TRADE_ENTER, 12, open(12), 1000}, {TRADE_FORCED_CLOSE, 39, 10.0f, -1000}}},
        {"exit and entry on one bar, this open", {{2, 10}, {10}, {}, {}}, 1, 1,
         {{TRADE_ENTER, 2, open(2), 1000}, {TRADE_EXIT_SIGNAL, 10, open(10), -1000},
          {TRADE_ENTER, 10, open(10), 1000}, {TRADE_FORCED_CLOSE, 39, 10.0f, -1000}}},
        {"both exits close only the short", {{2}, {5}, {3}, {5}}, 4, 4,
         {{TRADE_ENTER, 2, 10.0f, 1000}, {TRADE_SHORT + TRADE_ENTER, 3, 10.0f, 1000},
          {TRADE_SHORT + TRADE_EXIT_SIGNAL, 5, 10.0f, -1000}, {TRADE_FORCED_CLOSE, 39, 10.0f, -1000}}},
        {"both entries open only the long", {{4}, {}, {4}, {}}, 4, 4,
         {{TRADE_ENTER, 4, 10.0f, 1000}, {TRADE_FORCED_CLOSE, 39, 10.0f, -1000}}},
        {"short forced close", {{}, {}, {6}, {}}, 4, 4,
         {{TRADE_SHORT + TRADE_ENTER, 6, 10.0f, 1000}, {TRADE_SHORT + TRADE_FORCED_CLOSE, 39, 10.0f, -1000}}},
        {"exit without a position books nothing", {{}, {3}, {}, {}}, 4, 4, {}},
    };
    // When exit and entry marks meet on bar 10, the exit comes first. With next-open fills it
    // takes bar 11 and the new entry waits until bar 12; with fills at this bar's open both stay
    // on bar 10.
    for (const auto& row : rows) {
        m_option.exit_long_price = m_option.exit_short_price = row.exitPrice;
        m_option.enter_long_price = m_option.enter_short_price = row.enterPrice;
        Lines lines = systemLines(40, row.flags);
        ASSERT_TRUE(run(FORMULA_TRADE_SYSTEM, lines));
        expectTrades(trades(), row.trades, row.label);
    }
}

TEST_F(EvaluateTest, OneWayDropsTheOtherSide) {
    stock(flatBars(40));
    m_option.stops.clear();
    m_option.enter_long_price = m_option.enter_short_price = 4;
    for (const bool longSide : {true, false}) {
        m_option.long_side = longSide;
        // Each side has one mark on a bar of its own, so the time of the first trade tells which
        // mark was used.
        Lines lines = systemLines(40, {{3}, {}, {5}, {}});
        ASSERT_TRUE(run(FORMULA_TRADE_SYSTEM, lines));
        // One entry and its forced close; the mark of the other side neither opens nor closes
        // anything.
        ASSERT_EQ(trades().size(), 2u);
        EXPECT_EQ(trades()[0].kind, longSide ? TRADE_ENTER : TRADE_SHORT + TRADE_ENTER);
        EXPECT_EQ(trades()[0].time, dayTime(longSide ? 3 : 5));
        // A condition formula's marks become entries of the chosen side.
        ASSERT_TRUE(runMarks(40, {7}));
        ASSERT_EQ(trades().size(), 2u);
        EXPECT_EQ(trades()[0].kind, longSide ? TRADE_ENTER : TRADE_SHORT + TRADE_ENTER);
        EXPECT_EQ(trades()[1].kind, longSide ? TRADE_FORCED_CLOSE : TRADE_SHORT + TRADE_FORCED_CLOSE);
    }
}

// Sizes of a first entry and of add-ons, at price 10 with no fees.
TEST_F(EvaluateTest, SizingAndRepeats) {
    stock(flatBars(40));
    m_option.stops.clear();
    m_option.enter_long_price = 4;
    // Without fees the capital of 1000000 buys exactly 100000 shares at 10, so the expected sizes
    // come out as round numbers.
    m_option.buy_fee_rate = 0;
    m_option.sell_fee_rate = 0;
    const struct {
        const char* label;
        int buyMode;
        // What the amount means follows from the mode: unused for 0, percent of cash for 1, money
        // for 2, shares for 3. So 30 percent of 1000000 is 300000, or 30000 shares.
        float amount;
        // 0 ignores repeated entries, 1 repeats the first size, 2 shrinks and 3 grows each add-on
        // by repeat_step percent. From 2000 shares and 50 percent that is 2000, 1000, 500 or 2000,
        // 3000, 4500.
        int repeatMode;
        // -1 sets no limit. With 3, bar 4 is still within the window of the first entry on bar 2
        // and bar 6 is not, so two entries remain.
        int window;
        std::vector<int> entries;  // booked quantities on signal bars 2, 4 and 6
    } rows[] = {
        {"all cash, ignore repeats", 0, 30, 0, -1, {100000}},
        {"all cash, a trading system adds what is left", 0, 30, 1, -1, {100000}},
        {"percent of cash", 1, 30, 1, -1, {30000, 30000, 30000}},
        {"percent of cash, smaller", 1, 40, 2, -1, {40000, 20000, 10000}},
        {"percent of cash, larger, capped by cash", 1, 40, 3, -1, {40000, 60000}},
        {"money", 2, 150000, 1, -1, {15000, 15000, 15000}},
        {"money above cash", 2, 5e6, 0, -1, {100000}},
        {"shares", 3, 2000, 1, -1, {2000, 2000, 2000}},
        {"shares, smaller", 3, 2000, 2, -1, {2000, 1000, 500}},
        {"shares, larger", 3, 2000, 3, -1, {2000, 3000, 4500}},
        {"shares above cash", 3, 500000, 1, -1, {100000}},
        {"repeat window", 3, 2000, 1, 3, {2000, 2000}},
    };
    for (const auto& row : rows) {
        m_option.buy_mode = row.buyMode;
        // Cash caps an add-on: 40 percent grown by half asks for 60000 shares, which uses the
        // remaining 600000, and the third entry is not booked.
        m_option.buy_amount = row.amount;
        m_option.repeat_mode = row.repeatMode;
        m_option.repeat_step = 50;
        m_option.repeat_window = row.window;
        Lines lines = systemLines(40, {{2, 4, 6}, {}, {}, {}});
        ASSERT_TRUE(run(FORMULA_TRADE_SYSTEM, lines));
        std::vector<int> got;
        for (const auto& t : trades())
            if (isEntry(t)) got.push_back(t.quantity);
        EXPECT_EQ(got, row.entries) << row.label;
    }
    // Add-ons of a condition formula need a sizing other than all cash.
    m_option.buy_mode = 0;
    m_option.repeat_mode = 1;
    ASSERT_TRUE(runMarks(40, {2, 4, 6}));
    // Only the first entry and the forced close; the marks on bars 4 and 6 add nothing.
    EXPECT_EQ(trades().size(), 2u);
}

TEST_F(EvaluateTest, FeeModes) {
    stock(flatBars(40));
    m_option.stops.clear();
    m_option.enter_long_price = 4;
    m_option.buy_mode = 3;
    m_option.buy_amount = 1000;
    m_option.buy_fee_rate = 0.01f;
    m_option.sell_fee_rate = 0.02f;
    for (const int mode : {0, 1}) {
        m_option.fee_mode = mode;
        ASSERT_TRUE(runMarks(40, {3}));
        ASSERT_EQ(trades().size(), 2u);
        // Mode 0 takes 1 percent on the way in and 2 percent on the way out of 10000 each, 300
        // together; mode 1 charges nothing.
        const double fees = mode == 0 ? 10000 * 0.01 + 10000 * 0.02 : 0;
        EXPECT_NEAR(result().fees, fees, 1e-3);
        // Entry and exit prices are equal, so the exit's profit is the fees of both fills and
        // nothing else.
        EXPECT_NEAR(trades()[1].profit, -fees, 1e-3);
        EXPECT_EQ(result().losses, mode == 0 ? 1 : 0);
        EXPECT_EQ(result().trades, 1);  // an exit of profit 0 is a trade, neither win nor loss
        EXPECT_EQ(result().long_trades, 1);
        EXPECT_EQ(result().max_loss_streak, mode == 0 ? 1 : 0);
    }
}

// Short trades: the margin comes back with the gain.
TEST_F(EvaluateTest, ShortProfitAndCash) {
    auto bars = flatBars(40);
    // The fall from 10 to 8 after the entry on bar 3 is a gain for the short: 2 x 1000 shares =
    // 2000 at the forced close.
    for (int i = 10; i < 40; ++i) setBar(bars, i, 8.0f, 8.1f, 7.9f, 8.0f);
    stock(bars);
    m_option.stops.clear();
    m_option.long_side = false;
    m_option.enter_short_price = 4;
    m_option.buy_mode = 3;
    m_option.buy_amount = 1000;
    m_option.fee_mode = 1;
    ASSERT_TRUE(runMarks(40, {3}));
    ASSERT_EQ(trades().size(), 2u);
    EXPECT_NEAR(trades()[1].profit, 2000.0f, 1e-3);
    EXPECT_EQ(result().short_wins, 1);
    EXPECT_NEAR(result().short_profit, 2000.0, 1e-3);
    EXPECT_NEAR(engine.cash(), 1002000.0, 1e-3);
}

// Wins and losses in turn build the streaks; exit signals drive the trades.
TEST_F(EvaluateTest, StreaksAndTradeFigures) {
    auto bars = flatBars(60);
    // Entries at the close of bars 2, 12, 22, 32, 42; exits at the close of 7, 17, 27, 37, 47.
    const float exitClose[] = {11, 12, 9, 8, 7};
    // With 100 shares bought at 10 the exits bring 100, 200, -100, -200 and -300: a streak of two
    // wins, then one of three losses.
    for (int t = 0; t < 5; ++t) bars[7 + 10 * t].close = exitClose[t];
    stock(bars);
    m_option.stops.clear();
    m_option.enter_long_price = m_option.exit_long_price = 4;
    m_option.buy_mode = 3;
    m_option.buy_amount = 100;
    m_option.fee_mode = 1;
    Lines lines = systemLines(60, {{2, 12, 22, 32, 42}, {7, 17, 27, 37, 47}, {}, {}});
    ASSERT_TRUE(run(FORMULA_TRADE_SYSTEM, lines));
    const stTradeTestResult& r = result();
    EXPECT_EQ(r.trades, 5);
    EXPECT_EQ(r.wins, 2);
    EXPECT_EQ(r.losses, 3);
    EXPECT_EQ(r.max_win_streak, 2);
    EXPECT_EQ(r.max_loss_streak, 3);
    EXPECT_NEAR(r.max_profit, 200.0, 1e-3);
    EXPECT_NEAR(r.max_loss, -300.0, 1e-3);
    EXPECT_NEAR(r.gross_profit, 300.0, 1e-3);
    EXPECT_NEAR(r.gross_loss, -600.0, 1e-3);
    EXPECT_NEAR(r.long_profit, 300.0, 1e-3);
    EXPECT_NEAR(r.long_loss, -600.0, 1e-3);
    // Each trade lasts 5 bars, so two wins make 10 and three losses 15.
    EXPECT_EQ(r.win_bars, 10);
    EXPECT_EQ(r.loss_bars, 15);
    EXPECT_NEAR(r.invested, 1000.0, 1e-3);  // only entries before the first exit
    // Flat runs: before the first entry and after each exit but the last bar's.
    EXPECT_FLOAT_EQ(r.avg_idle, static_cast<float>(r.idle_periods) / 6);
    // The longest flat run follows the last exit, bars 48 to 59.
    EXPECT_EQ(r.max_idle, 12);
    EXPECT_GT(r.avg_position, 0.0f);
    // The position share is a percentage: at most 100 x 12 = 1200 of about 1000000, or 0.12.
    EXPECT_LT(r.max_position, 0.2f);
}

// Success figures of entry signals, counted whether or not they led to an entry.
TEST_F(EvaluateTest, SignalSuccessFigures) {
    auto bars = flatBars(60);
    for (int i = 10; i < 60; ++i) setBar(bars, i, 11.0f, 11.2f, 10.9f, 10.95f);
    // The refused signal at bar 20 would enter at the next open, 20.0; it gains nothing.
    setBar(bars, 21, 20.0f, 20.1f, 10.9f, 10.95f);
    // For the signal of bar 50, entered at 11, the close of 12 wins after fees. The high of 12.1
    // stays below the target of 1.1 x 11.055 / 0.995 = 12.22, so it adds no target hit.
    setBar(bars, 55, 11.0f, 12.1f, 10.9f, 12.0f);
    stock(bars);
    // Exit rules on the close, which never reaches 1.1 x 10 before the last signal.
    m_option.stops = {{STOP_TARGET_PROFIT, 0, 0.1f, 1}};
    m_option.stop_basis = 0;
    ASSERT_TRUE(runMarks(60, {5, 20, 50}));
    const stTradeTestResult& r = result();
    EXPECT_EQ(r.signals, 3);
    // One entry and one exit: the marks on bars 20 and 50 fall while the first position is open,
    // yet the figures below count them.
    ASSERT_EQ(trades().size(), 2u);
    // Bar 5 (price 10): the high 11.2 passes 1.1 x 10.05 / 0.995 within 20 bars and every later
    // close 10.95 x 0.995 is above 10.05. Bar 20 (price 20): nothing. Bar 50 (price 11): the
    // close of bar 55 only, and no bars 60 and 70.
    EXPECT_EQ(r.target_hits, 1);
    EXPECT_EQ(r.win5, 2);  // bars 5 and 50
    EXPECT_EQ(r.win10, 1);
    EXPECT_EQ(r.win20, 1);
    EXPECT_EQ(r.win_target, 1);
}

TEST_F(EvaluateTest, FailuresAndEmptyResults) {
    stock(flatBars(40));
    Lines lines;
    lines.addFlags(L"BUY", 40, {3});
    auto f = formulaFor(FORMULA_EXPLORATION, lines);
    engine.set_now_source([now = m_now] { return now; });
    // The engine is called directly here because run() passes the stored stock and a valid
    // formula; an unknown stock and a missing formula both have to be answered with false.
    EXPECT_FALSE(engine.cal_excute_result(910999, f.get(), lines.items()));
    EXPECT_FALSE(engine.cal_excute_result(static_cast<int>(kId), nullptr, lines.items()));
    // A candlestick pattern gives no signals; the head is filled.
    ASSERT_TRUE(run(FORMULA_CANDLES_FORM, lines));
    EXPECT_TRUE(trades().empty());
    EXPECT_EQ(result().test_periods, 40);
    // A condition formula without lines.
    Lines none;
    ASSERT_TRUE(run(FORMULA_EXPLORATION, none));
    EXPECT_TRUE(trades().empty());
    // More bars than the signal words hold.
    putStock(kId + 1, flatBars(CIndexEvaluate::kMaxBars + 1));
    // One bar above the limit is refused as a whole; the history is not cut to fit.
    EXPECT_FALSE(engine.cal_excute_result(static_cast<int>(kId + 1), f.get(), lines.items()));
}

// An indicator is back-tested by the condition stored with it.
TEST_F(EvaluateTest, IndicatorWithStoredCondition) {
    stock(flatBars(40));
    m_option.stops.clear();
    m_option.enter_long_price = 4;
    std::vector<float> values(40, 0.0f);
    // The line steps from 0 to 5 on bar 20, so it crosses the value 1 once and the stored
    // condition marks a single bar.
    for (int i = 20; i < 40; ++i) values[i] = 5;
    Lines lines;
    lines.add(L"X", values);
    auto f = formulaFor(FORMULA_INDICATOR, lines);
    engine.set_now_source([now = m_now] { return now; });
    engine.set_EvaluateOption(m_option);
    // Without a condition nothing is marked.
    ASSERT_TRUE(engine.cal_excute_result(static_cast<int>(kId), f.get(), lines.items()));
    EXPECT_TRUE(engine.get_TradeDetail().empty());
    // The condition belongs to the indicator type, while the helper hands back a base pointer.
    auto* indicator = dynamic_cast<CIndicator*>(f.get());
    indicator->m_bHasCondition = 1;
    indicator->m_pCondition = std::make_unique<st_conditon_param>();
    indicator->m_pCondition->line_index = 0;
    indicator->m_pCondition->compare_type = 4;  // crosses above
    indicator->m_pCondition->value1 = 1;
    ASSERT_TRUE(engine.cal_excute_result(static_cast<int>(kId), f.get(), lines.items()));
    checkInvariants(engine);
    ASSERT_EQ(engine.get_TradeDetail().size(), 2u);
    EXPECT_EQ(engine.get_TradeDetail()[0].time, dayTime(20));
    // A drawing line is never a condition's line.
    lines[0].m_bDraw = 1;
    // The same formula and condition as in the run before; only the line's drawing flag changed,
    // and the trades are gone.
    ASSERT_TRUE(engine.cal_excute_result(static_cast<int>(kId), f.get(), lines.items()));
    EXPECT_TRUE(engine.get_TradeDetail().empty());
}

// An entry of fewer than 100 shares books 0 and leaves the averages sound;
// a bar without account value counts no position share.
TEST_F(EvaluateTest, DegenerateEntriesAndAccounts) {
    stock(flatBars(40));
    m_option.stops.clear();
    m_option.enter_long_price = 4;
    m_option.buy_mode = 3;
    // 50 shares are less than a lot, so the first entry is booked as 0.
    m_option.buy_amount = 50;
    m_option.repeat_mode = 3;
    // The add-on grows from the 50 asked for, not from the 0 booked: 50 + 300 percent = 200
    // shares.
    m_option.repeat_step = 300;
    Lines lines = systemLines(40, {{3, 5}, {}, {}, {}});
    ASSERT_TRUE(run(FORMULA_TRADE_SYSTEM, lines));
    expectTrades(trades(), {{TRADE_ENTER, 3, 10.0f, 0}, {TRADE_ENTER, 5, 10.0f, 200}, {TRADE_FORCED_CLOSE, 39, 10.0f, -200}});
    // Only the 200 shares of the second entry pay fees, 10 in and 10 out.
    EXPECT_NEAR(trades()[2].profit, -200 * 10.0 * 0.005 * 2, 1e-2);

    // All cash into the stock, then a bar that closes at 0.
    auto bars = flatBars(40);
    // With all cash in the stock, a price of 0 makes the account worth 0 on this bar, and a
    // position share would be 0 / 0.
    setBar(bars, 8, 0.0f, 0.0f, 0.0f, 0.0f);
    stock(bars);
    // The options of the first part are dropped as a whole, test_days with them, so the window has
    // to be set again after stock().
    m_option = _stEvaluate_Option{};
    m_option.test_days = 39;
    m_option.stops.clear();
    m_option.capital = 100000;
    m_option.buy_fee_rate = 0;
    m_option.sell_fee_rate = 0;
    m_option.enter_long_price = 4;
    ASSERT_TRUE(runMarks(40, {3}));
    EXPECT_NEAR(engine.cash(), 100000.0, 1e-6);
    EXPECT_TRUE(std::isfinite(result().avg_position));
    // On the other held bars the stock is the whole account, 100 percent.
    EXPECT_FLOAT_EQ(result().max_position, 100.0f);
}

TEST_F(EvaluateTest, RunsAreIndependent) {
    auto bars = flatBars(60);
    setBar(bars, 15, 10.2f, 11.2f, 10.1f, 10.8f);
    stock(bars);
    ASSERT_TRUE(runMarks(60, {4, 40}));
    // Copied because the accessors return references that the second run writes over.
    const stTradeTestResult first = result();
    const auto firstTrades = trades();
    ASSERT_TRUE(runMarks(60, {4, 40}));
    // Comparing bytes covers every field at once, so any figure carried over from the first run
    // shows up.
    EXPECT_EQ(std::memcmp(&first, &result(), sizeof first), 0);
    ASSERT_EQ(firstTrades.size(), trades().size());
    EXPECT_EQ(std::memcmp(firstTrades.data(), trades().data(), sizeof(stTradeTestResultDetail) * trades().size()), 0);
    // A window that ends earlier by the clock.
    m_now = dayTime(20) + 3600;
    // The window runs from bar 10 to bar 20, 11 periods. The mark on bar 4 lies before it and is
    // not counted; the one on bar 14 is.
    m_option.test_days = 10;
    ASSERT_TRUE(runMarks(60, {4, 14}));
    EXPECT_EQ(result().test_periods, 11);
    EXPECT_EQ(result().signals, 1);
    ASSERT_EQ(trades().size(), 2u);
    EXPECT_EQ(trades()[1].kind, TRADE_FORCED_CLOSE);
    // The forced close belongs to the last bar of the window, not to the last bar stored.
    EXPECT_EQ(trades()[1].time, dayTime(20));
}

// A weekly condition's marks go to the daily bar of the same day.
TEST_F(EvaluateTest, CombinedConditionOfAnotherPeriod) {
    stock(flatBars(40));
    std::vector<tagSTKDATA> weeks;
    for (int w = 0; w < 8; ++w) {
        tagSTKDATA bar = flatBars(1)[0];
        // A weekly bar on every fifth day, so each of the eight shares its time with a daily bar.
        bar.time = dayTime(5 * w);
        weeks.push_back(bar);
    }
    putStock(kId, weeks, PERIOD_WEEK);
    m_option.stops.clear();
    m_option.enter_long_price = 4;
    Lines lines;
    // The line crosses 1 in week 2, whose time is day 10; that is where the entry on the daily
    // bars is expected.
    lines.add(L"X", {0, 0, 5, 5, 5, 5, 5, 5});
    auto f = formulaFor(FORMULA_INDICATOR, lines);
    st_conditon_param param;
    param.line_index = 0;
    param.compare_type = 4;
    param.value1 = 1;
    param.period = PERIOD_WEEK;
    // Built from the inside out: one condition in one group in one combination.
    select_stock_condition condition;
    condition.set_param(param);
    select_stock_condition_group group;
    group.add(condition);
    select_stock_combine_condition combine;
    combine.add(group);
    engine.set_now_source([now = m_now] { return now; });
    engine.set_EvaluateOption(m_option);
    // This overload takes the combination together with the condition that the given lines belong
    // to, here the first and only one.
    ASSERT_TRUE(engine.cal_excute_result(static_cast<int>(kId), combine, group, 0, condition, 0, f.get(),
                                         lines.items()));
    checkInvariants(engine);
    ASSERT_EQ(trades().size(), 2u);
    EXPECT_EQ(trades()[0].time, dayTime(10));
}
