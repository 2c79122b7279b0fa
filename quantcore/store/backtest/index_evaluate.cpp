// The run of one stock: the window, the signal words and the bar walk with
// its entries, signal exits and booking.

#include "quantcore/store/backtest/index_evaluate.h"

#include <algorithm>
#include <cstring>

#include "quantcore/data/stk_data.h"
#include "quantcore/language/data_array.h"
#include "quantcore/store/formula.h"
#include "quantcore/store/formula_text.h"
#include "quantcore/store/select_condition.h"

namespace {

constexpr int64_t kDaySeconds = 86400;

// The match is exact and case-sensitive. An output with any name other than these three counts as
// a long entry.
int lineFlag(const std::wstring& name) {
    if (name == L"EXITLONG") return SIGNAL_EXIT_LONG;
    if (name == L"ENTERSHORT") return SIGNAL_ENTER_SHORT;
    if (name == L"EXITSHORT") return SIGNAL_EXIT_SHORT;
    return SIGNAL_ENTER_LONG;
}

// Checks the pointer chain from the outside in, and takes a negative m_nBegin to mean that the
// line has no values.
bool hasSeries(const CFormulaResultItem* line) {
    return line && line->m_pData && line->m_pData->m_pData && line->m_pData->m_nBegin >= 0;
}

}  // namespace

// m_words is allocated once at full size and reused by later runs; run refuses a longer history
// before it indexes into it.
CIndexEvaluate::CIndexEvaluate()
    : m_words(kMaxBars, 0), m_scratch(kMaxBars, 0), m_now(quantcore::wallClock()) {
    m_trades.reserve(500);
    m_signals.reserve(500);
}

CIndexEvaluate::~CIndexEvaluate() = default;

// Tests a formula on daily bars with the condition stored in it. Only an indicator can supply one;
// other types get an empty condition, which is static so that the pointer handed to run stays
// valid.
bool CIndexEvaluate::cal_excute_result(int id, CFormula* formula, const std::vector<CFormulaResultItem*>& lines) {
    const st_conditon_param* stored = nullptr;
    if (formula && formula->type() == FORMULA_INDICATOR) {
        const auto* indicator = dynamic_cast<const CIndicator*>(formula);
        if (indicator && indicator->m_pCondition) stored = indicator->m_pCondition.get();
    }
    static const st_conditon_param kNoCondition;
    Condition condition;
    condition.param = stored ? stored : &kNoCondition;
    condition.period = PERIOD_DAY;
    return run(id, formula, lines, condition);
}

// Takes the condition from a stock selection instead of the formula. Its period may differ from
// daily, in which case mark_signals maps the marks onto daily bars.
bool CIndexEvaluate::cal_excute_result(int id, const select_stock_combine_condition&,
                                       const select_stock_condition_group& group, int,
                                       const select_stock_condition& selected, int, CFormula* formula,
                                       const std::vector<CFormulaResultItem*>& lines) {
    Condition condition;
    condition.param = &selected.param();
    condition.pre_begin = group.get_pre_begin_period();
    condition.pre_end = group.get_pre_end_period();
    condition.period = selected.param().period;
    return run(id, formula, lines, condition);
}

void CIndexEvaluate::reset_run() {
    m_trades.clear();
    m_signals.clear();
    m_long = Side{};
    m_short = Side{};
    m_exitBooked = false;
    // The run starts flat, so the first idle stretch is already counted.
    m_flatRuns = 1;
    m_flatRun = 0;
    m_winStreak = 0;
    m_lossStreak = 0;
    m_lastTradeTime = 0;
    m_tradeBar = 0;
    // Zeroed bytes, the tail padding included, so that equal runs give equal records.
    std::memset(static_cast<void*>(&m_result), 0, sizeof m_result);
}

