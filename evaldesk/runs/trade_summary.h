#pragma once
// Back-test summaries: the figures the result dialog and the evaluation chart
// show, made from the engine's raw result of one commodity, and the overall
// summary made from the raw results of every commodity of a test. Runs on the
// wizard's worker; summaries travel to the UI thread by copy.

#include <cstdint>
#include <optional>
#include <type_traits>

#include "quantcore/store/backtest/trade_records.h"

struct stTradeTestSummary {
    int64_t begin_time = 0;
    int64_t end_time = 0;
    int32_t commodity_id = 0;  // 0 in the overall summary
    double annual_return = 0;
    int32_t trades_per_year = 0;
    double win_rate = 0;
    double profit_loss_ratio = 0;
    double long_win_rate = 0;
    double long_profit_loss_ratio = 0;
    double short_win_rate = 0;
    double short_profit_loss_ratio = 0;
    double avg_trade_profit = 0;
    double signals_per_year = 0;
    double max_profit = 0;
    double max_loss = 0;
    int32_t trades = 0;
    int32_t max_win_streak = 0;
    int32_t max_loss_streak = 0;
    double net_profit = 0;
    double net_profit_rate = 0;
    double gross_profit = 0;
    double gross_loss = 0;
    double win_loss_count_ratio = 0;
    int32_t long_trades = 0;
    int32_t short_trades = 0;
    int32_t long_wins = 0;
    int32_t short_wins = 0;
    double avg_profit = 0;
    double avg_loss = 0;
    double avg_hold_bars = 0;
    double avg_win_hold_bars = 0;
    double avg_loss_hold_bars = 0;
    double profit_factor = 0;
    double max_float_profit = 0;
    double max_float_loss = 0;
    double capital = 0;
    double invested = 0;
    double spare = 0;  // room for a return on the effective investment; not computed
    double turnover = 0;
    double fees = 0;
    double fee_ratio = 0;
    int32_t test_periods = 0;
    double avg_position = 0;
    double max_position = 0;
    double avg_holding = 0;
    double max_holding = 0;
    int32_t idle_periods = 0;
    int32_t max_idle = 0;
    double avg_idle = 0;
    double idle_ratio = 0;
    double success_rate = 0;
    int32_t signals = 0;
    int32_t win5_rate = 0;
    int32_t win10_rate = 0;
    int32_t win20_rate = 0;
    double win_target_rate = 0;
    double hold_return = 0;
    double hold_annual_return = 0;
};
static_assert(std::is_trivially_copyable_v<stTradeTestSummary>);

class CIndex_TradeEvaluate {
public:
    explicit CIndex_TradeEvaluate(const _stEvaluate_Option& option) : m_option(option) {}

    // Fills every figure of `summary` from one raw result.
    void calc_Summary(stTradeTestSummary& summary, const stTradeTestResult& raw) const;
    // Merges one raw result into the accumulator (raw result layout).
    static void add_Result(stTradeTestResult& accumulator, const stTradeTestResult& raw);

private:
    _stEvaluate_Option m_option;
};

namespace evaldesk {

// Collects the raw results of one test, in the order they arrive, and makes
// the overall summary after the last commodity.
class TradeSummaryTotals {
public:
    // listSize: the number of commodities in the test list, including those
    // that produce no result.
    TradeSummaryTotals(const _stEvaluate_Option& option, int listSize);

    // Merges one commodity's raw result and answers its own summary.
    stTradeTestSummary take(const stTradeTestResult& raw);
    // The overall summary: only for a list of more than one commodity of
    // which at least one produced a result.
    std::optional<stTradeTestSummary> overall() const;
    int contributors() const { return m_contributors; }

private:
    CIndex_TradeEvaluate m_evaluate;
    int m_listSize;
    int m_contributors = 0;
    stTradeTestResult m_accumulator{};
};

}  // namespace evaldesk
