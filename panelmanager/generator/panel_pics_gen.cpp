// Draws the pictures a page lays out besides its contents and writes them
// into resources/pic (or the folder given): the expand bands of a pane
// ("telescopicbg.png" right, "telescopicbg-h.png" top and bottom), their
// arrows ("telescopic-l/-r.png" left and right, "telescopic-t/-m.png" up
// and down), the skinned cut lines ("line-v.png", "line-h.png") and the
// page's side borders ("boder-l.png", "boder-r.png"), in the dark theme's
// colours. Bands, lines and borders are stretched along their length; the
// arrows are drawn at their own size in the middle of their band (9 pixels
// across). Run `panel-pics-gen <folder>` after changing a picture here; the
// build copies the kept files.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "ui/application.h"
#include "ui/image.h"

namespace {

constexpr int kBand = 9;     // the thickness of an expand band
constexpr int kLength = 32;  // the length of a stretched picture
constexpr int kGrip = 40;    // the length of an arrow's grip

struct Rgb {
    int r, g, b;
};
constexpr Rgb kBody{24, 28, 35};
constexpr Rgb kGround{14, 17, 23};
constexpr Rgb kEdge{52, 62, 80};
constexpr Rgb kGripFill{40, 48, 62};
constexpr Rgb kArrow{150, 160, 178};

plat::Argb argbOf(Rgb c) { return plat::argb(255, c.r, c.g, c.b); }

// A picture `across` pixels thick and `along` long, vertical when `vertical`;
// `colour` gives the colour at (position across, position along).
plat::Image draw(bool vertical, int across, int along, const std::function<Rgb(int, int)>& colour) {
    plat::Image img(vertical ? across : along, vertical ? along : across);
    for (int a = 0; a < across; ++a)
        for (int l = 0; l < along; ++l) img.setPixel(vertical ? a : l, vertical ? l : a, argbOf(colour(a, l)));
    return img;
}

plat::Image band(bool vertical) {
    return draw(vertical, kBand, kLength, [](int a, int) { return a == 0 || a == kBand - 1 ? kEdge : kBody; });
}

// A grip with a small triangle pointing to the lower coordinate across the
// band (`towardsStart`) or to the higher; the triangle's tip is in the
// middle of the grip's length.
plat::Image arrow(bool vertical, bool towardsStart) {
    return draw(vertical, kBand, kGrip, [=](int a, int l) {
        if (a == 0 || a == kBand - 1 || l == 0 || l == kGrip - 1) return kEdge;
        const int depth = towardsStart ? a - 2 : kBand - 3 - a;  // 0 at the tip, 4 at the base
        const int half = kGrip / 2;
        if (depth >= 0 && depth <= 4 && std::abs(l - half) <= depth) return kArrow;
        return kGripFill;
    });
}

plat::Image line(bool vertical) {
    return draw(vertical, 2, kLength, [](int a, int) { return a == 0 ? kGround : kEdge; });
}

plat::Image border(bool left) {
    constexpr int kWidth = 4;
    return draw(true, kWidth, kLength, [=](int a, int) {
        const int inner = left ? kWidth - 1 - a : a;  // 0 next to the page
        return inner == 0 ? kEdge : inner == 1 ? kBody : kGround;
    });
}

}  // namespace

int main(int argc, char** argv) {
    plat::Application app(argc, argv);
    namespace fs = std::filesystem;
#ifdef PANEL_PICS_DEFAULT_OUT
    fs::path out = argc > 1 ? fs::path(argv[1]) : fs::path(PANEL_PICS_DEFAULT_OUT);
#else
    fs::path out = argc > 1 ? fs::path(argv[1]) : fs::path(".");
#endif
    fs::create_directories(out);
    const struct {
        const char* file;
        plat::Image picture;
    } pictures[] = {
        {"telescopicbg.png", band(true)},         {"telescopicbg-h.png", band(false)},
        {"telescopic-l.png", arrow(true, true)},  {"telescopic-r.png", arrow(true, false)},
        {"telescopic-t.png", arrow(false, true)}, {"telescopic-m.png", arrow(false, false)},
        {"line-v.png", line(true)},               {"line-h.png", line(false)},
        {"boder-l.png", border(true)},            {"boder-r.png", border(false)},
    };
    for (const auto& p : pictures)
        if (!p.picture.save(out / p.file)) {
            std::fprintf(stderr, "cannot write %s\n", (out / p.file).string().c_str());
            return 1;
        }
    return 0;
}
