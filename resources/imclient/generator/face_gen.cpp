// Draws the IM client's pictures and writes them into its skin folder (by
// default resources/imclient/pixmaps): every emotion of both emotion lists
// as an animated GIF and a still PNG thumbnail, the default portrait and
// the picture shown for an emotion that cannot be loaded, the animated
// picture of a received picture still being fetched, with the
// "images.xml" list that names the portrait and the stand-in. The build keeps the
// generated files; run `im-face-gen <folder>` after changing a picture here.
//
// Style: round amber faces with a soft shading and a dark outline that
// read on the terminal's dark chat panes; stock faces are dark tiles with a
// red (rising) or green (falling) mark.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "ui/application.h"
#include "ui/canvas.h"
#include "ui/image.h"

namespace {

namespace fs = std::filesystem;
using plat::Argb;
using plat::Canvas;
using plat::Image;
using plat::Rect;

// writeGif puts this size into the GIF header and into each frame's descriptor, and reads exactly
// this many rows and columns from a frame.
constexpr int kSize = 24;         // the pictures' size
constexpr int kScale = 4;         // drawn this much larger, then reduced
// The large canvas is 24 * 4 = 96 units wide. Most coordinates below are plain numbers on that
// 0..96 grid, such as the eyes at x 32 and 64, so changing kSize or kScale alone would move the
// pictures off their places.
constexpr int kDraw = kSize * kScale;
// Root of the output folder. main sets it before the first picture is written, and
// writeSkinPictures reads it from here.
fs::path g_out;

// ---- GIF writing: a global palette, one transparent index, and LZW codes
// sent as literals with a clear code often enough that the code width stays
// at 9 bits (bigger files, but any reader decodes them).

struct Palette {
    std::vector<Argb> colours;  // index 0 is transparent
    // The reverse of colours: index[colours[i]] == i. makePalette fills both together, and
    // writeGif looks up pixels here and writes the table from colours.
    std::map<Argb, int> index;
};

// Turns a pixel into the colour that stands for it in the GIF. A GIF pixel is either opaque or
// transparent, so alpha below 128 becomes 0, the transparent entry, and the rest becomes fully
// opaque. Opaque black is 0xFF000000, so it never collides with that 0.
Argb quantised(Argb c, bool coarse) {
    if (((c >> 24) & 0xFF) < 128) return 0;
    int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    // Red and blue are rounded to 6 levels and green to 7, which gives at most 6 * 7 * 6 = 252
    // colours, so they fit in 256 entries beside the transparent one. For example, red 200 gives
    // (1000 + 127) / 255 = 4, then 4 * 51 = 204; green 200 gives level 5, then 1275 / 6 = 212.
    if (coarse) {
        r = (r * 5 + 127) / 255 * 51;
        g = (g * 6 + 127) / 255 * 255 / 6;
        b = (b * 5 + 127) / 255 * 51;
    }
    return plat::argb(255, r, g, b);
}

// Builds one palette shared by all frames. It first tries the exact colours and starts again with
// coarse ones if there are more than 256. The caller must pass the resulting coarse flag to
// quantised when it looks pixels up, or the colours would not match the index.
Palette makePalette(const std::vector<Image>& frames, bool& coarse) {
    for (coarse = false;; coarse = true) {
        Palette p;
        // The transparent colour is entered first so that it gets index 0, the number writeGif
        // names as transparent in each frame.
        p.colours.push_back(0);
        p.index[0] = 0;
        for (const Image& f : frames)
            for (int y = 0; y < f.height(); ++y)
                for (int x = 0; x < f.width(); ++x) {
                    const Argb c = quantised(f.pixel(x, y), coarse);
                    // emplace does nothing for a colour already known. For a new one the size
                    // before push_back is exactly the position it is about to take, which keeps
                    // the two containers in step.
                    if (p.index.emplace(c, static_cast<int>(p.colours.size())).second) p.colours.push_back(c);
                }
        // The second, coarse pass is returned without a size check because its levels cannot
        // exceed 253 entries, so the loop runs at most twice.
        if (p.colours.size() <= 256 || coarse) return p;
    }
}

// Assembles the whole file in memory and writes it in one go. The delay is in hundredths of a
// second, so 45 shows each frame for 0.45 s. Zero bytes are added as single characters, because
// appending a C string would stop at them.
void writeGif(const fs::path& file, const std::vector<Image>& frames, int delay) {
    bool coarse = false;
    const Palette palette = makePalette(frames, coarse);
    std::string g = "GIF89a";
    // GIF stores its 16-bit numbers low byte first.
    auto u16 = [&](int v) {
        g += static_cast<char>(v & 0xFF);
        g += static_cast<char>((v >> 8) & 0xFF);
    };
    u16(kSize);
    u16(kSize);
    // The top bit announces the global table, and the low three bits hold 7, meaning 2^(7+1) = 256
    // entries of three bytes.
    g += static_cast<char>(0xF7);  // a global table of 256 entries
    g += '\0';
    g += '\0';
    // The header promised 256 entries, so a shorter palette is filled up with zeros; otherwise a
    // reader would take the following blocks for colours.
    for (int i = 0; i < 256; ++i) {
        const Argb c = i < static_cast<int>(palette.colours.size()) ? palette.colours[i] : 0;
        g += static_cast<char>((c >> 16) & 0xFF);
        g += static_cast<char>((c >> 8) & 0xFF);
        g += static_cast<char>(c & 0xFF);
    }
    // The application extension that carries the loop count. The count and the closing zero byte
    // follow separately.
    g += "\x21\xFF\x0BNETSCAPE2.0\x03\x01";
    u16(0);  // loop for ever
    g += '\0';
    for (const Image& f : frames) {
        g += "\x21\xF9\x04";
        // 0x09 is disposal method 2 shifted left by two bits, plus bit 0 for transparency. Without
        // the disposal, the previous frame would show through the transparent pixels of the next
        // one.
        g += '\x09';  // restore to background, transparent index given
        u16(delay);
        g += '\0';  // transparent index
        g += '\0';
        g += ',';
        u16(0);
        u16(0);
        u16(kSize);
        u16(kSize);
        g += '\0';
        // With 8-bit pixels, codes 0..255 are the palette indices, 256 is the clear code and 257
        // the end code, so the first code width is 9 bits.
        g += '\x08';  // LZW minimum code size
        std::vector<int> codes;
        // Literals sent since the last clear code. Zero means that a clear code is due before the
        // next pixel, which also puts one at the start of the frame.
        int sinceClear = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                if (sinceClear == 0) codes.push_back(256);
                // The same quantisation as in makePalette must be used here, since at() throws for
                // a colour that is not in the index.
                codes.push_back(palette.index.at(quantised(f.pixel(x, y), coarse)));
                // A reader adds one table entry for each code after the first following a clear,
                // starting at 258. After 250 literals it has reached 258 + 249 - 1 = 506, still
                // under 512, where the code width would grow to 10 bits.
                if (++sinceClear == 250) sinceClear = 0;
            }
        codes.push_back(257);
        std::string data;
        // Codes are packed from the low bit up. At most 7 bits wait in acc when the next 9 arrive,
        // so it never holds more than 16.
        unsigned acc = 0;
        int bits = 0;
        for (int c : codes) {
            acc |= static_cast<unsigned>(c) << bits;
            bits += 9;
            while (bits >= 8) {
                data += static_cast<char>(acc & 0xFF);
                acc >>= 8;
                bits -= 8;
            }
        }
        // The last bits go out in a byte padded with zeros. A frame has 576 pixels, 3 clear codes
        // and the end code: 580 * 9 = 5220 bits, which is 652 full bytes and one half-filled.
        if (bits > 0) data += static_cast<char>(acc & 0xFF);
        // Image data is cut into sub-blocks with a one-byte length, so none may exceed 255. The
        // 653 bytes of a frame become blocks of 255, 255 and 143, and the zero length after them
        // ends the data.
        for (std::size_t at = 0; at < data.size(); at += 255) {
            const std::size_t n = std::min<std::size_t>(255, data.size() - at);
            g += static_cast<char>(n);
            g.append(data, at, n);
        }
        g += '\0';
    }
    g += ';';
    fs::create_directories(file.parent_path());
    // Binary mode keeps bytes equal to a newline from being translated on platforms that do so,
    // and a std::string is written with its zero bytes.
    std::ofstream(file, std::ios::binary) << g;
}