// Prepares the window, lets mark_signals fill one word per bar, and hands the words to
// create_Trade. A true result means the run was carried through, not that any trade was made.
bool CIndexEvaluate::run(int id, CFormula* formula, const std::vector<CFormulaResultItem*>& lines,
                         const Condition& condition) {
    CStkData& cache = CStkData::instance();
    CStk* stock = cache.get_stock_by_id(id);
    const CStkHisData* bars = cache.get_hisdata(static_cast<unsigned>(id), PERIOD_DAY);
    // Leaving here keeps the lists and figures of the previous run, because reset_run has not been
    // called yet.
    if (!stock || !formula || !bars || bars->get_hisdata_count() <= 0) return false;

    m_formulaNo = formula->m_nID;
    m_code = stock->GetLabel();
    reset_run();
    m_bars = bars;

    const int64_t now = m_now();
    // test_days are calendar days, not bars. The cast makes the product 64 bits wide, as an int
    // would overflow from 24856 days on.
    const int64_t begin = now - static_cast<int64_t>(m_option.test_days) * kDaySeconds;
    int first = bars->SearchIndexByTime(begin, 0, 0, PERIOD_DAY);
    const int last = bars->SearchIndexByTime(now, 1, 0, PERIOD_DAY);
    // When no bar starts the window, it shrinks to the last bar alone and test_periods becomes 1.
    if (first < 0 || first > last) first = last;
    m_last = last;
    m_cash = m_option.capital;
    // This has to come before the first use of m_words, which holds kMaxBars entries.
    if (bars->get_hisdata_count() > kMaxBars) return false;
    if (last < 0) return true;  // every bar lies after now: nothing to test

    // Only the window is cleared. Words outside it may be left over from another stock, but
    // create_Trade does not read them.
    std::fill(m_words.begin() + first, m_words.begin() + last + 1, 0);

    m_result.formula_no = m_formulaNo;
    m_result.commodity_id = static_cast<uint32_t>(id);
    copy_trade_code(m_result.code, m_code);
    m_result.begin_time = begin;
    m_result.end_time = now;
    m_result.capital = m_option.capital;
    m_result.test_periods = last - first + 1;
    const float firstClose = bars->get_data(first).close;
    // The percentage gained by simply holding: closes of 10 and 12 give 20. A first close of 0
    // leaves the figure at 0.
    if (firstClose > 0) m_result.hold_return = (bars->get_data(last).close - firstClose) / firstClose * 100.0f;

    // Without usable signals the run still counts as done: the record has its header figures and
    // no trades.
    if (!mark_signals(id, formula, lines, condition, first, last)) return true;
    const bool tradeSystem = formula->type() == FORMULA_TRADE_SYSTEM;
    if (!tradeSystem) {
        // Outside trade systems a word is a mere mark, not a set of flags. Each mark is
        // overwritten with the entry flag of the configured side so that the bit tests in
        // create_Trade can read it.
        const int flag = m_option.long_side ? SIGNAL_ENTER_LONG : SIGNAL_ENTER_SHORT;
        for (int i = first; i <= last; ++i)
            if (m_words[i] >= 1) m_words[i] = flag;
    }
    create_Trade(id, m_words.data(), first, last, tradeSystem);
    if (!m_trades.empty()) calc_Average_Result();
    return true;
}

// Leaves the marks in m_words, indexed by daily bar, whatever period the formula ran on. False
// means that the formula or its lines could not be used.
bool CIndexEvaluate::mark_signals(int id, CFormula* formula, const std::vector<CFormulaResultItem*>& lines,
                                  const Condition& condition, int first, int last) {
    if (condition.period == PERIOD_DAY || condition.period <= 0) {
        return mark_source(formula, lines, condition, m_words.data(), first, last);
    }
    // The formula ran over bars of another period: mark those, then move each
    // mark onto the daily bar of its day.
    const CStkHisData* source =
        CStkData::instance().get_hisdata(static_cast<unsigned>(id), static_cast<eTimePeriod_T>(condition.period));
    if (!source || source->get_hisdata_count() <= 0) return false;
    const int64_t from = m_bars->get_data(first).time;
    const int64_t to = m_bars->get_data(last).time;
    const int sourceFirst = source->SearchIndexByTime(from, 0, 0, PERIOD_DAY);
    const int sourceLast = source->SearchIndexByTime(to, 1, 0, PERIOD_DAY);
    // No source bars in the window means no signals, which is a valid outcome and not a failure.
    if (sourceFirst < 0 || sourceLast < sourceFirst) return true;
    // These marks are indexed by source bar, so they need an array of their own, sized to that
    // series.
    std::vector<int> marks(static_cast<size_t>(source->get_hisdata_count()), 0);
    if (!mark_source(formula, lines, condition, marks.data(), sourceFirst, sourceLast)) return false;
    for (int j = sourceFirst; j <= sourceLast; ++j) {
        if (!marks[j]) continue;
        const int day = m_bars->SearchIndexByTime(source->get_data(j).time, 0, 0, PERIOD_DAY);
        // Several source bars can fall on one daily bar, so their marks are joined with OR. A bar
        // that maps outside the window is dropped.
        if (day >= first && day <= last) m_words[day] |= marks[j];
    }
    return true;
}

