// The exit rules: the scan over the bars since the previous signal bar and
// the test of each rule type.

#include "quantcore/data/stk_his_data.h"
#include "quantcore/store/backtest/index_evaluate.h"

// Replays the bars after the previous signal bar up to the current one, each held side on its own,
// and closes the whole side at the first bar where a rule fires. create_Trade calls it when the
// next signal bar arrives, so the exits it books can lie on earlier bars than the one being
// walked.
bool CIndexEvaluate::stop_Position(int id, int previous, int current, const std::vector<tagSTKDATA>& bars) {
    const int from = previous + 1;
    if (from > current) return false;
    bool booked = false;
    for (const bool longSide : {true, false}) {
        Side& held = side(longSide);
        const int quantity = static_cast<int>(held.quantity);
        if (quantity <= 0) continue;
        const float entry = held.last_entry_price;
        // One variable serves both sides: for a long it is the highest price, for a short the
        // lowest. Starting from the first bar's high also works for a short, because that bar's
        // low or close is no higher and replaces it at once.
        float peak = bars[from].high;
        int sincePeak = 0;
        float best = entry;
        for (int k = from; k <= current; ++k) {
            const tagSTKDATA& bar = bars[k];
            // The floating extremes are measured from the last entry price, not the average, and
            // from the bar's high and low whatever stop_basis says.
            const double favourable = longSide ? (bar.high - entry) * quantity : (entry - bar.low) * quantity;
            const double adverse = longSide ? (bar.low - entry) * quantity : (entry - bar.high) * quantity;
            if (favourable > m_result.max_float_profit) m_result.max_float_profit = favourable;
            if (adverse < m_result.max_float_loss) m_result.max_float_loss = adverse;

            bool fired = false;
            float touch = 0;
            int kind = 0;
            // The rules are tried in their configured order, and the first to fire on a bar
            // decides the kind of the exit.
            for (const _stStopSet& rule : m_option.stops) {
                switch (rule.type) {
                    case STOP_TARGET_PERIOD:
                    case STOP_TARGET_PROFIT:
                    case STOP_MAX_LOSS:
                        fired = get_tradePriceByStopType(rule, longSide, &bar, k, touch, kind);
                        break;
                    case STOP_TRAILING:
                        fired = is_Trailing(rule, peak, sincePeak, longSide, &bar, kind);
                        break;
                    case STOP_SIDEWAYS:
                        fired = is_Inactivity(rule, best, longSide, &bar, k, touch, kind);
                        break;
                    default:
                        break;
                }
                if (fired) break;
            }
            if (!fired) continue;

            // m_tradeBar must be set before add_TradeItem, which derives the holding length from
            // it.
            m_tradeBar = k;
            float price = bar.close;
            // Reading bar k + 1 stays within the window, since create_Trade calls this only for
            // bars before the last one.
            if (m_option.stop_fill == 2) {
                m_tradeBar = k + 1;
                price = m_bars->get_data(k + 1).open;
            } else if (m_option.stop_fill == 1 && touch > 0) {
                price = touch;
            }
            add_TradeItem(id, m_bars->get_data(m_tradeBar).time, kind, price, quantity);
            // Clearing the first signal bar makes the next entry signal on this side a fresh entry
            // instead of a repeat.
            held.first_signal_bar = -1;
            booked = true;
            break;
        }
    }
    return booked;
}