// ---- Drawing, in the large coordinates (0..96).

Image blank(int w, int h) {
    Image img(w, h);
    img.fill(0, 0);
    return img;
}

// Takes a centre and radii instead of a box. A width of 0 draws no outline, and the line colour is
// then ignored. The box edges are cut to whole units.
void ellipse(Canvas& c, double cx, double cy, double rx, double ry, plat::Color fill, plat::Color line, float width) {
    c.setPen(width > 0 ? plat::Pen{plat::PenStyle::Solid, width, line} : plat::Pen{plat::PenStyle::Null});
    c.setBrush(plat::Brush{plat::BrushStyle::Solid, fill});
    c.ellipse(Rect{int(cx - rx), int(cy - ry), int(cx + rx), int(cy + ry)});
}

// The null brush keeps this to the line alone. The helpers each set both pen and brush, so they do
// not depend on what was drawn before; code calling roundRect or rectangle directly has to set
// them itself.
void stroke(Canvas& c, const std::vector<plat::Point>& pts, plat::Color colour, float width) {
    c.setPen(plat::Pen{plat::PenStyle::Solid, width, colour});
    c.setBrush(plat::Brush{plat::BrushStyle::Null});
    c.polyline(pts);
}

// The counterpart of stroke: a fill without outline. A shape that needs an edge is stroked
// afterwards, as the Grin and Teeth mouths are.
void shape(Canvas& c, const std::vector<plat::Point>& pts, plat::Color fill) {
    c.setPen(plat::Pen{plat::PenStyle::Null});
    c.setBrush(plat::Brush{plat::BrushStyle::Solid, fill});
    c.polygon(pts);
}