// Writes marks for the bars first to last into flags, whose indexes are those of the series the
// formula ran on. Trade systems give flag bits; the other two types give plain marks, which run
// converts later.
bool CIndexEvaluate::mark_source(CFormula* formula, const std::vector<CFormulaResultItem*>& lines,
                                 const Condition& condition, int* flags, int first, int last) {
    switch (formula->type()) {
        case FORMULA_TRADE_SYSTEM: {
            const size_t outputs = formula->m_vecOutput.size();
            // Outputs and lines are paired by position, and the shorter list ends the loop.
            for (size_t i = 0; i < outputs && i < lines.size(); ++i) {
                CFormulaResultItem* line = lines[i];
                if (!hasSeries(line)) continue;
                const int flag = lineFlag(formula->m_vecOutput[i]->m_strName);
                if (m_option.one_way) {
                    // A one-way test drops both the entries and the exits of the other side.
                    const bool longFlag = flag == SIGNAL_ENTER_LONG || flag == SIGNAL_EXIT_LONG;
                    if (longFlag != m_option.long_side) continue;
                }
                // The scratch range is cleared for every line so that marks of one output cannot
                // appear under the flag of the next.
                std::fill(m_scratch.begin() + first, m_scratch.begin() + last + 1, 0);
                GetTmpData(m_scratch.data(), line->m_pData, first, last);
                for (int b = first; b <= last; ++b)
                    if (m_scratch[b]) flags[b] |= flag;
            }
            return true;
        }
        case FORMULA_EXPLORATION:
            if (formula->m_vecOutput.empty() || lines.empty()) return false;
            // Only the first line of an exploration counts. If it has no values, no bar is marked
            // and the call still succeeds.
            if (hasSeries(lines[0])) GetTmpData(flags, lines[0]->m_pData, first, last);
            return true;
        case FORMULA_INDICATOR: {
            const st_conditon_param& param = *condition.param;
            const int index = param.line_index;
            // The line index comes from the condition and may not fit this formula's lines, so it
            // is checked before use.
            if (index < 0 || static_cast<size_t>(index) >= lines.size()) return false;
            CFormulaResultItem* line = lines[index];
            if (!line || line->m_bDraw || !hasSeries(line)) return false;
            // The start is the later of the line's first valid bar and the window's first bar, so
            // values before m_nBegin are not tested.
            CalcByConditionType(param, flags, line->m_pData, std::max(line->m_pData->m_nBegin, first), last, lines,
                                condition.pre_begin, condition.pre_end);
            return true;
        }
        default:
            return false;
    }
}

