// Draws the keyboard spirit's picture and writes it into resources/skin/spirit
// (or the folder given): the background of the picker's edit box
// (KeyBordFairyBG.png, 207 x 22), a deep slate field with a soft top
// light and a small magnifier at the right end. Run `spirit-pics-gen
// <folder>` after changing it here; the build copies the kept file into
// the system data folder's pictures.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "../../pictures_gen.h"
#include "ui/application.h"
#include "ui/image.h"

namespace {

namespace fs = std::filesystem;

int spiritMix(int a, int b, double t) { return static_cast<int>(std::lround(a + (b - a) * t)); }

plat::Argb spiritBlend(plat::Argb under, int r, int g, int b, double cover) {
    const int ur = (under >> 16) & 0xFF, ug = (under >> 8) & 0xFF, ub = under & 0xFF;
    return plat::argb(255, spiritMix(ur, r, cover), spiritMix(ug, g, cover), spiritMix(ub, b, cover));
}

plat::Image spiritEditBackground(int w, int h) {
    plat::Image img(w, h);
    for (int y = 0; y < h; ++y) {
        const double t = static_cast<double>(y) / (h - 1);
        const int r = spiritMix(26, 14, t), g = spiritMix(33, 19, t), b = spiritMix(46, 28, t);
        for (int x = 0; x < w; ++x) img.setPixel(x, y, plat::argb(255, r, g, b));
    }
    // The magnifier: a ring and a handle, antialiased, in the muted text blue.
    const double cx = w - 16.5, cy = h / 2.0 - 1.5, radius = 3.6;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            const double ring = std::clamp(1.0 - std::abs(std::hypot(px - cx, py - cy) - radius) / 0.9, 0.0, 1.0);
            // Handle from the ring's lower right, 45 degrees down.
            const double hx0 = cx + radius * 0.72, hy0 = cy + radius * 0.72, len = 3.6;
            const double t = std::clamp(((px - hx0) + (py - hy0)) / (2 * len), 0.0, 1.0);
            const double dx = px - (hx0 + t * len), dy = py - (hy0 + t * len);
            const double handle = std::clamp(1.3 - std::hypot(dx, dy), 0.0, 1.0);
            const double cover = std::max(ring, handle);
            if (cover > 0) img.setPixel(x, y, spiritBlend(img.pixel(x, y), 132, 150, 182, cover));
        }
    return img;
}

}  // namespace

int main(int argc, char** argv) {
    plat::Application app(argc, argv);
    const fs::path out = argc > 1 ? fs::path(argv[1]) : fs::path(SPIRIT_PICS_DEFAULT_OUT);
    return mainpanels::savePicture(spiritEditBackground(207, 22), out / "KeyBordFairyBG.png") ? 0 : 1;
}
