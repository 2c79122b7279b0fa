// Draws the pictures of the skin and writes them, with the "images.xml"
// list that names them, into a folder (by default the folder of this
// program's sources' parent, resources/skin). The build keeps the
// generated files; run `skin-gen <folder> [<quote picture folder>]` after
// changing a picture here (the quote pictures go to resources/quotation/pic).
//
// Style: a dark trading terminal. Window bodies in near-black slate, a
// brushed steel caption band (the captions are drawn in dark navy), steel
// blue accents, red for closing.

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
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

// One row of the list. `file` is the path below g_out, with forward slashes, such as
// "frame/GenWindowT.png".
struct Entry {
    std::string id;
    std::string file;
};
// Filled by save() in call order and read by writeList(), which therefore has to run after the
// last save(). Ids are not checked for duplicates, so a repeated id would give two rows.
std::vector<Entry> g_entries;
// Set once at the start of main(); save(), writeList(), formulaDialogParts() and tradePictures()
// build their paths from it.
fs::path g_out;

// Takes alpha last, and optional, while plat::argb takes it first.
Argb rgba(int r, int g, int b, int a = 255) { return plat::argb(a, r, g, b); }
// Shift 24 gives alpha, 16 red, 8 green and 0 blue.
int ch(Argb c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }
// Linear step from a (t = 0) to b (t = 1) in each channel, alpha included. t is not clamped, so
// callers keep it within 0..1. Halfway between reds 206 and 150 the result is 178.
Argb mix(Argb a, Argb b, double t) {
    auto m = [&](int s) { return static_cast<int>(std::lround(ch(a, s) + (ch(b, s) - ch(a, s)) * t)); };
    return plat::argb(m(24), m(16), m(8), m(0));
}
// Source-over of a colour with coverage onto a pixel.
void blend(Image& img, int x, int y, Argb c, double cover = 1.0) {
    // Pixels outside the picture are dropped, and other code relies on this: the tabs and the
    // progress bar caps draw boxes larger than their picture to cut off one side.
    if (x < 0 || y < 0 || x >= img.width() || y >= img.height() || cover <= 0) return;
    const Argb d = img.pixel(x, y);
    // Coverage scales the alpha of the colour. An opaque colour at cover 0.5 on a transparent
    // pixel gives alpha 128 with the colour itself unchanged.
    const double sa = ch(c, 24) / 255.0 * std::min(1.0, cover);
    const double da = ch(d, 24) / 255.0;
    const double oa = sa + da * (1 - sa);
    // Nothing is visible in either layer; leaving here also avoids dividing by zero below.
    if (oa <= 0) return;
    auto comp = [&](int s) {
        // The pixel holds colour not multiplied by alpha, so the weighted sum is divided by the
        // resulting alpha. White at half coverage on opaque black gives (255 * 0.5 + 0) / 1,
        // rounded to 128.
        return static_cast<int>(std::lround((ch(c, s) * sa + ch(d, s) * da * (1 - sa)) / oa));
    };
    img.setPixel(x, y, plat::argb(static_cast<int>(std::lround(oa * 255)), comp(16), comp(8), comp(0)));
}
// x1 and y1 are exclusive, so fill(img, 0, 1, w, 2, c) paints row 1 alone. The colour is blended:
// only an opaque one replaces what was there.
void fill(Image& img, int x0, int y0, int x1, int y1, Argb c) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) blend(img, x, y, c);
}
void vgradient(Image& img, int x0, int y0, int x1, int y1, Argb top, Argb bottom) {
    for (int y = y0; y < y1; ++y) {
        // Dividing by the height less one makes the last row exactly `bottom`. With 24 rows, row 0
        // has t = 0 and row 23 has t = 1. A single row takes `top`, as there is nothing to divide
        // by.
        const double t = y1 - y0 > 1 ? double(y - y0) / (y1 - y0 - 1) : 0;
        for (int x = x0; x < x1; ++x) blend(img, x, y, mix(top, bottom, t));
    }
}
// Coverage of a rounded rectangle at a pixel (4x4 supersampling).
double roundCover(double px, double py, double x0, double y0, double x1, double y1, double r) {
    int in = 0;
    for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
            const double x = px + (sx + 0.5) / 4, y = py + (sy + 0.5) / 4;
            if (x < x0 || x > x1 || y < y0 || y > y1) continue;
            // The nearest point of the box shrunk by r on each side. Along the straight edges only
            // one coordinate differs, and the test below rounds the corners alone. r must not
            // exceed half the shorter side, or the limits given to std::clamp cross, which is
            // undefined; the 36 x 18 switch with r = 9 is just at that limit.
            const double cx = std::clamp(x, x0 + r, x1 - r), cy = std::clamp(y, y0 + r, y1 - r);
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) ++in;
        }
    // 16 samples per pixel, so coverage moves in steps of 1/16.
    return in / 16.0;
}
// A rounded box: border colour, then a vertical gradient inside.
void roundBox(Image& img, double x0, double y0, double x1, double y1, double r, Argb border, Argb top, Argb bottom) {
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const double outer = roundCover(x, y, x0, y0, x1, y1, r);
            if (outer <= 0) continue;
            // The inside is one pixel smaller on each side and its radius one less, which keeps
            // the border one pixel thick around the corners too.
            const double inner = roundCover(x, y, x0 + 1, y0 + 1, x1 - 1, y1 - 1, std::max(0.0, r - 1));
            // Runs from 0 on the first row of the box to 1 on its last. For a box from 2 to 21,
            // row 2 gives 0 and row 20 gives 18 / 18 = 1. Clamped for boxes that begin or end
            // outside whole rows.
            const double t = std::clamp((y - y0) / std::max(1.0, y1 - y0 - 1), 0.0, 1.0);
            // The border colour is laid over the whole shape and the gradient then covers all but
            // the rim. In this order a corner pixel that is only partly inside keeps some border
            // colour, so the curve stays smooth.
            blend(img, x, y, border, outer);
            blend(img, x, y, mix(top, bottom, t), inner);
        }
}
// An antialiased line of width w.
void line(Image& img, double ax, double ay, double bx, double by, double w, Argb c) {
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            int in = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    // Coordinates count pixel edges, not centres: pixel x reaches from x to x + 1.
                    // A thin line at x = 9 therefore lies half in column 8 and half in column 9.
                    const double px = x + (sx + 0.5) / 4, py = y + (sy + 0.5) / 4;
                    const double dx = bx - ax, dy = by - ay;
                    const double len2 = dx * dx + dy * dy;
                    // Position of the sample's projection along the segment, 0 at a and 1 at b. A
                    // segment of zero length uses t = 0 and comes out as a dot.
                    double t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0;
                    // Beyond the ends the nearest point is the end itself, which gives the line
                    // round caps. Strokes that share an end point so join without a notch.
                    t = std::clamp(t, 0.0, 1.0);
                    const double qx = ax + t * dx - px, qy = ay + t * dy - py;
                    // Compares squared distances with (w / 2) squared, which saves a square root
                    // per sample.
                    if (qx * qx + qy * qy <= w * w / 4) ++in;
                }
            if (in) blend(img, x, y, c, in / 16.0);
        }
}
// The centre is in pixel edges as for line(): 7, 7 is the exact middle of a 14 x 14 picture.
void disc(Image& img, double cx, double cy, double r, Argb c) {
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            int in = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    const double px = x + (sx + 0.5) / 4 - cx, py = y + (sy + 0.5) / 4 - cy;
                    if (px * px + py * py <= r * r) ++in;
                }
            if (in) blend(img, x, y, c, in / 16.0);
        }
}

