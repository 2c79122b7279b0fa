/*
 * Turns a trade list into the figures a back-test chart needs and words the caption for the
 * position under the mouse. prepare_eval_chart passes once over the trades, then accumulates the
 * daily profit and bins the returns; eval_chart_caption reads the finished structure. Both count
 * days as 86400-second steps from the start time, while year bounds follow the local calendar.
 */
#include "evaldesk/runs/evaluation_chart_model.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <ctime>
#include <cwchar>

#include "wide_format.h"

namespace evaldesk {
namespace {

constexpr int64_t kDay = 86400;
// Byte order is 0x00BBGGRR, so blue sits in the high byte. The chart control compares against the
// red and green values, so a change here needs one there.
constexpr uint32_t kBlue = 0xFF0000, kRed = 0x0000FF, kGreen = 0x008000;

int localYear(int64_t t) {
    const std::time_t time = static_cast<std::time_t>(t);
    std::tm tm{};
    if (!localtime_r(&time, &tm)) return 0;
    return tm.tm_year + 1900;
}

int64_t localNewYear(int year) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mday = 1;
    // A negative tm_isdst lets mktime work out whether daylight saving applies.
    tm.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&tm));
}

// Everything except a long or short entry counts as closing.
bool isClosing(int kind) { return kind != TRADE_ENTER && kind != TRADE_ENTER + TRADE_SHORT; }

}  // namespace

EvalChartData prepare_eval_chart(const std::vector<stTradeTestResultDetail>& trades, int tradeCount, int64_t start,
                                 int64_t end, float capital) {
    EvalChartData d;
    d.start_time = start;
    d.end_time = end;
    d.capital = capital;
    d.first_year = localYear(start);
    d.last_year = localYear(end);
    // Without trades day_count stays 0 and the vectors stay empty, but the times and years are
    // already set for the time axis.
    if (tradeCount <= 0) return d;
    // Both end days count: a span of 10 days gives 11 slots. The lower bound of 1 covers an end
    // before the start.
    d.day_count = static_cast<int>(std::max<int64_t>((end - start) / kDay + 1, 1));
    d.day_values.assign(static_cast<size_t>(d.day_count), 0.0f);
    float maxReturn = 0, maxProfit = 0;
    for (const stTradeTestResultDetail& t : trades) {
        // The cap counts closing trades taken so far; skipped entries don't use it up.
        if (static_cast<int>(d.returns.size()) >= tradeCount) break;
        if (!isClosing(t.kind)) continue;
        // A trade before the start counts on day 0, one past the end on the last day.
        const int day = static_cast<int>(std::clamp<int64_t>((t.time - start) / kDay, 0, d.day_count - 1));
        // The quantity's sign is dropped, so the return takes its sign from the profit alone: a
        // profit of 50 on 100 units at 10 gives 5 %. A zero amount gives 0 instead of a division
        // by zero.
        const double amount = std::fabs(static_cast<double>(t.quantity)) * t.price;
        const float ret = amount > 0 ? static_cast<float>(t.profit / amount * 100.0) : 0.0f;
        d.returns.push_back(ret);
        d.days.push_back(day);
        maxReturn = std::max(maxReturn, std::fabs(ret));
        maxProfit = std::max(maxProfit, std::fabs(t.profit));
        d.day_values[static_cast<size_t>(day)] += t.profit;
    }
    // The floor keeps the axis tops above zero, since the chart divides by them.
    d.max_return = maxReturn < FLT_MIN ? 0.001f : maxReturn;
    d.max_profit = maxProfit < FLT_MIN ? 0.001f : maxProfit;
    float running = 0, maxCum = 0;
    // Replaces each day's profit with the running sum in place: 5, 0, -8 becomes 5, 5, -3.
    for (float& v : d.day_values) {
        running += v;
        v = running;
        maxCum = std::max(maxCum, std::fabs(running));
    }
    d.max_cum_profit = maxCum < FLT_MIN ? 0.001f : maxCum;
    const float rate = capital > 0 ? maxCum / capital * 100.0f : 0.0f;
    d.max_cum_rate = rate < FLT_MIN ? 0.001f : rate;

    // Rounds up to a multiple of 10 strictly above the largest return: 23.4 gives 30, and exactly
    // 30 gives 40.
    d.band_half = static_cast<int>(d.max_return / 10 + 1) * 10;
    d.bins.assign(static_cast<size_t>(2 * d.band_half), 0);
    int fullest = 0;
    for (float r : d.returns) {
        // With band_half 20, a return of 12.7 goes to bin 32 and -12.7 to bin 8.
        const int bin = std::clamp(static_cast<int>(r) + d.band_half, 0, 2 * d.band_half - 1);
        fullest = std::max(fullest, ++d.bins[static_cast<size_t>(bin)]);
    }
    // The top stays above the fullest bin and is at least 20: 37 gives 40, and 40 gives 50.
    d.largest_bin = (std::max(10, fullest) / 10 + 1) * 10;
    return d;
}

