#include "packed_price.h"

#include <limits>

namespace {

constexpr std::uint32_t kPowers[10] = {1,      10,      100,      1000,      10000,
                                       100000, 1000000, 10000000, 100000000, 1000000000};

std::uint32_t magnitude(PackedPrice p) { return p & 0xFFFFFF; }
int exponentField(PackedPrice p) { return static_cast<int>((p >> 24) & 0x3F); }
bool negative(PackedPrice p) { return (p & 0x40000000u) != 0; }
bool empty(PackedPrice p) { return (p & 0x80000000u) != 0; }

// Decimal places of a price; exponent fields outside 55..63 (0 and the
// undefined 1..54) read as scale 1.
int decimals(PackedPrice p) {
    const int e = exponentField(p);
    return e >= 55 ? 64 - e : 0;
}

double scaled(PackedPrice p) {
    const int d = decimals(p);
    return d == 0 ? static_cast<double>(magnitude(p)) : static_cast<double>(magnitude(p)) / kPowers[d];
}

// Effective exponent for comparisons: a zero magnitude, and exponent fields
// outside the table, take 64 (scale 1).
int effectiveExponent(PackedPrice p) {
    if (magnitude(p) == 0) return 64;
    const int e = exponentField(p);
    return e >= 55 ? e : 64;
}

// -1, 0, 1 for a < b, a == b, a > b; both non-empty.
int compare(PackedPrice a, PackedPrice b) {
    std::int64_t ma = negative(a) ? -static_cast<std::int64_t>(magnitude(a)) : magnitude(a);
    std::int64_t mb = negative(b) ? -static_cast<std::int64_t>(magnitude(b)) : magnitude(b);
    const int ea = effectiveExponent(a), eb = effectiveExponent(b);
    // More decimals = smaller exponent; bring the coarser one to the finer scale.
    if (ea > eb)
        ma *= kPowers[ea - eb];
    else if (eb > ea)
        mb *= kPowers[eb - ea];
    return ma < mb ? -1 : (ma > mb ? 1 : 0);
}

}  // namespace

float PackedPriceToFloat(PackedPrice p) {
    if (empty(p)) return std::numeric_limits<float>::quiet_NaN();
    float v = static_cast<float>(scaled(p));
    if (negative(p) && v > 0.00001f) v = -v;
    return v;
}

double PackedPriceToFloat64(PackedPrice p) {
    if (empty(p)) return std::numeric_limits<double>::quiet_NaN();
    double v = scaled(p);
    if (negative(p) && v > 0.00001) v = -v;
    return v;
}

bool PackedPriceEqual(PackedPrice a, PackedPrice b) {
    if (empty(a) || empty(b)) return empty(a) && empty(b);
    return compare(a, b) == 0;
}

bool PackedPriceGreater(PackedPrice a, PackedPrice b) {
    if (empty(a)) return false;
    if (empty(b)) return true;
    return compare(a, b) > 0;
}

bool PackedPriceLess(PackedPrice a, PackedPrice b) {
    if (empty(a) || empty(b)) return false;  // an empty value orders with nothing
    return compare(a, b) < 0;
}

bool PackedPriceIsZero(PackedPrice p) { return p == 0 || PackedPriceEqual(p, 0); }

PackedPrice MakePackedPrice(std::int64_t signedMagnitude, int decimals) {
    const bool neg = signedMagnitude < 0;
    const std::uint64_t m = neg ? static_cast<std::uint64_t>(-signedMagnitude) : static_cast<std::uint64_t>(signedMagnitude);
    if (m > kMaxPriceMagnitude) throw "exceed the max price";
    if (decimals < 0 || decimals > 9) decimals = 0;
    PackedPrice p = static_cast<PackedPrice>(m);
    if (decimals > 0) p |= static_cast<PackedPrice>(64 - decimals) << 24;
    if (neg) p |= 0x40000000u;
    return p;
}
