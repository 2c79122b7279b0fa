// Draws the pictures of the small UI helpers and writes them into
// resources/smallui (or the folder given):
//   wait.gif       the wait window's spinner: 60 x 60, 8 frames of 13
//                  hundredths of a second, transparent outside its plate
//   pop_bg.png     the notifier's frame, 254 x 176 with alpha: caption bar
//                  with its title, light body for the notice
//   pop_close.png  the notifier's close button, 50 x 22: normal at the left,
//                  pressed at the right
// Run `smallui-pics-gen <folder>` after changing a picture here; the build
// compiles the kept files into the libraries and the program.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ui/application.h"
#include "ui/canvas.h"
#include "ui/image.h"

namespace {

namespace fs = std::filesystem;

// ---- GIF writing ------------------------------------------------------------

struct GifFrame {
    std::vector<std::uint8_t> indexes;  // one palette index per pixel, rows top-down
};

class GifBits {
public:
    explicit GifBits(std::vector<std::uint8_t>& out) : out_(out) {}
    void put(unsigned code, int width) {
        acc_ |= code << bits_;
        bits_ += width;
        while (bits_ >= 8) {
            block_.push_back(static_cast<std::uint8_t>(acc_ & 0xFF));
            acc_ >>= 8;
            bits_ -= 8;
            if (block_.size() == 255) flushBlock();
        }
    }
    void finish() {
        if (bits_ > 0) block_.push_back(static_cast<std::uint8_t>(acc_ & 0xFF));
        acc_ = 0;
        bits_ = 0;
        flushBlock();
        out_.push_back(0);  // block terminator
    }

private:
    void flushBlock() {
        if (block_.empty()) return;
        out_.push_back(static_cast<std::uint8_t>(block_.size()));
        out_.insert(out_.end(), block_.begin(), block_.end());
        block_.clear();
    }
    std::vector<std::uint8_t>& out_;
    std::vector<std::uint8_t> block_;
    unsigned acc_ = 0;
    int bits_ = 0;
};

void put16(std::vector<std::uint8_t>& out, int v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

// An animated GIF with a 256-colour global palette; index 0 is transparent.
// The pixel codes are written as literals with a clear code well before the
// code width would grow, which every decoder reads.
std::vector<std::uint8_t> encodeGif(int w, int h, const std::vector<std::uint32_t>& palette,
                                    const std::vector<GifFrame>& frames, int delayCs) {
    std::vector<std::uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
    put16(out, w);
    put16(out, h);
    out.push_back(0xF7);  // global table of 256 entries
    out.push_back(0);
    out.push_back(0);
    for (int i = 0; i < 256; ++i) {
        const std::uint32_t c = i < static_cast<int>(palette.size()) ? palette[i] : 0;
        out.push_back(static_cast<std::uint8_t>((c >> 16) & 0xFF));
        out.push_back(static_cast<std::uint8_t>((c >> 8) & 0xFF));
        out.push_back(static_cast<std::uint8_t>(c & 0xFF));
    }
    const std::uint8_t loop[] = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0};
    out.insert(out.end(), std::begin(loop), std::end(loop));
    for (const GifFrame& f : frames) {
        // Graphic control: restore to background, transparent index 0.
        out.insert(out.end(), {0x21, 0xF9, 0x04, 0x09});
        put16(out, delayCs);
        out.push_back(0);
        out.push_back(0);
        out.push_back(0x2C);
        put16(out, 0);
        put16(out, 0);
        put16(out, w);
        put16(out, h);
        out.push_back(0);
        out.push_back(8);  // minimum code size
        GifBits bits(out);
        constexpr unsigned kClear = 256, kEnd = 257;
        int sinceClear = 0;
        bits.put(kClear, 9);
        for (std::uint8_t px : f.indexes) {
            if (sinceClear == 250) {
                bits.put(kClear, 9);
                sinceClear = 0;
            }
            bits.put(px, 9);
            ++sinceClear;
        }
        bits.put(kEnd, 9);
        bits.finish();
    }
    out.push_back(0x3B);
    return out;
}

// ---- The spinner ----------------------------------------------------------

double spinnerRoundedCover(double px, double py, double size, double radius) {
    const double cx = std::clamp(px, radius, size - radius), cy = std::clamp(py, radius, size - radius);
    return std::clamp(radius + 0.5 - std::hypot(px - cx, py - cy), 0.0, 1.0);
}

bool writeWaitGif(const fs::path& file) {
    constexpr int kSize = 60, kFrames = 8, kDots = 8;
    // Palette: 0 transparent, 1 plate, 2 plate edge, 3.. dot shades from dim to bright.
    std::vector<std::uint32_t> palette = {0x000000, 0x1E2228, 0x3A4250};
    constexpr int kShades = 8;
    for (int s = 0; s < kShades; ++s) {
        const double t = s / double(kShades - 1);
        const int r = static_cast<int>(70 + t * (255 - 70)), g = static_cast<int>(62 + t * (166 - 62)),
                  b = static_cast<int>(56 + t * (48 - 56));
        palette.push_back(static_cast<std::uint32_t>((r << 16) | (g << 8) | b));
    }
    std::vector<GifFrame> frames(kFrames);
    for (int f = 0; f < kFrames; ++f) {
        GifFrame& frame = frames[f];
        frame.indexes.assign(kSize * kSize, 0);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const double px = x + 0.5, py = y + 0.5;
                const double plate = spinnerRoundedCover(px, py, kSize, 11);
                if (plate < 0.5) continue;
                const bool edge = plate < 1.0 || x == 0 || y == 0 || x == kSize - 1 || y == kSize - 1;
                std::uint8_t idx = edge ? 2 : 1;
                for (int d = 0; d < kDots; ++d) {
                    const double angle = -M_PI / 2 + d * 2 * M_PI / kDots;
                    const double dx = 30 + 17 * std::cos(angle), dy = 30 + 17 * std::sin(angle);
                    if (std::hypot(px - dx, py - dy) <= 4.6) {
                        // The lead dot of this frame is brightest; the ones behind it fade.
                        const int behind = (f - d + kDots) % kDots;
                        idx = static_cast<std::uint8_t>(3 + std::max(0, kShades - 1 - behind * 2));
                    }
                }
                frame.indexes[y * kSize + x] = idx;
            }
    }
    const std::vector<std::uint8_t> bytes = encodeGif(kSize, kSize, palette, frames, 13);
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const bool ok = static_cast<bool>(out);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", file.string().c_str());
    return ok;
}

