// Draws the drawing tools' pictures and writes them into a folder laid out
// as the program folder (by default resources/drawtools): the tool bar's
// three cell strips (sys/pic/drawLineTool_normal|hove|press.png, one 29-pixel
// picture per cell index), the up and down marks (pic/arrow-red.png,
// pic/arrow-green.png) and the pencil and move cursors (pic/pencil.cur,
// pic/move.cur). Each tool's picture is the tool itself drawn small, so the
// cells match what the tools draw. The build copies the kept files; run
// `drawtools-pics-gen <folder>` after changing a picture here.
//
// Style: the dark terminal of the skin: light steel strokes, a steel blue
// hover plate and an accent blue pressed plate.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "chart/drawtools/draw_line.h"
#include "chart/drawtools/draw_line_tools.h"
#include "chart/drawtools/tool_registry.h"
#include "qvutility.h"
#include "ui/application.h"
#include "ui/canvas.h"
#include "ui/image.h"

namespace {

namespace fs = std::filesystem;
using plat::Image;
using plat::Point;

fs::path g_out;
constexpr int kCell = 29;

bool save(const Image& img, const std::string& relative) {
    const fs::path file = g_out / relative;
    fs::create_directories(file.parent_path());
    const bool ok = img.save(file, "PNG");
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", file.string().c_str());
    return ok;
}

// Sample anchors of a type inside a cell: a rise from lower left to upper right.
std::vector<Point> cellAnchors(int type, const plat::Rect& r) {
    const auto at = [&](double fx, double fy) {
        return Point{r.left + static_cast<int>(fx * r.width()), r.top + static_cast<int>(fy * r.height())};
    };
    const int n = count_Anchors(type);
    if (type >= 25 && type <= 29) {
        std::vector<Point> z;
        for (int i = 0; i < n; ++i) z.push_back(at(0.1 + 0.8 * i / (n - 1), i % 2 ? 0.3 : 0.75));
        return z;
    }
    switch (n) {
        case 1: return {at(0.3, 0.5)};
        case 3: return {at(0.15, 0.75), at(0.5, 0.25), at(0.6, 0.7)};
        case 4: return {at(0.1, 0.8), at(0.35, 0.3), at(0.6, 0.6), at(0.9, 0.15)};
        default: return {at(0.2, 0.75), at(0.7, 0.3)};
    }
}

void drawTool(plat::Canvas& dc, int type, const plat::Rect& r, plat::Color ink) {
    CLineData record;
    record.type = type;
    record.line_width = 1;
    record.color = ink;
    record.text_color = ink;
    record.draw_state = 2;
    record.font = {9, L"宋体"};
    if (type == 20) record.text = L"文";
    if (type == 65) record.text = L"★";
    CDrawLine line(record);
    line.set_Rect(r.left, r.top, r.right, r.bottom);
    line.set_Mapping({20, 10, 10, 0, 10}, true);
    line.record.pixel_points = cellAnchors(type, r);
    for (const Point& p : line.record.pixel_points) {
        double pos = 0, value = 0;
        line.to_ChartPoint(p, pos, value);
        line.record.points.push_back({9 - pos, value});
    }
    line.record.anchor_ref.x = 9;
    if (!line.tool) return;
    dc.save();
    dc.intersectClipRect(r);
    dc.setBkMode(plat::BkMode::Transparent);
    // Labels would only blur at this size: the shape alone (xor off, no handles).
    line.tool->draw_Line(&dc, line.record, false, false, false, false, false, true);
    dc.restore();
}

void drawAction(plat::Canvas& dc, int command, const plat::Rect& r, plat::Color ink) {
    dc.setPen({plat::PenStyle::Solid, 1.6f, ink});
    dc.setAntialias(true);
    const float l = r.left + 8.f, t = r.top + 8.f, rr = r.right - 8.f, b = r.bottom - 8.f;
    if (command == chart::kCmdDrawLineDelete) {
        dc.lineF(l, t, rr, b);
        dc.lineF(rr, t, l, b);
    } else if (command == chart::kCmdDrawLineDeleteAll) {
        dc.lineF(l - 2, t, rr - 4, b - 4);
        dc.lineF(rr - 4, t, l - 2, b - 4);
        dc.lineF(l + 3, t + 5, rr + 1, b + 1);
        dc.lineF(rr + 1, t + 5, l + 3, b + 1);
    } else {  // hide or show: an eye
        dc.setBrush(plat::Brush{plat::BrushStyle::Null});
        dc.ellipse(plat::Rect{r.left + 6, r.top + 10, r.right - 6, r.bottom - 10});
        dc.setBrush(plat::Brush{plat::BrushStyle::Solid, ink});
        dc.ellipse(plat::Rect{r.left + 12, r.top + 12, r.right - 12, r.bottom - 12});
    }
    dc.setAntialias(false);
}

void toolStrips() {
    // Which cell picture shows which command, from every list.
    std::map<int, int> pictures;
    for (int group = 0; group <= 8; ++group)
        for (const st_ToolItem& item : CDrawLineTools::tool_List(group, kToolHostKLine)) pictures[item.picture] = item.command;
    for (const st_ToolItem& item : CDrawLineTools::tool_List(0, kToolHostTimeShare)) pictures[item.picture] = item.command;
    const int count = pictures.rbegin()->first + 1;
    struct Look {
        const char* file;
        bool has_plate;
        plat::Color plate;
        plat::Color ink;
    } looks[] = {{"sys/pic/drawLineTool_normal.png", false, 0, plat::rgb(190, 200, 220)},
                 {"sys/pic/drawLineTool_hove.png", true, plat::rgb(62, 72, 90), plat::rgb(235, 240, 250)},
                 {"sys/pic/drawLineTool_press.png", true, plat::rgb(40, 72, 120), plat::rgb(255, 255, 255)}};
    for (const Look& look : looks) {
        Image strip(kCell * count, kCell);
        strip.fill(0, 0);
        plat::Canvas dc(strip);
        for (const auto& [picture, command] : pictures) {
            const plat::Rect cell = plat::Rect::fromSize(picture * kCell, 0, kCell, kCell);
            if (look.has_plate) {
                dc.setAntialias(true);
                dc.setPen({plat::PenStyle::Null});
                dc.setBrush(plat::Brush{plat::BrushStyle::Solid, look.plate});
                dc.roundRect(cell.inflate(-1, -1), 6, 6);
                dc.setAntialias(false);
            }
            const plat::Rect inner = cell.inflate(-4, -4);
            if (command >= chart::kCmdDrawLineFirst && command <= chart::drawLineCommand(kToolTypeCount))
                drawTool(dc, chart::drawLineType(command), inner, look.ink);
            else
                drawAction(dc, command, cell, look.ink);
        }
        save(strip, look.file);
    }
}

// The up (red) and down (green) marks: a filled arrow 16 x 20.
void arrow(const std::string& file, bool up, plat::Color colour) {
    Image img(16, 20);
    img.fill(0, 0);
    plat::Canvas dc(img);
    dc.setAntialias(true);
    dc.setPen({plat::PenStyle::Solid, 1, colour});
    dc.setBrush(plat::Brush{plat::BrushStyle::Solid, colour});
    if (up) dc.polygon({{8, 0}, {15, 9}, {11, 9}, {11, 19}, {5, 19}, {5, 9}, {1, 9}});
    else dc.polygon({{8, 19}, {15, 10}, {11, 10}, {11, 0}, {5, 0}, {5, 10}, {1, 10}});
    save(img, file);
}

// A 32 x 32 cursor file whose one entry is a PNG picture.
void cursorFile(const Image& img, Point hot, const std::string& relative) {
    const fs::path png = g_out / (relative + ".png.tmp");
    fs::create_directories(png.parent_path());
    img.save(png, "PNG");
    std::ifstream in(png, std::ios::binary);
    const std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    fs::remove(png);
    std::vector<std::uint8_t> cur;
    auto u16 = [&](int v) { cur.push_back(v & 0xFF), cur.push_back((v >> 8) & 0xFF); };
    auto u32 = [&](std::uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
    u16(0), u16(2), u16(1);
    cur.push_back(32), cur.push_back(32);
    cur.push_back(0), cur.push_back(0);
    u16(hot.x), u16(hot.y);
    u32(static_cast<std::uint32_t>(data.size()));
    u32(22);
    cur.insert(cur.end(), data.begin(), data.end());
    std::ofstream out(g_out / relative, std::ios::binary);
    out.write(reinterpret_cast<const char*>(cur.data()), static_cast<std::streamsize>(cur.size()));
    std::printf("wrote %s\n", (g_out / relative).string().c_str());
}

void cursors() {
    const plat::Color ink = plat::rgb(20, 20, 20), paper = plat::rgb(255, 255, 255);
    {  // pencil: the tip at the lower left
        Image img(32, 32);
        img.fill(0, 0);
        plat::Canvas dc(img);
        dc.setAntialias(true);
        dc.setPen({plat::PenStyle::Solid, 1, ink});
        dc.setBrush(plat::Brush{plat::BrushStyle::Solid, paper});
        dc.polygon({{1, 30}, {4, 21}, {22, 3}, {28, 9}, {10, 27}});
        dc.setBrush(plat::Brush{plat::BrushStyle::Solid, ink});
        dc.polygon({{1, 30}, {3, 25}, {6, 28}});
        cursorFile(img, {1, 30}, "pic/pencil.cur");
    }
    {  // move: four arrows around the centre
        Image img(32, 32);
        img.fill(0, 0);
        plat::Canvas dc(img);
        dc.setAntialias(true);
        dc.setPen({plat::PenStyle::Solid, 1, ink});
        dc.setBrush(plat::Brush{plat::BrushStyle::Solid, paper});
        dc.polygon({{16, 1}, {21, 7}, {18, 7}, {18, 14}, {25, 14}, {25, 11}, {31, 16}, {25, 21}, {25, 18}, {18, 18},
                    {18, 25}, {21, 25}, {16, 31}, {11, 25}, {14, 25}, {14, 18}, {7, 18}, {7, 21}, {1, 16}, {7, 11},
                    {7, 14}, {14, 14}, {14, 7}, {11, 7}});
        cursorFile(img, {16, 16}, "pic/move.cur");
    }
}

}  // namespace

int main(int argc, char** argv) {
    plat::Application app(argc, argv);
    g_out = argc > 1 ? fs::path(argv[1]) : fs::path(DRAWTOOLS_PICS_DEFAULT_OUT);
    fs::create_directories(g_out);
    arrow("pic/arrow-red.png", true, plat::rgb(235, 64, 64));
    arrow("pic/arrow-green.png", false, plat::rgb(40, 190, 100));
    // The mark tools load their pictures from the program folder: this one.
    CQvPathMgr::Instance().SetRootPath(g_out.string());
    toolStrips();
    cursors();
    return 0;
}
