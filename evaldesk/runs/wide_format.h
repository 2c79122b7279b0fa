#pragma once
// printf-style text for the run windows' captions, reports and rows.

#include <cstdio>
#include <iterator>
#include <string>

namespace evaldesk {

// "" when the pattern fails or the text would pass 511 characters.
template <typename... Args>
std::wstring wideFormat(const wchar_t* pattern, Args... args) {
    wchar_t buffer[512];
    const int n = std::swprintf(buffer, std::size(buffer), pattern, args...);
    return n < 0 ? std::wstring() : std::wstring(buffer, static_cast<std::size_t>(n));
}

}  // namespace evaldesk
