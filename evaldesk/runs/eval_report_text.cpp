/*
 * Turns back-test summaries and trades into the strings and colours that a result window shows.
 * Two constant tables pair labels with a display style and a field reader; the summary and report
 * builders walk them row by row and pass each row to writeStatistics, which pads in display
 * columns so that figures line up although Chinese characters are double width. Label column ends
 * are worked out from the tables once and then reused. The remaining functions format single list
 * cells, row colours and the window title, and keep no state between calls.
 */
#include "evaldesk/runs/eval_report_text.h"

#include <algorithm>
#include <ctime>
#include <iomanip>
#include <sstream>
#include <string_view>

#include "evaldesk/runs/wide_format.h"
#include "text/text.h"

namespace evaldesk {
namespace {

// How a statistic's value is written.
enum class Shown {
    // Widths count the number alone, so a "%" is added on top: Rate takes 13 + 1 = 14 columns,
    // while WholePct and DecPct take 15. Ratio stays at 13. writeStatistics evens out these
    // differences for the second column.
    Rate,       // width 13, two decimals, "%"
    Whole,      // width 14, whole number
    Decimal,    // width 14, two decimals
    WholePct,   // width 14, whole number, "%"
    DecPct,     // width 14, two decimals, "%"
    Ratio,      // width 13, two decimals
    TestTime,   // the test's dates and days
};

// One labelled figure. `value` may be null for TestTime, because writeValue reads the two times
// straight from the summary there; every other style calls it, so it must be set.
struct Statistic {
    const wchar_t* name;
    Shown shown;
    double (*value)(const stTradeTestSummary&);
};

// The lambda captures nothing, so it converts to the plain function pointer in Statistic. Integer
// and floating fields alike come out as double, and writeValue casts back to a whole number where
// the style asks for it.
#define EVAL_FIELD(f) [](const stTradeTestSummary& s) { return static_cast<double>(s.f); }

// Rows of the short summary, left and right statistic. Both entries need a name here, since the
// labels also decide where the two columns end; a longer label can shift a whole column.
const Statistic kSummaryRows[][2] = {
    {{L"年回报率", Shown::Rate, EVAL_FIELD(annual_return)}, {L"年均交易次数", Shown::Whole, EVAL_FIELD(trades_per_year)}},
    {{L"胜率", Shown::Rate, EVAL_FIELD(win_rate)}, {L"均盈利/均亏损", Shown::Decimal, EVAL_FIELD(profit_loss_ratio)}},
    {{L"多头胜率", Shown::Rate, EVAL_FIELD(long_win_rate)}, {L"多头盈亏比", Shown::Decimal, EVAL_FIELD(long_profit_loss_ratio)}},
    {{L"空头胜率", Shown::Rate, EVAL_FIELD(short_win_rate)}, {L"空头盈亏比", Shown::Decimal, EVAL_FIELD(short_profit_loss_ratio)}},
    {{L"平均利润", Shown::Decimal, EVAL_FIELD(avg_trade_profit)}, {L"年均信号数量", Shown::Decimal, EVAL_FIELD(signals_per_year)}},
    {{L"最大单次盈利", Shown::Decimal, EVAL_FIELD(max_profit)}, {L"最大单次亏损", Shown::Decimal, EVAL_FIELD(max_loss)}},
    {{L"交易次数", Shown::Whole, EVAL_FIELD(trades)}, {L"最大连亏次数", Shown::Whole, EVAL_FIELD(max_loss_streak)}},
};

// `blank` puts an empty line before this one, which groups the report into blocks. A null name in
// `second` is skipped both when the column is measured and when the line is written, so its null
// `value` is never called.
struct ReportLine {
    bool blank;
    Statistic first;
    Statistic second;  // name null: none
};

// Table order is print order. The row whose first label is "成功率" has a second role:
// build_eval_report_text looks for that exact text to place the heading of the signal section, so
// rows after it belong to that section.
const ReportLine kReportLines[] = {
    {false, {L"净利润", Shown::Decimal, EVAL_FIELD(net_profit)}, {L"净利润率", Shown::Rate, EVAL_FIELD(net_profit_rate)}},
    {false, {L"总盈利", Shown::Decimal, EVAL_FIELD(gross_profit)}, {L"总亏损", Shown::Decimal, EVAL_FIELD(gross_loss)}},
    {true, {L"交易次数", Shown::Whole, EVAL_FIELD(trades)}, {L"胜率", Shown::Rate, EVAL_FIELD(win_rate)}},
    {false, {L"年均交易次数", Shown::Whole, EVAL_FIELD(trades_per_year)}, {L"盈利/亏损交易次数", Shown::Ratio, EVAL_FIELD(win_loss_count_ratio)}},
    {true, {L"多头交易次数", Shown::Whole, EVAL_FIELD(long_trades)}, {L"空头交易次数", Shown::Whole, EVAL_FIELD(short_trades)}},
    {false, {L"多头盈利次数", Shown::Whole, EVAL_FIELD(long_wins)}, {L"空头盈利次数", Shown::Whole, EVAL_FIELD(short_wins)}},
    {true, {L"最大单次盈利", Shown::Decimal, EVAL_FIELD(max_profit)}, {L"最大单次亏损", Shown::Decimal, EVAL_FIELD(max_loss)}},
    {false, {L"平均盈利", Shown::Decimal, EVAL_FIELD(avg_profit)}, {L"平均亏损", Shown::Decimal, EVAL_FIELD(avg_loss)}},
    {false, {L"平均利润", Shown::Decimal, EVAL_FIELD(avg_trade_profit)}, {L"均盈利/均亏损", Shown::Decimal, EVAL_FIELD(profit_loss_ratio)}},
    {true, {L"最大连盈次数", Shown::Whole, EVAL_FIELD(max_win_streak)}, {L"最大连亏次数", Shown::Whole, EVAL_FIELD(max_loss_streak)}},
    {false, {L"交易平均周期数", Shown::Decimal, EVAL_FIELD(avg_hold_bars)}, {nullptr, Shown::Decimal, nullptr}},
    {false, {L"盈利交易平均周期", Shown::Decimal, EVAL_FIELD(avg_win_hold_bars)}, {L"亏损交易平均周期", Shown::Decimal, EVAL_FIELD(avg_loss_hold_bars)}},
    {false, {L"盈利系数", Shown::Decimal, EVAL_FIELD(profit_factor)}, {nullptr, Shown::Decimal, nullptr}},
    {true, {L"最大浮动盈利", Shown::Decimal, EVAL_FIELD(max_float_profit)}, {L"最大浮动亏损", Shown::Decimal, EVAL_FIELD(max_float_loss)}},
    {true, {L"总投入", Shown::Decimal, EVAL_FIELD(capital)}, {L"有效投入", Shown::Decimal, EVAL_FIELD(invested)}},
    // The effective annual return has no figure of its own: the annual return stands in.
    {false, {L"年回报率", Shown::Rate, EVAL_FIELD(annual_return)}, {L"年有效回报率", Shown::Rate, EVAL_FIELD(annual_return)}},
    {false, {L"简单买入持有回报", Shown::Rate, EVAL_FIELD(hold_return)}, {L"买入持有年回报率", Shown::Rate, EVAL_FIELD(hold_annual_return)}},
    {true, {L"总交易额", Shown::Decimal, EVAL_FIELD(turnover)}, {L"交易费", Shown::Decimal, EVAL_FIELD(fees)}},
    {false, {L"交易费/利润", Shown::Decimal, EVAL_FIELD(fee_ratio)}, {nullptr, Shown::Decimal, nullptr}},
    {true, {L"测试时间", Shown::TestTime, nullptr}, {nullptr, Shown::Decimal, nullptr}},
    {false, {L"测试周期数", Shown::Whole, EVAL_FIELD(test_periods)}, {nullptr, Shown::Decimal, nullptr}},
    {false, {L"平均仓位", Shown::Decimal, EVAL_FIELD(avg_position)}, {L"最大仓位", Shown::Decimal, EVAL_FIELD(max_position)}},
    {false, {L"平均持仓量", Shown::Decimal, EVAL_FIELD(avg_holding)}, {L"最大持仓量", Shown::Decimal, EVAL_FIELD(max_holding)}},
    {false, {L"空仓周期数", Shown::Whole, EVAL_FIELD(idle_periods)}, {L"空仓周期比例", Shown::DecPct, EVAL_FIELD(idle_ratio)}},
    {false, {L"最长空仓周期", Shown::Whole, EVAL_FIELD(max_idle)}, {L"平均空仓周期", Shown::Decimal, EVAL_FIELD(avg_idle)}},
    {false, {L"成功率", Shown::Rate, EVAL_FIELD(success_rate)}, {nullptr, Shown::Decimal, nullptr}},
    {false, {L"信号数量", Shown::Whole, EVAL_FIELD(signals)}, {L"年均信号数量", Shown::Decimal, EVAL_FIELD(signals_per_year)}},
    {false, {L"五日获利概率", Shown::WholePct, EVAL_FIELD(win5_rate)}, {L"十日获利概率", Shown::WholePct, EVAL_FIELD(win10_rate)}},
    {false, {L"二十日获利概率", Shown::WholePct, EVAL_FIELD(win20_rate)}, {L"目标周期获利概率", Shown::DecPct, EVAL_FIELD(win_target_rate)}},
};

#undef EVAL_FIELD

// Gives the date in the machine's local time zone, so the same stored second may show as a
// different day elsewhere. tm_year counts from 1900 and tm_mon from 0, hence the two additions. A
// time that cannot be converted gives an empty string.
std::wstring evalDate(int64_t t) {
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    if (!localtime_r(&tt, &tm)) return {};
    return wideFormat(L"%04d/%02d/%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

// setw holds for the next insertion only, so it is set for the number and the "%" follows
// unpadded. Widths are minimums: a longer number is written in full and pushes the line out.
// Percent styles print the stored figure as it is, without multiplying by 100.
void writeValue(std::wostringstream& out, const Statistic& s, const stTradeTestSummary& summary) {
    out << std::fixed;
    switch (s.shown) {
        case Shown::Rate: out << std::setw(13) << std::setprecision(2) << s.value(summary) << L"%"; break;
        // The cast drops the fraction instead of rounding, so 12.7 trades a year prints as 12.
        case Shown::Whole: out << std::setw(14) << static_cast<long long>(s.value(summary)); break;
        case Shown::Decimal: out << std::setw(14) << std::setprecision(2) << s.value(summary); break;
        case Shown::WholePct: out << std::setw(14) << static_cast<long long>(s.value(summary)) << L"%"; break;
        case Shown::DecPct: out << std::setw(14) << std::setprecision(2) << s.value(summary) << L"%"; break;
        case Shown::Ratio: out << std::setw(13) << std::setprecision(2) << s.value(summary); break;
        case Shown::TestTime:
            // The day count is whole elapsed days by integer division: a span of 172799 seconds
            // gives 1, and 172800 gives 2. It does not count calendar dates touched.
            out << L" " << evalDate(summary.begin_time) << L" -- " << evalDate(summary.end_time) << L"  共 "
                << (summary.end_time - summary.begin_time) / 86400 << L"天";
            break;
    }
}

// Columns a text takes in the window's fixed-pitch face: a Chinese
// character is two Latin ones wide, as its GBK bytes count.
int displayColumns(std::wstring_view text) { return static_cast<int>(plat::text::toGbk(text).size()); }

// Where a column of labels ends, in display columns. Each label is set in a
// field of `chars` characters; the column ends where its widest such field
// ends, so every label of the column is right-aligned there and the colons
// and figures after them stand one under the other.
template <class Names>
int labelColumnEnd(const Names& names, int chars) {
    // Worked example with `chars` 10: "胜率" has 2 characters and 4 columns, so it ends at 8 + 4 =
    // 12; "最大单次盈利" has 6 characters and 12 columns, so it ends at 4 + 12 = 16. The larger value,
    // 16, becomes the end for the whole column. A label longer than `chars` gets no padding but
    // still counts with its full width.
    int end = 0;
    for (const wchar_t* name : names) {
        if (!name) continue;
        const int length = static_cast<int>(std::wstring_view(name).size());
        end = std::max(end, std::max(chars - length, 0) + displayColumns(name));
    }
    return end;
}

// The figures' field: most are 14 wide, a few one wider with their "%".
constexpr int kFigureColumns = 14;

// A statistic with its label right-aligned to end at `columnEnd`.
std::wstring statisticText(const Statistic& s, int columnEnd, const stTradeTestSummary& summary) {
    std::wostringstream out;
    // The padding is counted in display columns, not characters. The clamp at 0 matters because
    // the caller may pass an end reduced by an overlong first figure, and a negative count cast to
    // size_t would ask for a huge string.
    out << std::wstring(static_cast<size_t>(std::max(columnEnd - displayColumns(s.name), 0)), L' ') << s.name << L":";
    writeValue(out, s, summary);
    return out.str();
}

// One line of one or two statistics. The second label ends at the same
// column on every line, whatever the width of the figure before it.
void writeStatistics(std::wostringstream& out, const Statistic& first, const Statistic* second,
                     std::pair<int, int> ends, const stTradeTestSummary& summary) {
    const std::wstring left = statisticText(first, ends.first, summary);
    out << left;
    // Leaves before `lead` is computed, so lines with one statistic, such as the test time with
    // its long text, are never measured against the figure width.
    if (!second || !second->name) return;
    // The difference between the planned and the real width of the left half, the 1 being the
    // colon. In the report the left labels end at 22, so a WholePct figure makes the left half 22
    // + 1 + 15 = 38 columns and `lead` is 37 - 38 = -1. The second label then ends at 38 + 25 =
    // 63, the same column as after a 14-wide figure, 37 + 26.
    const int lead = ends.first + 1 + kFigureColumns - displayColumns(left);
    out << statisticText(*second, ends.second + lead, summary);
}

// The label ends of a table's two columns, for names set in `first` and
// `second` characters.
template <class Rows, class First, class Second>
std::pair<int, int> labelEnds(const Rows& rows, First first, Second second, int firstChars, int secondChars) {
    std::vector<const wchar_t*> left, right;
    for (const auto& row : rows) {
        left.push_back(first(row).name);
        right.push_back(second(row).name);
    }
    return {labelColumnEnd(left, firstChars), labelColumnEnd(right, secondChars)};
}

// An id below 1 marks the overall entry, which prints how many commodities were tested instead of
// a name; `lead` is used for a single commodity only. No line break is added at the end, because
// the rows that follow begin with their own.
std::wstring commodityLine(const stTradeTestSummary& s, size_t count, const CommodityNames& names, const wchar_t* lead) {
    std::wostringstream out;
    if (s.commodity_id < 1) {
        // The overall entry is itself one of the summaries, so it is taken off: 4 summaries print
        // as 3 commodities. The cast comes before the subtraction to keep the arithmetic signed.
        out << L"  测试品种数:" << std::setw(14) << static_cast<long long>(count) - 1;
    } else {
        // An empty `names` function would throw when called, so it is tested first; name and code
        // then stay blank and the line ends in "()".
        const auto [name, code] = names ? names(static_cast<uint32_t>(s.commodity_id)) : std::pair<std::wstring, std::wstring>();
        out << lead << name << L"(" << code << L")";
    }
    return out.str();
}

}  // namespace

// `index` picks the entry, while the whole vector is still needed because its size gives the
// commodity count of the overall entry.
std::wstring build_eval_summary_text(const std::vector<stTradeTestSummary>& summaries, size_t index,
                                     const std::wstring& systemName, const CommodityNames& names) {
    if (index >= summaries.size()) return {};
    const stTradeTestSummary& s = summaries[index];
    std::wostringstream out;
    out << std::wstring(30, L' ') << L"程式化交易测评摘要\r\n\r\n";
    out << L"    系统名称: " << systemName << L"\r\n";
    out << commodityLine(s, summaries.size(), names, L"    测试品种: ");
    // Held static because the labels are constant, so the ends do not depend on the summary. With
    // fields of 10 and 12 characters the columns end at 16 and 18.
    static const auto ends = labelEnds(
        kSummaryRows, [](const auto& row) -> const Statistic& { return row[0]; },
        [](const auto& row) -> const Statistic& { return row[1]; }, 10, 12);
    for (const auto& row : kSummaryRows) {
        out << L"\r\n";
        writeStatistics(out, row[0], &row[1], ends, s);
    }
    out << L"\n";
    return out.str();
}

// Same scheme as the summary text, without the system name and with the longer table. Its label
// fields of 14 and 18 characters give column ends at 22 and 26.
std::wstring build_eval_report_text(const std::vector<stTradeTestSummary>& summaries, size_t index,
                                    const CommodityNames& names) {
    if (index >= summaries.size()) return {};
    const stTradeTestSummary& s = summaries[index];
    std::wostringstream out;
    out << std::wstring(30, L' ') << L"程式化交易测评报告\r\n\r\n";
    out << commodityLine(s, summaries.size(), names, L"        测试品种: ");
    static const auto ends = labelEnds(
        kReportLines, [](const ReportLine& line) -> const Statistic& { return line.first; },
        [](const ReportLine& line) -> const Statistic& { return line.second; }, 14, 18);
    for (const ReportLine& line : kReportLines) {
        // The comparison is by label text, so renaming this row in kReportLines without changing
        // it here would silently drop the section heading.
        if (std::wstring(line.first.name) == L"成功率")
            out << L"\r\n\r\n------------------------------买入信号统计---------------------------------\r\n"
                << L"(统计所有买入信号点情况,不考虑测试中资金及策略造成的信号删除问题)";
        out << (line.blank ? L"\r\n\r\n" : L"\r\n");
        writeStatistics(out, line.first, &line.second, ends, s);
    }
    out << L"\r\n\r\n\n";
    return out.str();
}

// Kinds 0 to 7 are long trades and 8 to 15 the matching short ones, so a short kind is the long
// one plus 8: 4 is the long stop loss and 12 the short one. The order must agree with
// eval_trade_opens, which treats 0 and 8 as openings.
std::wstring eval_trade_type_name(int kind) {
    static const wchar_t* const names[] = {L"多头建仓",     L"多头平仓",     L"多头强制平仓", L"多头目标周期",
                                           L"多头止损平仓", L"多头目标利润", L"多头回落平仓", L"多头横盘平仓",
                                           L"空头建仓",     L"空头平仓",     L"空头强制平仓", L"空头目标周期",
                                           L"空头止损平仓", L"空头目标利润", L"空头回落平仓", L"空头横盘平仓"};
    return kind >= 0 && kind < 16 ? names[kind] : std::wstring();
}

// Column 0 is answered before the trade count is looked at, so a commodity without trades keeps
// its name while its figures stay blank instead of showing zeros.
std::wstring eval_entry_cell(const stTradeTestSummary& s, int column, const std::wstring& name) {
    if (column == 0) return s.commodity_id == 0 ? L"全部综合" : name;
    if (s.trades == 0) return {};
    switch (column) {
        case 1: return wideFormat(L"%.2f%%", s.net_profit_rate);
        case 2: return wideFormat(L"%.2f%%", s.annual_return);
        case 3: return wideFormat(L"%.2f%%", s.win_rate);
        case 4: return wideFormat(L"%.2f%%", s.success_rate);
        case 5: return wideFormat(L"%d", s.trades);
        default: return {};
    }
}

// The result dialog compares against this exact blue to lighten it and treats 0 as "leave the text
// colour alone", so both values must change together with that code.
uint32_t eval_entry_colour(const stTradeTestSummary& s) {
    if (s.commodity_id == 0) return 0xFF0000;
    if (s.net_profit > 0) return 0x0000FF;
    if (s.net_profit < 0) return 0x008000;
    return 0;
}

// The date uses a two-digit year: tm_year 124 becomes 24. An opening trade leaves its profit cell
// blank, as only closing kinds show a result; an unknown column gives an empty cell.
std::wstring eval_trade_cell(const stTradeTestResultDetail& t, int column, const std::wstring& name) {
    switch (column) {
        case 0: {
            const std::time_t tt = static_cast<std::time_t>(t.time);
            std::tm tm{};
            if (!localtime_r(&tt, &tm)) return {};
            return wideFormat(L"%02d/%02d/%02d", tm.tm_year % 100, tm.tm_mon + 1, tm.tm_mday);
        }
        case 1: return name;
        case 2: return eval_trade_type_name(t.kind);
        case 3: return wideFormat(L"%.2f", t.price);
        case 4: return wideFormat(L"%d", t.quantity);
        case 5: return eval_trade_opens(t.kind) ? std::wstring() : wideFormat(L"%.2f", t.profit);
        default: return {};
    }
}

uint32_t eval_trade_colour(const stTradeTestResultDetail& t) {
    if (t.profit > 0) return 0x0000FF;
    if (t.profit < 0) return 0x008000;
    return 0;
}

// The prefix takes 9 characters, so a system name of up to 21 fits whole. With 22 the title is cut
// to 30 characters and the dots bring it to 33.
std::wstring eval_result_title(const std::wstring& systemName) {
    const std::wstring title = L"系统交易评价 - " + systemName;
    return title.size() > 30 ? title.substr(0, 30) + L"..." : title;
}

}  // namespace evaldesk
