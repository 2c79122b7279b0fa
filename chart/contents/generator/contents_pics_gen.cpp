// Draws the small pictures of the chart header widgets and writes them into
// resources/pic (or the folder given): the close mark of an overlay button
// (s-close-n.png normal, s-close-h.png hot) and the more button of a button
// row (s-more-n.png, s-more-h.png); the separator between groups of command
// bar buttons (line-tab.png: one pixel wide, fading at both ends); the K-line
// indicator menu's frames, drop-down parts, list icons, bottom background and
// picture buttons (kmenu*.png, common_setting.png, more_index.png,
// kmenu_buttons/). Run `contents-pics-gen <folder>` after changing a picture
// here; the build copies the kept files.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

#include "ui/application.h"
#include "ui/canvas.h"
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

// ---- The indicator menu ---------------------------------------------------

// A vertical gradient between two colours, with an optional one-pixel
// outline (alpha 0: none).
plat::Image kmenuPanel(int w, int h, plat::Argb top, plat::Argb bottom, plat::Argb outline) {
    plat::Image img(w, h);
    img.fill(0, 0);
    const auto channel = [](plat::Argb c, int shift) { return static_cast<int>((c >> shift) & 0xFF); };
    for (int y = 0; y < h; ++y) {
        const double t = h > 1 ? static_cast<double>(y) / (h - 1) : 0;
        const auto mix = [&](int shift) {
            return static_cast<int>(channel(top, shift) + (channel(bottom, shift) - channel(top, shift)) * t + 0.5);
        };
        for (int x = 0; x < w; ++x) img.setPixel(x, y, plat::argb(mix(24), mix(16), mix(8), mix(0)));
    }
    if ((outline >> 24) != 0)
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < h; ++y)
                if (x == 0 || y == 0 || x == w - 1 || y == h - 1) img.setPixel(x, y, outline);
    return img;
}

// The drop-down's right end: with an arrow part ("-a"), a separated button
// with a small triangle pointing down; without one, a plain end cap.
plat::Image kmenuArrow(bool part, bool hot) {
    const int w = part ? 14 : 4, h = 20;
    plat::Image img = kmenuPanel(w, h, hot ? rgba(58, 86, 132) : rgba(40, 50, 68), hot ? rgba(44, 66, 104) : rgba(30, 37, 50),
                                 0);
    for (int y = 0; y < h; ++y) {
        if (part) img.setPixel(0, y, rgba(62, 72, 90));
        img.setPixel(w - 1, y, rgba(62, 72, 90));
    }
    for (int x = 0; x < w; ++x) {
        img.setPixel(x, 0, rgba(62, 72, 90));
        img.setPixel(x, h - 1, rgba(62, 72, 90));
    }
    if (!part) return img;
    const int r = hot ? 255 : 200, g = hot ? 200 : 210, b = hot ? 60 : 230;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            // Triangle centred at (7, 10), 7 wide and 4 high.
            const double dy = py - 8;
            const double half = 3.5 * (1 - dy / 4);
            if (dy >= 0 && dy <= 4 && std::abs(px - 7) <= half) img.setPixel(x, y, rgba(r, g, b));
        }
    return img;
}

plat::Image kmenuDropLeft() {
    plat::Image img = kmenuPanel(4, 20, rgba(40, 50, 68), rgba(30, 37, 50), 0);
    for (int y = 0; y < 20; ++y) img.setPixel(0, y, rgba(62, 72, 90));
    for (int x = 0; x < 4; ++x) {
        img.setPixel(x, 0, rgba(62, 72, 90));
        img.setPixel(x, 19, rgba(62, 72, 90));
    }
    return img;
}

plat::Image kmenuDropCentre() {
    plat::Image img = kmenuPanel(4, 20, rgba(40, 50, 68), rgba(30, 37, 50), 0);
    for (int x = 0; x < 4; ++x) {
        img.setPixel(x, 0, rgba(62, 72, 90));
        img.setPixel(x, 19, rgba(62, 72, 90));
    }
    return img;
}

// The list node's icons: a gear (favourites setting) and a plus (more).
plat::Image kmenuGear() {
    plat::Image img(14, 14);
    img.fill(0, 0);
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 14; ++x) {
            const double dx = x + 0.5 - 7, dy = y + 0.5 - 7;
            const double d = std::hypot(dx, dy);
            const double angle = std::atan2(dy, dx);
            const double tooth = std::cos(angle * 6) > 0.3 ? 6.2 : 4.8;
            double a = std::clamp(tooth + 0.5 - d, 0.0, 1.0) * std::clamp(d - 1.8, 0.0, 1.0);
            if (a > 0) img.setPixel(x, y, rgba(194, 218, 246, static_cast<int>(a * 255)));
        }
    return img;
}

