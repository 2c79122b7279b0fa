/*
 * Converts between strings and fixed-size record fields, cutting at whole characters and filling
 * the unused rest with zeros.
 */
#include "feedgate/store/record_text.h"

#include <cstring>

namespace fgstore {

void copyBytes(char* field, std::size_t size, const std::string& text) {
    // Without this test size - 1 would wrap round to a huge length.
    if (size == 0) return;
    std::size_t n = std::min(text.size(), size - 1);
    // Never cut inside a UTF-8 sequence.
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    std::memcpy(field, text.data(), n);
    std::memset(field + n, 0, size - n);
}

void copyWide(char16_t* field, std::size_t size, const std::wstring& text) {
    if (size == 0) return;
    std::size_t out = 0;
    for (wchar_t c : text) {
        const auto u = static_cast<std::uint32_t>(c);
        if (u >= 0x10000) {
            // Both halves of a surrogate pair must fit in front of the terminator, otherwise the
            // text ends here. U+1F600 is stored as 0xD83D, 0xDE00.
            if (out + 2 > size - 1) break;
            field[out++] = static_cast<char16_t>(0xD800 + ((u - 0x10000) >> 10));
            field[out++] = static_cast<char16_t>(0xDC00 + ((u - 0x10000) & 0x3FF));
        } else {
            if (out + 1 > size - 1) break;
            field[out++] = static_cast<char16_t>(u);
        }
    }
    while (out < size) field[out++] = 0;
}

// Reads up to the first zero or the end of the field, so a field without a terminator is accepted
// too. A surrogate without its partner is copied unchanged.
std::wstring wideOf(const char16_t* field, std::size_t size) {
    std::wstring text;
    for (std::size_t i = 0; i < size && field[i]; ++i) {
        const char16_t c = field[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < size && field[i + 1] >= 0xDC00 && field[i + 1] < 0xE000) {
            text.push_back(static_cast<wchar_t>(0x10000 + ((c - 0xD800) << 10) + (field[i + 1] - 0xDC00)));
            ++i;
        } else {
            text.push_back(static_cast<wchar_t>(c));
        }
    }
    return text;
}

}  // namespace fgstore
