// Draws the chart library's pictures and writes them into a folder laid out
// as the system data folder (by default resources/chart beside this
// program's folder): the block close buttons, the explanation pop-up's
// frame tiles and close buttons, the level icons and the hand cursor over
// a block's close button. The build copies the kept files; run
// `chart-pics-gen <folder>` after changing a picture here.
//
// Style: the dark terminal of the skin: near-black slate panels, steel blue
// borders, red for closing.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ui/application.h"
#include "ui/canvas.h"
#include "ui/image.h"

namespace {

namespace fs = std::filesystem;
using plat::Argb;
using plat::Image;

fs::path g_out;

Argb rgba(int r, int g, int b, int a = 255) { return plat::argb(a, r, g, b); }

void put(Image& img, int x, int y, Argb c) {
    if (x >= 0 && y >= 0 && x < img.width() && y < img.height()) img.setPixel(x, y, c);
}

Image blank(int w, int h) {
    Image img(w, h);
    img.fill(0, 0);
    return img;
}

bool save(const Image& img, const std::string& relative, const std::string& format = {}) {
    const fs::path file = g_out / relative;
    fs::create_directories(file.parent_path());
    const bool ok = img.save(file, format);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", file.string().c_str());
    return ok;
}

// An antialiased diagonal cross inside (x0, y0)-(x1, y1).
void cross(Image& img, double x0, double y0, double x1, double y1, Argb c, double width) {
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const double px = x + 0.5, py = y + 0.5;
            if (px < x0 - 1 || px > x1 + 1 || py < y0 - 1 || py > y1 + 1) continue;
            const double len = std::hypot(x1 - x0, y1 - y0);
            const double d1 = std::fabs((py - y0) * (x1 - x0) - (px - x0) * (y1 - y0)) / len;
            const double d2 = std::fabs((py - y0) * (x0 - x1) - (px - x1) * (y1 - y0)) / len;
            const double d = std::min(d1, d2);
            const double cover = std::clamp(width / 2 + 0.5 - d, 0.0, 1.0);
            if (cover <= 0) continue;
            const int a = static_cast<int>(std::lround(((c >> 24) & 0xFF) * cover));
            const Argb old = img.pixel(x, y);
            if (static_cast<int>((old >> 24) & 0xFF) < a) put(img, x, y, (c & 0xFFFFFF) | (static_cast<Argb>(a) << 24));
        }
}

// A filled rounded square with an antialiased edge.
void roundSquare(Image& img, int size, double radius, Argb fill, Argb border) {
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double cx = std::clamp(x + 0.5, radius, size - radius);
            const double cy = std::clamp(y + 0.5, radius, size - radius);
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            const double cover = std::clamp(radius + 0.5 - d, 0.0, 1.0);
            if (cover <= 0) continue;
            const bool edge = d > radius - 1.2 || x == 0 || y == 0 || x == size - 1 || y == size - 1;
            const Argb c = edge ? border : fill;
            put(img, x, y, (c & 0xFFFFFF) | (static_cast<Argb>(std::lround(((c >> 24) & 0xFF) * cover)) << 24));
        }
}

void closeBlock() {
    Image normal = blank(11, 11);
    cross(normal, 2, 2, 9, 9, rgba(150, 160, 178), 1.4);
    save(normal, "pic/close_block_n.png");
    Image hover = blank(11, 11);
    roundSquare(hover, 11, 2.0, rgba(200, 56, 56), rgba(230, 90, 90));
    cross(hover, 2.5, 2.5, 8.5, 8.5, rgba(255, 255, 255), 1.4);
    save(hover, "pic/close_block_h.png");
}