std::wstring eval_chart_caption(const EvalChartData& d, int mode, int slot, uint32_t* colour) {
    uint32_t shade = kBlue;
    std::wstring text;
    if (slot < 0) {
        text = L"在图中移动鼠标查看详细信息";
    } else if (mode == 2) {
        // The slot is rounded down to its ten-bin band. With band_half 30, slot 37 covers bins 30
        // to 39 and reads as 0 % to 10 %.
        const int from = std::min(slot / 10 * 10, 2 * d.band_half);
        const int to = std::min(from + 10, 2 * d.band_half);
        int count = 0;
        for (int i = from; i < to && i < static_cast<int>(d.bins.size()); ++i) count += d.bins[static_cast<size_t>(i)];
        const int lower = from - d.band_half;
        text = wideFormat(L"收益分布在 [%d%%, %d%%] 之间的交易共 %d 次", lower, lower + 10, count);
        shade = lower >= 0 ? kRed : kGreen;
    } else if (d.day_count > 0) {
        const int year = std::clamp(localYear(d.start_time + static_cast<int64_t>(slot) * kDay), d.first_year, d.last_year);
        // d0 and d1 bound the year as a half-open range of day indexes, cut to the tested days
        // where the year starts earlier or ends later.
        const int d0 = static_cast<int>(std::max<int64_t>((localNewYear(year) - d.start_time) / kDay, 0));
        const int d1 = static_cast<int>(std::min<int64_t>((localNewYear(year + 1) - d.start_time) / kDay, d.day_count));
        if (mode == 0) {
            // Guards both lookups below: d0 must be an existing day and d1 - 1 must not be
            // negative.
            const bool valid = d0 < d.day_count && d1 > 0;
            // Equity is capital plus cumulative profit, cut to a whole number. With capital 100
            // and cumulative profits of 10 and 43, the caption shows 110, 143, a gain of 33 and
            // 30.0 %.
            const int first = valid ? static_cast<int>(d.day_values[static_cast<size_t>(d0)] + d.capital) : 0;
            const int last = valid ? static_cast<int>(d.day_values[static_cast<size_t>(d1 - 1)] + d.capital) : 0;
            const double rate = first > 0 ? (last - first) * 100.0 / first : 0.0;
            text = wideFormat(L"%d年收益 %d-%d = %d (%.1f%%)", year, first, last, last - first, rate);
            if (rate > 0) shade = kRed;
            if (rate < 0) shade = kGreen;
        } else {
            int closed = 0, wins = 0, losses = 0;
            for (size_t i = 0; i < d.days.size(); ++i) {
                if (d.days[i] < d0 || d.days[i] >= d1) continue;
                ++closed;
                // A zero return is neither a win nor a loss, so the two can add up to less than
                // closed.
                wins += d.returns[i] > 0;
                losses += d.returns[i] < 0;
            }
            text = wideFormat(L"%d年平仓 %d 次,盈亏比 %d/%d,胜率 %.1f%%", year, closed, wins, losses,
                          closed > 0 ? wins * 100.0 / closed : 0.0);
        }
    }
    if (colour) *colour = shade;
    return text;
}

}  // namespace evaldesk