// A curve y = cy + depth * (1 - ((x - cx) / half)^2) across the width.
std::vector<plat::Point> curve(double cx, double cy, double half, double depth) {
    // Since y grows downwards, a positive depth sags like a smile and a negative one arches. For
    // curve(48, 62, 18, 8) the 13 points run from (30, 62) through (48, 70) to (66, 62).
    std::vector<plat::Point> pts;
    for (int i = 0; i <= 12; ++i) {
        const double t = -1 + i / 6.0;
        pts.push_back({int(cx + t * half), int(cy + depth * (1 - t * t))});
    }
    return pts;
}

constexpr plat::Color kInk = plat::rgb(70, 40, 10);
constexpr plat::Color kFace = plat::rgb(250, 196, 60);
constexpr plat::Color kFaceLight = plat::rgb(255, 226, 120);
constexpr plat::Color kRed = plat::rgb(228, 60, 52);
constexpr plat::Color kGreen = plat::rgb(40, 180, 90);
constexpr plat::Color kTear = plat::rgb(90, 170, 240);
constexpr plat::Color kWhite = plat::rgb(255, 255, 255);

// The drawing switches have no default case, so a value added to one of these lists draws nothing
// until it gets a case of its own.
enum class Eyes { Dots, Happy, Hearts, Wide, Shut, Cross, Shades, Up, Spiral, Angry, Wink, Sad };
enum class Mouth { Smile, Grin, Teeth, Frown, Flat, Open, Tongue, Pout, Zip, Wave, Small, Shh, None };
enum class Extra { None, Blush, Tears, BigTears, Sweat, Zzz, Anger, Question, Drool, Dizzy, Wave, Clap, Thumb, ThumbDown, Shake };

struct Face {
    // Becomes the file name of both the GIF and the thumbnail, so it must be unique within its
    // table or a later row would overwrite an earlier one.
    const char* name;
    Eyes eyes;
    Mouth mouth;
    Extra extra;
};

// One row per face of the system emotion list.
const Face kFaces[] = {
    {"wx", Eyes::Happy, Mouth::Smile, Extra::Blush},     {"pz", Eyes::Dots, Mouth::Pout, Extra::None},
    {"se", Eyes::Hearts, Mouth::Grin, Extra::Drool},     {"fd", Eyes::Wide, Mouth::Flat, Extra::None},
    {"dy", Eyes::Shades, Mouth::Grin, Extra::None},      {"ll", Eyes::Sad, Mouth::Frown, Extra::Tears},
    {"hx", Eyes::Happy, Mouth::Small, Extra::Blush},     {"bz", Eyes::Dots, Mouth::Zip, Extra::None},
    {"shui", Eyes::Shut, Mouth::Small, Extra::Zzz},      {"dk", Eyes::Shut, Mouth::Open, Extra::BigTears},
    {"gg", Eyes::Dots, Mouth::Wave, Extra::Sweat},       {"fn", Eyes::Angry, Mouth::Frown, Extra::Anger},
    {"tp", Eyes::Wink, Mouth::Tongue, Extra::None},      {"cy", Eyes::Happy, Mouth::Teeth, Extra::None},
    {"jy", Eyes::Wide, Mouth::Open, Extra::None},        {"ng", Eyes::Sad, Mouth::Frown, Extra::None},
    {"ku", Eyes::Shades, Mouth::Smile, Extra::None},     {"lh", Eyes::Wide, Mouth::Flat, Extra::Sweat},
    {"zk", Eyes::Cross, Mouth::Teeth, Extra::Anger},     {"tu", Eyes::Shut, Mouth::Open, Extra::Drool},
    {"tx", Eyes::Happy, Mouth::Small, Extra::Blush},     {"ka", Eyes::Wide, Mouth::Small, Extra::Blush},
    {"by", Eyes::Up, Mouth::Flat, Extra::None},          {"am", Eyes::Shut, Mouth::Pout, Extra::None},
    {"jie", Eyes::Sad, Mouth::Open, Extra::Drool},       {"kun", Eyes::Shut, Mouth::Flat, Extra::Zzz},
    {"jk", Eyes::Wide, Mouth::Open, Extra::Sweat},       {"liuh", Eyes::Dots, Mouth::Smile, Extra::Sweat},
    {"hanx", Eyes::Happy, Mouth::Grin, Extra::None},     {"fendou", Eyes::Angry, Mouth::Teeth, Extra::Sweat},
    {"yiw", Eyes::Dots, Mouth::Wave, Extra::Question},   {"xu", Eyes::Wink, Mouth::Shh, Extra::None},
    {"yun", Eyes::Spiral, Mouth::Wave, Extra::Dizzy},    {"shuai", Eyes::Sad, Mouth::Wave, Extra::BigTears},
    {"zj", Eyes::Happy, Mouth::Smile, Extra::Wave},      {"ch", Eyes::Shut, Mouth::Smile, Extra::Sweat},
    {"gz", Eyes::Happy, Mouth::Grin, Extra::Clap},       {"qiang", Eyes::Happy, Mouth::None, Extra::Thumb},
    {"ruo", Eyes::Sad, Mouth::None, Extra::ThumbDown},   {"ws", Eyes::Happy, Mouth::None, Extra::Shake},
};

