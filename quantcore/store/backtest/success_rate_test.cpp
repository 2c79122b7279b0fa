/*
 * Turns the signals of a formula run into success statistics. One overload judges a single formula
 * on daily bars for several parameter sets; the other is called once per condition of a combined
 * selection and joins each condition's marks with the records already held. Both follow the same
 * path: find the bar range by time, clear its words, let mark() set a word per signal bar, then
 * pass each marked bar to judge() and count the outcome. The parameters must be set first, because
 * results and details are sized from them and share their index.
 */
#include "quantcore/store/backtest/success_rate_test.h"

#include <algorithm>

#include "quantcore/data/stk_data.h"
#include "quantcore/language/data_array.h"
#include "quantcore/store/formula.h"
#include "quantcore/store/formula_text.h"
#include "quantcore/store/select_condition.h"

namespace {

// A negative m_nBegin counts as a series without a valid value, so callers may use m_nBegin as a
// first index once this returns true.
bool hasSeries(const CFormulaResultItem* line) {
    return line && line->m_pData && line->m_pData->m_pData && line->m_pData->m_nBegin >= 0;
}

// These values end up in the record's line_kind. Matching is by exact name, and any other line
// yields 0.
int lineKind(const std::wstring& name) {
    if (name == L"ENTERLONG" || name == L"ENTERSHORT") return 1;
    if (name == L"EXITLONG" || name == L"EXITSHORT") return 2;
    return 0;
}

}  // namespace

void GetTmpData(int* words, int value, std::map<int, int>& kinds, CDataArray* series, int first, int last) {
    if (!words || !series || !series->m_pData || series->m_nBegin < 0) return;
    // Clips to the series, which may be shorter than the bar range; the caller must still supply
    // words reaching up to the clipped last bar.
    last = std::min(last, series->m_nSize - 1);
    for (int i = std::max(first, series->m_nBegin); i <= last; ++i) {
        if (series->m_pData[i] <= 0.00001f) continue;
        words[i] = 1;
        // emplace keeps the value already stored, so the earliest line wins on a shared bar: if
        // ENTERLONG (1) and a later EXITLONG (2) both flag bar 40, bar 40 stays 1.
        kinds.emplace(i, value);
    }
}

// The words are allocated once at the largest accepted history, so no run has to resize them; both
// judging methods reject longer histories before indexing.
CSuccessRateTest::CSuccessRateTest() : m_words(kMaxBars, 0) {}

CSuccessRateTest::~CSuccessRateTest() = default;

void CSuccessRateTest::set_param(const _stParam& param) {
    set_param(std::vector<_stParam>{param});
}

// Replaces the sets and drops all earlier results. The three vectors keep equal length, so index s
// means the same set in each of them.
void CSuccessRateTest::set_param(const std::vector<_stParam>& params) {
    m_params = params;
    m_results.assign(m_params.size(), tagEXPL_RESULT{});
    m_details.assign(m_params.size(), {});
}

bool CSuccessRateTest::is_selected() const {
    // Only judged bars get a record. In selection mode judge() never reports a bar as unfinished,
    // so even a signal on the very last bar counts here.
    return !m_details.empty() && !m_details.front().empty();
}

// Tells whether the remaining conditions can be skipped, which requires that no record is held
// after the conditions so far.
bool CSuccessRateTest::combined_run_settled(const select_stock_combine_condition& combine, int groupIndex) const {
    if (!m_select || !m_stopWhenUnselected || m_details.empty() || !m_details.front().empty()) return false;
    // Without signals, a later condition of an "and" group only confirms
    // signals already held, and so does every later group of an "and"
    // combination: nothing can be selected any more.
    const select_stock_condition_group* group = combine.get(groupIndex);
    // In an "or" combination of three groups, an empty "and" group 0 gives 1 >= 3, so the run goes
    // on because a later group may still add signals; group 2 gives 3 >= 3 and ends it.
    return group && group->is_and() && (combine.is_and() || groupIndex + 1 >= combine.get_count());
}

