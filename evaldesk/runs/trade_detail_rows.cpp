/*
 * Turns one entry of the success test into the texts, picture number and text colour of its list
 * row, and a stock's result into the line above the list. Picture and colour both ask the same
 * neutral test first, so they agree on an entry. Nothing is stored between calls.
 */
#include "evaldesk/runs/trade_detail_rows.h"

#include <ctime>
#include <cwchar>

#include "wide_format.h"

namespace evaldesk {
namespace {

constexpr float kNoPrice = 0.0001f;

// The day is taken in the machine's local time zone and printed as 24/03/05; a time that cannot be
// converted gives an empty text.
std::wstring shortDate(int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return {};
    wchar_t buffer[32];
    const size_t n = std::wcsftime(buffer, std::size(buffer), L"%y/%m/%d", &tm);
    return std::wstring(buffer, n);
}

}  // namespace

bool trade_detail_neutral(const tagEXPL_ENTER_DETAIL& e) {
    return e.complete == 0 || e.entry_price < kNoPrice;
}

std::wstring trade_detail_cell(const tagEXPL_ENTER_DETAIL& e, int column) {
    if (column == 0) return shortDate(e.signal_time);
    // The negated comparison also leaves the cells empty for a NaN price.
    if (!(e.entry_price > kNoPrice)) return {};
    switch (column) {
    case 1: return shortDate(e.entry_time);
    case 2: return wideFormat(L"%.2f", static_cast<double>(e.entry_price));
    case 3: return wideFormat(L"%.1f%%", static_cast<double>(e.gain));
    case 4: return wideFormat(L"%.1f%%", static_cast<double>(e.end_gain));
    case 5: return wideFormat(L"%.2f", static_cast<double>(e.high));
    case 6: return wideFormat(L"%.2f", static_cast<double>(e.low));
    case 7: return wideFormat(L"%.2f", static_cast<double>(e.end_close));
    default: return {};
    }
}

int trade_detail_picture(const tagEXPL_ENTER_DETAIL& e) {
    if (trade_detail_neutral(e)) return 10;
    return e.success ? 8 : 9;
}

uint32_t trade_detail_colour(const tagEXPL_ENTER_DETAIL& e) {
    if (trade_detail_neutral(e)) return 0;
    // Blue is the high byte, so success is red and failure dark green.
    return e.success ? 0x0000FF : 0x008000;
}

std::wstring trade_detail_summary(const std::wstring& name, const tagEXPL_RESULT& r) {
    return wideFormat(L"%ls  成功：%d 失败：%d 未完：%d 成功率：%.1f%% 最大利润：%.1f%% 利润1：%.1f%% 利润2：%.1f%%",
                  name.c_str(), r.success_count, r.fail_count, r.open_count, static_cast<double>(r.success_rate),
                  static_cast<double>(r.best_gain), static_cast<double>(r.avg_gain),
                  static_cast<double>(r.avg_end_gain));
}

}  // namespace evaldesk
