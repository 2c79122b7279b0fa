// Draws the K-line graphs' pictures and writes them into a folder laid out
// as the installation (by default resources/kline): the signal strip's
// buy, sell and select badges (sys/pic), the condition marks of selected
// bars (pixmaps), the legend icons and the information marks (sys/pic). The build copies the kept
// files; run `kline-pics-gen <folder>` after changing a picture here.
//
// Style: the dark terminal's palette: red for buying and rising, green for
// selling and falling, steel blue frames.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ui/application.h"
#include "ui/canvas.h"
#include "ui/image.h"

namespace {

namespace fs = std::filesystem;

fs::path g_out;

bool save(const plat::Image& img, const std::string& relative) {
    const fs::path file = g_out / fs::u8path(relative);
    fs::create_directories(file.parent_path());
    const bool ok = img.save(file, "PNG");
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", file.string().c_str());
    return ok;
}

plat::Image transparent(int w, int h) {
    plat::Image img(w, h);
    img.fill(0, 0);
    return img;
}

// A rounded badge with one character, as the signal strip shows under a bar.
void badge(const std::string& file, const std::wstring& text, plat::Color fill) {
    plat::Image img = transparent(16, 16);
    {
        plat::Canvas dc(img);
        dc.setAntialias(true);
        dc.setPen({plat::PenStyle::Solid, 1, fill});
        dc.setBrush({plat::BrushStyle::Solid, fill});
        dc.roundRect({0, 0, 16, 16}, 5, 5);
        dc.setBkMode(plat::BkMode::Transparent);
        dc.setTextColor(plat::rgb(255, 255, 255));
        dc.setFont({L"Noto Sans CJK SC", 12, 700});
        dc.drawText(text, plat::Rect{0, 0, 16, 16}, plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
    }
    save(img, file);
}

// A small flag pointing up at the bar a condition selected.
void conditionMark(const std::string& file, plat::Color fill) {
    plat::Image img = transparent(11, 14);
    {
        plat::Canvas dc(img);
        dc.setAntialias(true);
        dc.setPen({plat::PenStyle::Solid, 1, fill});
        dc.setBrush({plat::BrushStyle::Solid, fill});
        dc.polygon({{5, 0}, {10, 6}, {7, 6}, {7, 13}, {3, 13}, {3, 6}, {0, 6}});
    }
    save(img, file);
}

// Four legend icons side by side (condition, trading, indicator, other)
// and the block legend's own icon.
void legendIcons() {
    const plat::Color colours[] = {plat::rgb(230, 180, 60), plat::rgb(240, 72, 72), plat::rgb(74, 128, 200),
                                   plat::rgb(150, 150, 170)};
    const wchar_t* letters[] = {L"选", L"交", L"指", L"云"};
    plat::Image strip = transparent(4 * 13, 13);
    {
        plat::Canvas dc(strip);
        dc.setAntialias(true);
        dc.setBkMode(plat::BkMode::Transparent);
        dc.setFont({L"Noto Sans CJK SC", 10, 400});
        for (int i = 0; i < 4; ++i) {
            const plat::Rect r{i * 13, 0, i * 13 + 12, 12};
            dc.setPen({plat::PenStyle::Solid, 1, colours[i]});
            dc.setBrush({plat::BrushStyle::Null, 0});
            dc.roundRect(r, 3, 3);
            dc.setTextColor(colours[i]);
            dc.drawText(letters[i], r, plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
        }
    }
    save(strip, "sys/pic/legend_n.png");
    plat::Image block = transparent(12, 12);
    {
        plat::Canvas dc(block);
        dc.setAntialias(true);
        dc.setPen({plat::PenStyle::Solid, 1, plat::rgb(74, 128, 200)});
        dc.setBrush({plat::BrushStyle::Solid, plat::rgb(32, 48, 78)});
        dc.roundRect({0, 0, 12, 12}, 3, 3);
        dc.setPen({plat::PenStyle::Solid, 1, plat::rgb(230, 236, 245)});
        for (int y : {3, 6, 9}) dc.line(3, y, 9, y);
    }
    save(block, "sys/pic/legend_h.png");
}

// The information marks over the bars: a small tag with a letter per
// category (mine-1 news, mine-2 notices, mine-3 research, mine-4 several),
// and the ex-rights mark (mine-5) under them.
void mineMarks() {
    struct Mark {
        const char* file;
        const wchar_t* letter;
        plat::Color fill;
    };
    const Mark marks[] = {{"sys/pic/mine-1.png", L"讯", plat::rgb(74, 128, 200)},
                          {"sys/pic/mine-2.png", L"告", plat::rgb(230, 180, 60)},
                          {"sys/pic/mine-3.png", L"研", plat::rgb(150, 110, 210)},
                          {"sys/pic/mine-4.png", L"多", plat::rgb(240, 72, 72)},
                          {"sys/pic/mine-5.png", L"权", plat::rgb(60, 200, 120)}};
    for (const Mark& m : marks) {
        plat::Image img = transparent(13, 16);
        {
            plat::Canvas dc(img);
            dc.setAntialias(true);
            dc.setPen({plat::PenStyle::Solid, 1, m.fill});
            dc.setBrush({plat::BrushStyle::Solid, m.fill});
            dc.polygon({{0, 0}, {12, 0}, {12, 11}, {6, 15}, {0, 11}});
            dc.setBkMode(plat::BkMode::Transparent);
            dc.setTextColor(plat::rgb(255, 255, 255));
            dc.setFont({L"Noto Sans CJK SC", 9, 700});
            dc.drawText(m.letter, plat::Rect{0, 0, 13, 12}, plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
        }
        save(img, m.file);
    }
}

// The DRAWICON strip: fifteen 16-pixel icons side by side, numbered from 1:
// arrows up and down, circles, squares, diamonds, stars, flags, crosses.
void iconStrip() {
    constexpr int b = 16, n = 15;
    plat::Image strip = transparent(b * n, b);
    {
    plat::Canvas dc(strip);
    dc.setAntialias(true);
    const plat::Color red = plat::rgb(240, 72, 72), green = plat::rgb(60, 200, 120), yellow = plat::rgb(250, 200, 50),
                      blue = plat::rgb(90, 170, 255), white = plat::rgb(235, 235, 235);
    auto shape = [&](int i, plat::Color c, const std::vector<plat::Point>& pts) {
        std::vector<plat::Point> moved;
        for (auto p : pts) moved.push_back({p.x + i * b, p.y});
        dc.setPen({plat::PenStyle::Solid, 1, c});
        dc.setBrush({plat::BrushStyle::Solid, c});
        dc.polygon(moved);
    };
    auto circle = [&](int i, plat::Color c, bool filled) {
        dc.setPen({plat::PenStyle::Solid, 2, c});
        dc.setBrush(filled ? plat::Brush{plat::BrushStyle::Solid, c} : plat::Brush{plat::BrushStyle::Null, 0});
        dc.ellipse({i * b + 3, 3, i * b + 13, 13});
    };
    const std::vector<plat::Point> up = {{8, 1}, {15, 8}, {11, 8}, {11, 15}, {5, 15}, {5, 8}, {1, 8}};
    const std::vector<plat::Point> down = {{8, 15}, {1, 8}, {5, 8}, {5, 1}, {11, 1}, {11, 8}, {15, 8}};
    const std::vector<plat::Point> diamond = {{8, 1}, {15, 8}, {8, 15}, {1, 8}};
    const std::vector<plat::Point> star = {{8, 1}, {10, 6}, {15, 6}, {11, 9}, {13, 15}, {8, 11}, {3, 15}, {5, 9}, {1, 6}, {6, 6}};
    const std::vector<plat::Point> flag = {{3, 1}, {14, 4}, {5, 7}, {5, 15}, {3, 15}};
    shape(0, red, up);
    shape(1, green, down);
    circle(2, red, true);
    circle(3, green, true);
    circle(4, yellow, false);
    shape(5, red, diamond);
    shape(6, green, diamond);
    shape(7, yellow, star);
    shape(8, red, flag);
    shape(9, green, flag);
    dc.fillRect({10 * b + 3, 3, 10 * b + 13, 13}, blue);
    dc.setPen({plat::PenStyle::Solid, 2, white});
    dc.line(11 * b + 3, 3, 11 * b + 13, 13);
    dc.line(11 * b + 13, 3, 11 * b + 3, 13);
    shape(12, blue, up);
    shape(13, yellow, down);
    shape(14, white, star);
    }
    save(strip, "sys/formula_Icon/fncicon.png");
}

}  // namespace

int main(int argc, char** argv) {
    plat::Application app(argc, argv);
    g_out = argc > 1 ? fs::path(argv[1]) : fs::path(KLINE_PICS_DEFAULT_OUT);
    badge("sys/pic/买.png", L"买", plat::rgb(220, 50, 50));
    badge("sys/pic/卖.png", L"卖", plat::rgb(30, 160, 90));
    badge("sys/pic/选.png", L"选", plat::rgb(210, 150, 30));
    conditionMark("pixmaps/xuangu_red.png", plat::rgb(240, 72, 72));
    conditionMark("pixmaps/xuangu_green.png", plat::rgb(60, 200, 120));
    legendIcons();
    mineMarks();
    iconStrip();
    return 0;
}
