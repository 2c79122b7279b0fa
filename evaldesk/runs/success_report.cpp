/*
 * Turns the per-stock records of a success-rate test into what its window shows: a text report,
 * counts over time for the chart, and the list's cells, colours and order. The functions keep no
 * state and work only on the records passed in, so they can be called again after each run.
 * Percentages of signals are taken over the judged ones, successes plus failures, and leave out
 * those still open. The cell texts feed both the list on screen and the clipboard text, so the two
 * agree.
 */
#include "evaldesk/runs/success_report.h"

#include <algorithm>
#include <cwchar>

#include "wide_format.h"

namespace evaldesk {

namespace {

// A zero whole answers 0, so a report over no records prints zeros. 3 of 8 gives 37.5.
double share(double part, double whole) {
    return whole == 0 ? 0.0 : part / whole * 100.0;
}

// Signals that are still open do not count: a stock with only open ones has no success rate yet.
bool finished(const tagEXPL_RESULT& r) {
    return r.success_count + r.fail_count > 0;
}

}  // namespace

std::wstring build_success_report(const std::vector<tagEXPL_RESULT>& records) {
    long long s = 0, f = 0, u = 0, n = 0;
    int withSignals = 0, halfOrBetter = 0;
    double sum1 = 0, max1 = 0, min1 = 0, sum2 = 0, max2 = 0, min2 = 0;
    long long twice = 0, thrice = 0, below = 0;
    for (const tagEXPL_RESULT& r : records) {
        s += r.success_count;
        f += r.fail_count;
        u += r.open_count;
        n += r.signal_count;
        if (finished(r) && r.success_rate >= 50) ++halfOrBetter;
        // A stock without signals still counts among the tested stocks, but its gains must not
        // pull the averages or the extremes toward 0.
        if (r.signal_count <= 0) continue;
        // The first stock with signals seeds the extremes. Starting from 0 would show a largest
        // profit of 0 when every stock lost.
        if (withSignals == 0) {
            max1 = min1 = r.avg_gain;
            max2 = min2 = r.avg_end_gain;
        }
        ++withSignals;
        sum1 += r.avg_gain;
        sum2 += r.avg_end_gain;
        // The explicit double lets the float gains be compared with the double extremes; std::max
        // cannot deduce one type from both.
        max1 = std::max<double>(max1, r.avg_gain);
        min1 = std::min<double>(min1, r.avg_gain);
        max2 = std::max<double>(max2, r.avg_end_gain);
        min2 = std::min<double>(min2, r.avg_end_gain);
        twice += r.double_count;
        thrice += r.triple_count;
        below += r.end_loss_count;
    }
    const double judged = static_cast<double>(s + f);
    // This is the mean of the per-stock averages, so a stock with one signal weighs as much as one
    // with a hundred: averages of 10 and 20 give 15.
    const double avg1 = withSignals == 0 ? 0.0 : sum1 / withSignals;
    const double avg2 = withSignals == 0 ? 0.0 : sum2 / withSignals;
    std::wstring text = L"测试结果(利润1:用目标周期内最高价计算的全部指示的平均利润,利润2:期末价平均利润)\r\n";
    text += wideFormat(L"\r\n测试证券数：%d\t曾指示证券数：%d\r\n", static_cast<int>(records.size()), withSignals);
    text += wideFormat(L"\r\n共发出指示：%lld  成功指示：%lld  失败指示：%lld  未完成指示：%lld\r\n", n, s, f, u);
    text += wideFormat(L"\r\n平均成功率：%.2f%%， 成功率达到50%%的股票有：%.1f%%\r\n", share(s, judged),
                   share(halfOrBetter, static_cast<double>(records.size())));
    text += wideFormat(L"\r\n利润1总平均：%.2f%%  利润1最大值：%.2f%%  利润1最小值：%.2f%%\r\n", avg1, max1, min1);
    text += wideFormat(L"最高利润达到2倍目标利润以上指示: %lld (%.2f%%)\r\n最高利润达到3倍目标利润以上指示: %lld (%.2f%%)\r\n",
                   twice, share(static_cast<double>(twice), judged), thrice, share(static_cast<double>(thrice), judged));
    text += wideFormat(L"\r\n利润2总平均: %.2f%%  利润2最大值: %.2f%%  利润2最小值: %.2f%%\r\n", avg2, max2, min2);
    text += wideFormat(L"期末低于介入点指示: %lld (%.2f%%)\r\n", below, share(static_cast<double>(below), judged));
    return text;
}

// series must be 0 or 1, as it indexes counts directly.
int SuccessDistribution::total(int series) const {
    int sum = 0;
    for (int c : counts[series]) sum += c;
    return sum;
}

int SuccessDistribution::largest() const {
    int most = 0;
    for (const auto& series : counts)
        for (int c : series) most = std::max(most, c);
    return most;
}

SuccessDistribution build_success_distribution(int64_t begin, int64_t end, const SuccessDetailMap& details) {
    SuccessDistribution d;
    d.begin_time = begin;
    d.end_time = end;
    // A range whose end lies before its begin is treated as empty.
    const int64_t span = std::max<int64_t>(end - begin, 0);
    // Rounded up; an empty range still gets buckets one second wide.
    d.bucket_seconds = std::max<int64_t>((span + SuccessDistribution::kBuckets - 1) / SuccessDistribution::kBuckets, 1);
    // For a range of 100 seconds the width is (100 + 79) / 80 = 2, so bucket 3 starts at begin + 6
    // and the buckets after number 50 start past the end.
    for (int i = 0; i < SuccessDistribution::kBuckets; ++i) d.bucket_start[i] = begin + i * d.bucket_seconds;
    for (const auto& [id, entries] : details) {
        for (const tagEXPL_ENTER_DETAIL& e : entries) {
            // The signal bar lies in the range; an entry on the range end (or
            // past it) counts in the last bucket, one before it in the first.
            const int64_t offset = e.signal_time - begin;
            // With buckets 2 seconds wide, an offset of 7 falls in bucket 3, and an offset of 500
            // gives 250, which is held to 79.
            const int64_t index = std::clamp<int64_t>(offset < 0 ? 0 : offset / d.bucket_seconds, 0,
                                                      SuccessDistribution::kBuckets - 1);
            ++d.counts[e.success ? 0 : 1][static_cast<size_t>(index)];
        }
    }
    return d;
}

const wchar_t* const kSuccessColumnTitles[kSuccessColumns] = {
    L"代码", L"名称", L"成功", L"失败", L"未完", L"成功率", L"最大利润", L"利润1", L"利润2"};

std::wstring success_list_copy_text(
    const std::vector<tagEXPL_RESULT>& rows,
    const std::function<std::pair<std::wstring, std::wstring>(uint32_t)>& codeAndName) {
    std::wstring text = L"条件选股成功率测试结果\r\n";
    for (const wchar_t* title : kSuccessColumnTitles) (text += title) += L'\t';
    text += L"\r\n";
    for (const tagEXPL_RESULT& r : rows) {
        // Looked up once per row and passed to every cell, as only the first two columns use it.
        const auto [code, name] = codeAndName(r.commodity_id);
        for (int c = 0; c < kSuccessColumns; ++c) (text += success_cell_text(r, c, code, name)) += L'\t';
        text += L"\r\n";
    }
    return text;
}

std::wstring success_cell_text(const tagEXPL_RESULT& r, int column, const std::wstring& code,
                               const std::wstring& name) {
    switch (column) {
    case kSuccessCode: return code;
    case kSuccessName: return name;
    case kSuccessWins: return wideFormat(L"%d", r.success_count);
    case kSuccessFails: return wideFormat(L"%d", r.fail_count);
    case kSuccessOpen: return wideFormat(L"%d", r.open_count);
    default: break;
    }
    // The percentage columns stay blank until a signal has been judged. The column check also
    // keeps the index into values within its four entries.
    if (!finished(r) || column >= kSuccessColumns || column < 0) return {};
    // The order must follow the enum from kSuccessRate on: kSuccessBest is one further and so
    // reads best_gain.
    const float values[] = {r.success_rate, r.best_gain, r.avg_gain, r.avg_end_gain};
    return wideFormat(L"%.1f%%", static_cast<double>(values[column - kSuccessRate]));
}

uint32_t success_row_colour(const tagEXPL_RESULT& r) {
    if (r.success_count > r.fail_count) return 0x0000FF;
    if (r.fail_count > r.success_count) return 0x008000;
    // A tie, including a stock with no judged signals, answers 0, which the window takes as "leave
    // the theme's colour".
    return 0;
}

bool success_row_before(const tagEXPL_RESULT& a, const tagEXPL_RESULT& b, int column, const std::wstring& aText,
                        const std::wstring& bText) {
    // Each comparison is strict, as the sort requires. The two texts matter only for code and
    // name, and an unknown column answers false for every pair, so a stable sort leaves the rows
    // as they were.
    switch (column) {
    case kSuccessCode:
    case kSuccessName: return aText < bText;
    case kSuccessWins: return a.success_count > b.success_count;
    case kSuccessFails: return a.fail_count > b.fail_count;
    case kSuccessOpen: return a.open_count > b.open_count;
    case kSuccessRate: return a.success_rate > b.success_rate;
    case kSuccessBest: return a.best_gain > b.best_gain;
    case kSuccessGain1: return a.avg_gain > b.avg_gain;
    case kSuccessGain2: return a.avg_end_gain > b.avg_end_gain;
    default: return false;
    }
}

}  // namespace evaldesk
