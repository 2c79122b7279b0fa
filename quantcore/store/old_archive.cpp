#include "quantcore/store/old_archive.h"

#include "quantcore/store/ansi_text.h"

namespace quantcore {

// Length prefix: a byte below 0xFF, else 0xFF and a word; the word 0xFFFE
// marks Unicode and is followed by the length prefix again; a word of 0xFFFF
// is followed by a double word, and 0xFFFFFFFF by a quad word.
uint64_t OldArchive::stringLength(bool& wide) {
    wide = false;
    uint8_t b = u8();
    if (b < 0xFF) return b;
    uint16_t w = u16();
    if (w == 0xFFFE) {
        wide = true;
        b = u8();
        if (b < 0xFF) return b;
        w = u16();
    }
    if (w < 0xFFFF) return w;
    uint32_t d = u32();
    if (d < 0xFFFFFFFFu) return d;
    uint64_t q = static_cast<uint64_t>(u32());
    q |= static_cast<uint64_t>(u32()) << 32;
    return q;
}

std::wstring OldArchive::string() {
    bool wide = false;
    uint64_t length = stringLength(wide);
    if (length > remaining() || (wide ? length * 2 : length) > remaining())
        throw archive_exception("input stream error");
    if (wide) {
        std::u16string units(static_cast<size_t>(length), u'\0');
        for (auto& u : units) u = static_cast<char16_t>(u16());
        return fromUtf16(units);
    }
    std::string narrow(static_cast<size_t>(length), '\0');
    bytes(narrow.data(), narrow.size());
    return string2wstring(narrow);
}

}  // namespace quantcore
