/*
 * Spreads tick rows above and below the previous close and turns them into coloured labels.
 * calc_TimeShareTicks does the geometry once, and the price and percentage builders each format
 * the same ticks, so rows match between the two axes. Prices arrive as scaled integers for the
 * close and as plain doubles for the range. Ticks come out from the close upwards and then
 * downwards, not sorted by row, so a reader must not take the first or last as an extreme.
 */
#include "time_share_ticks.h"

#include <charconv>
#include <cmath>

#include "text/number_text.h"
#include "theme.h"

namespace {

// Negative digits count as none, which gives a scale of 1.
double ticks_ScaleOf(int digits) { return std::pow(10.0, digits < 0 ? 0 : digits); }

}  // namespace

bool calc_TimeShareTicks(int top, int bottom, double high, double low, std::int64_t prev_close, int digits,
                         std::vector<stTimeShareTick>& out) {
    out.clear();
    if (prev_close == kEmptyInt64) return false;
    // One row for every 24 pixels: a height of 240 gives 10 rows, five on each side of the close.
    int rows = std::abs(bottom - top) / 24;
    if (rows == 0) return false;
    // A single row would leave 1 / 2 = 0 rows per side and a division by zero below.
    if (rows == 1) rows = 2;
    const double unit = 1 / ticks_ScaleOf(digits);
    const double p = static_cast<double>(prev_close) / ticks_ScaleOf(digits);
    // The close must lie strictly inside the range, which also makes the span positive.
    if (!(low < p && p < high)) return false;
    const int per_side = rows / 2;
    // With a high of 11, a close of 10 and five rows, the step is 0.2. It never drops below one
    // price unit: a high of 10.02 would give 0.004 and is raised to 0.01 at two digits, so
    // neighbouring labels differ and the loops advance. The lower half uses the same step.
    const double step = std::max((high - p) / per_side, unit);
    const stValueAxisFrame frame{top, bottom, false, false, 0};
    const double span = high - low;
    // Has no limit on the value; it ends once the row leaves the top or no row can be given.
    for (double v = p;; v += step) {
        const int row = value_to_Y(&high, span, &v, frame);
        if (row < top || row == kNoRow) break;
        // Only the starting value is flat, since every later one is at least a whole unit away.
        out.push_back({row, v, std::abs(v - p) < unit / 10 ? TICK_FLAT : TICK_RISING});
    }
    // Starts one step below the close, so that the close does not get a second tick.
    for (double v = p - step;; v -= step) {
        const int row = value_to_Y(&high, span, &v, frame);
        if (row > bottom || row < 0) break;
        out.push_back({row, v, TICK_FALLING});
    }
    return true;
}

std::wstring format_AxisLabel(double value, double high, bool percent, int digits, int multiplier) {
    // Large ranges are shortened by a power of ten: a high of 12345678 gives 12, two digits, so
    // the divisor is 100 and the top label reads 123456.78. Below one million the divisor stays 1.
    const auto d = static_cast<std::int64_t>(std::fabs(high) / 1000000);
    std::int64_t divisor = 1;
    for (std::int64_t rest = d; rest > 0; rest /= 10) divisor *= 10;
    // The zero row carries the factor instead of a 0, so the reader can scale the other labels
    // back. The multiplier affects only this text, and the printed factor stops at 100000.
    if (value == 0 && (divisor > 1 || multiplier > 1)) {
        const std::int64_t product = divisor * multiplier;
        return L"\u00D7" + std::to_wstring(product > 100000 ? 100000 : product);
    }
    std::wstring text = plat::text::fixedDecimals(value / static_cast<double>(divisor), percent ? 2 : std::max(digits, 0));
    if (percent) text += L"%";
    return text;
}

stAxisColours axis_Colours() {
    return {IGetColor(L"ShangZhangYanSe"), IGetColor(L"PingPanYanSe"), IGetColor(L"XiaDieYanSe"),
            IGetColor(L"ZuoBiaoYanSe")};
}

std::vector<stAxisTick> build_PriceLabels(const std::vector<stTimeShareTick>& ticks, double high, int digits,
                                          std::int64_t prev_close, const stAxisColours& colours) {
    std::vector<stAxisTick> labels;
    if (ticks.empty()) return labels;
    std::size_t top = 0, bottom = 0;
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        // The extremes are searched by value, because the ticks are not in order; on a tie the
        // first one stays.
        if (ticks[i].value > ticks[top].value) top = i;
        if (ticks[i].value < ticks[bottom].value) bottom = i;
    }
    const double unit = 1 / ticks_ScaleOf(digits);
    const double p = static_cast<double>(prev_close) / ticks_ScaleOf(digits);
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        stAxisTick label;
        label.y = ticks[i].row;
        label.text = format_AxisLabel(ticks[i].value, high, false, digits);
        label.colour = ticks[i].direction == TICK_RISING    ? colours.rising
                       : ticks[i].direction == TICK_FALLING ? colours.falling
                                                            : colours.flat;
        // Marks the highest, the lowest and the close's own row, which the dotted grid then leaves
        // out.
        label.noon_break = i == top || i == bottom || std::fabs(ticks[i].value - p) < unit / 10;
        labels.push_back(label);
    }
    return labels;
}

std::vector<stAxisTick> build_PercentLabels(const std::vector<stTimeShareTick>& ticks, int digits,
                                            std::int64_t prev_close, const stAxisColours& colours) {
    std::vector<stAxisTick> labels;
    const double p = static_cast<double>(prev_close) / ticks_ScaleOf(digits);
    // A close of 0 has no percentage, so the axis gets no labels.
    if (p == 0) return labels;
    const double unit = 1 / ticks_ScaleOf(digits);
    for (const auto& tick : ticks) {
        stAxisTick label;
        label.y = tick.row;
        // The size of the change; its direction is the colour, as on the
        // K-line's percentage axis.
        const bool flat = std::fabs(tick.value - p) < unit / 10;
        // Passing 0 as the high keeps the divisor at 1, so percentages are never shortened: 10.2
        // against a close of 10 reads 2.00%.
        label.text = format_AxisLabel(flat ? 0.0 : std::fabs(tick.value - p) / p * 100, 0, true, 2);
        // The row of the close takes the axis text colour here, not the flat colour used on the
        // price axis.
        label.colour = flat ? colours.text
                       : tick.value > p                      ? colours.rising
                                                             : colours.falling;
        labels.push_back(label);
    }
    return labels;
}