// Walks the window once. On a signal bar the order is: record the signal, replay the stops since
// the previous signal bar, book a signal exit, then book an entry. Exits come first so that their
// cash can pay for an entry on the same bar.
void CIndexEvaluate::create_Trade(int id, int* words, int first, int last, bool tradeSystem) {
    const std::vector<tagSTKDATA>& bars = m_bars->get_data();
    const int period = m_bars->get_data_type();
    int previous = -1;
    float highest = 0;
    for (int i = first; i <= last; ++i) {
        bar_statistics(i);
        const tagSTKDATA& bar = bars[i];
        if (bar.high > highest) highest = bar.high;
        const int word = words[i];
        // Bars without a signal need no more than the statistics, but the last bar must go on so
        // that open positions are closed.
        if (word == 0 && i < last) continue;

        const bool enterLong = word & SIGNAL_ENTER_LONG, exitLong = word & SIGNAL_EXIT_LONG;
        const bool enterShort = word & SIGNAL_ENTER_SHORT, exitShort = word & SIGNAL_EXIT_SHORT;
        int kind = TRADE_SHORT + TRADE_EXIT_SIGNAL;
        if (tradeSystem && (exitLong || exitShort)) kind = exitShort ? TRADE_SHORT + TRADE_EXIT_SIGNAL : TRADE_EXIT_SIGNAL;
        // When exit and entry flags share a bar, the signal is recorded as the entry, and the
        // running high starts again from this bar.
        if (enterLong || enterShort) {
            kind = enterLong ? TRADE_ENTER : TRADE_SHORT + TRADE_ENTER;
            highest = bar.high;
        }
        if (word > 0) {
            const bool entry = kind == TRADE_ENTER || kind == TRADE_SHORT + TRADE_ENTER;
            // Signals are listed whether or not they lead to a trade: entries at the open, exits
            // at the close.
            add_TradeSignalItem(id, bar.time, kind, entry ? bar.open : bar.close, highest);
        }
        if (enterLong || enterShort) ++m_result.signals;

        // Positions are opened only on a bar that then becomes previous, so before the first one
        // there is nothing to stop or close.
        if (previous >= 0) {
            if (i == last) {
                break_Position(id, &bar, static_cast<int>(m_long.quantity), static_cast<int>(m_short.quantity));
                return;
            }
            // An exit found by the scan leaves this bar's own flags unacted.
            if (stop_Position(id, previous, i, bars)) continue;
        }
        // No trade is opened on the last bar. Below this line bar i + 1 therefore exists.
        if (i == last) return;

        int t = i;
        if (tradeSystem && (exitLong || exitShort)) {
            const int choice = exitShort ? m_option.exit_short_price : m_option.exit_long_price;
            const float price = m_bars->GetTradePrice(t, choice);
            // Price choices from 5 up are booked on the bar after the signal. The price is asked
            // for with the signal bar, before t moves.
            if (choice >= 5) t = i + 1;
            m_tradeBar = t;
            Side& held = side(!exitShort);
            // The 0.1 keeps a float just under a whole number from losing a share when it is cut
            // to int.
            const int quantity = static_cast<int>(held.quantity + 0.1f);
            if (quantity > 0) {
                held.first_signal_bar = -1;
                add_TradeItem(id, m_bars->get_data(t).time,
                              exitShort ? TRADE_SHORT + TRADE_EXIT_SIGNAL : TRADE_EXIT_SIGNAL, price, quantity);
            }
        }
        if (enterLong || enterShort) {
            const bool longSide = enterLong;
            const int choice = longSide ? m_option.enter_long_price : m_option.enter_short_price;
            // A refused signal's success figures use the price its entry would have had.
            const float price = m_bars->GetTradePrice(t, choice);
            bool addOn = false;
            if (do_ConstantSignal(i, longSide, tradeSystem, addOn)) {
                Side& entered = side(longSide);
                if (entered.first_signal_bar == -1) entered.first_signal_bar = i;
                if (choice >= 5) ++t;
                // Sizing also updates the side's last_money and last_size, from which the next
                // add-on is worked out.
                const int quantity = entry_size(entered, addOn, price);
                if (quantity > 0) {
                    entered.last_entry_bar = t;
                    entered.last_entry_price = price;
                    // The size is cut to whole hundreds: 1234 becomes 1200, and anything below 100
                    // is booked as an entry of 0.
                    add_TradeItem(id, m_bars->get_data(t).time, longSide ? TRADE_ENTER : TRADE_SHORT + TRADE_ENTER,
                                  price, quantity / 100 * 100);
                }
            }
            calc_MultTimesProfit(id, i, longSide, price, bars, period);
        }
        // After a stop exit the loop continues without reaching this, so the next scan starts from
        // the same bar again. The closed side is then skipped because its quantity is 0.
        previous = i;
    }
}

