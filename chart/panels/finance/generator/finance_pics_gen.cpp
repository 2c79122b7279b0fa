// Draws the picture bars of the analysis panes and writes them into
// resources/pic (or the folder given): profit.png (blue), cash.png
// (orange) and eps.png (purple), each a column lit from its left side and
// fading slightly towards the bottom, stretched by the panes to any size.
// Run `finance-pics-gen <folder>` after changing a picture here; the build
// copies the kept files.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "ui/application.h"
#include "ui/image.h"

namespace {

plat::Image drawFinanceBar(int r, int g, int b) {
    constexpr int kWidth = 20, kHeight = 120;
    plat::Image img(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // A rounded column: bright left of centre, darker at both edges.
            const double u = (x + 0.5) / kWidth;
            const double light = 0.62 + 0.5 * std::exp(-std::pow((u - 0.35) / 0.22, 2)) - 0.18 * std::pow(2 * u - 1, 4);
            const double fade = 1.0 - 0.25 * (static_cast<double>(y) / kHeight);
            const double k = std::clamp(light * fade, 0.0, 1.35);
            const auto channel = [k](int c) { return std::clamp(static_cast<int>(c * k + (k > 1 ? (k - 1) * 120 : 0)), 0, 255); };
            const bool edge = x == 0 || x == kWidth - 1 || y == 0;
            const int a = edge ? 200 : 255;
            img.setPixel(x, y, plat::argb(a, channel(r), channel(g), channel(b)));
        }
    return img;
}

}  // namespace

int main(int argc, char** argv) {
    plat::Application app(argc, argv);
    namespace fs = std::filesystem;
#ifdef FINANCE_PICS_DEFAULT_OUT
    fs::path out = argc > 1 ? fs::path(argv[1]) : fs::path(FINANCE_PICS_DEFAULT_OUT);
#else
    fs::path out = argc > 1 ? fs::path(argv[1]) : fs::path(".");
#endif
    fs::create_directories(out);
    const struct {
        const char* file;
        int r, g, b;
    } pictures[] = {{"profit.png", 41, 163, 222}, {"cash.png", 214, 142, 14}, {"eps.png", 177, 58, 226}};
    for (const auto& p : pictures)
        if (!drawFinanceBar(p.r, p.g, p.b).save(out / p.file)) {
            std::fprintf(stderr, "cannot write %s\n", (out / p.file).string().c_str());
            return 1;
        }
    return 0;
}