// Tests one fixed rule against one bar. touch receives the price stop_Position may fill at, and
// kind the exit type, shifted by TRADE_SHORT for a short.
bool CIndexEvaluate::get_tradePriceByStopType(const _stStopSet& rule, bool longSide, const tagSTKDATA* bar,
                                              int index, float& touch, int& kind) {
    const Side& held = side(longSide);
    const float entry = held.last_entry_price;
    const int shortKind = longSide ? 0 : TRADE_SHORT;
    const bool onClose = m_option.stop_basis == 0;
    // This wipes a price left by an earlier rule on the same bar. A period exit keeps the 0, so
    // stop_Position fills it at the close even when stop_fill is 1.
    touch = 0;
    switch (rule.type) {
        case STOP_TARGET_PERIOD:
            // The test is for equality, so it holds on one bar only: an entry on bar 50 with
            // periods 5 leaves on bar 55. An add-on moves last_entry_bar and restarts the count.
            if (index - held.last_entry_bar != rule.periods) return false;
            kind = TRADE_STOP_PERIOD + shortKind;
            return true;
        case STOP_TARGET_PROFIT: {
            // With an entry at 20 and a value of 0.1, a long aims at 22 and a short at 18.
            const float target = longSide ? entry * (1 + rule.value) : entry * (1 - rule.value);
            bool hit;
            if (onClose) {
                hit = longSide ? bar->close >= target : bar->close <= target;
                touch = bar->close;
            } else {
                hit = longSide ? bar->high >= target : bar->low <= target;
                touch = target;
            }
            kind = TRADE_STOP_PROFIT + shortKind;
            return hit;
        }
        case STOP_MAX_LOSS: {
            // The loss limit mirrors the profit target: from an entry at 20, a value of 0.05 puts
            // it at 19 for a long and 21 for a short.
            const float target = longSide ? entry * (1 - rule.value) : entry * (1 + rule.value);
            bool hit;
            if (onClose) {
                hit = longSide ? bar->close <= target : bar->close >= target;
                touch = bar->close;
            } else {
                hit = longSide ? bar->low <= target : bar->high >= target;
                touch = target;
            }
            kind = TRADE_STOP_LOSS + shortKind;
            return hit;
        }
        default:
            return false;
    }
}

// peak and sincePeak belong to the caller and carry over from bar to bar. A bar that reaches or
// passes the extreme moves it, restarts the count and cannot fire.
bool CIndexEvaluate::is_Trailing(const _stStopSet& rule, float& peak, int& sincePeak, bool longSide,
                                 const tagSTKDATA* bar, int& kind) {
    ++sincePeak;
    const bool onClose = m_option.stop_basis == 0;
    const float up = onClose ? bar->close : bar->high;
    const float down = onClose ? bar->close : bar->low;
    if (longSide) {
        if (up >= peak) {
            peak = up;
            sincePeak = 0;
            return false;
        }
        kind = TRADE_STOP_TRAILING;
        // The retreat must come within rule.periods bars of the extreme. From a peak of 50, a fall
        // to 47 is 0.06 and fires a rule of 0.05; with periods 3, the fourth bar after the peak no
        // longer can.
        return peak > 0 && sincePeak <= rule.periods && (peak - down) / peak >= rule.value;
    }
    if (down <= peak) {
        peak = down;
        sincePeak = 0;
        return false;
    }
    kind = TRADE_SHORT + TRADE_STOP_TRAILING;
    return peak > 0 && sincePeak <= rule.periods && (up - peak) / peak >= rule.value;
}

// best has to be updated on every bar, although the verdict falls on just one: the bar exactly
// rule.periods after the last entry. The rule fires there if the best price so far has not gone
// beyond the entry by more than rule.value.
bool CIndexEvaluate::is_Inactivity(const _stStopSet& rule, float& best, bool longSide, const tagSTKDATA* bar,
                                   int index, float& touch, int& kind) {
    const bool onClose = m_option.stop_basis == 0;
    const float price = onClose ? bar->close : (longSide ? bar->high : bar->low);
    if (longSide ? price > best : price < best) best = price;
    const Side& held = side(longSide);
    if (index - held.last_entry_bar != rule.periods) return false;
    touch = bar->close;
    const float entry = held.last_entry_price;
    if (longSide) {
        kind = TRADE_STOP_SIDEWAYS;
        // With an entry at 20 and a value of 0.05, a long whose best price is 20.5 leaves, while
        // one that has reached 21.5 stays.
        return best <= entry * (1 + rule.value);
    }
    kind = TRADE_SHORT + TRADE_STOP_SIDEWAYS;
    return best >= entry * (1 - rule.value);
}

// The first matching rule counts. Without one the result is 0, which calc_MultTimesProfit replaces
// by 20 bars.
int CIndexEvaluate::get_periodTarget() const {
    for (const _stStopSet& rule : m_option.stops)
        if (rule.type == STOP_TARGET_PERIOD) return rule.periods;
    return 0;
}

// As with the period, the first matching rule counts; calc_MultTimesProfit turns the 0 for no rule
// into 0.1.
float CIndexEvaluate::get_profitTarget() const {
    for (const _stStopSet& rule : m_option.stops)
        if (rule.type == STOP_TARGET_PROFIT) return rule.value;
    return 0;
}
