/*
 * Renders characters through fontconfig and FreeType into one square grey-level cell and hands
 * each finished cell to the glyph store. Fonts, characters and the cell size have to be set first;
 * build() then opens a face per font and draws every character in every face. The same cell buffer
 * is passed from draw to draw, so the order of characters and fonts affects what the store
 * receives. FreeType handles live only as long as that one build.
 */
#include "captcha/glyph_builder.h"

#include <algorithm>
#include <memory>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include "platform/text/text.h"

namespace {

// The font file and face index that fontconfig offers for a face name.
bool findFont(const std::wstring& face, std::string& file, int& index) {
    // Runs once per process, on the first call; a failed start is remembered and not tried again.
    static const bool ready = FcInit();
    if (!ready) return false;
    FcPattern* pattern = FcPatternCreate();
    const std::string name = plat::text::toUtf8(face);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    // fontconfig expects both substitutions before a match: they apply the configured aliases and
    // fill in the properties the pattern leaves unset.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return false;
    FcChar8* path = nullptr;
    const bool found = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch;
    // The path belongs to the match pattern, so it is copied before that pattern is destroyed.
    if (found) file = reinterpret_cast<const char*>(path);
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    FcPatternDestroy(match);
    return found;
}

// Owns one FreeType library and one sized face. A null face_ marks a font that could not be opened
// or sized, and draw() then leaves the cell as it is.
class FontFace {
public:
    explicit FontFace(const GlyphFont& font) {
        std::string file;
        int index = 0;
        if (FT_Init_FreeType(&library_) != 0) return;
        if (!findFont(font.face, file, index) || FT_New_Face(library_, file.c_str(), index, &face_) != 0) {
            face_ = nullptr;
            return;
        }
        // The height names the character cell (ascent + descent), as a
        // positive font height does.
        FT_Size_RequestRec request{FT_SIZE_REQUEST_TYPE_CELL, 0, std::max(font.height, 1) * 64, 0, 0};
        // FreeType counts in 1/64 pixel, so a height of 20 is requested as 1280; the zero width
        // takes the same scale as the height.
        if (FT_Request_Size(face_, &request) != 0) {
            FT_Done_Face(face_);
            face_ = nullptr;
        }
    }
    ~FontFace() {
        // The face goes before the library that created it.
        if (face_) FT_Done_Face(face_);
        if (library_) FT_Done_FreeType(library_);
    }
    // A copy would release the same handles twice, which is why build() holds the faces by
    // pointer.
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    // Draws one character centred in the cell: its advance times the line
    // height is filled black, then the glyph's coverage is drawn white.
    void draw(std::uint16_t code, std::vector<std::uint8_t>& cell, int side) const {
        if (!face_ || FT_Load_Char(face_, code, FT_LOAD_RENDER) != 0) return;
        const FT_GlyphSlot slot = face_->glyph;
        // Adding 32 before the shift rounds 1/64 pixels to the nearest whole one: 864 (13.5
        // pixels) gives 14.
        const int ascent = static_cast<int>((face_->size->metrics.ascender + 32) >> 6);
        const int lineHeight = static_cast<int>((face_->size->metrics.ascender - face_->size->metrics.descender + 32) >> 6);
        const int advance = static_cast<int>((slot->advance.x + 32) >> 6);
        const int left = (side - advance) / 2;
        // May be negative when the line is taller than the cell: side 16 and line height 20 give
        // -2, and the loops clip to rows 0 to 15.
        const int top = (side - lineHeight) / 2;
        for (int y = std::max(top, 0); y < std::min(top + lineHeight, side); ++y)
            for (int x = std::max(left, 0); x < std::min(left + advance, side); ++x) cell[static_cast<std::size_t>(y * side + x)] = 0;
        const FT_Bitmap& bitmap = slot->bitmap;
        for (unsigned row = 0; row < bitmap.rows; ++row) {
            // bitmap_top is the distance from the baseline up to the first bitmap row, so the
            // baseline lies at top + ascent.
            const int y = top + ascent - slot->bitmap_top + static_cast<int>(row);
            if (y < 0 || y >= side) continue;
            for (unsigned column = 0; column < bitmap.width; ++column) {
                const int x = left + slot->bitmap_left + static_cast<int>(column);
                if (x < 0 || x >= side) continue;
                // pitch is a signed number of bytes per row and can exceed the width; the cast
                // keeps the product signed.
                const std::uint8_t coverage = bitmap.buffer[static_cast<std::ptrdiff_t>(row) * bitmap.pitch + column];
                auto& pixel = cell[static_cast<std::size_t>(y * side + x)];
                // Parts of a glyph can reach beyond the blackened box; there the brighter of the
                // old pixel and the new coverage stays.
                pixel = std::max(pixel, coverage);
            }
        }
    }

private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
};

}  // namespace

// The cell size and the glyphs already in the store are kept.
void GlyphBuilder::clear() {
    fonts_.clear();
    characters_.clear();
}

void GlyphBuilder::addFont(const GlyphFont& font) {
    if (std::find(fonts_.begin(), fonts_.end(), font) == fonts_.end()) fonts_.push_back(font);
}

void GlyphBuilder::build() {
    // Returning here leaves the store with its earlier contents.
    if (fonts_.empty() || characters_.empty() || cell_ <= 0) return;
    std::vector<std::uint8_t> cell(static_cast<std::size_t>(cell_) * static_cast<std::size_t>(cell_), 0);
    store_.create(characters_.size());
    std::vector<std::unique_ptr<FontFace>> faces;
    for (const GlyphFont& font : fonts_) faces.push_back(std::make_unique<FontFace>(font));
    // Three characters and two fonts give six addGlyph calls, both fonts of the first character
    // coming first.
    for (std::uint16_t code : characters_) {
        for (const auto& face : faces) {
            face->draw(code, cell, cell_);
            store_.addGlyph(code, cell, cell_);
        }
    }
}
