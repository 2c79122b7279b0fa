/*
 * Each function maps a column number to one field of its record and returns it as a double. Prices
 * go through one helper that applies the scale and turns the no-price marker into kMissing;
 * volumes, amounts and rates are converted unscaled. A few columns have their own missing marker
 * or are computed from packed or paired fields. Nothing is stored between calls, and unknown
 * columns end in the default branch.
 */
#include "datahelpers/titlevalue.h"

#include <climits>
#include <cstdint>

#include "datahelpers/kernels.h"

namespace {

// A price scale of 0 would divide by zero; 100 is the default scale.
double scaleOf(unsigned int scale) { return scale == 0 ? 100.0 : static_cast<double>(scale); }

// The marker is tested before the division, or INT_MAX would come out as a huge price. The scale
// is a double, so 1234 / 100 keeps its fraction and gives 12.34.
double price(std::int32_t value, double scale) { return value == INT_MAX ? kMissing : value / scale; }

}  // namespace

double GetKchartTitleValue(const stHistory_T& bar, std::int32_t column, unsigned int scale) {
    const double s = scaleOf(scale);
    // Read as unsigned so that a field with its top bit set stays positive and the shift by 16
    // brings in zeros.
    const auto oi = static_cast<std::uint32_t>(bar.open_interest);
    switch (column) {
        case 33: case 39: case 40: return price(bar.close, s);
        case 34: return price(bar.last_close, s);
        case 36: return price(bar.open, s);
        case 37: return price(bar.high, s);
        case 38: return price(bar.low, s);
        case 42: return static_cast<double>(bar.volume);
        case 43: return static_cast<double>(bar.amount);
        case 84: return static_cast<double>(oi);
        case 105: return static_cast<double>(oi & 0xFFFF);
        case 106: return static_cast<double>(oi >> 16);
        default: return kMissing;  // 35 and 41 too: a bar has no settlement prices
    }
}

double GetMinchartTitleValue(const stMinute_T& minute, std::int32_t column, unsigned int scale) {
    const double s = scaleOf(scale);
    switch (column) {
        case 33: case 39: case 40: return price(minute.price, s);
        case 42: return static_cast<double>(minute.volume);
        case 43: return static_cast<double>(minute.amount);
        case 84: return static_cast<double>(static_cast<std::uint32_t>(minute.open_interest));
        default: return kMissing;
    }
}

double GetQuoteTitleValue(const stQuoteExt& ext, std::int32_t column) {
    const stQuote_T& q = ext.quote;
    // A quote may come without a commodity, so the pointer is tested before its scale is read; a
    // stored scale of 0 also ends as 100.
    const double s = scaleOf(ext.commodity ? ext.commodity->scale : 100);
    const auto oi = static_cast<std::uint32_t>(q.open_interest);
    // Five levels each, with the column offset as array index: 44 is index 0 and 48 is index 4.
    // The bounds keep the index within 0 to 4, and columns between the groups, such as 49, fall
    // through to the default.
    if (column >= 44 && column <= 48) return price(q.buy_price[column - 44], s);
    if (column >= 54 && column <= 58) return price(q.sell_price[column - 54], s);
    if (column >= 64 && column <= 68) return static_cast<double>(q.buy_volume[column - 64]);
    if (column >= 74 && column <= 78) return static_cast<double>(q.sell_volume[column - 74]);
    switch (column) {
        // Integer division cuts the three millisecond digits. The 14 digits left fit a double
        // exactly, which the full 17 would not in general.
        case 32: return static_cast<double>(q.time / 1000);
        case 33: case 39: case 40: return price(q.last, s);
        case 34: return price(q.last_close, s);
        case 35: return price(q.pre_settle, s);
        case 36: return price(q.open, s);
        case 37: return price(q.high, s);
        case 38: return price(q.low, s);
        case 41: return price(q.settle, s);
        case 42: return static_cast<double>(q.volume);
        case 43: return static_cast<double>(q.amount);
        case 84: return static_cast<double>(oi);
        case 86: return static_cast<double>(q.deal_count);
        case 87: return static_cast<double>(static_cast<std::int64_t>(q.last_volume));
        case 88: return static_cast<double>(q.in_volume);
        case 89: return static_cast<double>(q.out_volume);
        // A difference of two prices needs the price scale, and INT_MAX marks it missing too; the
        // rates in 91, 93 and 95 are returned as stored.
        case 90: return price(ext.change, s);
        case 91: return static_cast<double>(ext.change_rate);
        case 92: return static_cast<double>(q.increase_speed);
        case 93: return static_cast<double>(ext.amplitude);
        case 94: return price(ext.average_price, s);
        case 95: return static_cast<double>(ext.entrust_ratio);
        // The marker is compared as an integer; once converted it would pass for a real figure of
        // about 9.2e18.
        case 96:
            return ext.entrust_difference == INT64_MAX ? kMissing : static_cast<double>(ext.entrust_difference);
        case 100: return static_cast<double>(q.open_volume);
        case 101: return static_cast<double>(q.close_volume);
        // Here -1 means no value, although column 84 returns the same bits as 4294967295. Widening
        // to 64 bits first keeps the subtraction from overflowing 32 bits.
        case 103:
            if (q.open_interest == -1 || q.pre_open_interest == -1) return kMissing;
            return static_cast<double>(static_cast<std::int64_t>(q.open_interest) - q.pre_open_interest);
        // 0x00020009 gives 9 here and 2 in column 106.
        case 105: return static_cast<double>(oi & 0xFFFF);
        case 106: return static_cast<double>(oi >> 16);
        case 108: return price(ext.limit_up, s);
        case 109: return price(ext.limit_down, s);
        case 117: return static_cast<double>(q.last_inout);
        case 119: return static_cast<double>(q.rank);
        case 120: return ext.projected_volume == UINT64_MAX ? kMissing : static_cast<double>(ext.projected_volume);
        case 121: return price(q.aux_price1, s);
        case 122: return price(q.aux_price2, s);
        case 258: return static_cast<double>(q.income_rate);
        default: return kMissing;
    }
}
