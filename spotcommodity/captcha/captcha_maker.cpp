/*
 * Turns a settings record into a glyph store and a painter set-up, then turns painted pixels into
 * the bytes of a bitmap file with the matching code text. The glyph builder, painter and seed
 * clock are function-local statics shared by every CaptchaMaker; only the header's width and
 * height belong to the object. configure has to run before generate: it seeds rand(), rebuilds the
 * glyphs and hands the painter a pointer to the builder's store. generate draws on the same rand()
 * sequence and does not seed again.
 */
#include "captcha/captcha_maker.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "captcha/captcha_painter.h"
#include "captcha/glyph_builder.h"
#include "platform/system/system.h"
#include "platform/text/text.h"

namespace {

GlyphBuilder& builder() {
    static GlyphBuilder instance;
    return instance;
}

CaptchaPainter& painter() {
    static CaptchaPainter instance;
    return instance;
}

std::function<std::time_t()>& seedClock() {
    static std::function<std::time_t()> now = [] { return std::time(nullptr); };
    return now;
}

// Low byte first whatever the host's byte order: 5238 (0x1476) in 4 bytes becomes 76 14 00 00.
void putLe(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A 24-bit bottom-up bitmap, grey (blue = green = red); the header width is
// rounded up to a multiple of 4.
std::string bitmapFile(const CaptchaPainter::Image& image, int width, int height) {
    const std::uint32_t w = static_cast<std::uint32_t>((std::max(width, 0) + 3) / 4 * 4);
    const std::uint32_t h = static_cast<std::uint32_t>(std::max(height, 0));
    // Since w is a multiple of 4, w * 3 is one too and rows get no padding: 72 pixels give 216
    // bytes, 24 rows give 5184, and the 54 header bytes make the file 5238.
    const std::uint32_t stride = (w * 3 + 3) / 4 * 4;
    const std::uint32_t pixels = stride * h;
    std::string out;
    out.reserve(54 + pixels);
    out += "BM";
    putLe(out, 54 + pixels, 4);
    putLe(out, 0, 2);
    putLe(out, 0, 2);
    putLe(out, 54, 4);
    putLe(out, 40, 4);
    putLe(out, w, 4);
    putLe(out, h, 4);
    putLe(out, 1, 2);
    putLe(out, 24, 2);
    for (int i = 0; i < 6; ++i) putLe(out, 0, 4);  // compression, image size, resolutions, colours
    // The test precedes the decrement, so the unsigned counter runs from h - 1 down to 0 and a
    // height of 0 writes no row.
    for (std::uint32_t row = h; row-- > 0;) {
        const std::size_t begin = out.size();
        for (std::uint32_t x = 0; x < w; ++x) {
            // A header size beyond the painted area is filled with white instead of reading past
            // the image.
            const bool inside = row < CaptchaPainter::kHeight && x < CaptchaPainter::kWidth;
            const char grey = static_cast<char>(inside ? image[row * CaptchaPainter::kWidth + x] : 255);
            out.append(3, grey);
        }
        out.append(stride - (out.size() - begin), '\0');
    }
    return out;
}

}  // namespace

CaptchaSettings& captchaSettings() {
    static CaptchaSettings settings;
    return settings;
}

CaptchaSettings loginCaptchaSettings() {
    CaptchaSettings s;
    s.width = 72;
    s.height = 24;
    s.font_height = 16;
    s.character_set = "0123456789";
    s.cell_size = 16;
    s.origin_x = 12;
    s.origin_y = 1;
    s.speck_count = 5;
    s.stroke_count = 3;
    s.specks_on = 1;
    s.wavy_line_on = 0;
    s.blur_on = 1;
    s.strokes_on = 1;
    return s;
}

// Takes effect at the next configure; an empty function would make that call throw
// std::bad_function_call.
void CaptchaMaker::set_clock(std::function<std::time_t()> now) { seedClock() = std::move(now); }

bool CaptchaMaker::configure(const CaptchaSettings& settings) {
    width_ = settings.width;
    height_ = settings.height;
    std::srand(static_cast<unsigned>(seedClock()()));
    GlyphBuilder& b = builder();
    b.clear();
    b.addFont({settings.font_height, plat::text::fromGbk(settings.font_face)});
    b.setCellSize(settings.cell_size);
    for (wchar_t c : plat::text::fromGbk(settings.character_set)) b.addCharacter(static_cast<std::uint16_t>(c));
    b.store().create(0);
    b.build();
    CaptchaPainter::Options options;
    options.origin_x = settings.origin_x;
    options.origin_y = settings.origin_y;
    options.specks = settings.specks_on != 0;
    options.wavy_line = settings.wavy_line_on != 0;
    options.blur = settings.blur_on != 0;
    options.strokes = settings.strokes_on != 0;
    options.stroke_count = settings.stroke_count;
    options.speck_count = settings.speck_count;
    painter().configure(&b.store(), options);
    return true;
}

std::string CaptchaMaker::generate(std::string& code) {
    CaptchaPainter::Image image{};
    std::wstring characters;
    for (std::uint16_t c : painter().render(image)) characters.push_back(static_cast<wchar_t>(c));
    code = plat::text::toGbk(characters);
    // Keeps the upper four bits, so 16 grey levels remain and untouched background drops from 255
    // to 240.
    for (auto& pixel : image) pixel &= 0xF0;
    return bitmapFile(image, width_, height_);
}

void CaptchaMaker::generate(const std::filesystem::path& path, std::string& code) {
    // Runs before the path check, so the code is set even when the path is empty.
    const std::string picture = generate(code);
    if (path.empty()) return;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return;
    out << picture;
}
