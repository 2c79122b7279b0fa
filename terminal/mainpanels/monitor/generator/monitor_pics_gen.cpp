// Draws the market monitor's pictures and writes them into
// resources/skin/monitor (or the folder given): the status bar's button
// "市场监控" (market.bmp, magenta where the bar shows through), and the
// dialog's frame (mm_outside.png on the eight border pieces, mm_inside.png
// in the centre). Run `monitor-pics-gen <folder>` after changing a picture
// here; the build copies the kept files into the system data folder's pic/.
//
// Style: the dark terminal: a slate button with a steel-blue rim and light
// text; the dialog a navy frame around the list's own background.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "../../pictures_gen.h"
#include "ui/application.h"
#include "ui/canvas.h"
#include "ui/image.h"

namespace {

namespace fs = std::filesystem;

// The button: a rounded slate plate with a monitor glyph and the caption;
// corners outside the plate in magenta (the bitmap has no alpha).
plat::Image monitorButton() {
    const int w = 78, h = 22;
    plat::Image img(w, h);
    img.fill(plat::rgb(255, 0, 255));
    const double radius = 4.0;
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x) {
            const double cx = std::clamp(x + 0.5, 1 + radius, w - 1 - radius);
            const double cy = std::clamp(y + 0.5, 1 + radius, h - 1 - radius);
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            if (d > radius) continue;
            const double t = static_cast<double>(y) / (h - 1);
            const bool rim = d > radius - 1.0 || y == 1 || y == h - 2;
            if (rim) img.setPixel(x, y, plat::argb(255, 70, 104, 150));
            else img.setPixel(x, y, plat::argb(255, static_cast<int>(46 - 14 * t), static_cast<int>(56 - 16 * t),
                                              static_cast<int>(76 - 20 * t)));
        }
    plat::Canvas dc(img);
    // A small pulse line: the monitor's glyph.
    dc.setPen({plat::PenStyle::Solid, 1, plat::rgb(120, 190, 250)});
    const plat::Point pulse[] = {{6, 11}, {9, 11}, {11, 6}, {13, 16}, {15, 9}, {17, 11}, {19, 11}};
    for (std::size_t i = 1; i < std::size(pulse); ++i) dc.line(pulse[i - 1].x, pulse[i - 1].y, pulse[i].x, pulse[i].y);
    dc.setFont(plat::Font{L"宋体", 12, plat::FW_NORMAL});
    dc.setBkMode(plat::BkMode::Transparent);
    dc.setTextColor(plat::rgb(210, 222, 240));
    dc.drawText(L"市场监控", plat::Rect{22, 0, w - 3, h}, plat::DT_SINGLELINE | plat::DT_VCENTER | plat::DT_CENTER);
    return img;
}

plat::Image monitorSolid(int size, int r, int g, int b) {
    plat::Image img(size, size);
    img.fill(plat::rgb(r, g, b));
    return img;
}

}  // namespace

int main(int argc, char** argv) {
    plat::Application app(argc, argv);
    const fs::path out = argc > 1 ? fs::path(argv[1]) : fs::path(MONITOR_PICS_DEFAULT_OUT);
    bool ok = mainpanels::savePicture(monitorButton(), out / "market.bmp");
    ok = mainpanels::savePicture(monitorSolid(20, 30, 37, 52), out / "mm_outside.png") && ok;
    ok = mainpanels::savePicture(monitorSolid(8, 19, 23, 35), out / "mm_inside.png") && ok;
    return ok ? 0 : 1;
}
