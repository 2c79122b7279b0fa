#pragma once
// CaptchaPainter: paints the 72 x 24 grey picture of four characters from
// the glyph store: wavy glyphs, then white specks, a wavy line, dark strokes
// and a blur, as switched on. Random numbers come from rand(), so a seed
// gives one picture.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "captcha/font_file.h"

class CaptchaPainter {
public:
    static constexpr int kWidth = 72;
    static constexpr int kHeight = 24;
    static constexpr std::size_t kPixels = kWidth * kHeight;
    using Image = std::array<std::uint8_t, kPixels>;  // row-major, 0 black, 255 white

    struct Options {
        int origin_x = 0, origin_y = 0;
        bool specks = false, wavy_line = false, blur = false, strokes = false;
        int stroke_count = 0, speck_count = 0;
    };

    void configure(const libCapt::FontFile* store, const Options& options);
    // Paints a new picture into `image`; the codes of its four characters,
    // left to right (none when the store is empty).
    std::vector<std::uint16_t> render(Image& image);

private:
    int drawCharacter(Image& image, std::size_t entry, int x, int y) const;
    void specks(Image& image) const;
    void strokes(Image& image) const;
    void wavyLine(Image& image) const;
    static void blur(Image& image);

    const libCapt::FontFile* store_ = nullptr;
    Options options_;
    int x_ = 0;
};
