#pragma once
// A number written with a fixed count of decimals, in the C locale whatever
// the program's locale: the digits charts and lists show.

#include <algorithm>
#include <charconv>
#include <string>
#include <system_error>

namespace plat::text {

// "" when the number does not fit (a value far beyond any price).
inline std::wstring fixedDecimals(double value, int decimals) {
    char buffer[400];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, std::max(decimals, 0));
    return r.ec == std::errc() ? std::wstring(buffer, r.ptr) : std::wstring();
}

}  // namespace plat::text