plat::Image kmenuPlus() {
    plat::Image img(14, 14);
    img.fill(0, 0);
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 14; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            double a = std::max(cover(px, py, 3, 7, 11, 7, 2), cover(px, py, 7, 3, 7, 11, 2));
            const double ring = std::abs(std::hypot(px - 7, py - 7) - 6.2);
            a = std::max(a, std::clamp(1.0 - ring, 0.0, 1.0) * 0.8);
            if (a > 0) img.setPixel(x, y, rgba(194, 218, 246, static_cast<int>(a * 255)));
        }
    return img;
}

// A picture button: four frames of 20 pixels stacked (normal, hover,
// selected, and for the group-switching button switched off), each with its
// caption drawn in.
plat::Image kmenuButton(const std::wstring& caption) {
    const plat::Font font{L"宋体", 12, plat::FW_NORMAL};
    const int w = plat::textExtent(font, caption).cx + 14;
    const int h = 20;
    plat::Image img(w, 4 * h);
    img.fill(0, 0);
    struct Frame {
        plat::Argb top, bottom, outline;
        plat::Color text;
    };
    const Frame frames[4] = {
        {rgba(34, 42, 56), rgba(26, 32, 42), rgba(62, 72, 90), plat::rgb(200, 210, 230)},
        {rgba(58, 86, 132), rgba(44, 66, 104), rgba(74, 128, 200), plat::rgb(255, 255, 255)},
        {rgba(74, 128, 200), rgba(52, 96, 160), rgba(120, 170, 240), plat::rgb(255, 247, 221)},
        {rgba(28, 32, 40), rgba(22, 26, 32), rgba(48, 54, 66), plat::rgb(110, 118, 132)},
    };
    plat::Canvas dc(img);
    for (int i = 0; i < 4; ++i) {
        const plat::Image face = kmenuPanel(w, h - 2, frames[i].top, frames[i].bottom, frames[i].outline);
        dc.drawImage(face, 0, i * h + 1);
        dc.setFont(font);
        dc.setBkMode(plat::BkMode::Transparent);
        dc.setTextColor(frames[i].text);
        dc.drawText(caption, plat::Rect{0, i * h + 1, w, i * h + h - 1},
                    plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
    }
    return img;
}

bool kmenuPictures(const fs::path& out) {
    bool ok = save(kmenuPanel(64, 20, rgba(24, 28, 35), rgba(16, 19, 25), 0), out / "kmenu_bottom_bg.png");
    ok &= save(kmenuPanel(40, 20, rgba(62, 100, 160), rgba(40, 70, 120), rgba(110, 160, 230)),
               out / "kmenu-node-active.png");
    ok &= save(kmenuPanel(40, 20, rgba(30, 36, 46), rgba(24, 28, 36), rgba(52, 62, 80)), out / "kmenu-node-border.png");
    ok &= save(kmenuDropLeft(), out / "kmenu-pdleft.png");
    ok &= save(kmenuDropCentre(), out / "kmenu-pdcenter.png");
    ok &= save(kmenuArrow(false, false), out / "kmenu-pdright.png");
    ok &= save(kmenuArrow(false, true), out / "kmenu-pdright-h.png");
    ok &= save(kmenuArrow(true, false), out / "kmenu-pdright-a.png");
    ok &= save(kmenuArrow(true, true), out / "kmenu-pdright-a-h.png");
    ok &= save(kmenuGear(), out / "common_setting.png");
    ok &= save(kmenuPlus(), out / "more_index.png");
    // File names in UTF-8, as the menu asks for them.
    const std::pair<const wchar_t*, const char*> buttons[] = {
        {L"解盘", "解盘"}, {L"主力控盘", "主力控盘"}, {L"财务分析", "财务分析"}, {L"机构评级", "机构评级"}, {L"最佳适配", "最佳适配"}};
    for (const auto& [caption, file] : buttons)
        ok &= save(kmenuButton(caption), out / "kmenu_buttons" / (std::string(file) + ".png"));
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
    ok &= kmenuPictures(out);
    return ok ? 0 : 1;
}