// Empties the values but keeps one slot per parameter set, so the same parameters can serve one
// stock after another.
void CSuccessRateTest::start_execute() {
    for (tagEXPL_RESULT& r : m_results) r = tagEXPL_RESULT{};
    for (auto& list : m_details) list.clear();
}

// Words outside the range may still hold marks of an earlier run, so no reader may look beyond
// [first, last]. Callers make sure that first is not negative and last lies below kMaxBars.
void CSuccessRateTest::clear_marks(int first, int last) {
    // Marking writes and the judging reads only [first, last]: a selection
    // judging the last bar clears one word, not the whole history's.
    if (first <= last) std::fill(m_words.begin() + first, m_words.begin() + last + 1, 0);
}

// Sets words only, so the caller must clear the range beforehand. A line that is missing or has no
// values leaves no marks, which later reads as "no signal" and not as a failed run.
void CSuccessRateTest::mark(CFormula* formula, const std::vector<CFormulaResultItem*>& lines,
                            const st_conditon_param& condition, int preBegin, int preEnd, int tradeLine, int first,
                            int last, std::map<int, int>& lineKinds) {
    switch (formula->type()) {
        case FORMULA_INDICATOR: {
            const int index = condition.line_index;
            // The index comes from the stored condition and may not fit this formula's output, so
            // it is checked before use.
            if (index < 0 || static_cast<size_t>(index) >= lines.size()) return;
            CFormulaResultItem* line = lines[index];
            if (!line || line->m_bDraw || !hasSeries(line)) return;
            CalcByConditionType(condition, m_words.data(), line->m_pData, std::max(line->m_pData->m_nBegin, first),
                                last, lines, preBegin, preEnd);
            return;
        }
        case FORMULA_EXPLORATION:
            // An exploration signals through its first line alone; further lines are ignored.
            if (!lines.empty() && hasSeries(lines[0])) GetTmpData(m_words.data(), lines[0]->m_pData, first, last);
            return;
        case FORMULA_TRADE_SYSTEM:
            for (size_t i = 0; i < lines.size(); ++i) {
                // tradeLine counts from 1 here: 3 lets only lines[2] mark, while 0 and -1 let
                // every line through.
                if (tradeLine > 0 && static_cast<int>(i) != tradeLine - 1) continue;
                if (!hasSeries(lines[i])) continue;
                // Line 0 of a combined condition marks by every line, without line values.
                const int value = tradeLine == 0 ? 0 : lineKind(lines[i]->m_strName);
                GetTmpData(m_words.data(), value, lineKinds, lines[i]->m_pData, first, last);
            }
            return;
        case FORMULA_CANDLES_FORM:
            // Any one of the lines is enough to mark a bar, since each pass only sets words and
            // never clears them.
            for (CFormulaResultItem* line : lines)
                if (hasSeries(line)) GetTmpData(m_words.data(), line->m_pData, first, last);
            return;
        default:
            return;
    }
}