// Draws one eye centred on (x, y). The left flag marks the eye on the left of the picture, which
// mirrors the brows and picks the eye that winks. The blink flag is set for the second frame.
void drawEye(Canvas& c, Eyes eyes, double x, double y, bool left, bool blink) {
    // Only these open eyes close in the second frame, and Sad loses its brow with it. Happy,
    // Angry, Cross, Up and Wink look the same in both frames and get their movement from the
    // bobbing head and the other parts.
    if (blink && (eyes == Eyes::Dots || eyes == Eyes::Wide || eyes == Eyes::Sad)) eyes = Eyes::Shut;
    switch (eyes) {
    case Eyes::Dots: ellipse(c, x, y, 5, 7, kInk, kInk, 0); break;
    case Eyes::Wide:
        ellipse(c, x, y, 9, 10, kWhite, kInk, 3);
        ellipse(c, x, y + 1, 4, 5, kInk, kInk, 0);
        break;
    case Eyes::Happy: stroke(c, curve(x, y + 3, 8, -7), kInk, 5); break;
    case Eyes::Shut: stroke(c, curve(x, y, 8, 4), kInk, 5); break;
    case Eyes::Sad:
        ellipse(c, x, y + 2, 5, 6, kInk, kInk, 0);
        // The brow rises towards the nose: for the left eye at (32, 40) it runs from (23, 36) to
        // (41, 28). Angry swaps the signs, so its brow falls towards the nose.
        stroke(c, {{int(x - 9), int(y - 8 + (left ? 4 : -4))}, {int(x + 9), int(y - 8 + (left ? -4 : 4))}}, kInk, 4);
        break;
    case Eyes::Angry:
        ellipse(c, x, y + 3, 5, 5, kInk, kInk, 0);
        stroke(c, {{int(x - 10), int(y - 8 + (left ? -4 : 4))}, {int(x + 10), int(y - 8 + (left ? 4 : -4))}}, kInk, 5);
        break;
    case Eyes::Hearts: {
        // The heart is two circles over a triangle, all sized from s, so the smaller s makes it
        // beat. With s = 10 at (32, 40) the circles have radius 6 and start at x 21, just where
        // the triangle's left corner lies.
        const int s = blink ? 8 : 10;
        ellipse(c, x - s / 2.0, y - 2, s / 2.0 + 1, s / 2.0 + 1, kRed, kRed, 0);
        ellipse(c, x + s / 2.0, y - 2, s / 2.0 + 1, s / 2.0 + 1, kRed, kRed, 0);
        shape(c, {{int(x - s - 1), int(y)}, {int(x + s + 1), int(y)}, {int(x), int(y + s + 2)}}, kRed);
        break;
    }
    case Eyes::Cross:
        stroke(c, {{int(x - 7), int(y - 7)}, {int(x + 7), int(y + 7)}}, kInk, 5);
        stroke(c, {{int(x - 7), int(y + 7)}, {int(x + 7), int(y - 7)}}, kInk, 5);
        break;
    case Eyes::Up:
        ellipse(c, x, y, 9, 9, kWhite, kInk, 3);
        ellipse(c, x, y - 5, 4, 3, kInk, kInk, 0);
        break;
    case Eyes::Spiral:
        for (int r = 9; r > 0; r -= 4) ellipse(c, x, y, r, r, r % 8 == 1 ? kFace : kInk, kInk, 0);
        ellipse(c, x + (blink ? 2 : -2), y, 3, 3, kInk, kInk, 0);
        break;
    case Eyes::Wink:
        if (left) stroke(c, curve(x, y, 8, 4), kInk, 5);
        else ellipse(c, x, y, 5, 7, kInk, kInk, 0);
        break;
    case Eyes::Shades: break;  // drawn once across both eyes
    }
}

