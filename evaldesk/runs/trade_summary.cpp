/*
 * Turns raw back-test results into the figures that are shown. take makes one commodity's summary
 * and merges its raw result into a running total; overall then puts that total through the same
 * calc_Summary and replaces the figures that cannot be had from sums. Rates of the whole test thus
 * come from summed counts, not from averaged rates, so a commodity with more trades weighs more.
 */
#include "evaldesk/runs/trade_summary.h"

#include <algorithm>
#include <cmath>

namespace {

// Every quotient of the summary: a zero divisor gives 0 instead of an
// infinity or NaN that the report and the chart would print or scale by.
double ratio(double numerator, double denominator) {
    return denominator == 0 ? 0.0 : numerator / denominator;
}

double percent(double numerator, double denominator) {
    return ratio(numerator, denominator) * 100.0;
}

// Compounded yearly rate of a total return (percent). A loss of everything
// or more has no real root: it stays a loss of everything, -100.
double annualised(double totalPercent, float years) {
    if (years <= 0) return 0;
    const double base = 1.0 + totalPercent / 100.0;
    if (base <= 0) return -100.0;
    // A total of 21 % over 2 years gives 1.21 to the power 1/2, less 1, so about 10 % a year.
    return (std::pow(base, 1.0 / years) - 1.0) * 100.0;
}

}  // namespace

void CIndex_TradeEvaluate::calc_Summary(stTradeTestSummary& s, const stTradeTestResult& r) const {
    // The length comes from the option's test_days and not from the result's times; 730 days make
    // 2 years.
    const float years = static_cast<float>(m_option.test_days / 365.0);
    s = stTradeTestSummary{};
    s.begin_time = r.begin_time;
    s.end_time = r.end_time;
    s.commodity_id = static_cast<int32_t>(r.commodity_id);

    s.net_profit = r.net_profit;
    s.net_profit_rate = percent(r.net_profit, r.capital);
    s.annual_return = r.capital == 0 ? 0.0 : annualised(s.net_profit_rate, years);
    // The trade count is cut to a whole number, the signal rate is not: 7 of either over 2 years
    // give 3 and 3.5.
    s.trades_per_year = years > 0 ? static_cast<int32_t>(r.trades / years) : 0;
    s.signals_per_year = years > 0 ? r.signals / years : 0.0;

    s.win_rate = percent(r.wins, r.trades);
    s.avg_profit = ratio(r.gross_profit, r.wins);
    s.avg_loss = ratio(r.gross_loss, r.losses);
    s.profit_loss_ratio = ratio(s.avg_profit, std::fabs(s.avg_loss));
    s.long_win_rate = percent(r.long_wins, r.long_trades);
    // The ratios for one side divide sums, while profit_loss_ratio divides averages: wins of 300
    // in 2 trades and losses of -200 in 4 give 1.5 as sums and 150 / 50 = 3 as averages.
    s.long_profit_loss_ratio = ratio(r.long_profit, std::fabs(r.long_loss));
    s.short_win_rate = percent(r.short_wins, r.short_trades);
    s.short_profit_loss_ratio = ratio(r.short_profit, std::fabs(r.short_loss));
    s.avg_trade_profit = ratio(r.gross_profit, r.trades);

    s.max_profit = r.max_profit;
    s.max_loss = r.max_loss;
    s.trades = r.trades;
    s.max_win_streak = r.max_win_streak;
    s.max_loss_streak = r.max_loss_streak;
    s.gross_profit = r.gross_profit;
    s.gross_loss = r.gross_loss;
    s.win_loss_count_ratio = ratio(r.wins, r.losses);
    s.long_trades = r.long_trades;
    s.short_trades = r.short_trades;
    s.long_wins = r.long_wins;
    s.short_wins = r.short_wins;

    // Trades with a zero result are in neither holding sum, so the average
    // over all closed trades is taken over the winning and losing ones.
    s.avg_hold_bars = ratio(static_cast<double>(r.win_bars) + r.loss_bars, static_cast<double>(r.wins) + r.losses);
    s.avg_win_hold_bars = ratio(r.win_bars, r.wins);
    s.avg_loss_hold_bars = ratio(r.loss_bars, r.losses);
    // With the loss held as a negative amount this is the net over everything won and lost: 300
    // and -100 give 200 / 400 = 0.5.
    s.profit_factor = ratio(r.gross_profit + r.gross_loss, r.gross_profit - r.gross_loss);

    s.max_float_profit = r.max_float_profit;
    s.max_float_loss = r.max_float_loss;
    s.capital = r.capital;
    s.invested = r.invested;
    s.turnover = r.turnover;
    s.fees = r.fees;
    s.fee_ratio = percent(r.fees, r.net_profit);

    s.test_periods = r.test_periods;
    s.avg_position = r.avg_position;
    s.max_position = r.max_position;
    s.avg_holding = r.avg_holding;
    s.max_holding = r.max_holding;
    s.idle_periods = r.idle_periods;
    s.max_idle = r.max_idle;
    s.avg_idle = r.avg_idle;
    s.idle_ratio = percent(r.idle_periods, r.test_periods);

    s.signals = r.signals;
    s.success_rate = percent(r.target_hits, r.signals);
    // Whole percents, cut and not rounded: 2 of 3 signals give 66.
    s.win5_rate = static_cast<int32_t>(percent(r.win5, r.signals));
    s.win10_rate = static_cast<int32_t>(percent(r.win10, r.signals));
    s.win20_rate = static_cast<int32_t>(percent(r.win20, r.signals));
    s.win_target_rate = percent(r.win_target, r.signals);

    s.hold_return = r.hold_return;
    s.hold_annual_return = annualised(r.hold_return, years);
}

