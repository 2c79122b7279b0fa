/*
 * Holds the small calculations the charts share: empty markers, rows, tick steps, price-limit
 * classes and price scales. The functions keep no state and depend only on their arguments.
 */
#include "chart_values.h"

#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>

#include "feedgate/api/commodity_records.h"

// The comparison is exact, so a marker must be stored unchanged; a float marker widened to double
// is not recognised here.
bool is_EmptyValue(double x) { return x == kEmptyDouble; }

bool is_EmptyFloat(float x) { return static_cast<double>(x) == static_cast<double>(kEmptyFloat); }

int value_to_Y(const double* high, double span, const double* value, const stValueAxisFrame& axis) {
    const int title = axis.title_line ? kTitleLineHeight : 0;
    int h = std::abs(axis.bottom - axis.top) - title;
    if (axis.bottom_margin_on) h -= axis.bottom_margin;
    if (h <= 0) return kNoRow;
    // Rows grow downwards from high. With high 20, span 10, value 15, top 100, bottom 320 and a
    // title line, 200 rows are usable and the answer is 220.
    return static_cast<int>((*high - *value) * h / span + 0.5) + axis.top + title;
}

int nice_Step(double x) {
    if (x < 5) return 5;
    if (x < 10) return 10;
    if (x > 100000000) return 1000000000;
    // The smallest power of ten of at least 100 that reaches x; round x half
    // up to a tenth of it.
    std::int64_t power = 100;
    while (static_cast<double>(power) < x) power *= 10;
    const std::int64_t b = power / 10;
    // For 340 the power is 1000 and b is 100, giving 300; 350 gives 400.
    return static_cast<int>(b * ((b / 2 + static_cast<std::int64_t>(x)) / b));
}

plat::Rect normalize_Rect(plat::Rect r) {
    if (r.right < r.left) std::swap(r.left, r.right);
    if (r.bottom < r.top) std::swap(r.top, r.bottom);
    return r;
}

int get_PriceLimitKind(const stCommodity& commodity) {
    switch (commodity.type) {
    case 1:
    case 2:
    case 6:
    case 14:
        break;
    default:
        return 0;
    }
    // The name may fill its array without a terminator, so the scan also stops at the array's end.
    std::size_t length = 0;
    while (length < std::size(commodity.name) && commodity.name[length] != 0) ++length;
    const std::u16string name(commodity.name, length);
    // Tested before ST, so a name that matches both counts as a new listing.
    if (!name.empty() && name[0] == u'N') return 3;
    if (name.find(u"ST") != std::u16string::npos) return 2;
    return 1;
}

int price_DigitsOf(std::uint32_t multiplier) {
    // log10 of zero is minus infinity, which cannot be converted to int.
    if (multiplier == 0) return 0;
    return static_cast<int>(std::log10(static_cast<double>(static_cast<float>(multiplier))));
}

float price_ScaleOf(int digits) { return std::pow(10.0f, static_cast<float>(digits)); }