Image blank(int w, int h) {
    Image img(w, h);
    // blend() mixes with whatever the pixel already holds, so the picture has to be cleared before
    // anything is drawn.
    img.fill(0, 0);
    return img;
}

// The way into images.xml: writes the picture as <folder>/<id>.png below g_out and adds its row. A
// failed write is reported on stderr and the run goes on, with the row added all the same.
void save(const std::string& id, const Image& img, const std::string& folder = "") {
    const std::string file = (folder.empty() ? "" : folder + "/") + id + ".png";
    // `file` may contain a subfolder, which has to exist before the picture is written.
    fs::create_directories((g_out / file).parent_path());
    if (!img.save(g_out / file, "PNG")) std::fprintf(stderr, "cannot write %s\n", file.c_str());
    g_entries.push_back({id, file});
}

// ---- Palette --------------------------------------------------------------------------------------
const Argb kOuter = rgba(8, 10, 14);
const Argb kBody = rgba(24, 28, 35);
const Argb kCaptionTop = rgba(206, 215, 229);
const Argb kCaptionBottom = rgba(150, 166, 190);
const Argb kCaptionLine = rgba(96, 110, 134);
const Argb kEdge = rgba(62, 72, 90);
const Argb kNavy = rgba(24, 44, 79);
const Argb kAccent = rgba(74, 128, 200);
// Marks the outermost corner pixels of the window frame.
const Argb kMagenta = rgba(255, 0, 255);
// Height of all three top pieces of the frame; they must agree for the band to run through.
constexpr int kCaption = 30;
// Width of the side pieces and height of the bottom ones. The frame code colours the two outermost
// pixels apart and gives the rest the body colour.
constexpr int kBorder = 3;

// ---- Window frame ------------------------------------------------------------------------------------
// The caption band is part of the top pieces; the left, right and bottom
// edges are three pixels: a black outline, a steel line and the body.
Image captionColumn(int w) {
    Image img = blank(w, kCaption);
    // The gradient covers the whole band first; the three opaque one-pixel rows below then replace
    // parts of it. Drawn the other way round, the gradient would hide them.
    vgradient(img, 0, 0, w, kCaption, kCaptionTop, kCaptionBottom);
    fill(img, 0, 1, w, 2, rgba(236, 241, 248));  // highlight under the outline
    fill(img, 0, 0, w, 1, kOuter);
    fill(img, 0, kCaption - 1, w, kCaption, kCaptionLine);
    return img;
}

void frame() {
    // One column is enough, since the band does not change from left to right.
    save("GenWindowT", captionColumn(1), "frame");
    Image tl = captionColumn(kBorder);
    fill(tl, 0, 0, 1, kCaption, kOuter);
    // setPixel() replaces instead of blending, so the corner holds exactly 255, 0, 255. It has to
    // follow the outline fill, which covers the same pixel.
    tl.setPixel(0, 0, kMagenta);
    save("GenWindowTL", tl, "frame");
    Image tr = captionColumn(kBorder);
    fill(tr, kBorder - 1, 0, kBorder, kCaption, kOuter);
    tr.setPixel(kBorder - 1, 0, kMagenta);
    save("GenWindowTR", tr, "frame");

    auto edgeV = [](bool left) {
        Image img = blank(kBorder, 1);
        for (int x = 0; x < kBorder; ++x) {
            // Distance from the outer side, so both edges share one colour rule. On the right
            // piece x = 2 gives d = 0, the outline.
            const int d = left ? x : kBorder - 1 - x;
            img.setPixel(x, 0, d == 0 ? kOuter : d == 1 ? kEdge : kBody);
        }
        return img;
    };
    save("GenWindowL", edgeV(true), "frame");
    save("GenWindowR", edgeV(false), "frame");
    Image b = blank(1, kBorder);
    for (int y = 0; y < kBorder; ++y) b.setPixel(0, y, y == kBorder - 1 ? kOuter : y == kBorder - 2 ? kEdge : kBody);
    save("GenWindowB", b, "frame");
    auto corner = [](bool left) {
        Image img = blank(kBorder, kBorder);
        for (int y = 0; y < kBorder; ++y)
            for (int x = 0; x < kBorder; ++x) {
                const int dx = left ? x : kBorder - 1 - x;
                const int dy = kBorder - 1 - y;
                // The smaller distance to the two outer sides decides the colour, so the outline
                // and the steel line turn the corner unbroken and meet those of the side and
                // bottom pieces. At bottom left, x = 2, y = 1 has dx = 2 and dy = 1 and is steel.
                const int d = std::min(dx, dy);
                img.setPixel(x, y, d == 0 ? kOuter : d == 1 ? kEdge : kBody);
            }
        // Set after the loop, which gives this pixel the outline colour.
        img.setPixel(left ? 0 : kBorder - 1, kBorder - 1, kMagenta);
        return img;
    };
    save("GenWindowBL", corner(true), "frame");
    save("GenWindowBR", corner(false), "frame");
    Image c = blank(1, 1);
    c.setPixel(0, 0, kBody);
    save("GenWindowC", c, "frame");
}