// Counts and amounts add up, extremes keep the furthest value. The times, the commodity id and
// hold_return are left alone, and the averages are plain sums until overall divides them.
void CIndex_TradeEvaluate::add_Result(stTradeTestResult& a, const stTradeTestResult& r) {
    a.capital += r.capital;
    a.invested += r.invested;
    a.turnover += r.turnover;
    a.fees += r.fees;
    a.trades += r.trades;
    a.wins += r.wins;
    a.losses += r.losses;
    a.long_trades += r.long_trades;
    a.long_wins += r.long_wins;
    a.short_trades += r.short_trades;
    a.short_wins += r.short_wins;
    a.long_profit += r.long_profit;
    a.long_loss += r.long_loss;
    a.short_profit += r.short_profit;
    a.short_loss += r.short_loss;
    a.gross_profit += r.gross_profit;
    a.net_profit += r.net_profit;
    a.gross_loss += r.gross_loss;
    a.test_periods += r.test_periods;
    a.avg_position += r.avg_position;
    a.avg_holding += r.avg_holding;
    a.idle_periods += r.idle_periods;
    a.avg_idle += r.avg_idle;
    a.target_hits += r.target_hits;
    a.signals += r.signals;
    a.win5 += r.win5;
    a.win10 += r.win10;
    a.win20 += r.win20;
    a.win_target += r.win_target;
    a.win_bars += r.win_bars;
    a.loss_bars += r.loss_bars;

    a.max_win_streak = std::max(a.max_win_streak, r.max_win_streak);
    a.max_loss_streak = std::max(a.max_loss_streak, r.max_loss_streak);
    a.max_profit = std::max(a.max_profit, r.max_profit);
    a.max_float_profit = std::max(a.max_float_profit, r.max_float_profit);
    a.max_position = std::max(a.max_position, r.max_position);
    a.max_holding = std::max(a.max_holding, r.max_holding);
    a.max_idle = std::max(a.max_idle, r.max_idle);

    a.max_loss = std::min(a.max_loss, r.max_loss);
    a.max_float_loss = std::min(a.max_float_loss, r.max_float_loss);
}

namespace evaldesk {

TradeSummaryTotals::TradeSummaryTotals(const _stEvaluate_Option& option, int listSize)
    : m_evaluate(option), m_listSize(listSize) {}

stTradeTestSummary TradeSummaryTotals::take(const stTradeTestResult& raw) {
    // The first result is copied whole, because add_Result does not set the times and its extremes
    // would otherwise be compared with the zeros of an empty accumulator.
    if (m_contributors == 0)
        m_accumulator = raw;
    else
        CIndex_TradeEvaluate::add_Result(m_accumulator, raw);
    ++m_contributors;
    stTradeTestSummary summary;
    m_evaluate.calc_Summary(summary, raw);
    return summary;
}

std::optional<stTradeTestSummary> TradeSummaryTotals::overall() const {
    if (m_listSize <= 1 || m_contributors == 0) return std::nullopt;
    stTradeTestSummary s;
    m_evaluate.calc_Summary(s, m_accumulator);
    // The summed periods give way to the whole days between the times of the first result.
    s.test_periods = static_cast<int32_t>((m_accumulator.end_time - m_accumulator.begin_time) / 86400);
    s.commodity_id = 0;
    // Divided by the list size, so a commodity without a result counts as zero: positions adding
    // up to 6 over a list of 4 give 1.5, even if 3 contributed.
    s.avg_position = m_accumulator.avg_position / m_listSize;
    s.avg_holding = m_accumulator.avg_holding / m_listSize;
    s.avg_idle = m_accumulator.avg_idle / m_listSize;
    // The accumulator still holds the first commodity's hold_return, which says nothing about the
    // whole list.
    s.hold_return = 0;
    s.hold_annual_return = 0;
    s.idle_ratio = 0;
    return s;
}

}  // namespace evaldesk