// Judges one signal at bar b, using no price window beyond limit. The window opens at u and spans
// to u + span, cut at limit; the best price inside it decides success, the close of its last bar
// gives the end gain.
CSuccessRateTest::Judged CSuccessRateTest::judge(const CStkHisData& his, const _stParam& param, int b, int limit,
                                                 bool combined) {
    Judged out;
    tagEXPL_ENTER_DETAIL& d = out.detail;
    const tagSTKDATA& signal = his.get_data(b);
    // Price kinds from 5 up buy on the bar after the signal, lower kinds on the signal bar itself.
    const bool nextBar = param.entry_price >= 5;
    const int entry = nextBar ? b + 1 : b;
    const float price = his.GetTradePrice(b, param.entry_price);
    // For a signal at bar 10 with entry_price 6, settle_days 1 and target_period 20, the single
    // form looks at bars 11 to 31 and the combined form at bars 12 to 31: it opens one bar later,
    // and its shorter span makes both end on the same bar.
    int u = combined ? b + 1 + (nextBar ? 1 : 0) : entry;
    if (param.settle_days > 0) u += param.settle_days - 1;
    // The combined form counts the first sale bar into the window.
    const int span = combined ? param.target_period - 1 : param.target_period;
    // No bar for a sale exists yet. Selection mode carries on regardless, because there the signal
    // itself is the answer and needs a record.
    if (!m_select && u > limit) {
        out.unfinished = true;
        return out;
    }
    const int w = std::min(u + span, limit);
    float high = price, low = price;
    // In selection mode the window can be empty; high and low then both stay at the entry price
    // and the best gain is 0.
    if (u <= w) {
        his.GetMinMaxData(low, high, u, w, 0, 0);
        if (!combined) {
            // This call is made for d.range; its low and high go to scratch variables so that the
            // values judged below stay those of the first call.
            float scratchLow = 0, scratchHigh = 0;
            his.GetMinMaxData(scratchLow, scratchHigh, u, w, 0, 0, d.range);
        }
    }
    const float endClose = his.get_data(w).close;
    float gain = 0, endGain = 0;
    // Without a positive price both gains stay 0, which avoids dividing by zero.
    if (price > 0) {
        const bool longSide = param.side == 0;
        // A long position gains from the high, any other side from the low. Bought at 10 with a
        // high of 11.2 and a last close of 9.5, a long gains 12 percent at best and ends at -5
        // percent.
        gain = (longSide ? high - price : price - low) / price * 100.0f;
        endGain = (longSide ? endClose - price : price - endClose) / price * 100.0f;
    }
    d.signal_time = signal.time;
    d.signal_open = signal.open;
    d.entry_time = his.get_data(entry).time;
    d.entry_price = price;
    d.high = high;
    d.low = low;
    d.end_close = endClose;
    d.gain = gain;
    d.end_gain = endGain;
    // Reaching the target settles the signal at once, even if the window is still running. Falling
    // short is final only when the whole window fits before limit; until then the signal stays
    // open.
    if (gain >= param.target_profit) {
        d.success = 1;
        out.complete = true;
    } else {
        out.complete = u + span <= limit;
    }
    d.complete = out.complete ? 1 : 0;
    return out;
}

