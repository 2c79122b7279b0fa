#pragma once
// Copies of texts into the fixed text fields of the data API records; a
// text longer than its field is cut so that the terminator still fits.

#include <cstddef>
#include <string>

namespace fgstore {

void copyBytes(char* field, std::size_t size, const std::string& text);
void copyWide(char16_t* field, std::size_t size, const std::wstring& text);
template <std::size_t N>
void copyBytes(char (&field)[N], const std::string& text) { copyBytes(field, N, text); }
template <std::size_t N>
void copyWide(char16_t (&field)[N], const std::wstring& text) { copyWide(field, N, text); }
std::wstring wideOf(const char16_t* field, std::size_t size);
template <std::size_t N>
std::wstring wideOf(const char16_t (&field)[N]) { return wideOf(field, N); }
template <std::size_t N>
std::string bytesOf(const char (&field)[N]) {
    std::size_t n = 0;
    while (n < N && field[n]) ++n;
    return std::string(field, n);
}

}  // namespace fgstore