// Decides whether an entry signal may be acted on. A side with no first signal bar accepts it as a
// fresh entry; otherwise it is a repeat, and addOn is set only if the options admit it.
bool CIndexEvaluate::do_ConstantSignal(int bar, bool longSide, bool tradeSystem, bool& addOn) {
    const Side& held = side(longSide);
    addOn = false;
    if (held.first_signal_bar == -1) return true;
    if (m_option.repeat_mode == 0) return false;
    if (m_option.buy_mode == 0 && !tradeSystem) return false;
    // The wait runs from the first signal, not the latest entry: with a first signal on bar 100
    // and a window of 5, bar 104 is refused and bar 105 accepted.
    if (m_option.repeat_window > 0 && bar - held.first_signal_bar < m_option.repeat_window) return false;
    addOn = true;
    return true;
}

// Returns a number of shares not yet cut to hundreds. The buying fee is part of the price per
// share, so the money chosen covers it.
int CIndexEvaluate::entry_size(Side& held, bool addOn, float price) {
    const double k = (1.0 + m_option.buy_fee_rate) * price;
    if (!(k > 0)) return 0;  // no price (a next bar beyond the data) sizes no entry
    const double cash = m_cash;
    // The cap keeps the conversion to int in range; negative values and NaN become 0.
    auto cut = [](double v) { return v > 0 ? static_cast<int>(std::min(v, 2.0e9)) : 0; };
    const int mode = m_option.buy_mode;
    const double amount = m_option.buy_amount;
    int q = 0;
    if (!addOn) {
        double money = cash;
        // Mode 1 spends a percentage of the cash, mode 2 a fixed sum, and any other mode starts
        // from all of it. With 100000 in cash, 50 percent, price 10 and a fee rate of 0.001, 50000
        // / 10.01 gives 4995 shares.
        if (mode == 1 && amount / 100.0 * cash < cash) money = amount / 100.0 * cash;
        if (mode == 2 && amount < cash) money = amount;
        held.last_money = money;
        q = cut(money / k);
        if (mode == 3 && amount < q) q = cut(amount + 0.1);
        // last_size is in shares for mode 3 and in money otherwise, so the two must not be mixed
        // when add-ons are computed.
        held.last_size = mode == 3 ? q : money;
        return q;
    }
    const double step = m_option.repeat_step / 100.0;
    if (mode == 3) {
        // Repeat mode 1 buys the set amount again, mode 2 shrinks the last size and mode 3 grows
        // it. With a step of 20, a last size of 1000 shrinks to 800 and then to 640.
        if (m_option.repeat_mode == 1) q = cut(amount + 0.1);
        else if (m_option.repeat_mode == 2) q = cut((1 - step) * held.last_size);
        else if (m_option.repeat_mode == 3) q = cut((1 + step) * held.last_size);
        // The size is limited to what the cash can buy, and the limited size is the base for the
        // next step.
        q = std::min(q, cut(cash / k));
        held.last_size = q;
        return q;
    }
    // Here the money is scaled, not the shares: 20000 growing by a step of 10 becomes 22000, then
    // 24200, unless the cash is smaller.
    double money = held.last_money;
    if (m_option.repeat_mode == 2) money *= 1 - step;
    else if (m_option.repeat_mode == 3) money *= 1 + step;
    if (cash < money) money = cash;
    held.last_money = money;
    held.last_size = money;
    return cut(money / k);
}