// ---- Caption buttons -------------------------------------------------------------------------------
enum class Glyph { Close, Min, Max, Restore };

void glyph(Image& img, Glyph g, Argb c) {
    // 11 is the middle of the 22-pixel height that captionButton() uses; the other glyphs have
    // rows fixed for that same height.
    const double cx = img.width() / 2.0, cy = 11.0;
    switch (g) {
        case Glyph::Close:
            line(img, cx - 4, cy - 4, cx + 4, cy + 4, 1.6, c);
            line(img, cx + 4, cy - 4, cx - 4, cy + 4, 1.6, c);
            break;
        // The cast drops the half of an odd width. At 27 wide cx is 13.5 and becomes 13, so the
        // bar fills columns 9 to 17, centred on column 13.
        case Glyph::Min: fill(img, static_cast<int>(cx) - 4, 14, static_cast<int>(cx) + 5, 16, c); break;
        case Glyph::Max: {
            const int l = static_cast<int>(cx) - 5, t = 6;
            // The top edge is two pixels thick, like a title bar; the other three sides are one.
            fill(img, l, t, l + 10, t + 2, c);
            fill(img, l, t, l + 1, t + 10, c);
            fill(img, l + 9, t, l + 10, t + 10, c);
            fill(img, l, t + 9, l + 10, t + 10, c);
            break;
        }
        case Glyph::Restore: {
            const int l = static_cast<int>(cx) - 5, t = 8;
            // Of the rear window only the top and right edges are drawn, three pixels up and to
            // the right of the front one. The front window would hide the rest.
            fill(img, l + 3, t - 3, l + 11, t - 2, c);
            fill(img, l + 10, t - 3, l + 11, t + 5, c);
            fill(img, l, t, l + 8, t + 2, c);
            fill(img, l, t, l + 1, t + 8, c);
            fill(img, l + 7, t, l + 8, t + 8, c);
            fill(img, l, t + 7, l + 8, t + 8, c);
            break;
        }
    }
}

void captionButton(const std::string& name, Glyph g, int w, Argb hoverTop, Argb hoverBottom, Argb downTop,
                   Argb downBottom) {
    // The normal state is the bare glyph on a transparent ground, so the caption band shows
    // through; only hover and down get a box.
    Image normal = blank(w, 22);
    glyph(normal, g, kNavy);
    save(name + "Normal", normal, "caption");
    Image hover = blank(w, 22);
    // The border is the lower colour moved 30 percent towards the near-black outline. The glyph is
    // drawn after the box, which would otherwise cover it.
    roundBox(hover, 1, 2, w - 1, 21, 3, mix(hoverBottom, kOuter, 0.3), hoverTop, hoverBottom);
    glyph(hover, g, rgba(255, 255, 255));
    save(name + "Hover", hover, "caption");
    Image down = blank(w, 22);
    roundBox(down, 1, 2, w - 1, 21, 3, mix(downBottom, kOuter, 0.4), downTop, downBottom);
    glyph(down, g, rgba(230, 236, 245));
    save(name + "Down", down, "caption");
}

void captionButtons() {
    // Close is 25 pixels wide and red; the other three are 27 wide and share one set of blues.
    captionButton("Close", Glyph::Close, 25, rgba(232, 84, 84), rgba(190, 40, 44), rgba(150, 28, 32), rgba(120, 20, 24));
    const Argb ht = rgba(116, 148, 196), hb = rgba(74, 104, 152), dt = rgba(52, 78, 120), db = rgba(40, 60, 96);
    captionButton("Min", Glyph::Min, 27, ht, hb, dt, db);
    captionButton("Max", Glyph::Max, 27, ht, hb, dt, db);
    captionButton("Restore", Glyph::Restore, 27, ht, hb, dt, db);
    // The title icon: a small red and green candle chart on a navy tile.
    Image icon = blank(32, 16);
    // The tile takes the left 16 columns; the right half of the 32-pixel picture stays
    // transparent.
    roundBox(icon, 0, 0, 16, 16, 3, rgba(10, 22, 44), rgba(36, 64, 110), rgba(18, 36, 68));
    // Each candle is a wick one pixel wide with a body three pixels wide centred on it.
    fill(icon, 4, 3, 5, 12, rgba(230, 70, 60));
    fill(icon, 3, 5, 6, 10, rgba(230, 70, 60));
    fill(icon, 8, 5, 9, 14, rgba(60, 200, 110));
    fill(icon, 7, 7, 10, 12, rgba(60, 200, 110));
    fill(icon, 12, 2, 13, 9, rgba(230, 70, 60));
    fill(icon, 11, 3, 14, 7, rgba(230, 70, 60));
    save("TitleIcon", icon, "caption");
}

