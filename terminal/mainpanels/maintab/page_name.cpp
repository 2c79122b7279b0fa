/*
 * Normalises a page name's separators, then checks it part by part.
 */
#include "page_name.h"

namespace maintab {

std::optional<std::wstring> SafePageName(const std::wstring& name) {
    if (name.empty()) return std::nullopt;
    std::wstring out = name;
    for (wchar_t& c : out) {
        if (c == L'\\') c = L'/';
        if (c < 0x20 || c == 0x7F || c == L':') return std::nullopt;
    }
    if (out.front() == L'/') return std::nullopt;
    std::size_t start = 0;
    // The <= lets a trailing slash yield one last empty part: "a/" is refused when start reaches
    // 2.
    while (start <= out.size()) {
        const std::size_t end = std::min(out.find(L'/', start), out.size());
        const std::wstring_view part(out.data() + start, end - start);
        if (part.empty() || part == L"..") return std::nullopt;
        start = end + 1;
    }
    return out;
}

}  // namespace maintab
