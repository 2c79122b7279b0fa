#pragma once
// Small facts about a goods that the tick list and the price table share.

#include <cstdint>
#include <string>

struct stCommodity;

// Decimal places of a price divisor: the integer part of its log10; 2 when
// the divisor is not positive.
int tick_DigitsOf(std::uint32_t scale);
// Indexes (kinds 3, 4, 5, 11) show fewer columns and wider prices.
bool tick_IsIndexKind(int kind);
// Futures kinds (10, 14, 22) carry open/close kinds on their ticks.
bool tick_IsFuturesKind(int kind);
// "price / 10^digits" with `digits` decimals; "--" is the caller's business.
std::wstring tick_PriceText(std::int64_t price, int digits);