// ---- Push buttons, tabs, switches ---------------------------------------------------------------------
void pushButtons() {
    struct Look {
        // Completes the id, as in "Button" + "Hover"; changing it changes both the file name and
        // the id in the list.
        const char* suffix;
        Argb border, top, bottom;
    };
    // In the Down row the gradient goes from dark to lighter, the reverse of Normal, so the button
    // looks pressed in.
    const Look looks[] = {{"Normal", rgba(78, 90, 110), rgba(60, 70, 86), rgba(40, 47, 58)},
                          {"Hover", rgba(110, 146, 200), rgba(74, 92, 120), rgba(48, 60, 80)},
                          {"Down", rgba(74, 128, 200), rgba(30, 40, 54), rgba(40, 54, 74)},
                          {"Disable", rgba(52, 56, 64), rgba(40, 43, 49), rgba(36, 39, 44)}};
    for (const Look& l : looks) {
        Image img = blank(24, 24);
        roundBox(img, 0, 0, 24, 24, 3, l.border, l.top, l.bottom);
        save(std::string("Button") + l.suffix, img, "button");
    }
    const Look tabs[] = {{"Normal", rgba(52, 60, 74), rgba(36, 42, 52), rgba(30, 35, 44)},
                         {"Hover", rgba(86, 104, 132), rgba(50, 60, 76), rgba(38, 46, 58)},
                         {"Down", rgba(74, 128, 200), rgba(58, 86, 128), rgba(34, 50, 78)}};
    for (const Look& l : tabs) {
        Image img = blank(24, 26);
        // The box is 30 high in a picture of 26. The last four rows, which hold the lower rounded
        // corners and the bottom border, are cut off, and the tab stays open towards the page
        // below it.
        roundBox(img, 0, 0, 24, 30, 4, l.border, l.top, l.bottom);
        // Comparing as std::string compares the text; two const char* would compare addresses. The
        // bar marks the Down tab along its top edge.
        if (std::string(l.suffix) == "Down") fill(img, 2, 0, 22, 2, rgba(120, 170, 240));
        save(std::string("Tab") + l.suffix, img, "button");
    }
    auto sw = [](const std::string& id, bool on, double knobAlpha, bool disabled) {
        Image img = blank(36, 18);
        const Argb top = disabled ? rgba(50, 54, 60) : on ? rgba(70, 150, 96) : rgba(58, 64, 76);
        const Argb bottom = disabled ? rgba(44, 47, 52) : on ? rgba(40, 110, 66) : rgba(40, 45, 54);
        roundBox(img, 0, 0, 36, 18, 9, disabled ? rgba(60, 64, 70) : rgba(18, 22, 28), top, bottom);
        // Knob centre, 9 pixels from the left end when off and 9 from the right end when on (36 -
        // 9 = 27).
        const double kx = on ? 27 : 9;
        // One pixel wider than the knob drawn next, so a dark translucent rim remains around it.
        disc(img, kx, 9, 7, rgba(10, 12, 16, 200));
        // knobAlpha is no transparency: it sets how far the knob moves from light to grey. At 0.85
        // the mix is 0.15 and red 230 becomes 212. Disabled ignores it and uses 0.6.
        disc(img, kx, 9, 6, mix(rgba(230, 234, 240), rgba(110, 116, 126), disabled ? 0.6 : 1 - knobAlpha));
        save(id, img, "button");
    };
    sw("SwitchNormal", false, 1.0, false);
    sw("SwitchHover", false, 0.85, false);
    // The only one of the four with the knob on the right and the green track: Down is the
    // switched-on picture.
    sw("SwitchDown", true, 1.0, false);
    sw("SwitchDisable", false, 1.0, true);
    // The drop-down button of combo boxes.
    const Look combo[] = {{"Normal", rgba(78, 90, 110), rgba(56, 66, 82), rgba(40, 47, 58)},
                          {"Hover", rgba(110, 146, 200), rgba(70, 88, 116), rgba(46, 58, 78)},
                          {"Down", rgba(74, 128, 200), rgba(30, 40, 54), rgba(40, 54, 74)},
                          {"Disable", rgba(52, 56, 64), rgba(40, 43, 49), rgba(36, 39, 44)}};
    for (const Look& l : combo) {
        Image img = blank(18, 22);
        roundBox(img, 0, 0, 18, 22, 2, l.border, l.top, l.bottom);
        // The two strokes meet at 9, 13, in the middle of the 18-pixel width, and form an arrow
        // pointing down.
        line(img, 5, 9, 9, 13, 1.6, rgba(220, 226, 236));
        line(img, 9, 13, 13, 9, 1.6, rgba(220, 226, 236));
        save(std::string("Combo") + l.suffix, img, "button");
    }
}

// ---- Check and radio marks -----------------------------------------------------------------------------
void marks() {
    struct Look {
        const char* suffix;
        Argb border, top, bottom, mark;
    };
    // The last suffix is "Disabled" here but "Disable" for the buttons. formulaDialogParts() loads
    // the radio pictures by these names, so a change has to be made there too.
    const Look looks[] = {{"Normal", rgba(96, 110, 134), rgba(30, 35, 44), rgba(22, 26, 33), rgba(110, 170, 250)},
                          {"Hover", rgba(120, 166, 230), rgba(38, 46, 58), rgba(28, 34, 44), rgba(150, 200, 255)},
                          {"Down", rgba(74, 128, 200), rgba(18, 22, 28), rgba(26, 32, 42), rgba(90, 150, 230)},
                          {"Disabled", rgba(56, 60, 68), rgba(34, 37, 42), rgba(30, 33, 38), rgba(96, 100, 108)}};
    for (const Look& l : looks) {
        // Every state is drawn unchecked and checked, for the box and the radio mark alike: 16
        // pictures in all.
        for (bool checked : {false, true}) {
            Image box = blank(14, 14);
            roundBox(box, 0, 0, 14, 14, 2, l.border, l.top, l.bottom);
            if (checked) {
                line(box, 3.2, 7.2, 6, 10, 2.0, l.mark);
                line(box, 6, 10, 11, 3.8, 2.0, l.mark);
            }
            save(std::string(checked ? "CheckOn" : "CheckOff") + l.suffix, box, "mark");
            Image radio = blank(14, 14);
            // A full disc in the border colour; the gradient then covers it out to radius 5.5,
            // which leaves a ring one pixel wide.
            disc(radio, 7, 7, 6.5, l.border);
            for (int y = 0; y < 14; ++y)
                for (int x = 0; x < 14; ++x) {
                    const double dx = x + 0.5 - 7, dy = y + 0.5 - 7;
                    // Tests the pixel centre only. Dividing by 13 spreads the gradient over the 14
                    // rows, from 0 at the top to 1 at the bottom.
                    if (dx * dx + dy * dy <= 5.5 * 5.5) blend(radio, x, y, mix(l.top, l.bottom, y / 13.0));
                }
            if (checked) disc(radio, 7, 7, 3, l.mark);
            save(std::string(checked ? "RadioOn" : "RadioOff") + l.suffix, radio, "mark");
        }
    }
}

