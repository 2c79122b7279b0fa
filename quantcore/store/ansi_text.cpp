/*
 * Converts between wide text and GBK bytes by cutting the input at list separators and converting
 * only the runs between them. Both directions keep empty entries as adjacent separators, so a
 * joined list has the same number of entries afterwards. Going to GBK a plain search finds the
 * separators, while the way back must step through the bytes to keep double-byte characters whole.
 */
#include "quantcore/store/ansi_text.h"

#include "text/text.h"

namespace quantcore {

std::string wstring2string(std::wstring_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    size_t start = 0;
    // The bound includes the end: after a trailing separator start equals the size, the search
    // finds nothing and the loop leaves through the break.
    while (start <= text.size()) {
        size_t sep = text.find(kListSeparator, start);
        size_t end = sep == std::wstring_view::npos ? text.size() : sep;
        if (end > start) out += plat::text::toGbk(text.substr(start, end - start));
        if (sep == std::wstring_view::npos) break;
        out += kListSeparatorByte;
        start = sep + 1;
    }
    return out;
}

std::wstring string2wstring(std::string_view ansi) {
    std::wstring out;
    size_t start = 0;
    size_t i = 0;
    auto flush = [&](size_t end) {
        if (end > start) out += plat::text::fromGbk(ansi.substr(start, end - start));
    };
    while (i < ansi.size()) {
        unsigned char b = static_cast<unsigned char>(ansi[i]);
        if (b == 0xFF) {
            flush(i);
            out += kListSeparator;
            start = ++i;
        } else if (b >= 0x81 && i + 1 < ansi.size() && static_cast<unsigned char>(ansi[i + 1]) != 0xFF) {
            i += 2;  // a double-byte character: its trail byte is never a separator
        } else {
            // A lead byte that is last, or is followed by 0xFF, advances alone, so the separator
            // behind a cut-off character is still seen.
            ++i;
        }
    }
    flush(ansi.size());
    return out;
}

}  // namespace quantcore