// Draws the mouth around x 48 and y 64. The alt flag selects the second frame, where several
// mouths open wider or bend a little more.
void drawMouth(Canvas& c, Mouth mouth, bool alt) {
    const double cx = kDraw / 2.0, y = 64;
    switch (mouth) {
    case Mouth::Smile: stroke(c, curve(cx, y - 2, 18, alt ? 10 : 8), kInk, 5); break;
    case Mouth::Small: stroke(c, curve(cx, y, 8, 4), kInk, 4); break;
    case Mouth::Grin:
    case Mouth::Teeth: {
        // The curve's points also serve as a polygon: closing it from last to first gives a
        // half-moon. The outline needs the extra straight stroke, because a polyline is not
        // closed.
        std::vector<plat::Point> pts = curve(cx, y - 4, 20, alt ? 16 : 14);
        shape(c, pts, mouth == Mouth::Teeth ? kWhite : plat::rgb(150, 40, 30));
        stroke(c, pts, kInk, 4);
        stroke(c, {pts.front(), pts.back()}, kInk, 4);
        if (mouth == Mouth::Teeth) stroke(c, {{int(cx - 16), int(y + 3)}, {int(cx + 16), int(y + 3)}}, kInk, 2);
        break;
    }
    case Mouth::Frown: stroke(c, curve(cx, y + 8, 16, alt ? -10 : -8), kInk, 5); break;
    case Mouth::Flat: stroke(c, {{int(cx - 12), int(y + 2)}, {int(cx + 12), int(y + 2)}}, kInk, 5); break;
    case Mouth::Open: ellipse(c, cx, y + 4, alt ? 9 : 8, alt ? 12 : 10, plat::rgb(150, 40, 30), kInk, 4); break;
    case Mouth::Tongue:
        stroke(c, curve(cx, y - 2, 16, 6), kInk, 5);
        ellipse(c, cx + 4, y + 8 + (alt ? 2 : 0), 7, 8, kRed, kInk, 3);
        break;
    case Mouth::Pout: stroke(c, curve(cx + 4, y + 6, 12, -6), kInk, 5); break;
    case Mouth::Zip:
        stroke(c, {{int(cx - 14), int(y + 2)}, {int(cx + 14), int(y + 2)}}, kInk, 5);
        for (int i = -12; i <= 12; i += 6) stroke(c, {{int(cx + i), int(y - 3)}, {int(cx + i), int(y + 7)}}, kInk, 2);
        break;
    case Mouth::Wave: {
        std::vector<plat::Point> pts;
        // The 17 points lie 2 units apart from x 32 to 64 and swing 4 units about y 67. The phase
        // of 1.5 in the second frame makes the line ripple.
        for (int i = 0; i <= 16; ++i)
            pts.push_back({int(cx - 16 + 2 * i), int(y + 3 + 4 * std::sin(i * 0.8 + (alt ? 1.5 : 0)))});
        stroke(c, pts, kInk, 4);
        break;
    }
    case Mouth::Shh:
        ellipse(c, cx, y + 3, 5, 5, kInk, kInk, 0);
        // Drawn after the mouth so that the raised finger lies across it.
        stroke(c, {{int(cx + 2), int(y + 14)}, {int(cx + 2), int(y - 14)}}, plat::rgb(240, 170, 60), 7);
        break;
    case Mouth::None: break;
    }
}

// A fist with a thumb standing out above or below it. In the second frame the whole hand moves 3
// units the way the thumb points: y goes from 66 to 63 for up and from 58 to 61 for down.
void drawThumb(Canvas& c, bool up, bool alt) {
    const int dy = alt ? -3 : 0;
    const double x = 70, y = up ? 66 + dy : 58 - dy;
    c.setPen(plat::Pen{plat::PenStyle::Solid, 3, kInk});
    c.setBrush(plat::Brush{plat::BrushStyle::Solid, plat::rgb(255, 214, 150)});
    c.roundRect(Rect{int(x - 14), int(y - 10), int(x + 14), int(y + 14)}, 10, 10);
    const int tip = up ? int(y - 28) : int(y + 32);
    // The tip is above y for a thumb up and below it for a thumb down, so min and max put the
    // edges in top and bottom order: 38 to 66 for up, 58 to 90 for down.
    c.roundRect(Rect{int(x - 6), std::min(tip, int(y)), int(x + 4), std::max(tip, int(y))}, 8, 8);
}

