// Draws the custom-stock group dialog's button pictures and writes them
// into resources/skin/groups (or the folder given): the add, delete and
// rename picture buttons with their glyph and label (add-*.png,
// delete-*.png, rename-*.png) and the plain OK button (button-*.png), each
// in the states normal (n), hover (h), pressed (p) and disabled (d). Run
// `groups-pics-gen [<folder>]` after changing a picture here; the build
// copies the kept files and resources/skin/lists/groups.xml names them.
//
// Style: the terminal's slate push buttons with a steel-blue border on
// hover and press; glyphs green for adding, red for deleting, amber for
// renaming.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "ui/application.h"
#include "ui/canvas.h"
#include "ui/image.h"

namespace {

namespace fs = std::filesystem;
using plat::Argb;
using plat::Image;

Argb groupsRgba(int r, int g, int b, int a = 255) { return plat::argb(a, r, g, b); }
// A shift of 24 reads alpha, 16 red, 8 green and 0 blue.
int groupsChannel(Argb c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }
// Blends all four channels linearly, alpha included: t = 0 gives a, t = 1 gives b, and 60 with 40
// at 0.5 gives 50.
Argb groupsMix(Argb a, Argb b, double t) {
    auto m = [&](int s) {
        return static_cast<int>(std::lround(groupsChannel(a, s) + (groupsChannel(b, s) - groupsChannel(a, s)) * t));
    };
    return plat::argb(m(24), m(16), m(8), m(0));
}

// Lays c over the pixel with its alpha scaled by the coverage; positions outside the image are
// ignored. Colours are not premultiplied, hence the division by the resulting alpha. An opaque
// colour at coverage 0.5 over an empty pixel keeps its full colour and gets alpha 128, so edges do
// not darken.
void groupsBlend(Image& img, int x, int y, Argb c, double cover) {
    if (x < 0 || y < 0 || x >= img.width() || y >= img.height() || cover <= 0) return;
    const Argb d = img.pixel(x, y);
    const double sa = groupsChannel(c, 24) / 255.0 * std::min(1.0, cover);
    const double da = groupsChannel(d, 24) / 255.0;
    const double oa = sa + da * (1 - sa);
    if (oa <= 0) return;
    auto comp = [&](int s) {
        return static_cast<int>(std::lround((groupsChannel(c, s) * sa + groupsChannel(d, s) * da * (1 - sa)) / oa));
    };
    img.setPixel(x, y, plat::argb(static_cast<int>(std::lround(oa * 255)), comp(16), comp(8), comp(0)));
}

// Coverage of a rounded rectangle at a pixel (4x4 supersampling).
double groupsRoundCover(double px, double py, double x0, double y0, double x1, double y1, double r) {
    int in = 0;
    for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
            const double x = px + (sx + 0.5) / 4, y = py + (sy + 0.5) / 4;
            if (x < x0 || x > x1 || y < y0 || y > y1) continue;
            // The nearest point of the box shrunk by r: in a corner that is the arc's centre,
            // along a side it is at most r away. The box must be at least 2r wide and high, since
            // clamp needs its lower bound not above the upper one.
            const double cx = std::clamp(x, x0 + r, x1 - r), cy = std::clamp(y, y0 + r, y1 - r);
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) ++in;
        }
    return in / 16.0;
}

void groupsRoundBox(Image& img, double r, Argb border, Argb top, Argb bottom) {
    const double x1 = img.width(), y1 = img.height();
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const double outer = groupsRoundCover(x, y, 0, 0, x1, y1, r);
            if (outer <= 0) continue;
            // The body is the same shape one pixel further in with a radius smaller by one;
            // painted over the border colour, it leaves a ring one pixel wide.
            const double inner = groupsRoundCover(x, y, 1, 1, x1 - 1, y1 - 1, std::max(0.0, r - 1));
            // Runs from 0 on the top row to 1 on the bottom row; in a picture 21 high, row 10
            // gives 0.5. The max avoids dividing by zero when there is a single row.
            const double t = std::clamp(y / std::max(1.0, y1 - 1), 0.0, 1.0);
            groupsBlend(img, x, y, border, outer);
            groupsBlend(img, x, y, groupsMix(top, bottom, t), inner);
        }
}

// An antialiased stroke of width w.
void groupsLine(Image& img, double ax, double ay, double bx, double by, double w, Argb c) {
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            int in = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    const double px = x + (sx + 0.5) / 4, py = y + (sy + 0.5) / 4;
                    const double dx = bx - ax, dy = by - ay;
                    const double len2 = dx * dx + dy * dy;
                    // Projects the sample onto the segment and clamps to its ends, which rounds
                    // the caps. A segment of length zero takes t = 0 and becomes a dot.
                    const double t = std::clamp(len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0.0, 0.0, 1.0);
                    const double qx = ax + t * dx - px, qy = ay + t * dy - py;
                    // Compares squared distances with (w / 2) squared, which saves a square root
                    // per sample.
                    if (qx * qx + qy * qy <= w * w / 4) ++in;
                }
            if (in) groupsBlend(img, x, y, c, in / 16.0);
        }
}

// The colours of one button state. The suffix ends the picture's file name, and enabled chooses
// between the glyph's own colour and grey.
struct GroupsLook {
    const char* suffix;
    Argb border, top, bottom, text;
    bool enabled;
};

