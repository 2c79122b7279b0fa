// Draws the single-stock panel's pictures and writes them into resources/pic
// (or the folder given): the pasted background (sglstk_bk.png), the
// highlight strip's left end, right end and middle (sglstk_l/r/c.png, also
// the title strip), the add button and its block-menu arrow (add.png,
// addslfgrp-arrow.png) and the rise and fall marks (sglstk-icon1.png,
// sglstk-icon2.png). Run `form-pics-gen <folder>` after changing a picture
// here; the build copies the kept files.
//
// Style: the terminal's dark slate panels with a steel-blue accent; red
// rises, green falls.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "ui/application.h"
#include "ui/image.h"

namespace {

namespace fs = std::filesystem;

plat::Argb formRgba(int r, int g, int b, int a = 255) { return plat::argb(a, r, g, b); }

int mix(int a, int b, double t) { return static_cast<int>(std::lround(a + (b - a) * t)); }

// Coverage of a pixel by a segment of the given width (antialiased).
double formCover(double px, double py, double x0, double y0, double x1, double y1, double width) {
    const double dx = x1 - x0, dy = y1 - y0;
    const double t = std::clamp(((px - x0) * dx + (py - y0) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    const double d = std::hypot(px - (x0 + t * dx), py - (y0 + t * dy));
    return std::clamp(width / 2 + 0.5 - d, 0.0, 1.0);
}

bool formSave(const plat::Image& img, const fs::path& file) {
    fs::create_directories(file.parent_path());
    const bool ok = img.save(file);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", file.string().c_str());
    return ok;
}

// The pasted background: a vertical slate gradient with a faint top glow.
plat::Image background(int w, int h) {
    plat::Image img(w, h);
    for (int y = 0; y < h; ++y) {
        const double t = static_cast<double>(y) / (h - 1);
        const int r = mix(22, 14, t), g = mix(28, 18, t), b = mix(40, 26, t);
        for (int x = 0; x < w; ++x) img.setPixel(x, y, formRgba(r, g, b));
    }
    for (int x = 0; x < w; ++x) img.setPixel(x, 0, formRgba(44, 58, 84));
    return img;
}

// The highlight strip: a blue-slate band, the ends rounded, the left end
// with an accent bar.
plat::Image strip(int w, int h, int part) {
    plat::Image img(w, h);
    img.fill(0, 0);
    const double radius = 4.0;
    for (int y = 0; y < h; ++y) {
        const double t = static_cast<double>(y) / (h - 1);
        const int r = mix(40, 24, t), g = mix(58, 34, t), b = mix(92, 56, t);
        for (int x = 0; x < w; ++x) {
            double a = 1.0;
            const double px = x + 0.5, py = y + 0.5;
            const auto corner = [&](double cx, double cy) {
                const double d = std::hypot(px - cx, py - cy);
                return std::clamp(radius + 0.5 - d, 0.0, 1.0);
            };
            if (part == 0 && px < radius && py < radius) a = corner(radius, radius);
            if (part == 0 && px < radius && py > h - radius) a = corner(radius, h - radius);
            if (part == 1 && px > w - radius && py < radius) a = corner(w - radius, radius);
            if (part == 1 && px > w - radius && py > h - radius) a = corner(w - radius, h - radius);
            int cr = r, cg = g, cb = b;
            if (y == 0) cr = 70, cg = 96, cb = 140;
            if (part == 0 && x >= 3 && x < 6 && y >= 5 && y < h - 5) cr = 232, cg = 200, cb = 110;
            if (a > 0) img.setPixel(x, y, formRgba(cr, cg, cb, static_cast<int>(a * 255)));
        }
    }
    return img;
}

// The add button: a plus in a rounded outline.
plat::Image addButton() {
    const int s = 16;
    plat::Image img(s, s);
    img.fill(0, 0);
    for (int y = 0; y < s; ++y)
        for (int x = 0; x < s; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            const double ring = std::max({formCover(px, py, 2, 2, 14, 2, 1.2), formCover(px, py, 14, 2, 14, 14, 1.2),
                                          formCover(px, py, 14, 14, 2, 14, 1.2), formCover(px, py, 2, 14, 2, 2, 1.2)});
            const double plus = std::max(formCover(px, py, 5, 8, 11, 8, 1.8), formCover(px, py, 8, 5, 8, 11, 1.8));
            if (plus > 0)
                img.setPixel(x, y, formRgba(232, 200, 110, static_cast<int>(plus * 255)));
            else if (ring > 0)
                img.setPixel(x, y, formRgba(96, 132, 188, static_cast<int>(ring * 255)));
        }
    return img;
}

// The block-menu arrow: a small down chevron.
plat::Image menuArrow() {
    const int w = 10, h = 16;
    plat::Image img(w, h);
    img.fill(0, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            const double a = std::max(formCover(px, py, 2, 6.5, 5, 9.5, 1.5), formCover(px, py, 5, 9.5, 8, 6.5, 1.5));
            if (a > 0) img.setPixel(x, y, formRgba(150, 176, 214, static_cast<int>(a * 255)));
        }
    return img;
}

// A filled triangle pointing up (rise) or down (fall).
plat::Image mark(bool rise) {
    const int w = 11, h = 12;
    plat::Image img(w, h);
    img.fill(0, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double a = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    const double px = x + (sx + 0.5) / 4, py = y + (sy + 0.5) / 4;
                    const double v = rise ? (py - 2) / 8 : (10 - py) / 8;  // 0 at the tip, 1 at the base
                    if (v < 0 || v > 1) continue;
                    if (std::fabs(px - 5.5) <= v * 5) a += 1.0 / 16;
                }
            if (a > 0)
                img.setPixel(x, y, rise ? formRgba(240, 72, 72, static_cast<int>(a * 255))
                                        : formRgba(38, 196, 106, static_cast<int>(a * 255)));
        }
    return img;
}

}  // namespace

int main(int argc, char** argv) {
    plat::Application app(argc, argv);
    const fs::path out = argc > 1 ? fs::path(argv[1]) : fs::path(FORM_PICS_DEFAULT_OUT);
    bool ok = true;
    ok &= formSave(background(240, 176), out / "sglstk_bk.png");
    ok &= formSave(strip(12, 26, 0), out / "sglstk_l.png");
    ok &= formSave(strip(8, 26, 1), out / "sglstk_r.png");
    ok &= formSave(strip(8, 26, 2), out / "sglstk_c.png");
    ok &= formSave(addButton(), out / "add.png");
    ok &= formSave(menuArrow(), out / "addslfgrp-arrow.png");
    ok &= formSave(mark(true), out / "sglstk-icon1.png");
    ok &= formSave(mark(false), out / "sglstk-icon2.png");
    return ok ? 0 : 1;
}