void drawExtra(Canvas& c, Extra extra, bool alt) {
    switch (extra) {
    case Extra::Blush:
        ellipse(c, 22, 58, 8, 4, plat::rgb(245, 120, 110), kInk, 0);
        ellipse(c, 74, 58, 8, 4, plat::rgb(245, 120, 110), kInk, 0);
        break;
    case Extra::Tears: ellipse(c, 30, alt ? 62 : 56, 4, 7, kTear, kTear, 0); break;
    case Extra::BigTears:
        // The two streams swap lengths between frames, one ending at 86 while the other ends at
        // 92, so the tears seem to flow in turn.
        shape(c, {{24, 46}, {34, 46}, {36, alt ? 92 : 86}, {22, alt ? 92 : 86}}, kTear);
        shape(c, {{62, 46}, {72, 46}, {74, alt ? 86 : 92}, {60, alt ? 86 : 92}}, kTear);
        break;
    case Extra::Sweat: ellipse(c, 78, alt ? 30 : 24, 5, 8, kTear, kTear, 0); break;
    case Extra::Zzz: {
        const int o = alt ? -4 : 0;
        // One polyline through four points makes the whole letter: top bar, diagonal, bottom bar.
        stroke(c, {{66, 10 + o}, {80, 10 + o}, {66, 24 + o}, {80, 24 + o}}, plat::rgb(120, 170, 255), 4);
        break;
    }
    case Extra::Anger: {
        const plat::Color a = alt ? plat::rgb(255, 90, 70) : kRed;
        // Four short strokes point at (78, 18) and stop short of it, leaving the middle open.
        stroke(c, {{70, 8}, {76, 16}}, a, 5);
        stroke(c, {{86, 8}, {80, 16}}, a, 5);
        stroke(c, {{70, 28}, {76, 20}}, a, 5);
        stroke(c, {{86, 28}, {80, 20}}, a, 5);
        break;
    }
    case Extra::Question: {
        const int o = alt ? -3 : 0;
        stroke(c, {{68, 16 + o}, {72, 8 + o}, {82, 8 + o}, {86, 14 + o}, {78, 22 + o}, {78, 28 + o}},
               plat::rgb(120, 170, 255), 5);
        ellipse(c, 78, 36 + o, 3, 3, plat::rgb(120, 170, 255), kInk, 0);
        break;
    }
    case Extra::Drool: ellipse(c, 60, alt ? 82 : 78, 4, 6, kTear, kTear, 0); break;
    case Extra::Dizzy:
        for (int i = 0; i < 3; ++i) {
            // Steps of 2.1 radians are about a third of a turn, so the three dots are spread
            // evenly on a flat ring. The second frame turns them by 0.7, a third of a step.
            const double a = i * 2.1 + (alt ? 0.7 : 0);
            ellipse(c, 48 + 34 * std::cos(a), 12 + 6 * std::sin(a), 4, 4, plat::rgb(255, 240, 120), kInk, 2);
        }
        break;
    case Extra::Wave: {
        c.setPen(plat::Pen{plat::PenStyle::Solid, 3, kInk});
        c.setBrush(plat::Brush{plat::BrushStyle::Solid, plat::rgb(255, 214, 150)});
        const int x = alt ? 74 : 80;
        c.roundRect(Rect{x - 10, 56, x + 10, 84}, 10, 10);
        break;
    }
    case Extra::Clap:
        c.setPen(plat::Pen{plat::PenStyle::Solid, 3, kInk});
        c.setBrush(plat::Brush{plat::BrushStyle::Solid, plat::rgb(255, 214, 150)});
        // The hands start 12 units apart, from 42 to 54, and meet at x 48 in the second frame.
        c.roundRect(Rect{alt ? 30 : 24, 72, alt ? 48 : 42, 94}, 10, 10);
        c.roundRect(Rect{alt ? 48 : 54, 72, alt ? 66 : 72, 94}, 10, 10);
        break;
    case Extra::Thumb: drawThumb(c, true, alt); break;
    case Extra::ThumbDown: drawThumb(c, false, alt); break;
    case Extra::Shake:
        c.setPen(plat::Pen{plat::PenStyle::Solid, 3, kInk});
        c.setBrush(plat::Brush{plat::BrushStyle::Solid, plat::rgb(255, 214, 150)});
        // The two hands overlap between x 40 and 58 and move 4 units in opposite directions, one
        // up while the other goes down.
        c.roundRect(Rect{22, alt ? 64 : 68, 58, alt ? 84 : 88}, 12, 12);
        c.setBrush(plat::Brush{plat::BrushStyle::Solid, plat::rgb(240, 190, 130)});
        c.roundRect(Rect{40, alt ? 70 : 66, 76, alt ? 90 : 86}, 12, 12);
        break;
    case Extra::None: break;
    }
}

// Paints one frame of a face on the large canvas and reduces it smoothly to kSize. The layers go
// from back to front: head, eyes, mouth, then the extra, so that tears and hands lie on top. A pen
// of 4 ends up about one pixel wide.
Image drawFace(const Face& face, bool alt) {
    Image big = blank(kDraw, kDraw);
    {
        Canvas c(big);
        c.setAntialias(true);
        const int lift = alt ? -2 : 0;  // the second frame bobs
        ellipse(c, 48, 50 + lift, 43, 43, kFace, kInk, 4);
        ellipse(c, 40, 36 + lift, 26, 20, kFaceLight, kFaceLight, 0);
        ellipse(c, 48, 50 + lift, 43, 43, kFace, kInk, 0);  // soften the highlight into the face
        ellipse(c, 38, 34 + lift, 18, 12, plat::rgb(253, 212, 92), kFace, 0);
        // From here on the origin carries the lift, so the features use fixed coordinates and
        // still move with the head. The head above had to add it itself; adding it again below
        // would move the features twice as far.
        c.setViewportOrg({0, lift});
        // Shades span both eyes and are joined by a bridge, so they replace the two drawEye calls.
        // The glint appears only in the second frame.
        if (face.eyes == Eyes::Shades) {
            c.setPen(plat::Pen{plat::PenStyle::Solid, 3, kInk});
            c.setBrush(plat::Brush{plat::BrushStyle::Solid, plat::rgb(30, 34, 44)});
            c.roundRect(Rect{16, 32, 46, 50}, 8, 8);
            c.roundRect(Rect{50, 32, 80, 50}, 8, 8);
            stroke(c, {{44, 38}, {52, 38}}, kInk, 4);
            if (alt) stroke(c, {{22, 36}, {28, 36}}, kWhite, 3);
        } else {
            drawEye(c, face.eyes, 32, 40, true, alt);
            drawEye(c, face.eyes, 64, 40, false, alt);
        }
        drawMouth(c, face.mouth, alt);
        drawExtra(c, face.extra, alt);
    }
    return big.scaled(kSize, kSize, true);
}

