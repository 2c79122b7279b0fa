/*
 * Paints characters by replaying their run-length streams from the glyph store, shifting each ink
 * pixel along sine waves, then lays the optional effects over them. configure borrows the store
 * and copies the options; render picks the characters, chains them from left to right and applies
 * the effects in a fixed order. Every choice takes numbers from the shared rand() sequence, so
 * adding, dropping or reordering a draw changes the picture a seed gives.
 */
#include "captcha/captcha_painter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Entry i: 127 * sin(2 pi i / 256), truncated toward zero.
const std::array<std::int8_t, 256>& sine() {
    static const std::array<std::int8_t, 256> table = [] {
        std::array<std::int8_t, 256> t{};
        for (int i = 0; i < 256; ++i) t[static_cast<std::size_t>(i)] = static_cast<std::int8_t>(127.0 * std::sin(2.0 * M_PI * i / 256.0));
        return t;
    }();
    return table;
}

// phase must not be negative. The right shift sets the amplitude and rounds down: shift 4 gives -8
// to 7, shift 6 gives -2 to 1.
int wave(int phase, int shift) { return sine()[static_cast<std::size_t>(phase % 256)] >> shift; }

// Sets a pixel when its byte index lies inside the picture.
void put(CaptchaPainter::Image& image, long row, long column, std::uint8_t value) {
    // Only the flat index is checked, so a column of 72 would land in column 0 of the next row;
    // callers keep their columns in range.
    const long index = row * CaptchaPainter::kWidth + column;
    if (index >= 0 && static_cast<std::size_t>(index) < CaptchaPainter::kPixels) image[static_cast<std::size_t>(index)] = value;
}

}  // namespace

void CaptchaPainter::configure(const libCapt::FontFile* store, const Options& options) {
    // The store is not owned and must outlive every render that uses it.
    store_ = store;
    options_ = options;
    x_ = options.origin_x;
}

std::vector<std::uint16_t> CaptchaPainter::render(Image& image) {
    image.fill(255);
    std::vector<std::uint16_t> codes;
    const int n = store_ ? static_cast<int>(store_->entries()) : 0;
    if (n > 0) {
        int picks[16];
        for (int k = 0; k < 16; ++k) {
            int draws = 0;
            bool repeated = true;
            // The 1000-draw limit ends the search when fewer than 16 characters exist. With ten
            // digits the first ten picks are normally distinct, and the other six keep their last
            // draw, a repeat.
            while (repeated && draws < 1000) {
                picks[k] = std::rand() % n;
                ++draws;
                repeated = false;
                for (int j = 0; j < k; ++j) repeated = repeated || picks[j] == picks[k];
            }
        }
        const int a = std::rand() % 4;
        x_ = options_.origin_x;
        for (int i = 0; i < 4; ++i) {
            // Takes every fourth pick from a random start: a = 2 uses picks 2, 6, 10 and 14.
            const auto entry = static_cast<std::size_t>(picks[a + 4 * i]);
            codes.push_back(store_->code(entry));
            // The result is the last ink column, so the next character starts on that column and
            // the two touch.
            x_ = drawCharacter(image, entry, x_, options_.origin_y);
        }
    }
    if (options_.specks) specks(image);
    if (options_.wavy_line) wavyLine(image);
    if (options_.strokes) strokes(image);
    if (options_.blur) blur(image);
    return codes;
}

int CaptchaPainter::drawCharacter(Image& image, std::size_t entry, int x, int y) const {
    const int count = store_->variants(entry);
    const std::size_t back = count >= 2 ? static_cast<std::size_t>(std::rand() % count) : 0;
    // d is the vertical wave phase and restarts at x on each row; e is the horizontal phase and
    // runs on through the glyph. r records the rightmost ink column before any wave shift.
    int d = x, e = x, r = x, c = x, row = y;
    for (const char byte : store_->stream(entry, back)) {
        const int b = static_cast<signed char>(byte);
        // Both markers are negative, so they must be tested before the general skip case.
        if (b == -127) break;
        if (b == -128) {
            ++row;
            c = x;
            d = x;
        } else if (b < 0) {
            c += -b;
        } else {
            const int dy = wave(d, 4);
            d = (d + 1) % 256;
            // The value is dropped, but the draw still advances the sequence for everything
            // painted later.
            static_cast<void>(std::rand());
            const int dx = wave(e, 6);
            e = (e + (std::rand() & 1)) % 256;
            if (c + dx >= 0 && c + dx < kWidth) put(image, row + dy, c + dx, static_cast<std::uint8_t>(b * 16));
            r = std::max(r, c);
            ++c;
        }
    }
    return r;
}

void CaptchaPainter::specks(Image& image) const {
    for (int k = 0; k < options_.speck_count; ++k) {
        // The highest start is 1511, and 1511 + 74 = 1585 stays below the 1728 pixels, so no
        // bounds check is needed.
        const unsigned i = static_cast<unsigned>(std::rand()) % 1512u;
        for (unsigned offset : {0u, 1u, 2u, 72u, 73u, 74u}) image[i + offset] = 255;
    }
}

void CaptchaPainter::strokes(Image& image) const {
    for (int k = 0; k < options_.stroke_count; ++k) {
        const int column = std::rand() % 57 + 5;
        const int row = std::rand() % 9 + 5;
        const int length = std::rand() % 5 + 2;
        // A start of at most 63 plus five steps of 5 stays in the sine's positive half, so strokes
        // only bend downwards, by 0 to 7 rows.
        int phase = std::rand() & 63;
        for (int j = 0; j < length; ++j) {
            const int dy = wave(phase, 4);
            if (std::rand() % 2 == 0) phase = (phase + 5) % 256;
            put(image, row + dy, column + j, 0);
        }
    }
}

void CaptchaPainter::wavyLine(Image& image) const {
    int phase = std::rand() & 127;
    const int base = std::rand() % 23 + 1;
    for (int i = 0; i <= 70; ++i) {
        const int dy = wave(phase, 4);
        if (std::rand() % 2 == 0) phase = (phase + 5) % 256;
        int row = base + dy;
        // Base 20 with a shift of 5 gives 25, which becomes 21; a row of 23 passes here and is
        // clamped to 22 below.
        if (row >= 24) row = 21;
        // A row of 23 or below 0 would leave the picture: the block is clamped.
        row = std::clamp(row, 0, kHeight - 2);
        for (int r = row; r < row + 2; ++r)
            for (int c = i; c < i + 2; ++c) put(image, r, c, 0);
    }
}

void CaptchaPainter::blur(Image& image) {
    // Works in place because the right and lower neighbours still hold their unblurred values in
    // this scan order. The last two rows and columns are left as they are.
    for (int row = 0; row <= 21; ++row)
        for (int column = 0; column <= 69; ++column) {
            const auto at = [&](int r, int c) { return static_cast<int>(image[static_cast<std::size_t>(r * kWidth + c)]); };
            image[static_cast<std::size_t>(row * kWidth + column)] =
                static_cast<std::uint8_t>((at(row, column) + at(row, column + 1) + at(row + 1, column) + at(row + 1, column + 1)) >> 2);
        }
}
