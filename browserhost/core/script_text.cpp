/*
 * Escapes host text into script literals and trims clipboard text by its length in GBK bytes, not
 * in characters.
 */
#include "core/script_text.h"

#include <vector>

#include "text/text.h"

std::string QuoteJsString(std::string_view text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '"';
    // Going byte by byte works for UTF-8, since the bytes of a multi-byte character are all 0x80
    // or above and never equal an escaped one.
    for (const char c : text) {
        switch (c) {
        case '\\': quoted += "\\\\"; break;
        case '"': quoted += "\\\""; break;
        case '\n': quoted += "\\n"; break;
        case '\r': quoted += "\\r"; break;
        default: quoted += c;
        }
    }
    quoted += '"';
    return quoted;
}

namespace browserhost {

std::wstring limitPasteText(std::wstring_view clipboard) {
    const std::string gbk = plat::text::toGbk(clipboard);
    if (gbk.size() <= kPasteLimitBytes) return plat::text::fromGbk(gbk);
    // A field of N bytes keeps N-1 bytes and never splits a double-byte
    // character.
    std::vector<char> field(kPasteLimitBytes + 1);
    // With 1023 single-byte characters before a double-byte one, 1023 bytes remain.
    plat::text::writeField(field.data(), field.size(), gbk);
    return plat::text::fromGbk(plat::text::readField(field.data(), field.size()));
}

}  // namespace browserhost