// The pressed look alone is darker at the top than at the bottom, which makes the button seem sunk
// in.
const GroupsLook kGroupsLooks[] = {
    {"n", groupsRgba(78, 90, 110), groupsRgba(60, 70, 86), groupsRgba(40, 47, 58), groupsRgba(214, 222, 236), true},
    {"h", groupsRgba(110, 146, 200), groupsRgba(74, 92, 120), groupsRgba(48, 60, 80), groupsRgba(240, 244, 250), true},
    {"p", groupsRgba(74, 128, 200), groupsRgba(30, 40, 54), groupsRgba(40, 54, 74), groupsRgba(255, 255, 255), true},
    {"d", groupsRgba(52, 56, 64), groupsRgba(40, 43, 49), groupsRgba(36, 39, 44), groupsRgba(100, 106, 116), false},
};

enum class GroupsGlyph { Add, Delete, Rename };

// The glyph is centred on x = 13 and half the picture's height. The widest plus stroke ends near
// 13 + 4.5 + 1.1 = 18.6, clear of the label that starts at 23.
void groupsDrawGlyph(Image& img, GroupsGlyph glyph, bool enabled, double shift) {
    const double cx = 13 + shift, cy = img.height() / 2.0 + shift;
    const Argb grey = groupsRgba(96, 102, 112);
    switch (glyph) {
        case GroupsGlyph::Add: {
            const Argb c = enabled ? groupsRgba(92, 206, 128) : grey;
            groupsLine(img, cx - 4.5, cy, cx + 4.5, cy, 2.2, c);
            groupsLine(img, cx, cy - 4.5, cx, cy + 4.5, 2.2, c);
            break;
        }
        case GroupsGlyph::Delete: {
            const Argb c = enabled ? groupsRgba(236, 96, 92) : grey;
            groupsLine(img, cx - 3.8, cy - 3.8, cx + 3.8, cy + 3.8, 2.2, c);
            groupsLine(img, cx - 3.8, cy + 3.8, cx + 3.8, cy - 3.8, 2.2, c);
            break;
        }
        case GroupsGlyph::Rename: {
            const Argb c = enabled ? groupsRgba(236, 190, 96) : grey;
            // A slanted shaft, a short line beneath its lower end and a dark band across its upper
            // end. The band is centred on the shaft's end and must be drawn last to lie on top; it
            // keeps its colour in the disabled state.
            groupsLine(img, cx - 4, cy + 4, cx + 3.5, cy - 3.5, 2.6, c);
            groupsLine(img, cx - 5, cy + 5.2, cx - 3.2, cy + 5.2, 1.2, c);
            groupsLine(img, cx + 2.2, cy - 4.8, cx + 4.8, cy - 2.2, 1.0, groupsRgba(30, 36, 46));
            break;
        }
    }
}

// Makes the folder if needed and reports each file on the console. A failed save comes back as
// false, so the caller can go on with the other pictures.
bool groupsSave(const Image& img, const fs::path& file) {
    fs::create_directories(file.parent_path());
    const bool ok = img.save(file);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", file.string().c_str());
    return ok;
}

bool groupsPictureButton(const fs::path& out, const std::string& stem, GroupsGlyph glyph, const std::wstring& label) {
    bool ok = true;
    for (const GroupsLook& look : kGroupsLooks) {
        Image img(61, 21);
        img.fill(0, 0);
        groupsRoundBox(img, 3, look.border, look.top, look.bottom);
        // Wrapped in std::string to compare the characters; two plain char pointers would compare
        // addresses.
        const bool pressed = std::string(look.suffix) == "p";
        groupsDrawGlyph(img, glyph, look.enabled, pressed ? 0.5 : 0);
        {
            // The block ends the canvas's life before the image is saved, so no drawing is still
            // open on it.
            plat::Canvas canvas(img);
            canvas.setBkMode(plat::BkMode::Transparent);
            canvas.setFont(plat::Font{L"宋体", 12, 400});
            canvas.setTextColor(plat::rgb(groupsChannel(look.text, 16), groupsChannel(look.text, 8),
                                          groupsChannel(look.text, 0)));
            // When pressed, the label moves one pixel to the right, and its box's vertical centre
            // goes from 10.5 to 11, the same half pixel that the glyph moves down.
            const plat::Rect box{pressed ? 24 : 23, pressed ? 1 : 0, 61, 21};
            canvas.drawText(label, box, plat::DT_SINGLELINE | plat::DT_VCENTER | plat::DT_LEFT | plat::DT_NOPREFIX);
        }
        // The save stands left of &&, so it runs even after an earlier failure, and one failure
        // still makes the result false.
        ok = groupsSave(img, out / (stem + "-" + look.suffix + ".png")) && ok;
    }
    return ok;
}

// Draws the same four states at 69 by 24 with box and gradient but no glyph or label.
bool groupsPlainButton(const fs::path& out) {
    bool ok = true;
    for (const GroupsLook& look : kGroupsLooks) {
        Image img(69, 24);
        img.fill(0, 0);
        groupsRoundBox(img, 3, look.border, look.top, look.bottom);
        ok = groupsSave(img, out / (std::string("button-") + look.suffix + ".png")) && ok;
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    plat::Application app(argc, argv);
    // The default folder is a macro that this code does not define, so the build has to supply it;
    // an argument on the command line takes its place.
    const fs::path out = argc > 1 ? fs::path(argv[1]) : fs::path(GROUPS_PICS_DEFAULT_OUT);
    bool ok = groupsPictureButton(out, "add", GroupsGlyph::Add, L"添加");
    // Each call comes before && so that all 16 pictures are tried, three buttons and the plain one
    // in four states; a single failed save makes the exit code 1.
    ok = groupsPictureButton(out, "delete", GroupsGlyph::Delete, L"删除") && ok;
    ok = groupsPictureButton(out, "rename", GroupsGlyph::Rename, L"重命名") && ok;
    ok = groupsPlainButton(out) && ok;
    return ok ? 0 : 1;
}
