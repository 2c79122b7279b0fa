#pragma once
// Numbers as the module shows them (cells, captions, questions) and as it
// saves them. Every value may come from the exchange, so no value makes a
// text without bound: 1e300 or "inf" in a reply shows as a short exponent
// form, never as hundreds of digits. None of these look at the process
// locale.

#include <cstddef>
#include <string>
#include <string_view>

namespace spot {

// Decimals are clamped to this; finer steps are noise in a price.
inline constexpr int kMaxDecimals = 15;
// The longest number text; longer fixed forms switch to the exponent form.
inline constexpr std::size_t kNumberTextMax = 24;
// The longest text a reply puts in one list cell.
inline constexpr std::size_t kCellTextMax = 64;

// `value` with `decimals` places ("12.30"); decimals below 0 count as 0.
// A value that is not finite, or whose fixed form would be longer than
// kNumberTextMax, in the exponent form ("1.00e+300", "inf", "nan"), which
// reads back as the same value to the shown decimals.
std::string fixedAscii(double value, int decimals);
std::wstring fixedText(double value, int decimals);
// "￥" + fixedText.
std::wstring moneyText(double value, int decimals);

// `text` cut to kCellTextMax characters.
std::wstring cellText(std::wstring text);

}  // namespace spot