// ---- Stock faces: a dark tile with a coloured mark.

enum class Mark { Up, Down, Bull, Bear, Hold, Empty, Add, Stop };
struct StockFace {
    const char* name;
    Mark mark;
};
const StockFace kStockFaces[] = {
    {"zt", Mark::Up}, {"dt", Mark::Down}, {"kd", Mark::Bull}, {"kk", Mark::Bear},
    {"cg", Mark::Hold}, {"kc", Mark::Empty}, {"jc", Mark::Add}, {"zs", Mark::Stop},
};

// Works like drawFace, but the tile stands still and only the mark moves, by up to o = 4 units in
// the second frame.
Image drawStockFace(Mark mark, bool alt) {
    Image big = blank(kDraw, kDraw);
    {
        Canvas c(big);
        c.setAntialias(true);
        c.setPen(plat::Pen{plat::PenStyle::Solid, 4, plat::rgb(90, 104, 128)});
        c.setBrush(plat::Brush{plat::BrushStyle::Solid, plat::rgb(28, 33, 41)});
        c.roundRect(Rect{4, 4, 92, 92}, 22, 22);
        const int o = alt ? 4 : 0;
        switch (mark) {
        // Only the head of the arrow takes the offset while its foot stays at y 82, so the arrow
        // stretches: the tip goes from 14 to 10. Down does the same the other way, from 82 to 86.
        case Mark::Up: shape(c, {{48, 14 - o}, {82, 52 - o}, {60, 52 - o}, {60, 82}, {36, 82}, {36, 52 - o}, {14, 52 - o}}, kRed); break;
        case Mark::Down: shape(c, {{48, 82 + o}, {82, 44 + o}, {60, 44 + o}, {60, 14}, {36, 14}, {36, 44 + o}, {14, 44 + o}}, kGreen); break;
        case Mark::Bull:
            stroke(c, {{14, 76}, {34, 58}, {50, 66}, {80, 24 - o}}, kRed, 8);
            shape(c, {{84, 16 - o}, {86, 40 - o}, {66, 26 - o}}, kRed);
            break;
        case Mark::Bear:
            stroke(c, {{14, 20}, {34, 38}, {50, 30}, {80, 72 + o}}, kGreen, 8);
            shape(c, {{84, 80 + o}, {86, 56 + o}, {66, 70 + o}}, kGreen);
            break;
        case Mark::Hold:
            // The discs are drawn from the bottom up, each partly covering the one below, at y 72,
            // 56 and 40. Only the top one is lifted in the second frame, to 36.
            for (int i = 0; i < 3; ++i)
                ellipse(c, 48, 72 - i * 16 - (i == 2 ? o : 0), 26, 9, plat::rgb(240, 190, 60), plat::rgb(150, 100, 20), 3);
            break;
        case Mark::Empty:
            c.setPen(plat::Pen{plat::PenStyle::Solid, 6, plat::rgb(160, 170, 190)});
            c.setBrush(plat::Brush{plat::BrushStyle::Null});
            // The flaps below share the 36 + o / 2 edge with the box, so both must change together
            // to stay joined.
            c.rectangle(Rect{20, 36 + o / 2, 76, 80});
            stroke(c, {{20, 36 + o / 2}, {34, 20}, {62, 20}, {76, 36 + o / 2}}, plat::rgb(160, 170, 190), 6);
            break;
        case Mark::Add:
            stroke(c, {{48, 18 - o}, {48, 78 + o}}, kRed, 14);
            stroke(c, {{18 - o, 48}, {78 + o, 48}}, kRed, 14);
            break;
        case Mark::Stop: {
            std::vector<plat::Point> oct;
            for (int i = 0; i < 8; ++i) {
                // The half step turns the octagon by 22.5 degrees, so it has flat sides at the
                // top, bottom, left and right. The first corner is (83, 62) and the last (83, 33),
                // which makes the right side upright.
                const double a = (i + 0.5) * 3.14159265 / 4;
                oct.push_back({int(48 + 38 * std::cos(a)), int(48 + 38 * std::sin(a))});
            }
            shape(c, oct, alt ? plat::rgb(255, 90, 70) : kRed);
            stroke(c, {{28, 48}, {68, 48}}, kWhite, 10);
            break;
        }
        }
    }
    // The canvas has gone out of scope by now, so nothing is still drawing on the picture while it
    // is scaled.
    return big.scaled(kSize, kSize, true);
}

// ---- The skin's own pictures.