// ---- Menu -------------------------------------------------------------------------------------------------
void menuParts() {
    const Argb outer = rgba(34, 46, 70), inner = rgba(132, 152, 192);
    // Colour by distance from the outside: dark outline, light line, then the menu's fill.
    auto px = [&](int d) { return d == 0 ? outer : d == 1 ? inner : rgba(206, 217, 245); };
    const int e = 3;
    struct Corner {
        const char* id;
        bool right, bottom;
    };
    for (const Corner& c : {Corner{"MenuTopLeft", false, false}, Corner{"MenuTopRight", true, false},
                            Corner{"MenuBottomLeft", false, true}, Corner{"MenuBottomRight", true, true}}) {
        Image img = blank(e, e);
        for (int y = 0; y < e; ++y)
            for (int x = 0; x < e; ++x) {
                // Measured from the outer sides, so one rule draws all four corners. As in the
                // window frame, the smaller distance wins and the lines turn the corner.
                const int dx = c.right ? e - 1 - x : x, dy = c.bottom ? e - 1 - y : y;
                img.setPixel(x, y, px(std::min(dx, dy)));
            }
        save(c.id, img, "menu");
    }
    Image l = blank(e, 1), r = blank(e, 1), t = blank(1, e), b = blank(1, e);
    // i counts from the outside inwards for each edge, so right and bottom are written from their
    // far end.
    for (int i = 0; i < e; ++i) {
        l.setPixel(i, 0, px(i));
        r.setPixel(e - 1 - i, 0, px(i));
        t.setPixel(0, i, px(i));
        b.setPixel(0, e - 1 - i, px(i));
    }
    save("MenuLeft", l, "menu");
    save("MenuRight", r, "menu");
    save("MenuTop", t, "menu");
    save("MenuBottom", b, "menu");
    Image check = blank(16, 16);
    // Dark ink, because the menu fill is light, unlike the rest of the skin.
    line(check, 3.5, 8.5, 6.8, 11.8, 2.2, rgba(4, 26, 67));
    line(check, 6.8, 11.8, 12.8, 4.5, 2.2, rgba(4, 26, 67));
    save("MenuCheckMark", check, "menu");
}

// ---- Scroll bars and progress bars --------------------------------------------------------------------
void scrollParts() {
    Image track = blank(14, 1);
    // One row is enough for a vertical track; the first column is darker and separates the bar
    // from what it scrolls.
    for (int x = 0; x < 14; ++x) track.setPixel(x, 0, x == 0 ? rgba(14, 16, 20) : rgba(28, 32, 40));
    save("ScrollTrack", track, "scroll");
    for (bool hover : {false, true}) {
        Image thumb = blank(14, 24);
        // Leaves columns 0, 1 and 13 transparent, so the track shows on both sides of the thumb.
        roundBox(thumb, 2, 0, 13, 24, 4, hover ? rgba(120, 150, 196) : rgba(80, 92, 112),
                 hover ? rgba(96, 116, 148) : rgba(66, 76, 94), hover ? rgba(76, 94, 124) : rgba(52, 60, 74));
        save(hover ? "ScrollThumbHover" : "ScrollThumbNormal", thumb, "scroll");
        for (bool up : {true, false}) {
            Image arrow = blank(14, 14);
            const Argb c = hover ? rgba(200, 216, 240) : rgba(130, 144, 166);
            // y grows downwards: y0 is the height of the two outer ends and y1 that of the tip, so
            // the up arrow has its tip at 5 and its ends at 9.
            const double y0 = up ? 9 : 5, y1 = up ? 5 : 9;
            line(arrow, 3.5, y0, 7, y1, 1.6, c);
            line(arrow, 7, y1, 10.5, y0, 1.6, c);
            save(std::string(up ? "ScrollUp" : "ScrollDown") + (hover ? "Hover" : "Normal"), arrow, "scroll");
        }
    }
    Image left = blank(3, 10), right = blank(3, 10), bar = blank(1, 10), fillBar = blank(1, 10);
    // A box of 6 in a picture 3 wide: the right half falls outside, and only the rounded left end
    // remains.
    roundBox(left, 0, 0, 6, 10, 3, rgba(70, 80, 98), rgba(22, 26, 32), rgba(30, 35, 44));
    // The same box moved three pixels left, so that its right half lands in columns 0 to 2.
    roundBox(right, -3, 0, 3, 10, 3, rgba(70, 80, 98), rgba(22, 26, 32), rgba(30, 35, 44));
    // Same colours and height as the caps, so the middle piece joins them without a step. The
    // border rows are set afterwards, over the gradient.
    vgradient(bar, 0, 0, 1, 10, rgba(22, 26, 32), rgba(30, 35, 44));
    bar.setPixel(0, 0, rgba(70, 80, 98));
    bar.setPixel(0, 9, rgba(70, 80, 98));
    vgradient(fillBar, 0, 0, 1, 10, rgba(120, 180, 255), rgba(40, 96, 180));
    fillBar.setPixel(0, 0, rgba(70, 80, 98));
    fillBar.setPixel(0, 9, rgba(70, 80, 98));
    save("ProgressLeft", left, "scroll");
    save("ProgressRight", right, "scroll");
    save("ProgressTrack", bar, "scroll");
    save("ProgressFill", fillBar, "scroll");
}

