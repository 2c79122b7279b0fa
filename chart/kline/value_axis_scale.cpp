/*
 * Turns an axis state (rectangle, margins, range, mode) into rows, values, ticks, label texts and
 * label boxes. set_AxisRect has to run first, as it sets the rectangle, graph width and margins
 * the rest reads. The tick generators append rows and values to a list and leave the text to
 * axis_TickText; the linear and percentage ones share axis_TickStep, the logarithmic one works on
 * logarithms. The free functions keep no state of their own, and an empty range gives an empty
 * result or false.
 */
#include "value_axis_scale.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

const std::array<const wchar_t*, kAxisColourCount> kAxisColourKeys = {
    L"ShangZhangYanSe",         L"PingPanYanSe",          L"XiaDieYanSe",          L"ZuoBiaoYanSe",
    L"BianKuangYanSe",          L"K-YouBiaoBianKuangYanSe", L"K-YouBiaoBeiJingYanSe", L"K-YouBiaoWenBenYanSe"};

namespace {

// e as the labels of the logarithmic axis raise it.
constexpr double kE = 2.718282;
// Values this close to 0 are labelled 0 (no "-0.00").
constexpr double kZeroSnap = 0.00005;
// No generator loops past this many ticks, whatever the range asks.
constexpr int kMaxTicks = 4096;

stValueAxisFrame tick_Frame(const stValueAxisState& axis) {
    stValueAxisFrame frame;
    frame.top = axis.rect.top;
    frame.bottom = axis.rect.bottom;
    frame.title_line = axis.use_top_margin;
    frame.bottom_margin_on = axis.use_bottom_margin;
    frame.bottom_margin = axis.bottom_margin;
    return frame;
}

// High and span are arguments rather than read from the axis because the logarithmic generator
// passes logarithms for them.
int tick_Row(const stValueAxisState& axis, double high, double span, double v) {
    return value_to_Y(&high, span, &v, tick_Frame(axis));
}

double snap_Zero(double v) { return std::abs(v) < kZeroSnap ? 0.0 : v; }

bool has_Range(const stValueAxisState& axis) { return !is_EmptyValue(axis.high) && !is_EmptyValue(axis.low); }

// A double row as an int, or kNoValueRow when it does not fit.
int to_Row(double y) {
    // Checked before the cast, since converting a NaN or a double outside int is undefined
    // behaviour.
    if (!std::isfinite(y) || y <= static_cast<double>(INT32_MIN) || y >= static_cast<double>(INT32_MAX))
        return kNoValueRow;
    return static_cast<int>(y);
}

std::wstring fixed_Text(double value, int digits) {
    // Room for the longest case: a double has up to 309 digits before the point, plus sign, point
    // and at most 20 decimals.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed,
                                      std::clamp(digits, 0, 20));
    if (result.ec != std::errc()) return {};
    return std::wstring(buffer, result.ptr);
}

}  // namespace

// Places the strip of text_width columns beside graph r. A margin whose flag is off keeps its
// former value, and axis_ValueToRow subtracts it either way.
void set_AxisRect(stValueAxisState& axis, const plat::Rect& r, int text_width) {
    axis.graph_width = r.right - r.left;
    const bool inset = axis.style != kAxisStyleNoInset;
    switch (axis.side) {
    case kAxisLeft:
        axis.rect = {r.left - text_width, r.top, r.left, r.bottom};
        if (inset) {
            axis.rect.left += 2;
            axis.rect.top += 1;
            axis.rect.bottom -= 1;
        }
        break;
    case kAxisRight:
        axis.rect = {r.right, r.top, r.right + text_width, r.bottom};
        if (inset) {
            axis.rect.left += 1;
            axis.rect.top += 1;
            axis.rect.right -= 1;
            axis.rect.bottom -= 1;
        }
        break;
    case kAxisHidden:
        axis.rect = {};
        break;
    // An unknown side is laid out like the right one but without inset, whatever the style.
    default:
        axis.rect = {r.right, r.top, r.right + text_width, r.bottom};
        break;
    }
    // One row in 80, at least 2: 398 rows give 4. Taken after the inset, so it follows the final
    // height.
    if (axis.use_bottom_margin) axis.bottom_margin = std::max(2, (axis.rect.bottom - axis.rect.top) / 80);
    if (axis.use_top_margin) axis.top_margin = kTitleLineHeight;
}

