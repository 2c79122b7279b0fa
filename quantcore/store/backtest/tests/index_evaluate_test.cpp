// The back-test engine on small fixtures in the bar cache with a fixed clock.

#include "quantcore/store/backtest/index_evaluate.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

#include "quantcore/store/backtest/tests/backtest_fixture.h"
#include "quantcore/store/select_condition.h"

using namespace backtest_fixture;

namespace {

// Exposes the account for the invariants.
class Engine : public CIndexEvaluate {
public:
    using CIndexEvaluate::cash;
};

bool isEntry(const stTradeTestResultDetail& t) {
    return t.kind == TRADE_ENTER || t.kind == TRADE_SHORT + TRADE_ENTER;
}

// What must hold after every run.
void checkInvariants(const Engine& e) {
    const stTradeTestResult& r = e.get_EvaluateResult();
    double sum = 0;
    int exits = 0, wins = 0, losses = 0;
    long held = 0;
    int64_t previous = INT64_MIN;
    for (const stTradeTestResultDetail& t : e.get_TradeDetail()) {
        EXPECT_GT(t.time, previous) << "trade times rise strictly";
        previous = t.time;
        held += t.quantity;
        if (isEntry(t)) {
            EXPECT_GE(t.quantity, 0);
            EXPECT_EQ(t.quantity % 100, 0);
            EXPECT_EQ(t.profit, 0.0f);
            continue;
        }
        EXPECT_LE(t.quantity, 0);
        EXPECT_TRUE(std::isfinite(t.profit));
        ++exits;
        sum += t.profit;
        if (t.profit > FLT_MIN) ++wins;
        if (t.profit < -FLT_MIN) ++losses;
    }
    EXPECT_DOUBLE_EQ(r.net_profit, sum);
    EXPECT_EQ(r.trades, exits);
    EXPECT_EQ(r.wins, wins);
    EXPECT_EQ(r.losses, losses);
    EXPECT_EQ(r.long_trades + r.short_trades, r.trades);
    EXPECT_LE(r.max_loss, 0);
    EXPECT_LE(r.max_float_loss, 0);
    EXPECT_GE(r.max_profit, 0);
    EXPECT_GE(r.max_float_profit, 0);
    EXPECT_TRUE(std::isfinite(r.avg_position));
    EXPECT_TRUE(std::isfinite(r.avg_holding));
    if (held == 0) EXPECT_NEAR(e.cash(), r.capital + r.net_profit, 1e-6 * r.capital + 0.05);
}

class EvaluateTest : public ::testing::Test {
protected:
    static constexpr unsigned kId = 910001;

    // The window ends an hour after the last bar and spans every bar.
    void stock(const std::vector<tagSTKDATA>& bars) {
        putStock(kId, bars);
        m_now = bars.back().time + 3600;
        m_option.test_days = static_cast<int>(bars.size()) - 1;
    }
    bool run(int kind, Lines& lines) {
        auto f = formulaFor(kind, lines);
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
    const stTradeTestResult& result() const { return engine.get_EvaluateResult(); }

    Engine engine;
    _stEvaluate_Option m_option;
    int64_t m_now = 0;
};

struct Expected {
    int kind;
    int bar;
    float price;
    int quantity;
};

void expectTrades(const std::vector<stTradeTestResultDetail>& got, const std::vector<Expected>& want,
                  const std::string& label = "") {
    ASSERT_EQ(got.size(), want.size()) << label;
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].kind, want[i].kind) << label << " trade " << i;
        // A later trade on the same bar is moved on by a second.
        EXPECT_LE(std::llabs(got[i].time - dayTime(want[i].bar)), 2) << label << " trade " << i;
        EXPECT_NEAR(got[i].price, want[i].price, 1e-4) << label << " trade " << i;
        EXPECT_EQ(got[i].quantity, want[i].quantity) << label << " trade " << i;
    }
}

}  // namespace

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
    ASSERT_EQ(option.stops.size(), 2u);
    EXPECT_EQ(option.stops[0].type, STOP_TARGET_PERIOD);
    EXPECT_EQ(option.stops[0].periods, 20);
    EXPECT_EQ(option.stops[1].type, STOP_TARGET_PROFIT);
    EXPECT_FLOAT_EQ(option.stops[1].value, 0.1f);
    stTradeTestResultDetail detail;
    copy_trade_code(detail.code, std::string(40, 'x'));
    EXPECT_EQ(std::string(detail.code), std::string(31, 'x'));
}

