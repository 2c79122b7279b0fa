#pragma once
// libCapt::FontFile: the glyph store of the verification-code image. Each
// character has up to 65535 variants, each a run-length stream of signed
// bytes, row by row from the top:
//   -1 .. -126  skip that many transparent pixels
//   0 .. 15     one ink pixel of that darkness (0 = full ink)
//   -128 (0x80) end of row
//   -127 (0x81) end of glyph
// Trailing transparent pixels of a row are not stored, nor end-of-row
// markers right before the end of the glyph. Variants live in one growable
// buffer and link to the previous variant of their character by position.

#include <cstdint>
#include <string_view>
#include <vector>

namespace libCapt {

class FontFile {
public:
    static constexpr std::size_t kMaxStream = 2048;

    FontFile() = default;
    virtual ~FontFile() = default;

    // An empty store for `capacity` characters; 0 or above 65534 leaves the
    // store without entries.
    void create(std::size_t capacity);

    // Encodes a cell of side `cell` (one byte per pixel: 0 transparent, any
    // other value ink of darkness (255 - v) >> 4) as the newest variant of
    // `code`. False when no entry is free or the stream would not fit.
    bool addGlyph(std::uint16_t code, const std::vector<std::uint8_t>& pixels, int cell);

    std::size_t entries() const { return entries_.size(); }
    std::size_t capacity() const { return capacity_; }
    std::size_t glyphs() const { return glyphs_; }
    std::uint16_t code(std::size_t entry) const { return entries_[entry].code; }
    std::uint16_t variants(std::size_t entry) const { return entries_[entry].variants; }
    // The stream of the variant `back` links behind the newest, end marker
    // included.
    std::string_view stream(std::size_t entry, std::size_t back = 0) const;

private:
    struct Entry {
        std::uint16_t code = 0;
        std::uint16_t variants = 0;
        std::uint32_t newest = 0;  // position of the newest variant's link
    };
    static constexpr char kTag[4] = {'C', 'A', 'P', 'F'};

    std::size_t capacity_ = 0;
    std::size_t glyphs_ = 0;
    std::vector<Entry> entries_;
    std::vector<char> buffer_;
    std::size_t write_ = 4;
};

// The store the builder fills; it adds nothing to the data.
class FontFilePlus : public FontFile {};

}  // namespace libCapt