plat::Rect axis_CursorZone(const stValueAxisState& axis) {
    plat::Rect zone = axis.rect;
    if (axis.side == kAxisHidden) return {};
    if (axis.side == kAxisLeft)
        zone.right += axis.graph_width;
    else
        zone.left -= axis.graph_width;
    return zone;
}

// Scales the distance from low to rows, cuts it to whole rows and counts up from the bottom
// margin. For 12 to 10 on 375 rows, 11 is 187.5 rows up, cut to 187; with the bottom at 400 and a
// margin of 5 that is row 208. With half set, 0.5 is taken off before the cut.
int axis_ValueToRow(const stValueAxisState& axis, bool half, double value) {
    if (is_EmptyValue(value) || !has_Range(axis)) return kNoValueRow;
    const double h = std::abs(axis.rect.bottom - axis.rect.top) - axis.top_margin - axis.bottom_margin;
    const double e = half ? 0.5 : 0.0;
    // A flat range has no scale; the factor becomes 0 and every value lands on the bottom row
    // instead of dividing by 0.
    const bool spread = std::abs(axis.high - axis.low) > 0.00001;
    if (axis.mode == kAxisLog) {
        // Logarithms exist only above 0: such values and ranges get no row.
        if (value <= 0 || axis.high <= 0) return kNoValueRow;
        const double a = std::log(axis.high);
        const double b = axis.low >= 1e-6 ? std::log(axis.low) : 0.0;
        // The logarithms can be equal although the range is not flat: high 1 and low 0 both give
        // 0.
        const double s = spread && a != b ? h / (a - b) : 0.0;
        return to_Row(axis.rect.bottom - std::trunc((std::log(value) - b) * s - e) - axis.bottom_margin);
    }
    const double s = spread ? h / (axis.high - axis.low) : 0.0;
    return to_Row(axis.rect.bottom - std::trunc(s * (value - axis.low) - e) - axis.bottom_margin);
}

// The inverse of axis_ValueToRow, exact only to the pixel and to float precision. Row 20 of the
// example above is 375 rows up and gives 10 + 2 = 12.
double axis_RowToValue(const stValueAxisState& axis, int y) {
    if (!has_Range(axis) || y == kNoValueRow) return kEmptyDouble;
    const float h = static_cast<float>(std::abs(axis.rect.bottom - axis.rect.top) - axis.top_margin -
                                       axis.bottom_margin);
    if (h == 0.0f) return kEmptyDouble;  // no rows to spread the range over
    const float rows = static_cast<float>(axis.rect.bottom - y - axis.bottom_margin);
    if (axis.mode == kAxisLog) {
        if (axis.high <= 0) return kEmptyDouble;
        const double a = std::log(axis.high);
        const double b = axis.low >= 1e-6 ? std::log(axis.low) : 0.0;
        const float p = static_cast<float>(a - b) / h;
        return std::pow(kE, b + static_cast<double>(p * rows));
    }
    const float p = static_cast<float>(axis.high - axis.low) / h;
    return axis.low + static_cast<double>(p * rows);
}

// The power of ten that labels are divided by, one zero per digit of the whole millions in high:
// 3.5e7 has 35 and gives 100, anything below a million gives 1.
int axis_UnitOf(double high) {
    // Held below the int64 limit so the cast on the next line is defined even for the empty value.
    const double magnitude = std::min(std::abs(high), 9.0e18);
    std::int64_t n = static_cast<std::int64_t>(magnitude) / 1000000;
    if (n < 1) return 1;
    std::int64_t unit = 1;
    while (n > 0) {
        unit *= 10;
        n /= 10;
    }
    return static_cast<int>(std::min<std::int64_t>(unit, 1000000000));
}

// Returns 0 when no ticks can be made, which the callers test. Otherwise it takes the smaller of
// two rounded steps, counted in units of the last decimal. For 12 to 10 with two decimals on 400
// rows, n is 25, a is 8 and g is 150, and the step is 0.2.
double axis_TickStep(const stValueAxisState& axis) {
    if (!has_Range(axis)) return 0;
    const float s = price_ScaleOf(axis.decimals);
    const double r = axis.high - axis.low;
    const int n = std::abs(axis.rect.bottom - axis.rect.top) / 16;
    if (n <= 0) return 0;  // an axis under 16 rows has no room for a tick
    const double a = r * s / n;
    // At least one unit of the last decimal, so neighbouring labels do not print the same number.
    const int one = 2 * a < 1 ? 1 : nice_Step(2 * a);
    const double g = (r + 1) * 0.5 * s;
    const int two = g < 1 ? 1 : nice_Step(g);
    const double step = static_cast<double>(std::min(one, two)) / static_cast<double>(s);
    if (std::abs(step) <= 1e-6 || axis.low > axis.high || std::abs(r) <= 1e-6) return 0;
    return step;
}

