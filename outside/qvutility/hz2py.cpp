#include "hz2py.h"

#include <iterator>

#include "text/text.h"

namespace {

// The first GBK code of each initial in the first level (B0A1..D7F9), which
// is sorted by reading. I, U and V start no reading.
struct InitialStart {
    unsigned code;
    wchar_t letter;
};
constexpr InitialStart kStarts[] = {
    {0xB0A1, L'A'}, {0xB0C5, L'B'}, {0xB2C1, L'C'}, {0xB4EE, L'D'}, {0xB6EA, L'E'}, {0xB7A2, L'F'},
    {0xB8C1, L'G'}, {0xB9FE, L'H'}, {0xBBF7, L'J'}, {0xBFA6, L'K'}, {0xC0AC, L'L'}, {0xC2E8, L'M'},
    {0xC4C3, L'N'}, {0xC5B6, L'O'}, {0xC5BE, L'P'}, {0xC6DA, L'Q'}, {0xC8BB, L'R'}, {0xC8F6, L'S'},
    {0xCBFA, L'T'}, {0xCDDA, L'W'}, {0xCEF4, L'X'}, {0xD1B9, L'Y'}, {0xD4D1, L'Z'}};
constexpr unsigned kLevelOneEnd = 0xD7F9;

wchar_t initialOf(wchar_t c) {
    if (c >= L'a' && c <= L'z') return static_cast<wchar_t>(c - L'a' + L'A');
    if (c < 0x80) return c;
    const std::string gbk = plat::text::toGbk(std::wstring(1, c));
    // A character GBK cannot hold comes back as a replacement: keep the input character.
    if (gbk.size() != 2 || plat::text::fromGbk(gbk) != std::wstring(1, c)) return c;
    const unsigned code = (static_cast<unsigned char>(gbk[0]) << 8) | static_cast<unsigned char>(gbk[1]);
    if (code < kStarts[0].code || code > kLevelOneEnd) return c;
    wchar_t letter = kStarts[0].letter;
    for (const auto& start : kStarts) {
        if (code < start.code) break;
        letter = start.letter;
    }
    return letter;
}

}  // namespace

std::wstring Hz2Py(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text) out.push_back(initialOf(c));
    return out;
}
