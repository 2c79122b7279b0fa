/*
 * Turns price divisors into decimal places and integer prices into text, and sorts goods kinds,
 * all without shared state.
 */
#include "tick_goods.h"

#include <cmath>

#include "text/number_text.h"

int tick_DigitsOf(std::uint32_t scale) {
    if (scale == 0) return 2;
    int digits = 0;
    // 1000 is divided down to 100, 10 and 1, giving 3; a scale of 1 gives 0.
    for (std::uint32_t s = scale; s >= 10; s /= 10) ++digits;
    return digits;
}

bool tick_IsIndexKind(int kind) { return kind == 3 || kind == 4 || kind == 5 || kind == 11; }

bool tick_IsFuturesKind(int kind) { return kind == 10 || kind == 14 || kind == 22; }

std::wstring tick_PriceText(std::int64_t price, int digits) {
    // 12345 with 2 digits becomes 123.45.
    if (digits < 0) digits = 0;
    return plat::text::fixedDecimals(static_cast<double>(price) / std::pow(10.0, digits), digits);
}
