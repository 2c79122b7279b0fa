// Draws the pictures of the fund-flow and breakeven panes and writes them
// into resources/pic (or the folder given): the two tabs of the breakeven
// label strip, each plain and selected (BEarn.png, BEarn_S.png, BLoss.png,
// BLoss_S.png: a dark tab, the selected one lit from below in red for the
// profitable trades and green for the loss-making ones), and the inflow and
// outflow bars of the fund-flow view (FundFlow_I.png red, FundFlow_O.png
// green, shaded across like a cylinder). Run `fundflow-pics-gen <folder>`
// after changing a picture here; the build copies the kept files.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "ui/application.h"
#include "ui/image.h"

namespace {

namespace fs = std::filesystem;

int mix(int a, int b, double t) { return static_cast<int>(std::lround(a + (b - a) * t)); }

// A tab 170x26: a dark vertical gradient with a one-pixel frame; a selected
// tab carries a glow and a bright bar of its accent along its bottom edge.
plat::Image drawTab(bool selected, int r, int g, int b) {
    const int w = 170, h = 26;
    plat::Image img(w, h);
    for (int y = 0; y < h; ++y) {
        const double t = static_cast<double>(y) / (h - 1);
        for (int x = 0; x < w; ++x) {
            int cr = mix(34, 18, t), cg = mix(38, 20, t), cb = mix(48, 26, t);
            if (selected) {
                const double glow = std::pow(t, 2.2) * 0.45;
                cr = mix(cr, r, glow);
                cg = mix(cg, g, glow);
                cb = mix(cb, b, glow);
            }
            const bool frame = x == 0 || x == w - 1 || y == 0;
            if (frame) cr = 62, cg = 66, cb = 78;
            if (selected && y >= h - 3) cr = r, cg = g, cb = b;
            img.setPixel(x, y, plat::argb(255, cr, cg, cb));
        }
    }
    return img;
}

// A bar 25x120, shaded across: brightest a third of the way in.
plat::Image drawBar(int r, int g, int b) {
    const int w = 25, h = 120;
    plat::Image img(w, h);
    for (int x = 0; x < w; ++x) {
        const double d = std::fabs((x + 0.5) / w - 0.35) / 0.65;
        const double light = 1.0 - 0.55 * std::clamp(d, 0.0, 1.0);
        for (int y = 0; y < h; ++y)
            img.setPixel(x, y,
                         plat::argb(255, std::min(255, static_cast<int>(r * light + 40 * (1 - d) * (1 - d))),
                                    std::min(255, static_cast<int>(g * light + 40 * (1 - d) * (1 - d))),
                                    std::min(255, static_cast<int>(b * light + 40 * (1 - d) * (1 - d)))));
    }
    return img;
}

bool savePicture(const plat::Image& img, const fs::path& file) {
    if (img.save(file, "PNG")) return true;
    std::fprintf(stderr, "cannot write %s\n", file.string().c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    plat::Application app(argc, argv);
    const fs::path out = argc > 1 ? fs::path(argv[1]) : fs::path(FUNDFLOW_PICS_DEFAULT_OUT);
    bool ok = savePicture(drawTab(false, 0, 0, 0), out / "BEarn.png");
    ok &= savePicture(drawTab(true, 232, 64, 64), out / "BEarn_S.png");
    ok &= savePicture(drawTab(false, 0, 0, 0), out / "BLoss.png");
    ok &= savePicture(drawTab(true, 48, 200, 96), out / "BLoss_S.png");
    ok &= savePicture(drawBar(226, 48, 48), out / "FundFlow_I.png");
    ok &= savePicture(drawBar(40, 190, 80), out / "FundFlow_O.png");
    return ok ? 0 : 1;
}