// The one place where cash, holdings and the trade list change. It takes price and quantity as
// given, and the caller must have set m_tradeBar before booking an exit.
bool CIndexEvaluate::add_TradeItem(int id, int64_t time, int kind, float price, int quantity) {
    stTradeTestResultDetail record;
    record.formula_no = m_formulaNo;
    record.commodity_id = static_cast<uint32_t>(id);
    copy_trade_code(record.code, m_code);
    record.kind = kind;
    record.price = price;
    record.quantity = quantity;
    // Two trades on one bar keep strictly increasing times.
    record.time = (m_trades.empty() || time > m_lastTradeTime) ? time : m_lastTradeTime + 1;
    m_lastTradeTime = record.time;

    // Short kinds are the long kinds plus TRADE_SHORT, so one comparison tells the side.
    const bool shortSide = kind >= TRADE_SHORT;
    Side& held = side(!shortSide);
    const double amount = static_cast<double>(price) * quantity;
    const bool free = m_option.fee_mode == 1;
    double fee = 0;
    if (kind == TRADE_ENTER || kind == TRADE_SHORT + TRADE_ENTER) {
        fee = free ? 0 : amount * m_option.buy_fee_rate;
        // A short entry also takes its full amount out of the cash, as a stake that the exit gives
        // back.
        m_cash -= amount + fee;
        // Only entries made before the first exit of the run count as invested; later ones may be
        // paid from returned money.
        if (!m_exitBooked) m_result.invested += amount + fee;
        const int h = static_cast<int>(held.quantity);
        // An entry of quantity 0 on a flat side keeps its averages.
        if (h + quantity > 0) {
            // The average cost includes the fee, and avg_price does not. For 1000 shares at 10
            // with a fee of 10, the cost is 10.01 a share for a long and 9.99 for a short.
            const double cost = shortSide ? amount - fee : amount + fee;
            held.avg_cost = static_cast<float>((h * static_cast<double>(held.avg_cost) + cost) / (h + quantity));
            held.avg_price = static_cast<float>((h * static_cast<double>(held.avg_price) + amount) / (h + quantity));
        }
        held.quantity += static_cast<float>(quantity);
        if (held.quantity > m_result.max_holding) m_result.max_holding = held.quantity;
        record.profit = 0;
    } else {
        record.quantity = -quantity;
        m_exitBooked = true;
        fee = free ? 0 : amount * m_option.sell_fee_rate;
        double profit;
        if (shortSide) {
            // Returns the stake plus the gain. For 1000 shares sold short at 10 and covered at 8,
            // this is 8000 + 4000 = 12000 before the fee: the 10000 stake and a gain of 2000.
            m_cash += amount - fee - 2.0 * (price - static_cast<double>(held.avg_price)) * quantity;
            profit = static_cast<double>(held.avg_cost) * quantity - amount - fee;
        } else {
            m_cash += amount - fee;
            profit = amount - static_cast<double>(held.avg_cost) * quantity - fee;
        }
        record.profit = static_cast<float>(profit);
        held.quantity -= static_cast<float>(quantity);
        // The float from the record is passed on, so the totals agree with the listed trades. Bars
        // held count from the latest entry.
        exit_statistics(shortSide, record.profit, m_tradeBar - held.last_entry_bar);
        const bool flat = static_cast<int>(m_long.quantity + 0.1f) == 0 && static_cast<int>(m_short.quantity + 0.1f) == 0;
        // A new idle stretch is counted only if bars remain for it. On the last bar it would add
        // an empty one and lower avg_idle.
        if (flat && m_tradeBar < m_last) {
            ++m_flatRuns;
            m_flatRun = 0;
        }
    }
    m_result.turnover += amount;
    m_result.fees += fee;
    m_trades.push_back(record);
    return true;
}

// Only lists the signal; cash and holdings stay as they are.
void CIndexEvaluate::add_TradeSignalItem(int id, int64_t time, int kind, float price, float high) {
    stTradeTestSignalDetail record;
    record.formula_no = m_formulaNo;
    record.commodity_id = static_cast<uint32_t>(id);
    copy_trade_code(record.code, m_code);
    record.time = time;
    record.kind = kind;
    record.price = price;
    record.high = high;
    m_signals.push_back(record);
}

// Closes what is left at the last bar's close, the long side before the short.
bool CIndexEvaluate::break_Position(int id, const tagSTKDATA* lastBar, int longQuantity, int shortQuantity) {
    // Set first, because add_TradeItem takes the holding length from it and sees that no idle
    // stretch can follow.
    m_tradeBar = m_last;
    bool booked = false;
    if (longQuantity > 0) booked = add_TradeItem(id, lastBar->time, TRADE_FORCED_CLOSE, lastBar->close, longQuantity);
    // The call stands before booked in the OR; the other way round, a closed long would keep the
    // short from being booked.
    if (shortQuantity > 0)
        booked = add_TradeItem(id, lastBar->time, TRADE_SHORT + TRADE_FORCED_CLOSE, lastBar->close, shortQuantity) ||
                 booked;
    m_long.first_signal_bar = -1;
    m_short.first_signal_bar = -1;
    return booked;
}