// Judges one formula's signals separately for each parameter set, on daily bars whatever period
// the set names. A set whose range cannot be found ends the call with false, leaving the results
// of earlier sets in place.
bool CSuccessRateTest::cal_excute_result(int id, CFormula* formula, const std::vector<CFormulaResultItem*>& lines) {
    CStkData& cache = CStkData::instance();
    const CStkHisData* his = cache.get_hisdata(static_cast<unsigned>(id), PERIOD_DAY);
    if (!cache.get_stock_by_id(id) || !his || !formula) return false;
    const int n = his->get_hisdata_count();
    // m_words holds kMaxBars entries, so a longer history would be indexed past its end.
    if (n <= 0 || n > kMaxBars) return false;
    m_id = id;
    for (size_t s = 0; s < m_params.size(); ++s) {
        const _stParam& param = m_params[s];
        tagEXPL_RESULT& result = m_results[s];
        std::vector<tagEXPL_ENTER_DETAIL>& details = m_details[s];
        details.clear();
        result = tagEXPL_RESULT{};
        result.commodity_id = static_cast<uint32_t>(id);

        int first = his->SearchIndexByTime(param.begin_time, 0, 0, PERIOD_DAY);
        const int last = his->SearchIndexByTime(param.end_time, 1, 0, PERIOD_DAY);
        // A selection that does not test the whole range asks about the last bar only.
        if (m_select && !param.whole_range) first = last;
        if (first < 0 || last < 0) return false;
        // All sets share the same words, so marks of the previous set must go before this one
        // marks.
        clear_marks(first, last);

        st_conditon_param condition;
        condition.period = param.period;
        if (formula->type() == FORMULA_INDICATOR) {
            const auto* indicator = dynamic_cast<const CIndicator*>(formula);
            // An indicator's own stored condition replaces the default entirely, including the
            // period just taken from the set.
            if (indicator && indicator->m_pCondition) condition = *indicator->m_pCondition;
        }
        std::map<int, int> lineKinds;
        mark(formula, lines, condition, 0, 0, -1, first, last, lineKinds);

        // The test range also bounds the judging: bars after end_time are not used, even if the
        // history has them.
        const int limit = last >= 0 ? last : n - 1;
        double gains = 0, endGains = 0;
        int lastMarked = -1;
        for (int b = first; b <= last; ++b) {
            if (!m_words[b]) continue;
            lastMarked = b;
            Judged judged = judge(*his, param, b, limit, false);
            if (judged.unfinished) {
                // Counted as open but given no record, so signal_count can exceed the number of
                // details.
                ++result.open_count;
                continue;
            }
            tagEXPL_ENTER_DETAIL& d = judged.detail;
            if (d.success) {
                ++result.success_count;
                // The counters overlap: with a target of 10, a gain of 32 counts as a success, a
                // double and a triple.
                if (d.gain >= 2 * param.target_profit) ++result.double_count;
                if (d.gain >= 3 * param.target_profit) ++result.triple_count;
            } else if (judged.complete) {
                ++result.fail_count;
            } else {
                ++result.open_count;
            }
            if (d.gain > result.best_gain || b == 0) result.best_gain = d.gain;
            if (judged.complete) {
                gains += d.gain;
                endGains += d.end_gain;
                if (d.end_gain < 0) ++result.end_loss_count;
            }
            result.last_time = his->get_data(b).time;
            result.last_price = d.entry_price;
            auto kind = lineKinds.find(b);
            d.line_kind = kind != lineKinds.end() ? kind->second : 0;
            details.push_back(d);
        }
        result.signal_count = result.open_count + result.fail_count + result.success_count;
        const int judgedCount = result.success_count + result.fail_count;
        // Open signals stay out of the rate: 6 successes, 2 failures and 4 open signals give 75
        // percent.
        if (judgedCount > 0) result.success_rate = 100.0f * result.success_count / judgedCount;
        if (result.signal_count > 0) {
            result.avg_gain = static_cast<float>(gains / result.signal_count);
            result.avg_end_gain = static_cast<float>(endGains / result.signal_count);
        }
        // last_price is still 0 when no signal was judged, so this check also protects the
        // division below.
        if (result.last_price > 0) {
            float low = 0, high = 0;
            his->GetMinMaxData(low, high, lastMarked >= 0 ? lastMarked : first, last, 0, 0);
            result.last_gain = (high - result.last_price) / result.last_price * 100.0f;
        }
    }
    return true;
}

