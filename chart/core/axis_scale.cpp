/*
 * Turns a raw data range into the bounds a value axis shows. make_AxisScale starts with empty
 * bounds, set_AxisScaleRange filters out repeated ranges and passes real ones to calc_AxisBounds,
 * and the tick bounds found there are copied to the shown ones. When rounding is on, each end is
 * snapped by round_AxisValue to a grid unit chosen from the size of the range.
 */
#include "axis_scale.h"

#include <cmath>
#include <iterator>

#include "chart_values.h"

namespace {

constexpr double kSameRange = 1.1e-6;

struct UnitStep {
    double range_below;
    double unit;
};
// The grid unit by decade of the range; a range of 1e9 or more uses 1e8.
constexpr UnitStep kUnits[] = {
    {1e-5, 1e-7}, {1e-4, 1e-6}, {1e-3, 1e-5}, {0.01, 1e-4}, {0.1, 0.001}, {1, 0.01}, {10, 0.1}, {100, 1},
    {1000, 10},   {1e4, 100},   {1e5, 1000},  {1e6, 1e4},   {1e7, 1e5},   {1e8, 1e6}, {1e9, 1e7},
};
constexpr double kLargestUnit = 1e8;

double unitFor(double range) {
    // The first row whose limit lies above the range wins, so the rows must stay in ascending
    // order. The comparison is strict: a range of exactly 100 takes unit 10, not 1.
    for (const auto& step : kUnits)
        if (range < step.range_below) return step.unit;
    return kLargestUnit;
}

}  // namespace

stAxisScale make_AxisScale(int percent, const std::wstring& name, bool round) {
    stAxisScale s;
    s.divisions = 10;
    s.name = name;
    // The empty marker is so far from real prices that the first real range never passes for a
    // repeat.
    s.last_high = s.last_low = kEmptyDouble;
    s.tick_high = s.tick_low = kEmptyDouble;
    s.shown_high = s.shown_low = kEmptyDouble;
    s.fill_ratio = static_cast<float>(percent) / 100.0f;
    s.round = round;
    return s;
}

void set_AxisScaleRange(stAxisScale& scale, double high, double low) {
    if (std::fabs(high - scale.last_high) < kSameRange && std::fabs(low - scale.last_low) < kSameRange) return;
    if (is_EmptyValue(high) || is_EmptyValue(low)) {
        scale.tick_high = scale.tick_low = kEmptyDouble;
        scale.shown_high = scale.shown_low = kEmptyDouble;
        return;
    }
    scale.last_high = high;
    scale.last_low = low;
    calc_AxisBounds(scale, high, low);
    scale.shown_high = scale.tick_high;
    scale.shown_low = scale.tick_low;
}

void calc_AxisBounds(stAxisScale& scale, double high, double low) {
    if (scale.name == L"RSI") {
        scale.tick_high = 100;
        scale.tick_low = 0;
        return;
    }
    double lo = std::fmin(low, 3.4028233e32);
    double hi = high;
    if (hi - lo < kSameRange && scale.name.empty()) {
        // A flat series gets a range around its value (single-precision factors).
        hi = hi * static_cast<double>(1.1f);
        lo = lo * static_cast<double>(0.9f);
        if (hi == 0) hi = static_cast<double>(0.0001f);
    }
    // Widens the range about its middle so that the data fills fill_ratio of it, then snaps both
    // ends outwards. Data 10 to 20 at ratio 0.8 becomes 8.75 to 21.25, then 8 to 22 with unit 1.
    if (scale.round) {
        const double range = hi - lo;
        const double middle = hi - range / 2;
        const double half = range / (2 * static_cast<double>(scale.fill_ratio));
        double h = middle + half;
        double l = middle - half;
        // Positive data never gets an axis that reaches below zero.
        if (low > 0 && l < 0) l = 0;
        h = round_AxisValue(true, h, h - l);
        // The range is measured again from the snapped top, so the two ends can use different
        // units when that step crosses a decade.
        l = round_AxisValue(false, l, h - l);
        hi = h;
        lo = l;
    }
    scale.tick_high = hi;
    scale.tick_low = lo;
    if (scale.name == L"VOL" || scale.name == L"OPEN_INTEREST" || scale.name == L"VOL1") scale.tick_low = 0;
}

double round_AxisValue(bool up, double value, double range) {
    const double unit = unitFor(range);
    const double q = value / unit;
    // floor goes towards minus infinity, so negative values snap the right way too: -2.5 units
    // becomes -3 down and -2 up.
    const double f = std::floor(q);
    if (q - f > 0.01) return up ? (f + 1) * unit : f * unit;
    return value;
}
