#pragma once
// The chart library's full-width form of a character: 'A' to 'Z' and '0'
// to '9' become their full-width forms; every other character is unchanged.

inline wchar_t to_FullWidth(wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') ? static_cast<wchar_t>(c + 0xFEE0) : c;
}