// Handles one condition of a combined selection, using only the first parameter set. Details and
// results live on between the calls for one stock, so the conditions must arrive in order,
// starting with group 0, condition 0.
bool CSuccessRateTest::cal_excute_result(int id, const select_stock_combine_condition& combine,
                                         const select_stock_condition_group& group, int groupIndex,
                                         const select_stock_condition& selected, int conditionIndex,
                                         CFormula* formula, const std::vector<CFormulaResultItem*>& lines) {
    if (m_params.empty()) return false;
    const st_conditon_param& condition = selected.param();
    CStkData& cache = CStkData::instance();
    const CStkHisData* his =
        cache.get_hisdata(static_cast<unsigned>(id), static_cast<eTimePeriod_T>(condition.period));
    if (!cache.get_stock_by_id(id) || !his || !formula) return false;
    const int n = his->get_hisdata_count();
    if (n <= 0 || n > kMaxBars) return false;
    m_id = id;
    const _stParam& param = m_params.front();
    tagEXPL_RESULT& result = m_results.front();
    std::vector<tagEXPL_ENTER_DETAIL>& details = m_details.front();
    // The first condition of the first group starts a new stock; each later call builds on what is
    // held.
    if (groupIndex == 0 && conditionIndex == 0) {
        details.clear();
        result = tagEXPL_RESULT{};
        result.commodity_id = static_cast<uint32_t>(id);
    }
    const int last = his->SearchIndexByTime(param.end_time, 1, 0, -1);
    const int first = param.whole_range ? his->SearchIndexByTime(param.begin_time, 0, 0, -1) : last;
    if (first < 0 || last < 0) return false;
    // Each condition marks afresh: the joining below asks for this condition's own marks.
    clear_marks(first, last);
    const int period = his->get_data_type();

    std::map<int, int> lineKinds;
    // Clamping rules out -1, so a negative index means "every line" and one too large picks the
    // last line: with 3 lines, index 5 becomes 3 and selects lines[2].
    const int tradeLine = std::clamp(condition.line_index, 0, static_cast<int>(lines.size()));
    mark(formula, lines, condition, group.get_pre_begin_period(), group.get_pre_end_period(), tradeLine, first, last,
         lineKinds);

    // Conditions may use different periods, so a bar index of one means nothing to another.
    // Records are therefore matched by signal time, translated here into this condition's bars.
    auto barOf = [&](int64_t time) { return his->SearchIndexByTime(time, 1, 0, -1); };
    // A later condition of an "and" group first drops each held record it does not confirm. This
    // has to precede the loop below, which looks up the surviving records.
    if (conditionIndex > 0 && group.is_and()) {
        const int64_t from = his->get_data(first).time, to = his->get_data(last).time;
        std::erase_if(details, [&](const tagEXPL_ENTER_DETAIL& d) {
            const bool inside = quantcore::compare_period_time(d.signal_time, from, period) >= 0 &&
                                quantcore::compare_period_time(d.signal_time, to, period) <= 0;
            // Must be tested before the word lookup, because words outside the range were not
            // cleared for this condition.
            if (!inside) return true;
            const int bar = barOf(d.signal_time);
            return bar < 0 || !m_words[bar];
        });
    }
    // Compares by this condition's period instead of by exact seconds; details.end() means the bar
    // is not held yet.
    auto existing = [&](int64_t time) {
        return std::find_if(details.begin(), details.end(), [&](const tagEXPL_ENTER_DETAIL& d) {
            return quantcore::compare_period_time(d.signal_time, time, period) == 0;
        });
    };

    const int limit = last;
    int successes = 0, failures = 0;
    float best = 0;
    double gains = 0, endGains = 0;
    for (int b = first; b <= last; ++b) {
        if (!m_words[b]) continue;
        const int64_t time = his->get_data(b).time;
        auto held = existing(time);
        // From the second group on, an "and" combination passes only bars already held, while an
        // "or" combination passes only new ones and leaves held records untouched.
        if (groupIndex >= 1 && (combine.is_and() ? held == details.end() : held != details.end())) continue;
        // "And" inside a group: a later condition only confirms bars its group
        // already holds; a bar it alone marks is no signal of the group.
        if (conditionIndex > 0 && group.is_and() && held == details.end()) continue;
        Judged judged = judge(*his, param, b, limit, true);
        if (judged.unfinished) {
            ++result.open_count;
            continue;
        }
        tagEXPL_ENTER_DETAIL& d = judged.detail;
        if (d.success) {
            ++successes;
            if (d.gain >= 2 * param.target_profit) ++result.double_count;
            if (d.gain >= 3 * param.target_profit) ++result.triple_count;
        } else if (judged.complete) {
            ++failures;
        } else {
            ++result.open_count;
        }
        if (d.gain > best || b == 0) best = d.gain;
        if (judged.complete) {
            gains += d.gain;
            endGains += d.end_gain;
            if (d.end_gain < 0) ++result.end_loss_count;
        }
        auto kind = lineKinds.find(b);
        d.line_kind = kind != lineKinds.end() ? kind->second : 0;
        // The iterator found above is still valid, as nothing has changed the list since;
        // push_back could invalidate it, but the next bar searches again.
        if (held != details.end()) *held = d;  // one record per bar
        else details.push_back(d);
    }
    result.success_count = successes;
    result.fail_count = failures;
    result.signal_count = result.open_count + failures + successes;
    // Gives 0 when nothing has been settled, avoiding a division by zero.
    result.success_rate = successes + failures > 0 ? 100.0f * successes / (successes + failures) : 0;
    result.best_gain = best;
    result.avg_gain = result.signal_count > 0 ? static_cast<float>(gains / result.signal_count) : 0;
    result.avg_end_gain = result.signal_count > 0 ? static_cast<float>(endGains / result.signal_count) : 0;
    return true;
}
