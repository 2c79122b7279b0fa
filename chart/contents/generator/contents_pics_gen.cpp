// Draws the small pictures of the chart header widgets and writes them into
// resources/pic (or the folder given): the close mark of an overlay button
// (s-close-n.png normal, s-close-h.png hot) and the more button of a button
// row (s-more-n.png, s-more-h.png), the separator between groups of command
// bar buttons (line-tab.png: one pixel wide, fading at both ends). Run `contents-pics-gen <folder>` after
// changing a picture here; the build copies the kept files.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "ui/application.h"
#include "ui/image.h"

namespace {

namespace fs = std::filesystem;

plat::Argb rgba(int r, int g, int b, int a = 255) { return plat::argb(a, r, g, b); }

// Coverage of a pixel by a segment of the given width (antialiased).
double cover(double px, double py, double x0, double y0, double x1, double y1, double width) {
    const double dx = x1 - x0, dy = y1 - y0;
    const double t = std::clamp(((px - x0) * dx + (py - y0) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    const double d = std::hypot(px - (x0 + t * dx), py - (y0 + t * dy));
    return std::clamp(width / 2 + 0.5 - d, 0.0, 1.0);
}

plat::Image draw(int w, int h, int r, int g, int b, bool close) {
    plat::Image img(w, h);
    img.fill(0, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            double a;
            if (close) {
                a = std::max(cover(px, py, 3, 3, w - 3, h - 3, 1.6), cover(px, py, w - 3, 3, 3, h - 3, 1.6));
            } else {
                // Two chevrons pointing down: the hidden buttons lie behind.
                a = 0;
                for (double top : {3.0, 7.0}) {
                    a = std::max(a, cover(px, py, 3, top, w / 2.0, top + 3.5, 1.5));
                    a = std::max(a, cover(px, py, w / 2.0, top + 3.5, w - 3, top, 1.5));
                }
            }
            if (a > 0) img.setPixel(x, y, rgba(r, g, b, static_cast<int>(a * 255)));
        }
    return img;
}

plat::Image drawSeparator() {
    plat::Image img(1, 9);
    for (int y = 0; y < 9; ++y) {
        const int fade = std::min(y, 8 - y);
        img.setPixel(0, y, rgba(110, 100, 90, fade >= 2 ? 255 : 90 + fade * 70));
    }
    return img;
}

bool save(const plat::Image& img, const fs::path& file) {
    fs::create_directories(file.parent_path());
    const bool ok = img.save(file);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", file.string().c_str());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    plat::Application app(argc, argv);
    const fs::path out = argc > 1 ? fs::path(argv[1]) : fs::path(CONTENTS_PICS_DEFAULT_OUT);
    bool ok = save(draw(12, 12, 200, 210, 230, true), out / "s-close-n.png");
    ok &= save(draw(12, 12, 240, 72, 72, true), out / "s-close-h.png");
    ok &= save(draw(14, 14, 200, 210, 230, false), out / "s-more-n.png");
    ok &= save(draw(14, 14, 255, 147, 59, false), out / "s-more-h.png");
    ok &= save(drawSeparator(), out / "line-tab.png");
    return ok ? 0 : 1;
}
