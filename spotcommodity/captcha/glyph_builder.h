#pragma once
// GlyphBuilder: renders characters with system fonts into cells and fills
// the glyph store with them. The font is found by face name through
// fontconfig (the closest installed face when that name is not installed)
// and rasterised by FreeType, white anti-aliased text on an opaque black
// background, its character cell `height` pixels tall.

#include <cstdint>
#include <string>
#include <vector>

#include "captcha/font_file.h"

struct GlyphFont {
    int height = 0;
    std::wstring face;
    bool operator==(const GlyphFont&) const = default;
};

class GlyphBuilder {
public:
    void clear();
    // A description equal to one in the list is not added again.
    void addFont(const GlyphFont& font);
    void setCellSize(int cell) { cell_ = cell; }
    void addCharacter(std::uint16_t code) { characters_.push_back(code); }
    // Rebuilds the store: every character in every font, in list order. The
    // cell is not cleared between characters. Nothing without a font or a
    // character.
    void build();

    libCapt::FontFilePlus& store() { return store_; }
    const std::vector<std::uint16_t>& characters() const { return characters_; }

private:
    std::vector<GlyphFont> fonts_;
    std::vector<std::uint16_t> characters_;
    libCapt::FontFilePlus store_;
    int cell_ = 16;
};