bool gen_LinearTicks(const stValueAxisState& axis, std::vector<stTickPosition>& out) {
    double step = axis_TickStep(axis);
    if (step == 0) return false;
    const double high = axis.high, low = axis.low, span = high - low;
    const int top = axis.rect.top, bottom = axis.rect.bottom;
    const plat::Color colour = axis.colours[AXIS_TEXT];
    // This branch returns on its own, so unit_marker and whole_steps have no effect on a range
    // across zero.
    if (low < 0 && 0 < high) {
        // Ticks start at the zero line and go both ways.
        const int z = std::abs(top - tick_Row(axis, high, span, 0.0));
        while (z > 0 && high / step > z / 32.0) step *= 2;
        for (int i = 0; i < kMaxTicks; ++i) {
            const double v = i * step;
            const int y = tick_Row(axis, high, span, v);
            if (y < top || y < 0) break;
            out.push_back({y, snap_Zero(v), colour});
        }
        for (int i = 1; i < kMaxTicks; ++i) {
            const double v = -i * step;
            const int y = tick_Row(axis, high, span, v);
            if (y > bottom || y < 0) break;
            out.push_back({y, snap_Zero(v), colour});
        }
        return true;
    }
    // The step is doubled until the ticks are on average at least 32 rows apart.
    const int rows = std::abs(bottom - top);
    while (span / step > rows / 32.0) step *= 2;
    bool multiplier_tick = false;
    const int multiplier_row = bottom - axis.bottom_margin;
    // Pushed first with the value 0, which axis_TickText prints as the multiplier. The loop below
    // then leaves out values within 16 rows of it.
    if (axis.unit_marker && high > 0 && (axis.multiplier > 1 || axis_UnitOf(high) > 1)) {
        out.push_back({multiplier_row, 0.0, kMultiplierTickColour});
        multiplier_tick = true;
    }
    // Counted from the top so the steps do not drift; the lowest tick may sit
    // a rounding error below low.
    const double tolerance = step * 1e-6;
    // The 1e-9 guards exact multiples: 0.6 / 0.2 comes out just under 3 and would otherwise be
    // floored to 2.
    const double first = axis.whole_steps ? std::floor(high / step + 1e-9) * step : high;
    for (int i = 0; i < kMaxTicks; ++i) {
        const double v = first - i * step;
        if (v < low - tolerance) break;
        const int y = tick_Row(axis, high, span, v);
        if (y == kNoRow) continue;
        if (multiplier_tick && std::abs(y - multiplier_row) < 16) continue;
        out.push_back({y, snap_Zero(v), colour});
    }
    return true;
}

// Appends prices, not percentages, starting at the base, then upwards, then downwards; callers
// rely on that order. A zero base is accepted here, so whoever divides by it has to check.
bool calc_PercentTicks(const stValueAxisState& axis, std::vector<stTickPosition>& out, double base) {
    double step = axis_TickStep(axis);
    if (step == 0 || is_EmptyValue(base)) return false;
    const double high = axis.high, span = axis.high - axis.low;
    const int top = axis.rect.top, bottom = axis.rect.bottom;
    const plat::Color colour = axis.colours[AXIS_TEXT];
    // Only the part above the base decides on the doubling; the same step is used below it.
    const int z = std::abs(top - tick_Row(axis, high, span, base));
    while (z > 0 && (high - base) / step > z / 32.0) step *= 2;
    for (int i = 0; i < kMaxTicks; ++i) {
        const double v = base + i * step;
        const int y = tick_Row(axis, high, span, v);
        if (y < top || y < 0) break;
        out.push_back({y, v, colour});
    }
    for (int i = 1; i < kMaxTicks; ++i) {
        const double v = base - i * step;
        const int y = tick_Row(axis, high, span, v);
        if (y > bottom || y < 0) break;
        out.push_back({y, v, colour});
    }
    return true;
}

