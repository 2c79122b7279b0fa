// Draws the news line's band and writes it into resources/skin/news (or the
// folder given): the left cap, the stretchable middle and the right cap
// (new-bg-l.png, new-bg-c.png, new-bg-r.png). Run `news-pics-gen <folder>`
// after changing the band here; the build copies the kept files into the
// system data folder's pic/.
//
// Style: a recessed slate band, a hairline of steel blue along its top,
// matching the status bar's dark gradient.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "../../pictures_gen.h"
#include "ui/application.h"
#include "ui/image.h"

namespace {

namespace fs = std::filesystem;

constexpr int kNewsBandHeight = 24;
constexpr int kNewsCapWidth = 6;

int newsMix(int a, int b, double t) { return static_cast<int>(std::lround(a + (b - a) * t)); }

// One column of the band at distance `edge` (pixels, fractional) from the
// rounded end; a full column lies 3 or more pixels inside.
plat::Argb newsBandPixel(int y, double coverage) {
    const double t = static_cast<double>(y) / (kNewsBandHeight - 1);
    int r = newsMix(14, 22, t), g = newsMix(17, 27, t), b = newsMix(23, 36, t);
    if (y == 0) r = 38, g = 52, b = 76;                      // top hairline
    if (y == kNewsBandHeight - 1) r = 44, g = 50, b = 62;    // bottom light edge
    const int a = static_cast<int>(std::lround(255 * std::clamp(coverage, 0.0, 1.0)));
    return plat::argb(a, r, g, b);
}

// Coverage of pixel (x, y) by a rounded rectangle's end of radius 4.
double newsCapCoverage(double x, double y, bool left) {
    constexpr double radius = 4.0;
    const double cx = left ? radius : kNewsCapWidth - radius;
    const double px = x + 0.5, py = y + 0.5;
    const bool inCorner = (left ? px < cx : px > cx) && (py < radius || py > kNewsBandHeight - radius);
    if (!inCorner) return 1.0;
    const double cy = py < radius ? radius : kNewsBandHeight - radius;
    return radius + 0.5 - std::hypot(px - cx, py - cy);
}

plat::Image newsCap(bool left) {
    plat::Image img(kNewsCapWidth, kNewsBandHeight);
    img.fill(0, 0);
    for (int y = 0; y < kNewsBandHeight; ++y)
        for (int x = 0; x < kNewsCapWidth; ++x) img.setPixel(x, y, newsBandPixel(y, newsCapCoverage(x, y, left)));
    return img;
}

plat::Image newsCentre() {
    plat::Image img(8, kNewsBandHeight);
    for (int y = 0; y < kNewsBandHeight; ++y)
        for (int x = 0; x < 8; ++x) img.setPixel(x, y, newsBandPixel(y, 1.0));
    return img;
}

}  // namespace

int main(int argc, char** argv) {
    plat::Application app(argc, argv);
    const fs::path out = argc > 1 ? fs::path(argv[1]) : fs::path(NEWS_PICS_DEFAULT_OUT);
    bool ok = true;
    ok &= mainpanels::savePicture(newsCap(true), out / "new-bg-l.png");
    ok &= mainpanels::savePicture(newsCentre(), out / "new-bg-c.png");
    ok &= mainpanels::savePicture(newsCap(false), out / "new-bg-r.png");
    return ok ? 0 : 1;
}