void writeSkinPictures() {
    Image portrait = blank(kDraw, kDraw);
    {
        Canvas c(portrait);
        c.setAntialias(true);
        c.setPen(plat::Pen{plat::PenStyle::Null});
        c.setBrush(plat::Brush{plat::BrushStyle::Solid, plat::rgb(44, 54, 70)});
        c.roundRect(Rect{0, 0, kDraw, kDraw}, 14, 14);
        ellipse(c, 48, 38, 18, 19, plat::rgb(150, 166, 190), kInk, 0);
        // The shoulders are an ellipse reaching from y 66 to 130, of which the picture's lower
        // edge at 96 keeps only the top.
        ellipse(c, 48, 98, 36, 32, plat::rgb(150, 166, 190), kInk, 0);
    }
    // The two PNG files below are saved straight into this folder, so it has to exist before them;
    // writeGif creates folders for its own file.
    fs::create_directories(g_out / "Images");
    portrait.scaled(48, 48, true).save(g_out / "Images" / "DefaultPortrait.png");
    Image offline = blank(kDraw, kDraw);
    {
        Canvas c(offline);
        c.setAntialias(true);
        ellipse(c, 48, 48, 42, 42, plat::rgb(60, 66, 78), plat::rgb(110, 120, 140), 4);
        stroke(c, {{30, 30}, {66, 66}}, plat::rgb(170, 178, 196), 8);
        stroke(c, {{66, 30}, {30, 66}}, plat::rgb(170, 178, 196), 8);
    }
    offline.scaled(kSize, kSize, true).save(g_out / "Images" / "OfflineImage.png");
    // The picture shown while a received picture is fetched: eight dots on a
    // ring, the lit one going round.
    std::vector<Image> spinner;
    for (int frame = 0; frame < 8; ++frame) {
        Image img = blank(kDraw, kDraw);
        {
            Canvas c(img);
            c.setAntialias(true);
            for (int i = 0; i < 8; ++i) {
                // Subtracting 90 degrees puts dot 0 at the top, and as y grows downwards the
                // following dots go clockwise.
                const double a = (i * 45 - 90) * M_PI / 180;
                // How many frames ago this dot was the lit one; the + 8 keeps the remainder from
                // going negative. In frame 2, dot 2 has age 0 and shade 230, dot 1 has age 1 and
                // shade 208, and dot 3 has age 7 and shade 76, the dimmest.
                const int age = (frame - i + 8) % 8;
                const int shade = 230 - age * 22;
                ellipse(c, 48 + 32 * std::cos(a), 48 + 32 * std::sin(a), 9, 9,
                        plat::rgb(shade / 3, shade / 2 + 10, shade), plat::rgb(shade / 3, shade / 2 + 10, shade), 0);
            }
        }
        spinner.push_back(img.scaled(32, 32, true));
    }
    // Eight frames of 0.1 s take the lit dot round once in 0.8 s, and the last frame leads
    // straight into the first.
    writeGif(g_out / "Images" / "LoadingImage.gif", spinner, 10);
    std::ofstream out(g_out / "images.xml", std::ios::binary);
    // The file values are relative to g_out and must match the names saved above; the ids are
    // written out here by hand.
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<images>\n"
        << "  <Image id=\"DefaultPortrait\" file=\"Images/DefaultPortrait.png\"/>\n"
        << "  <Image id=\"OfflineImage\" file=\"Images/OfflineImage.png\"/>\n"
        << "</images>\n";
}

}  // namespace

int main(int argc, char** argv) {
    plat::Application app(argc, argv, plat::Application::Options{false});
    g_out = argc > 1 ? fs::path(argv[1]) : fs::path(IM_FACE_GEN_DEFAULT_OUT);
    int count = 0;
    for (const Face& face : kFaces) {
        const Image still = drawFace(face, false);
        // The GIF comes first because writeGif creates the EMOTIONS folder that the thumbnail is
        // then saved into. The thumbnail is the GIF's first frame, but keeps its soft edges and
        // exact colours since it is not quantised.
        writeGif(g_out / "EMOTIONS" / (std::string(face.name) + ".gif"), {still, drawFace(face, true)}, 45);
        still.save(g_out / "EMOTIONS" / (std::string(face.name) + ".png"));
        ++count;
    }
    for (const StockFace& face : kStockFaces) {
        const Image still = drawStockFace(face.mark, false);
        writeGif(g_out / "StockEMOTIONS" / (std::string(face.name) + ".gif"), {still, drawStockFace(face.mark, true)}, 45);
        // This name differs in letter case from the folder of the GIF, so on a case-sensitive file
        // system it is a second folder, which writeGif has not created.
        fs::create_directories(g_out / "StockEmotions");
        still.save(g_out / "StockEmotions" / (std::string(face.name) + ".png"));
        ++count;
    }
    writeSkinPictures();
    // The count covers the rows of both tables, 40 + 8 = 48, and leaves out the skin pictures.
    std::printf("%d emotions written to %s\n", count, g_out.string().c_str());
    return 0;
}
