// The back-test's summary figures: per bar, per exit, per entry signal, and
// the averages at the end of a run.

#include <algorithm>
#include <cfloat>

#include "feedgate/api/enums.h"
#include "quantcore/data/stk_his_data.h"
#include "quantcore/store/backtest/index_evaluate.h"

namespace {

// An exit within this of 0 counts as a trade but neither a win nor a loss.
constexpr double kProfitEpsilon = FLT_MIN;

}  // namespace

// create_Trade calls this before acting on the bar's own flags, so it sees the position as booked
// so far. A flat bar lengthens the idle run, which add_TradeItem sets back to 0 when an exit
// before the last bar leaves both sides flat.
void CIndexEvaluate::bar_statistics(int bar) {
    const int held = static_cast<int>(m_long.quantity + m_short.quantity);
    if (held == 0) {
        ++m_result.idle_periods;
        ++m_flatRun;
        if (m_flatRun > m_result.max_idle) m_result.max_idle = m_flatRun;
        return;
    }
    // avg_holding and avg_position are plain sums until calc_Average_Result divides them.
    m_result.avg_holding += held;
    const double value = static_cast<double>(m_bars->get_data(bar).close) * held;
    const double base = m_cash + value;
    if (!(base > 0)) return;  // no share of an account that is worth nothing
    // With 60000 in cash and 400 shares at a close of 100, the share is 40000 / 100000, stored as
    // 40.
    const float share = static_cast<float>(value / base * 100.0);
    m_result.avg_position += share;
    if (share > m_result.max_position) m_result.max_position = share;
}

// A break-even exit leaves both streaks as they were. Losses are added with their sign, so
// gross_loss and max_loss are zero or negative.
void CIndexEvaluate::exit_statistics(bool shortSide, double profit, int barsHeld) {
    stTradeTestResult& r = m_result;
    r.net_profit += profit;
    ++r.trades;
    ++(shortSide ? r.short_trades : r.long_trades);
    if (profit > kProfitEpsilon) {
        ++r.wins;
        r.gross_profit += profit;
        (shortSide ? r.short_profit : r.long_profit) += profit;
        ++(shortSide ? r.short_wins : r.long_wins);
        if (profit > r.max_profit) r.max_profit = profit;
        ++m_winStreak;
        if (m_winStreak > r.max_win_streak) r.max_win_streak = m_winStreak;
        m_lossStreak = 0;
        r.win_bars += barsHeld;
    } else if (profit < -kProfitEpsilon) {
        ++r.losses;
        r.gross_loss += profit;
        (shortSide ? r.short_loss : r.long_loss) += profit;
        if (profit < r.max_loss) r.max_loss = profit;
        ++m_lossStreak;
        if (m_lossStreak > r.max_loss_streak) r.max_loss_streak = m_lossStreak;
        m_winStreak = 0;
        r.loss_bars += barsHeld;
    }
}

void CIndexEvaluate::calc_MultTimesProfit(int, int bar, bool longSide, float price,
                                          const std::vector<tagSTKDATA>& bars, int period) {
    float target = get_profitTarget();
    if (!(target > 0)) target = 0.1f;
    int span = get_periodTarget();
    if (span == 0) span = 20;
    const double buyFee = m_option.buy_fee_rate;
    const double sellFee = m_option.sell_fee_rate;
    const int n = static_cast<int>(bars.size());
    // Fees are folded into the goal. At price 10 with fee rates 0.001 and 0.002 and a target of
    // 0.1, a long costs 10.01 and needs a high above 1.1 * 10.01 / 0.998, about 11.03; a short
    // brings in 9.99 and needs a low below about 8.97.
    const double cost = longSide ? price * (1 + buyFee) : price * (1 - buyFee);
    const double reach = longSide ? (1 + target) * cost / (1 - sellFee) : (1 - target) * cost / (1 + sellFee);

    // The watch starts on the bar after the signal and stops at the first touch, so one signal
    // adds at most one hit.
    const int end = std::min(bar + span, n - 1);
    for (int k = bar + 1; k <= end; ++k) {
        if (longSide ? bars[k].high > reach : bars[k].low < reach) {
            ++m_result.target_hits;
            break;
        }
    }
    auto gains = [&](int k) {
        const double close = bars[k].close;
        return longSide ? close * (1 - sellFee) > cost : close * (1 + sellFee) < cost;
    };
    if (period == PERIOD_DAY) {
        // A signal with too few bars after it is left out of the count for that distance.
        if (bar + 5 < n && gains(bar + 5)) ++m_result.win5;
        if (bar + 10 < n && gains(bar + 10)) ++m_result.win10;
        if (bar + 20 < n && gains(bar + 20)) ++m_result.win20;
    }
    if (bar + span < n && gains(bar + span)) ++m_result.win_target;
}

void CIndexEvaluate::calc_Average_Result() {
    // m_flatRuns starts at 1 because a run begins flat, so this is the mean length of the idle
    // stretches.
    if (m_flatRuns > 0) m_result.avg_idle = static_cast<float>(m_result.idle_periods) / m_flatRuns;
    if (m_result.test_periods > 0) {
        // The sums are divided in place, so this may run only once per run. Idle bars count in the
        // divisor: shares of 40 and 60 on two of four bars average 25.
        m_result.avg_position /= m_result.test_periods;
        m_result.avg_holding /= m_result.test_periods;
    }
}
