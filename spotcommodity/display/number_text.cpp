/*
 * Turns numbers into text of bounded length: fixed form while it fits, exponent form otherwise,
 * with the wide and money forms built on the same ASCII result.
 */
#include "display/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace spot {

std::string fixedAscii(double value, int decimals) {
    const int places = std::clamp(decimals, 0, kMaxDecimals);
    // The widest fixed form of a double: sign, 309 digits, point, places.
    char buffer[400];
    if (std::isfinite(value)) {
        // With 2 places, 1e22 needs 23 digits, the point and 2 decimals, 26 characters against a
        // limit of 24, so it becomes "1.00e+22".
        const auto fixed = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, places);
        if (fixed.ec == std::errc() && static_cast<std::size_t>(fixed.ptr - buffer) <= kNumberTextMax)
            return std::string(buffer, fixed.ptr);
    }
    const auto exponent = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, places);
    return std::string(buffer, exponent.ptr);
}

std::wstring fixedText(double value, int decimals) {
    const std::string ascii = fixedAscii(value, decimals);
    // Widening character by character is enough because the text is pure ASCII.
    return std::wstring(ascii.begin(), ascii.end());
}

std::wstring moneyText(double value, int decimals) { return L"￥" + fixedText(value, decimals); }

std::wstring cellText(std::wstring text) {
    if (text.size() > kCellTextMax) text.resize(kCellTextMax);
    return text;
}

}  // namespace spot
