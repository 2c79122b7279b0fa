// Draws the broker dialogs' pictures and writes them into resources/skin/
// brokers (or the folder given): the broker mark of the wizard's pages
// (wizard_broker.png: a steel-blue tile with a small candlestick chart) and
// the done mark of its last page (wizard_done.png: a green disc with a
// white tick). Run `brokers-pics-gen <folder>` after changing a picture
// here; the build copies the kept files.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "../../pictures_gen.h"
#include "ui/application.h"
#include "ui/image.h"

namespace {

namespace fs = std::filesystem;

constexpr int kBrokersMarkSize = 40;

double brokersClamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// Coverage of a pixel by a segment of the given width (antialiased).
double brokersSegment(double px, double py, double x0, double y0, double x1, double y1, double width) {
    const double dx = x1 - x0, dy = y1 - y0;
    const double t = brokersClamp01(((px - x0) * dx + (py - y0) * dy) / (dx * dx + dy * dy));
    return brokersClamp01(width / 2 + 0.5 - std::hypot(px - (x0 + t * dx), py - (y0 + t * dy)));
}

// Coverage of a pixel by a rounded rectangle.
double brokersRoundRect(double px, double py, double l, double t, double r, double b, double radius) {
    const double cx = std::clamp(px, l + radius, r - radius), cy = std::clamp(py, t + radius, b - radius);
    return brokersClamp01(radius + 0.5 - std::hypot(px - cx, py - cy));
}

struct BrokersColor {
    double r, g, b;
};

// Paints `c` with coverage `a` over the pixel.
void brokersBlend(plat::Image& img, int x, int y, BrokersColor c, double a) {
    if (a <= 0) return;
    const plat::Argb old = img.pixel(x, y);
    const double oa = ((old >> 24) & 0xFF) / 255.0;
    const double na = a + oa * (1 - a);
    auto channel = [&](double src, int shift) {
        const double dst = (old >> shift) & 0xFF;
        return static_cast<int>(std::lround((src * a + dst * oa * (1 - a)) / na));
    };
    img.setPixel(x, y, plat::argb(static_cast<int>(std::lround(na * 255)), channel(c.r, 16), channel(c.g, 8), channel(c.b, 0)));
}

plat::Image brokersBrokerMark() {
    const int n = kBrokersMarkSize;
    plat::Image img(n, n);
    img.fill(0, 0);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            const double t = py / n;
            brokersBlend(img, x, y, {52 - 20 * t, 96 - 30 * t, 160 - 40 * t}, brokersRoundRect(px, py, 1, 1, n - 1, n - 1, 7));
            // A lighter rim at the top.
            if (y == 2) brokersBlend(img, x, y, {120, 160, 220}, 0.35 * brokersRoundRect(px, py, 1, 1, n - 1, n - 1, 7));
            // Three candles: wicks, then bodies (red rises, green falls).
            struct Candle {
                double x, wickTop, wickBottom, bodyTop, bodyBottom;
                BrokersColor colour;
            };
            const Candle candles[] = {{11, 20, 33, 24, 31, {64, 200, 120}},
                                      {20, 12, 29, 15, 25, {240, 72, 72}},
                                      {29, 7, 22, 9, 18, {240, 72, 72}}};
            for (const Candle& c : candles) {
                brokersBlend(img, x, y, {235, 240, 248}, brokersSegment(px, py, c.x, c.wickTop, c.x, c.wickBottom, 1.4));
                brokersBlend(img, x, y, c.colour,
                             brokersRoundRect(px, py, c.x - 3, c.bodyTop, c.x + 3, c.bodyBottom, 1));
            }
        }
    }
    return img;
}

plat::Image brokersDoneMark() {
    const int n = kBrokersMarkSize;
    plat::Image img(n, n);
    img.fill(0, 0);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            const double d = std::hypot(px - n / 2.0, py - n / 2.0);
            const double t = py / n;
            brokersBlend(img, x, y, {46 - 10 * t, 170 - 40 * t, 96 - 20 * t}, brokersClamp01(n / 2.0 - 1 + 0.5 - d));
            const double tick = std::max(brokersSegment(px, py, 11, 21, 17.5, 27.5, 3.6),
                                         brokersSegment(px, py, 17.5, 27.5, 29.5, 13.5, 3.6));
            brokersBlend(img, x, y, {255, 255, 255}, tick);
        }
    }
    return img;
}

}  // namespace

int main(int argc, char** argv) {
    plat::Application app(argc, argv);
    const fs::path out = argc > 1 ? fs::path(argv[1]) : fs::path(BROKERS_PICS_DEFAULT_OUT);
    bool ok = mainpanels::savePicture(brokersBrokerMark(), out / "wizard_broker.png");
    ok &= mainpanels::savePicture(brokersDoneMark(), out / "wizard_done.png");
    return ok ? 0 : 1;
}