// ---- Panels ----------------------------------------------------------------------------------------------
void panelParts() {
    // A group box: a 1-pixel steel line with rounded corners, inside see-through.
    const int e = 4;
    const char* ids[] = {"GroupTL", "GroupTR", "GroupBL", "GroupBR"};
    for (int k = 0; k < 4; ++k) {
        Image img = blank(e, e);
        img.fill(0xFF00FF);
        // The low bit of k picks right, the high bit bottom, which fixes the order of ids[]: k = 1
        // is GroupTR, k = 2 is GroupBL.
        const bool right = k % 2, bottom = k / 2;
        Image shape = blank(2 * e, 2 * e);
        shape.fill(0xFF00FF);
        // The whole 8 x 8 box is drawn once per corner and one quarter of it copied out, so the
        // four pieces fit together exactly. For GroupTR that is columns 4 to 7 of rows 0 to 3.
        roundBox(shape, 0, 0, 2 * e, 2 * e, 3, kEdge, rgba(28, 33, 41), rgba(28, 33, 41));
        for (int y = 0; y < e; ++y)
            for (int x = 0; x < e; ++x) img.setPixel(x, y, shape.pixel(right ? x + e : x, bottom ? y + e : y));
        save(ids[k], img, "panel");
    }
    Image h = blank(1, e), v = blank(e, 1), hb = blank(1, e), vr = blank(e, 1), c = blank(1, 1);
    // i is again the distance from the outer side: the line at 0, the flat inner colour after it.
    for (int i = 0; i < e; ++i) {
        h.setPixel(0, i, i == 0 ? kEdge : rgba(28, 33, 41));
        hb.setPixel(0, e - 1 - i, i == 0 ? kEdge : rgba(28, 33, 41));
        v.setPixel(i, 0, i == 0 ? kEdge : rgba(28, 33, 41));
        vr.setPixel(e - 1 - i, 0, i == 0 ? kEdge : rgba(28, 33, 41));
    }
    c.setPixel(0, 0, rgba(28, 33, 41));
    save("GroupT", h, "panel");
    save("GroupB", hb, "panel");
    save("GroupL", v, "panel");
    save("GroupR", vr, "panel");
    save("GroupC", c, "panel");
}

// The spot-trading query window's command strip (trade/spot.png gives its
// size, trade/spot_h.png is drawn): four 20 x 20 icons, left to right
// broadcast messages, settings, log off, quick reverse. Written beside the
// skin, into <out>/../trade, and not listed in images.xml.
void tradePictures() {
    const int cell = 20;
    // parent_path() works on the text of the path: "a/skin" gives "a/trade".
    const fs::path folder = g_out.parent_path() / "trade";
    fs::create_directories(folder);
    // Both strips come from the same drawing code and differ only in colour, so swapping one for
    // the other does not move the icons.
    auto strip = [&](Argb face, Argb ink) {
        Image img = blank(4 * cell, cell);
        // Each box is inset by one pixel in its cell, which leaves two pixels between neighbours.
        // Passing `face` twice gives a flat fill.
        for (int i = 0; i < 4; ++i) roundBox(img, i * cell + 1, 1, i * cell + cell - 1, cell - 1, 4, kEdge, face, face);
        // 0: a speaker with two sound waves.
        fill(img, 4, 8, 7, 12, ink);
        line(img, 7, 8, 11, 5, 1.5, ink);
        line(img, 7, 12, 11, 15, 1.5, ink);
        line(img, 11, 5, 11, 15, 1.5, ink);
        line(img, 13.5, 8, 13.5, 12, 1.2, ink);
        line(img, 15.5, 6.5, 15.5, 13.5, 1.2, ink);
        // 1: a gear.
        const double gx = cell + 10, gy = 10;
        // Eight teeth, 45 degrees apart, drawn as spokes from radius 3 to 7. The disc of radius 5
        // then covers their inner parts, and the small disc in the face colour makes the hole, so
        // it has to come last.
        for (int k = 0; k < 8; ++k) {
            const double a = k * 3.14159265 / 4;
            line(img, gx + 3 * std::cos(a), gy + 3 * std::sin(a), gx + 7 * std::cos(a), gy + 7 * std::sin(a), 2.2, ink);
        }
        disc(img, gx, gy, 5, ink);
        disc(img, gx, gy, 2, face);
        // 2: a power sign (log off).
        const double px = 2 * cell + 10, py = 10.5;
        for (int k = -5; k <= 5; ++k) {
            const double a0 = (k * 0.5 - 1.5708) + 3.14159265, a1 = a0 + 0.5;
            if (k == -1 || k == 0) continue;
            line(img, px + 6 * std::cos(a0 - 1.5708), py + 6 * std::sin(a0 - 1.5708), px + 6 * std::cos(a1 - 1.5708),
                 py + 6 * std::sin(a1 - 1.5708), 1.6, rgba(230, 90, 90));
        }
        line(img, px, 3.5, px, 10, 1.8, rgba(230, 90, 90));
        // 3: two opposed arrows (reverse).
        const double rx = 3 * cell;
        // Each arrow has a single barb on its outer side: above the upper one, which points right,
        // and below the lower one, which points left.
        line(img, rx + 4, 7, rx + 15, 7, 1.6, ink);
        line(img, rx + 15, 7, rx + 12, 4, 1.6, ink);
        line(img, rx + 5, 13, rx + 16, 13, 1.6, ink);
        line(img, rx + 5, 13, rx + 8, 16, 1.6, ink);
        return img;
    };
    const Image plain = strip(rgba(34, 40, 50), rgba(200, 210, 230));
    const Image shown = strip(rgba(40, 54, 76), rgba(236, 200, 110));
    if (!plain.save(folder / "spot.png", "PNG") || !shown.save(folder / "spot_h.png", "PNG"))
        std::fprintf(stderr, "cannot write the trade pictures\n");
}

