/*
 * Picks one field by index out of a newline-separated document description.
 */
#include "talvor_doc.h"

namespace shell {

std::wstring DocString(const std::wstring& description, DocStringIndex index) {
    std::size_t start = 0;
    for (int field = 0; field < static_cast<int>(index); ++field) {
        const std::size_t end = description.find(L'\n', start);
        if (end == std::wstring::npos) return {};
        start = end + 1;
    }
    // For "a\nb", index 1 starts at 2 and runs to the end; index 2 has already returned empty.
    const std::size_t end = description.find(L'\n', start);
    return description.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
}

}  // namespace shell
