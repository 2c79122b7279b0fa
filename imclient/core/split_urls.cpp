#include "core/split_urls.h"

#include <array>

namespace ui {
namespace {

constexpr std::array<std::wstring_view, 5> kPrefixes{L"http://", L"https://", L"ftp://", L"www.",
                                                     L"mailto:"};

bool isAlnum(wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
}
bool isHostChar(wchar_t c) { return isAlnum(c) || c == L'-'; }
bool isTailChar(wchar_t c) {
    return isAlnum(c) || std::wstring_view(L"-._?,'/+&;%$#=~@:)(!").find(c) != std::wstring_view::npos;
}

// Length of the link starting at `pos`, 0 when none starts there. The host
// run, the optional port and slash are all within the tail's character set,
// so after one host character the greedy tail covers them.
}  // namespace

std::size_t LinkLengthAt(std::wstring_view text, std::size_t pos) {
    for (std::wstring_view prefix : kPrefixes) {
        if (text.substr(pos, prefix.size()) != prefix) continue;
        std::size_t end = pos + prefix.size();
        if (end >= text.size() || !isHostChar(text[end])) continue;
        while (end < text.size() && isTailChar(text[end])) ++end;
        return end - pos;
    }
    return 0;
}

std::vector<std::pair<std::wstring, bool>> SplitUrls(std::wstring_view text) {
    std::vector<std::pair<std::wstring, bool>> pairs;
    std::size_t plainStart = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t length = LinkLengthAt(text, pos);
        if (length == 0) {
            ++pos;
            continue;
        }
        if (pos > plainStart) pairs.emplace_back(std::wstring(text.substr(plainStart, pos - plainStart)), false);
        pairs.emplace_back(std::wstring(text.substr(pos, length)), true);
        pos += length;
        plainStart = pos;
    }
    if (plainStart < text.size()) pairs.emplace_back(std::wstring(text.substr(plainStart)), false);
    return pairs;
}

}  // namespace ui