// ---- Quote lists -------------------------------------------------------------------------------------
// The header band of the quote grids (stretched to the header row) and the
// no-drop cursor of a row dragged over nothing; not in the skin's list: the
// quote library reads them from the system data folder's "pic".
void quotePictures(const fs::path& folder) {
    fs::create_directories(folder);
    // All 64 columns are alike, so stretching the band sideways does not change its look.
    Image band = blank(64, 24);
    vgradient(band, 0, 0, 64, 24, rgba(34, 42, 56), rgba(20, 25, 34));
    fill(band, 0, 0, 64, 1, rgba(52, 62, 80));
    fill(band, 0, 23, 64, 24, rgba(74, 128, 200));
    if (!band.save(folder / "quote-bg.png", "PNG")) std::fprintf(stderr, "cannot write quote-bg.png\n");

    // A 32 x 32 circle with a bar, hot spot in its centre, as a cursor file
    // (an icon directory of type 2) holding one PNG picture.
    Image mark = blank(32, 32);
    const Argb red = rgba(220, 60, 60), rim = rgba(255, 255, 255);
    // Rings half a pixel apart: red from 10.5 to 12, then white at 12.5 and 13 as the outer rim.
    // Steps of 0.5 are exact in floating point, so the loop does reach 13.
    for (double r = 10.5; r <= 13.0; r += 0.5)
        for (int a = 0; a < 720; ++a) {
            // 720 steps of half a degree make a full turn. At radius 13 that is about 0.11 pixel
            // per step, so the ring has no gaps.
            const double t = a * 3.14159265358979 / 360.0;
            blend(mark, static_cast<int>(std::lround(16 + r * std::cos(t))), static_cast<int>(std::lround(16 + r * std::sin(t))),
                  r >= 12.5 ? rim : red);
        }
    // Drawn after the rings; its ends lie about 10.6 from the centre, so the bar runs into the red
    // ring.
    line(mark, 8.5, 8.5, 23.5, 23.5, 3.0, red);
    // The cursor file needs the encoded PNG bytes, so the picture is written to a temporary file
    // and read back.
    const fs::path png = folder / "no-cursor.tmp.png";
    mark.save(png, "PNG");
    std::ifstream in(png, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Closed before the removal, as some systems refuse to delete a file that is still open.
    in.close();
    fs::remove(png);
    std::string cur;
    // Low byte first, as the cursor format wants it; u32 likewise writes the low half first. 22
    // becomes the bytes 16 00 00 00 in hexadecimal.
    auto u16 = [&](unsigned v) { cur.push_back(static_cast<char>(v & 0xFF)), cur.push_back(static_cast<char>(v >> 8)); };
    auto u32 = [&](unsigned v) { u16(v & 0xFFFF), u16(v >> 16); };
    u16(0), u16(2), u16(1);                           // reserved, cursor, one picture
    // Width and height, then the colour count and a reserved byte, both zero.
    cur.push_back(32), cur.push_back(32), cur.push_back(0), cur.push_back(0);
    u16(16), u16(16);                                 // hot spot
    // Length of the picture and its offset in the file: 6 bytes of header plus 16 for the single
    // directory entry make 22. A second entry would move the offset.
    u32(static_cast<unsigned>(bytes.size())), u32(22);
    cur += bytes;
    // Binary mode keeps the bytes of the PNG unchanged; the unnamed stream is closed at the end of
    // the statement.
    std::ofstream(folder / "no.cur", std::ios::binary) << cur;
}

// ---- Formula dialogs ---------------------------------------------------------------------------------
// The radio marks under the names the formula dialogs ask for, and the
// 16-pixel picture strip of the formula trees and the back-test result lists:
// 80 pictures on magenta, the slots in use drawn, the others a small neutral dot.
void formulaDialogParts() {
    // The suffix marks() saved under, then the suffix to save under here; only the last pair
    // differs.
    const char* states[][2] = {{"Normal", "Normal"}, {"Hover", "Hover"}, {"Down", "Down"}, {"Disabled", "Disable"}};
    for (const auto& st : states) {
        for (bool checked : {false, true}) {
            const std::string from = std::string(checked ? "RadioOn" : "RadioOff") + st[0];
            // Reads the files back from disk, so marks() must have run before, with the same
            // g_out.
            Image img = Image::load(g_out / "mark" / (from + ".png"));
            save(std::string(checked ? "RadioboxCheck" : "RadioboxUnCheck") + st[1], img, "mark");
        }
    }
    constexpr int kSize = 16, kCount = 80;
    // 80 slots side by side make a strip of 1280 x 16.
    Image strip(kSize * kCount, kSize);
    strip.fill(0xFF00FF);
    auto cell = [&](int) {
        Image icon = blank(kSize, kSize);
        icon.fill(0xFF00FF);
        return icon;
    };
    // Copies the whole tile with its magenta ground, so whatever was in the slot is gone. index
    // must be 0 to 79; slot 2 starts at x = 32.
    auto put = [&](int index, const Image& icon) {
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) strip.setPixel(index * kSize + x, y, icon.pixel(x, y));
    };
    // A document with a coloured band: the formula kinds.
    auto document = [&](int index, Argb band) {
        Image icon = cell(index);
        roundBox(icon, 2, 1, 14, 15, 1.5, rgba(150, 160, 178), rgba(222, 228, 238), rgba(196, 204, 218));
        fill(icon, 4, 4, 12, 7, band);
        fill(icon, 4, 9, 12, 10, rgba(120, 130, 148));
        fill(icon, 4, 11, 10, 12, rgba(120, 130, 148));
        put(index, icon);
    };
    // A folder: groups, sections and the folders of the tree.
    auto folder = [&](int index, Argb top, Argb bottom) {
        Image icon = cell(index);
        // The tab comes first; the body then overlaps its lower two rows and hides the seam.
        roundBox(icon, 1, 3, 8, 7, 1, bottom, top, top);
        roundBox(icon, 1, 5, 15, 14, 1.5, bottom, top, bottom);
        put(index, icon);
    };
    // Puts the dot in every slot first, and the icons below replace it in theirs. Moved further
    // down, this loop would wipe them out.
    for (int i = 0; i < kCount; ++i) {
        Image icon = cell(i);
        disc(icon, 8, 8, 2.5, rgba(110, 120, 138));
        put(i, icon);
    }
    // The first argument is the position in the strip, so renumbering a call moves the picture to
    // another slot.
    document(2, rgba(74, 128, 200));   // indicator in its own window
    document(3, rgba(230, 180, 60));   // indicator on the main chart
    document(4, rgba(80, 180, 110));   // condition selection
    document(5, rgba(210, 80, 80));    // trading system
    document(6, rgba(170, 110, 200));  // candlestick pattern
    folder(15, rgba(140, 190, 250), rgba(60, 110, 180));   // cloud group
    folder(16, rgba(120, 170, 240), rgba(50, 96, 160));    // cloud kind
    folder(18, rgba(240, 200, 110), rgba(170, 130, 50));   // group
    folder(19, rgba(120, 150, 200), rgba(60, 80, 120));    // section, kind
    document(22, rgba(80, 200, 200));                      // combined condition
    folder(45, rgba(160, 200, 140), rgba(80, 120, 70));    // fundamental conditions
    folder(49, rgba(110, 210, 210), rgba(40, 130, 130));   // combined conditions
    folder(78, rgba(200, 160, 230), rgba(120, 80, 160));   // pattern matching
    // The back-test result lists: hard-edged shapes, so that no edge pixel
    // mixes with the magenta key.
    {
        Image icon = cell(0);  // a commodity: a rising and a falling candle
        fill(icon, 4, 2, 6, 14, rgba(230, 70, 70));
        fill(icon, 3, 4, 7, 11, rgba(230, 70, 70));
        fill(icon, 10, 3, 12, 15, rgba(50, 190, 90));
        fill(icon, 9, 6, 13, 13, rgba(50, 190, 90));
        put(0, icon);
    }
    {
        Image icon = cell(34);  // every commodity together: three rising columns
        fill(icon, 2, 10, 5, 15, rgba(90, 150, 255));
        fill(icon, 6, 6, 9, 15, rgba(90, 150, 255));
        fill(icon, 10, 2, 13, 15, rgba(90, 150, 255));
        // The base line is drawn last, over the bottom row of the columns.
        fill(icon, 1, 14, 15, 15, rgba(200, 210, 230));
        put(34, icon);
    }
    {
        Image icon = cell(44);  // a position opened: a plus on a blue square
        fill(icon, 2, 2, 14, 14, rgba(60, 120, 210));
        // Two bars, 2 x 8 and 8 x 2, crossing in the centre of the tile.
        fill(icon, 7, 4, 9, 12, rgba(255, 255, 255));
        fill(icon, 4, 7, 12, 9, rgba(255, 255, 255));
        put(44, icon);
    }
    // A closing trade: an arrow up for a gain, down for a loss, a level mark for neither.
    auto arrow = [&](int index, bool up, Argb c) {
        Image icon = cell(index);
        // The head grows by one pixel on each side per row, from 2 columns at k = 0 to 14 at k =
        // 6. Pointing up it fills rows 2 to 8, pointing down rows 13 to 7.
        for (int k = 0; k < 7; ++k) {
            const int y = up ? 2 + k : 13 - k;
            fill(icon, 7 - k, y, 9 + k, y + 1, c);
        }
        // The shaft starts right where the head ends: rows 9 to 13 for the up arrow, rows 2 to 6
        // for the down arrow.
        fill(icon, 6, up ? 9 : 2, 10, up ? 14 : 7, c);
        put(index, icon);
    };
    // Red stands for up and green for down, as with the candles in slot 0.
    arrow(8, true, rgba(235, 70, 70));
    arrow(9, false, rgba(50, 190, 90));
    {
        Image icon = cell(10);
        fill(icon, 3, 5, 13, 7, rgba(180, 186, 198));
        fill(icon, 3, 9, 13, 11, rgba(180, 186, 198));
        put(10, icon);
    }
    {
        Image icon = cell(29);  // the root: a small chart
        roundBox(icon, 1, 1, 15, 15, 2, rgba(74, 128, 200), rgba(30, 44, 70), rgba(20, 30, 48));
        // Each stroke begins where the one before it ended, so the three read as one chart line.
        line(icon, 3, 11, 6, 7, 1.4, rgba(230, 180, 60));
        line(icon, 6, 7, 9, 9, 1.4, rgba(230, 180, 60));
        line(icon, 9, 9, 13, 4, 1.4, rgba(230, 180, 60));
        put(29, icon);
    }
    // Has to stay after the last put(), since the strip is written as it is at this moment.
    save("FormulaTreeIcons", strip, "formula");
}