// ---- The notifier -----------------------------------------------------------

bool savePicture(const plat::Image& img, const fs::path& file) {
    fs::create_directories(file.parent_path());
    const bool ok = img.save(file);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", file.string().c_str());
    return ok;
}

plat::Image drawPopBackground() {
    constexpr int w = 254, h = 176, caption = 30;
    plat::Image img(w, h);
    img.fill(0, 0);
    // Rounded outline with a soft corner: alpha from the distance to the shape.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double px = x + 0.5, py = y + 0.5, r = 5;
            const double cx = std::clamp(px, r, w - r), cy = std::clamp(py, r, h - r);
            const double cover = std::clamp(r + 0.5 - std::hypot(px - cx, py - cy), 0.0, 1.0);
            if (cover <= 0) continue;
            int cr, cg, cb;
            if (y < caption) {
                const double t = y / double(caption);
                cr = static_cast<int>(46 - t * 10), cg = static_cast<int>(52 - t * 10), cb = static_cast<int>(62 - t * 10);
            } else {
                cr = 240, cg = 242, cb = 246;
            }
            const bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1 || cover < 1.0;
            if (edge) cr = 70, cg = 78, cb = 92;
            img.setPixel(x, y, plat::argb(static_cast<int>(cover * 255), cr, cg, cb));
        }
    plat::Canvas dc(img);
    dc.fillRect({1, caption, w - 1, caption + 1}, plat::rgb(232, 140, 40));  // accent under the caption
    dc.setBkMode(plat::BkMode::Transparent);
    dc.setFont(plat::Font{L"微软雅黑", 13, plat::FW_BOLD});
    dc.setTextColor(plat::rgb(236, 238, 242));
    dc.drawText(L"资讯提醒", plat::Rect{12, 0, w - 40, caption}, plat::DT_LEFT | plat::DT_VCENTER | plat::DT_SINGLELINE);
    // A thin rule above the closing margin of the body.
    dc.fillRect({15, h - 10, w - 15, h - 9}, plat::rgb(214, 218, 226));
    return img;
}

plat::Image drawPopClose() {
    plat::Image img(50, 22);
    img.fill(0, 0);
    for (int half = 0; half < 2; ++half) {
        const int ox = half * 25;
        if (half == 1)
            for (int y = 3; y < 19; ++y)
                for (int x = 3; x < 22; ++x) img.setPixel(ox + x, y, plat::argb(255, 200, 60, 50));
        for (int y = 0; y < 22; ++y)
            for (int x = 0; x < 25; ++x) {
                const double px = x + 0.5, py = y + 0.5;
                auto seg = [&](double x0, double y0, double x1, double y1) {
                    const double dx = x1 - x0, dy = y1 - y0;
                    const double t = std::clamp(((px - x0) * dx + (py - y0) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
                    return std::clamp(1.6 / 2 + 0.5 - std::hypot(px - (x0 + t * dx), py - (y0 + t * dy)), 0.0, 1.0);
                };
                const double a = std::max(seg(8, 7, 17, 16), seg(17, 7, 8, 16));
                if (a <= 0) continue;
                const plat::Argb under = img.pixel(ox + x, y);
                const int ua = (under >> 24) & 0xFF;
                const int alpha = std::max(ua, static_cast<int>(a * 255));
                img.setPixel(ox + x, y, plat::argb(alpha, 236, 238, 242));
            }
    }
    return img;
}

}  // namespace

int main(int argc, char** argv) {
    plat::Application app(argc, argv);
    const fs::path out = argc > 1 ? fs::path(argv[1]) : fs::path(SMALLUI_PICS_DEFAULT_OUT);
    bool ok = writeWaitGif(out / "wait.gif");
    ok = savePicture(drawPopBackground(), out / "pop_bg.png") && ok;
    ok = savePicture(drawPopClose(), out / "pop_close.png") && ok;
    return ok ? 0 : 1;
}