// Entry flags on bars 9 and 40 of 100 flat bars, default options.
TEST_F(EvaluateTest, TargetPeriodExampleAndFlatRuns) {
    stock(flatBars(100));
    ASSERT_TRUE(runMarks(100, {9, 40}));
    const int q = static_cast<int>(1000000 / (1.005 * 10.0)) / 100 * 100;
    expectTrades(trades(), {{TRADE_ENTER, 10, 10.0f, q}, {TRADE_STOP_PERIOD, 30, 10.0f, -q}});
    const stTradeTestResult& r = result();
    EXPECT_EQ(r.formula_no, 7);
    EXPECT_EQ(r.commodity_id, kId);
    EXPECT_STREQ(r.code, "610001");
    EXPECT_EQ(r.end_time, m_now);
    EXPECT_EQ(r.begin_time, m_now - 99 * kDay);
    EXPECT_EQ(r.test_periods, 100);
    EXPECT_EQ(r.trades, 1);
    EXPECT_EQ(r.losses, 1);  // the fees
    EXPECT_EQ(r.signals, 2);
    EXPECT_EQ(r.idle_periods, 69);
    EXPECT_EQ(r.max_idle, 59);
    EXPECT_FLOAT_EQ(r.avg_idle, 34.5f);
    EXPECT_DOUBLE_EQ(r.avg_holding, 31.0 * q / 100);
    EXPECT_DOUBLE_EQ(r.max_holding, q);
    EXPECT_NEAR(r.invested, q * 10.0 * 1.005, 0.01);
    EXPECT_NEAR(r.turnover, 2 * q * 10.0, 0.01);
    EXPECT_NEAR(r.fees, 2 * q * 10.0 * 0.005, 0.01);
    EXPECT_EQ(r.loss_bars, 20);
    ASSERT_EQ(engine.get_TradeSignalDetail().size(), 2u);
    EXPECT_EQ(engine.get_TradeSignalDetail()[1].time, dayTime(40));
    EXPECT_EQ(engine.get_TradeSignalDetail()[1].kind, TRADE_ENTER);
}

// A single entry, and the high reaching 1.1 x the entry price at bar 15.
TEST_F(EvaluateTest, TargetProfitExitAtTheCloseOfTheTouchingBar) {
    auto bars = flatBars(60);
    setBar(bars, 15, 10.2f, 11.2f, 10.1f, 10.8f);
    stock(bars);
    ASSERT_TRUE(runMarks(60, {4, 40}));  // the rules are tested when a later signal comes
    const int q = static_cast<int>(1000000 / (1.005 * 10.0)) / 100 * 100;
    expectTrades(trades(), {{TRADE_ENTER, 5, 10.0f, q}, {TRADE_STOP_PROFIT, 15, 10.8f, -q}});
    EXPECT_EQ(result().wins, 1);
    EXPECT_EQ(result().win_bars, 10);
    EXPECT_EQ(result().target_hits, 1);
    EXPECT_NEAR(result().max_float_profit, (11.2 - 10.0) * q, 1.0);
}

TEST_F(EvaluateTest, NoSignalsKeepsHeadOnly) {
    auto bars = flatBars(30);
    bars.back().close = 12;
    stock(bars);
    ASSERT_TRUE(runMarks(30, {}));
    EXPECT_TRUE(trades().empty());
    EXPECT_EQ(result().idle_periods, 30);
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
    m_option.stops.clear();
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
        const int q = static_cast<int>(1000000 / (1.005 * row.price)) / 100 * 100;
        expectTrades(trades(), {{TRADE_ENTER, row.bar, row.price, q}, {TRADE_FORCED_CLOSE, 39, 10.0f, -q}},
                     "choice " + std::to_string(row.choice));
    }
}

// Each exit rule on one fixture, with both bases and the three fills.
TEST_F(EvaluateTest, ExitRules) {
    // Entry at the open of bar 2 (10.0); bar 6 spikes to 11.5 high and 8.5 low, closing at 10.0.
    auto bars = flatBars(40);
    setBar(bars, 6, 10.0f, 11.5f, 8.5f, 10.0f);
    setBar(bars, 7, 10.3f, 10.4f, 10.2f, 10.3f);
    const struct {
        const char* label;
        _stStopSet rule;
        bool longSide;
        int basis;
        int fill;
        int kind;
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
        m_option.stops = {row.rule};
        m_option.long_side = row.longSide;
        m_option.stop_basis = row.basis;
        m_option.stop_fill = row.fill;
        ASSERT_TRUE(runMarks(40, {1, 30}));
        ASSERT_GE(trades().size(), 2u) << row.label;
        EXPECT_EQ(trades()[0].kind, row.longSide ? TRADE_ENTER : TRADE_SHORT + TRADE_ENTER) << row.label;
        EXPECT_EQ(trades()[0].time, dayTime(2)) << row.label;
        EXPECT_EQ(trades()[1].kind, row.kind) << row.label;
        EXPECT_EQ(trades()[1].time, dayTime(row.bar)) << row.label;
        EXPECT_NEAR(trades()[1].price, row.price, 1e-4) << row.label;
    }
}