void writeList() {
    // Binary mode keeps the line ends as a plain \n on every platform, so the generated file does
    // not differ between them.
    std::ofstream out(g_out / "images.xml", std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<images>\n";
    // Ids and paths are written as they are, without XML escaping, so the names given to save()
    // must not contain quotes, ampersands or angle brackets.
    for (const Entry& e : g_entries) out << "  <Image id=\"" << e.id << "\" file=\"" << e.file << "\"/>\n";
    out << "</images>\n";
}

}  // namespace

int main(int argc, char** argv) {
    plat::Application app(argc, argv, plat::Application::Options{false});
    // SKIN_GEN_DEFAULT_OUT is a macro that has to be defined when this file is compiled.
    g_out = argc > 1 ? fs::path(argv[1]) : fs::path(SKIN_GEN_DEFAULT_OUT);
    fs::create_directories(g_out);
    frame();
    captionButtons();
    pushButtons();
    marks();
    menuParts();
    scrollParts();
    panelParts();
    // After marks(), whose radio pictures it loads, and before writeList(), so that its own
    // pictures are listed.
    formulaDialogParts();
    writeList();
    // This and tradePictures() write their files directly, without save(), so they can follow
    // writeList(). The default path goes through g_out with "..", and g_out was created above.
    quotePictures(argc > 2 ? fs::path(argv[2]) : g_out / ".." / "quotation" / "pic");
    tradePictures();
    // Counts the listed pictures only; the quote and trade pictures are not included.
    std::printf("%zu pictures written to %s\n", g_entries.size(), g_out.string().c_str());
    return 0;
}