void explainFrame() {
    // Nine tiles of t x t: corners (top-left, top-right, bottom-right,
    // bottom-left), centre, edges (top, right, bottom, left).
    const int t = 12;
    const Argb fill = rgba(20, 24, 32, 238);
    const Argb border = rgba(74, 128, 200, 255);
    Image strip = blank(9 * t, t);
    // A rounded panel of 2t x 2t cut into its four corners.
    Image panel = blank(2 * t, 2 * t);
    const double r = 6;
    for (int y = 0; y < 2 * t; ++y)
        for (int x = 0; x < 2 * t; ++x) {
            const double cx = std::clamp(x + 0.5, r, 2 * t - r);
            const double cy = std::clamp(y + 0.5, r, 2 * t - r);
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            const double cover = std::clamp(r + 0.5 - d, 0.0, 1.0);
            if (cover <= 0) continue;
            const bool edge = d > r - 1.5 || x == 0 || y == 0 || x == 2 * t - 1 || y == 2 * t - 1;
            const Argb c = edge ? border : fill;
            const int a = static_cast<int>(std::lround(((c >> 24) & 0xFF) * cover));
            panel.setPixel(x, y, (c & 0xFFFFFF) | (static_cast<Argb>(a) << 24));
        }
    auto copy = [&](int tile, int sx, int sy) {
        for (int y = 0; y < t; ++y)
            for (int x = 0; x < t; ++x) strip.setPixel(tile * t + x, y, panel.pixel(sx + x, sy + y));
    };
    copy(0, 0, 0);
    copy(1, t, 0);
    copy(2, t, t);
    copy(3, 0, t);
    for (int y = 0; y < t; ++y)
        for (int x = 0; x < t; ++x) {
            strip.setPixel(4 * t + x, y, fill);
            strip.setPixel(5 * t + x, y, y == 0 ? border : fill);          // top
            strip.setPixel(6 * t + x, y, x == t - 1 ? border : fill);      // right
            strip.setPixel(7 * t + x, y, y == t - 1 ? border : fill);      // bottom
            strip.setPixel(8 * t + x, y, x == 0 ? border : fill);          // left
        }
    save(strip, "pic/explain_bk.png");

    Image normal = blank(14, 14);
    roundSquare(normal, 14, 3.0, rgba(32, 40, 54), rgba(74, 90, 120));
    cross(normal, 4, 4, 10, 10, rgba(200, 210, 230), 1.5);
    save(normal, "pic/close-n.png");
    Image hover = blank(14, 14);
    roundSquare(hover, 14, 3.0, rgba(200, 56, 56), rgba(235, 100, 100));
    cross(hover, 4, 4, 10, 10, rgba(255, 255, 255), 1.6);
    save(hover, "pic/close-h.png");
}

// Four level icons of 16 x 16: one to four rising bars in rainbow colours.
void rainbow() {
    const int s = 16;
    Image strip(4 * s, s);
    strip.fill(plat::rgb(20, 24, 32));
    const Argb colours[4] = {rgba(90, 170, 255), rgba(90, 200, 90), rgba(255, 200, 60), rgba(240, 72, 72)};
    for (int level = 1; level <= 4; ++level)
        for (int bar = 0; bar < level; ++bar) {
            const int x0 = (level - 1) * s + 2 + bar * 3;
            const int h = 4 + bar * 3;
            for (int y = s - 2 - h; y < s - 2; ++y)
                for (int x = x0; x < x0 + 2; ++x) strip.setPixel(x, y, colours[bar]);
        }
    save(strip, "formula_Icon/rainbow.bmp", "BMP");
}

// A pointing hand, 32 x 32, written as a cursor file whose one entry is a
// PNG picture; the hot spot is the finger tip.
void handCursor() {
    Image img = blank(32, 32);
    const Argb ink = rgba(20, 20, 20), paper = rgba(255, 255, 255);
    auto box = [&](int x0, int y0, int x1, int y1) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const bool edge = x == x0 || x == x1 || y == y0 || y == y1;
                put(img, x, y, edge ? ink : paper);
            }
    };
    box(9, 1, 13, 16);    // finger
    box(13, 9, 17, 17);
    box(17, 10, 21, 18);
    box(21, 11, 25, 19);
    box(5, 12, 9, 20);    // thumb
    box(7, 16, 25, 27);   // palm
    for (int y = 17; y < 27; ++y)
        for (int x = 8; x < 25; ++x) put(img, x, y, paper);
    const fs::path png = g_out / "Handle.png.tmp";
    img.save(png, "PNG");
    std::ifstream in(png, std::ios::binary);
    const std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    fs::remove(png);
    std::vector<std::uint8_t> cur;
    auto u16 = [&](int v) { cur.push_back(v & 0xFF), cur.push_back((v >> 8) & 0xFF); };
    auto u32 = [&](std::uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
    u16(0), u16(2), u16(1);                     // reserved, type 2 (cursor), one image
    cur.push_back(32), cur.push_back(32);        // width, height
    cur.push_back(0), cur.push_back(0);          // colours, reserved
    u16(11), u16(1);                             // hot spot x, y
    u32(static_cast<std::uint32_t>(data.size()));
    u32(22);                                     // offset of the picture
    cur.insert(cur.end(), data.begin(), data.end());
    std::ofstream out(g_out / "Handle.cur", std::ios::binary);
    out.write(reinterpret_cast<const char*>(cur.data()), static_cast<std::streamsize>(cur.size()));
    std::printf("wrote %s\n", (g_out / "Handle.cur").string().c_str());
}

}  // namespace

int main(int argc, char** argv) {
    plat::Application app(argc, argv);
    g_out = argc > 1 ? fs::path(argv[1]) : fs::path(CHART_PICS_DEFAULT_OUT);
    fs::create_directories(g_out);
    closeBlock();
    explainFrame();
    rainbow();
    handCursor();
    return 0;
}
