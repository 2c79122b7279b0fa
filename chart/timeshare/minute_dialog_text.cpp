/*
 * Turns commodity records and day bars into the strings and colour codes that the minute dialogs
 * draw. Nothing here touches a window, and results come back by value. Names are read from a
 * UTF-16 field, stripped of spaces and padded to one width, while past_DayCells divides raw prices
 * by the commodity's scale before passing them to FormatString. Figures that are missing are
 * skipped, so their cells keep the default text.
 */
#include "minute_dialog_text.h"

#include <cmath>
#include <ctime>
#include <limits>

#include "feedgate/api/feedgate_api.h"
#include "full_width.h"
#include "text/text.h"

namespace {

std::wstring fullWidthName(std::wstring text) {
    for (wchar_t& c : text) c = to_FullWidth(c);
    return text;
}

// The size is tested before the character is read, because a field that fills its whole array has
// no terminator.
std::wstring commodityField16(const char16_t* field, std::size_t size) {
    std::u16string text;
    for (std::size_t i = 0; i < size && field[i] != 0; ++i) text.push_back(field[i]);
    return plat::text::fromUtf16(text);
}

// Colour codes of the past-day cells.
constexpr std::int32_t kCellNeutral = 0;
constexpr std::int32_t kCellFall = 1;
constexpr std::int32_t kCellRise = 2;

std::int32_t pastCellRiseCode(double value, double prev_close) { return value > prev_close ? kCellRise : kCellFall; }

}  // namespace

std::wstring format_ShortName(const std::wstring& name) {
    std::wstring text;
    for (wchar_t c : name)
        if (c != L' ') text.push_back(c);
    // Padding brings short names to the width of four full-width characters, given a space half as
    // wide: 2 + 4 * 0.5 = 4 and 3 + 2 * 0.5 = 4. The count is taken after spaces are removed, so
    // an already padded name comes out the same.
    switch (text.size()) {
        case 2: {
            const std::wstring f = fullWidthName(text);
            return std::wstring(1, f[0]) + L"    " + f[1];
        }
        case 3: {
            const std::wstring f = fullWidthName(text);
            return std::wstring(1, f[0]) + L" " + f[1] + L" " + f[2];
        }
        case 4: return fullWidthName(text);
        default: return text;
    }
}

std::wstring get_CommodityText(const stCommodity& goods, int kind) {
    switch (kind) {
        case COMMODITY_TEXT_MARKET: return std::to_wstring(goods.market);
        case COMMODITY_TEXT_EXCHANGE: return std::to_wstring(goods.exchange);
        case COMMODITY_TEXT_ID: return std::to_wstring(goods.id);
        case COMMODITY_TEXT_CODE: return commodityField16(goods.code, std::size(goods.code));
        case COMMODITY_TEXT_NAME: return format_ShortName(commodityField16(goods.name, std::size(goods.name)));
        case COMMODITY_TEXT_TYPE: return std::to_wstring(goods.type);
        case COMMODITY_TEXT_SCALE: return std::to_wstring(goods.scale);
        case COMMODITY_TEXT_STATUS: return std::to_wstring(goods.status);
        default: return {};
    }
}

std::wstring minute_DayCaption(std::int64_t day_time) {
    static const wchar_t* const kWeekdays[] = {L"周日", L"周一", L"周二", L"周三", L"周四", L"周五", L"周六"};
    const std::time_t t = static_cast<std::time_t>(day_time);
    std::tm local{};
    std::wstring text;
    // If the conversion fails, date and weekday are both left out and only the fixed ending is
    // returned.
    if (localtime_r(&t, &local) != nullptr) {
        wchar_t date[32];
        std::wcsftime(date, std::size(date), L"%Y/%m/%d ", &local);
        text = date;
        if (local.tm_wday >= 0 && local.tm_wday < 7) text += kWeekdays[local.tm_wday];
    }
    return text + L"  分时图";
}

std::vector<stTitleFetchData> past_DayCells(const stHistory_T& bar, const stCommodity& goods, double float_shares) {
    const double m = goods.scale > 0 ? static_cast<double>(goods.scale) : 1.0;
    const double p = bar.last_close;
    const double close = bar.close;
    const auto type = static_cast<eCommodityType_T>(goods.type);
    const auto text = [&](double value, int format, int title) {
        return FormatString(value, type, static_cast<eFormatType>(format), goods.scale, static_cast<eTitleID_T>(title));
    };
    std::vector<stTitleFetchData> cells(10);
    const auto price = [&](std::size_t i, double value, int title) {
        // A price of zero or below leaves the default text, but the colour is still set.
        if (value > 0) cells[i].text = text(value / m, 1, title);
        cells[i].colour = pastCellRiseCode(value, p);
    };
    price(0, close, 39);
    // With no previous close the change and its percent have no value.
    if (p > 0) cells[1].text = text((close - p) / m, 1, 90);
    cells[1].colour = cells[0].colour;
    if (p > 0) cells[2].text = text(p / m, 1, 34);
    cells[2].colour = kCellNeutral;
    price(3, bar.open, 36);
    if (bar.volume != 0) cells[4].text = text(static_cast<double>(bar.volume) / m, 10, 42);
    cells[4].colour = kCellNeutral;
    // Zero comes from a caller that found no share count, and the maximum double is the empty
    // marker; neither may act as the divisor.
    if (bar.volume != 0 && float_shares != std::numeric_limits<double>::max() && float_shares != 0)
        cells[5].text = text(static_cast<double>(bar.volume) / float_shares * 100, 0, 256);
    cells[5].colour = kCellNeutral;
    // The whole part of log10 of the scale: 100 gives 2. A close of 1050 against 1000 then passes
    // 0.05 * 100 * 100 = 500 to the formatter, while the change cell gets (1050 - 1000) / 100 =
    // 0.5.
    const int digits = static_cast<int>(std::log10(static_cast<float>(m)));
    if (p > 0) cells[6].text = text((close - p) / p * std::pow(10.0, digits) * 100, 9, 91);
    cells[6].colour = cells[0].colour;
    price(7, bar.high, 37);
    price(8, bar.low, 38);
    if (bar.amount != 0) cells[9].text = text(static_cast<double>(bar.amount), 3, 43);
    cells[9].colour = kCellNeutral;
    return cells;
}
