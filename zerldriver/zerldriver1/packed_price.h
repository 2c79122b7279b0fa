#pragma once
// PackedPrice: the driver's 32-bit packed decimal price.
//   bits 0-23  magnitude (unsigned)
//   bits 24-29 exponent field e: 0 = scale 1, 55..63 = divide by 10^(64-e)
//   bit 30     negative
//   bit 31     empty (no value)
// Comparisons work on the integers, never on decoded floats.

#include <cstdint>

using PackedPrice = std::uint32_t;

inline constexpr PackedPrice kEmptyPrice = 0x80000000u;
inline constexpr std::uint32_t kMaxPriceMagnitude = 0xFFFFFF;

float PackedPriceToFloat(PackedPrice p);
double PackedPriceToFloat64(PackedPrice p);
bool PackedPriceEqual(PackedPrice a, PackedPrice b);
bool PackedPriceGreater(PackedPrice a, PackedPrice b);
bool PackedPriceLess(PackedPrice a, PackedPrice b);
bool PackedPriceIsZero(PackedPrice p);

// A price of `magnitude` / 10^decimals (decimals 0..9), negative when asked.
// Throws the text "exceed the max price" (a const char*) for a magnitude
// above 0xFFFFFF.
PackedPrice MakePackedPrice(std::int64_t signedMagnitude, int decimals);