// Tick values are natural logarithms and have to be raised again for a label. From ln(high) = 2 to
// 0 on 400 rows the step is 2 / 25 * 3 = 0.24, giving 9 ticks down to 0.08.
bool gen_LogTicks(const stValueAxisState& axis, std::vector<stTickPosition>& out) {
    if (!has_Range(axis) || axis.low > axis.high || axis.high <= 0) return false;
    const double a = std::log(axis.high);
    const double b = axis.low >= 1e-6 ? std::log(axis.low) : 0.0;
    const int n = std::abs(axis.rect.bottom - axis.rect.top) / 16;
    if (n <= 0) return false;
    const double d = a - b;
    double e = d / n * 3;
    if (std::abs(e) <= 1e-6 || std::abs(d) <= 1e-6) return false;
    const int rows = std::abs(axis.rect.bottom - axis.rect.top);
    while (d / e > rows / 32.0) e *= 2;
    const double tolerance = std::abs(e) * 1e-6;
    for (int i = 0; i < kMaxTicks; ++i) {
        const double v = a - i * e;
        if (v < b - tolerance) break;
        const int y = tick_Row(axis, a, d, v);
        if (y == kNoRow) continue;
        out.push_back({y, snap_Zero(v), axis.colours[AXIS_TEXT]});
    }
    return true;
}

// A value of 0 doubles as the sign for the multiplier text when the multiplier or the unit is
// above 1; otherwise it prints as a number. In percentage mode the value must already be a
// percentage, and negative decimals do not suppress it.
std::wstring axis_TickText(const stValueAxisState& axis, double value) {
    const bool percent = axis.mode == kAxisPercent;
    if (!percent && axis.decimals < 0) return {};
    const int unit = axis_UnitOf(axis.high);
    std::wstring text;
    if ((axis.multiplier <= 1 && unit < 2) || value != 0) {
        text = fixed_Text(value / unit, percent ? 2 : axis.decimals);
    } else {
        // Multiplied in 64 bits, since the unit alone can be 1e9, and then capped at 100000.
        const std::int64_t factor = std::min<std::int64_t>(static_cast<std::int64_t>(axis.multiplier) * unit, 100000);
        text = L"×" + std::to_wstring(factor);
    }
    if (percent) text += L"%";
    return text;
}

// Takes the price itself and works out the percentage from base, unlike axis_TickText. Negative
// decimals give no text in any mode.
std::wstring axis_CursorText(const stValueAxisState& axis, double value, double base) {
    if (axis.decimals < 0) return {};
    if (is_EmptyValue(value)) value = 0;
    if (axis.mode == kAxisPercent) {
        // No base price, no percentage.
        if (is_EmptyValue(base) || base == 0) return {};
        return fixed_Text((value - base) / base * 100, axis.decimals) + L"%";
    }
    return fixed_Text(value / axis_UnitOf(axis.high), axis.decimals);
}

// Centres a text of cx by cy on row y, on the graph's side of the strip. The restore area is
// larger than the box, so repainting it also clears the box's edge. A box past the top or bottom
// is not moved, only marked as not fitting.
stLabelBox axis_LabelBox(const stValueAxisState& axis, int cx, int cy, int y) {
    const plat::Rect& r = axis.rect;
    stLabelBox label;
    label.box.top = y - cy / 2;
    label.box.bottom = y + cy / 2;
    if (axis.side == kAxisLeft) {
        label.box.left = std::max(r.left + 1, r.right - cx);
        label.box.right = r.right;
        label.restore = {label.box.left - 1, label.box.top - 2, r.right, label.box.bottom + 2};
    } else {
        label.box.left = r.left;
        label.box.right = std::min(r.left + cx, r.right - 1);
        label.restore = {r.left, label.box.top - 2, label.box.right + 1, label.box.bottom + 2};
    }
    label.fits = label.box.top >= r.top && label.box.bottom <= r.bottom;
    return label;
}

// Columns start two pixels from the strip and go away from it across the graph. A right axis at
// 901 with a graph 800 wide gives 899, 896 and so on to 101.
std::vector<int> axis_GridDotColumns(const stValueAxisState& axis) {
    std::vector<int> columns;
    if (axis.side == kAxisLeft) {
        for (int x = axis.rect.right + 2; x < axis.rect.right + axis.graph_width; x += 3) columns.push_back(x);
    } else {
        for (int x = axis.rect.left - 2; x >= axis.rect.left - axis.graph_width; x -= 3) columns.push_back(x);
    }
    return columns;
}
