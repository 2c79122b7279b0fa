// Draws the editions' logos of the main category tab into
// resources/skin/maintab/ (or the skin folder given: `maintab-pics-gen
// <skin folder>`); product.xml names them and the frame loads the current
// edition's logo by file. The build keeps the generated files.
//
// Style: the strip's dark band; a steel-blue emblem with three candles, the
// product name in light text and the edition below it in the edition's
// accent colour.

#include <cstdio>
#include <filesystem>
#include <string>

#include "ui/application.h"
#include "ui/canvas.h"
#include "ui/image.h"

namespace {

namespace fs = std::filesystem;
using plat::Canvas;
using plat::Color;
using plat::Image;
using plat::Rect;

void maintabText(Canvas& c, const Rect& r, const std::wstring& text, Color color, int height, bool bold) {
    plat::Font f;
    f.face = L"微软雅黑";
    f.height = height;
    f.weight = bold ? plat::FW_BOLD : plat::FW_NORMAL;
    c.setFont(f);
    c.setTextColor(color);
    c.setBkMode(plat::BkMode::Transparent);
    c.drawText(text, r, plat::DT_LEFT | plat::DT_VCENTER | plat::DT_SINGLELINE);
}

Image maintabLogo(const std::wstring& edition, Color accentTop, Color accentBottom, Color subtitle) {
    Image img(126, 50);
    img.fill(0, 0);
    Canvas c(img);
    c.setAntialias(true);
    // The emblem: a rounded plate with a vertical gradient, drawn line by line.
    for (int y = 0; y < 30; ++y) {
        const auto mix = [&](int shift) {
            const int a = (accentTop >> shift) & 0xFF, b = (accentBottom >> shift) & 0xFF;
            return a + (b - a) * y / 29;
        };
        const int inset = y < 3 ? 3 - y : y > 26 ? y - 26 : 0;
        c.fillRect(Rect{12 + inset, 10 + y, 42 - inset, 11 + y}, plat::rgb(mix(0), mix(8), mix(16)));
    }
    const struct {
        int x, top, bottom, bodyTop, bodyBottom;
        Color color;
    } candles[] = {{19, 17, 33, 21, 30, plat::rgb(255, 255, 255)},
                   {26, 14, 30, 17, 25, plat::rgb(255, 214, 120)},
                   {33, 19, 35, 24, 31, plat::rgb(255, 255, 255)}};
    for (const auto& k : candles) {
        c.fillRect(Rect{k.x + 1, k.top, k.x + 2, k.bottom}, k.color);
        c.fillRect(Rect{k.x, k.bodyTop, k.x + 3, k.bodyBottom}, k.color);
    }
    maintabText(c, Rect{48, 7, 126, 29}, L"Talvor", plat::rgb(226, 233, 244), 18, true);
    maintabText(c, Rect{48, 28, 126, 43}, edition, subtitle, 12, true);
    return img;
}

bool maintabSave(const fs::path& skin, const std::string& name, const Image& img) {
    const fs::path file = skin / "maintab" / name;
    fs::create_directories(file.parent_path());
    if (img.save(file, "PNG")) return true;
    std::fprintf(stderr, "cannot write %s\n", file.string().c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    plat::Application app(argc, argv);
    const fs::path skin = argc > 1 ? fs::path(argv[1]) : fs::path(MAINTAB_PICS_DEFAULT_OUT);
    bool ok = maintabSave(skin, "logo_standard.png",
                          maintabLogo(L"标准版", plat::rgb(82, 138, 210), plat::rgb(44, 90, 158),
                                      plat::rgb(132, 146, 170)));
    ok = maintabSave(skin, "logo_futures.png",
                     maintabLogo(L"期货版", plat::rgb(214, 150, 62), plat::rgb(160, 98, 30),
                                 plat::rgb(204, 166, 110))) &&
         ok;
    return ok ? 0 : 1;
}
