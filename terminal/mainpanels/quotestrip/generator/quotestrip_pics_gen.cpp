// Draws the status-bar quote strip's pictures and writes them into
// resources/skin/quotestrip (or the folder given): the change column's
// background plate (status-fbg.png, stretched over the change text) and
// the rise and fall arrows (arrow-red.png, arrow-green.png). Run
// `quotestrip-pics-gen <folder>` after changing a picture here; the build
// copies the kept files into the system data folder's pic/.
//
// Style: the dark terminal: a slate plate a shade lighter than the status
// bar; red rises, green falls.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "../../pictures_gen.h"
#include "ui/application.h"
#include "ui/image.h"

namespace {

namespace fs = std::filesystem;

// A plate with rounded ends, a vertical slate gradient and a faint rim.
plat::Image quotestripPlate(int w, int h) {
    plat::Image img(w, h);
    img.fill(0, 0);
    const double radius = 3.0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double cx = std::clamp(x + 0.5, radius, w - radius), cy = std::clamp(y + 0.5, radius, h - radius);
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            const double cover = std::clamp(radius + 0.5 - d, 0.0, 1.0);
            if (cover <= 0) continue;
            const double t = static_cast<double>(y) / (h - 1);
            const bool rim = d > radius - 1.2 || y == 0 || y == h - 1;
            const int r = rim ? 58 : static_cast<int>(40 - 8 * t);
            const int g = rim ? 66 : static_cast<int>(46 - 9 * t);
            const int b = rim ? 84 : static_cast<int>(60 - 11 * t);
            img.setPixel(x, y, plat::argb(static_cast<int>(255 * cover), r, g, b));
        }
    return img;
}

// A filled triangle pointing up (rise) or down (fall), antialiased by
// sampling each pixel 4 x 4 times.
plat::Image quotestripArrow(bool up, int r, int g, int b) {
    const int w = 9, h = 10;
    plat::Image img(w, h);
    img.fill(0, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int inside = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    const double px = x + (sx + 0.5) / 4, py = y + (sy + 0.5) / 4;
                    // Head: a triangle over the upper 6 pixels; shaft 3 wide below.
                    const double fy = up ? py : h - py;
                    const bool head = fy >= 0.5 && fy <= 6.0 && std::abs(px - w / 2.0) <= (fy - 0.5) * (w / 2.0) / 5.5;
                    const bool shaft = fy > 6.0 && fy <= h - 0.5 && std::abs(px - w / 2.0) <= 1.6;
                    inside += head || shaft;
                }
            if (inside) img.setPixel(x, y, plat::argb(inside * 255 / 16, r, g, b));
        }
    return img;
}

}  // namespace

int main(int argc, char** argv) {
    plat::Application app(argc, argv);
    const fs::path out = argc > 1 ? fs::path(argv[1]) : fs::path(QUOTESTRIP_PICS_DEFAULT_OUT);
    bool ok = mainpanels::savePicture(quotestripPlate(16, 16), out / "status-fbg.png");
    ok = mainpanels::savePicture(quotestripArrow(true, 240, 72, 72), out / "arrow-red.png") && ok;
    ok = mainpanels::savePicture(quotestripArrow(false, 38, 196, 106), out / "arrow-green.png") && ok;
    return ok ? 0 : 1;
}
