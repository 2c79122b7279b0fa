// Draws the pictures of the IM client's windows and writes them into its
// skin folder (by default resources/imclient/pixmaps): the main window's
// frame ("MainWindow*") and its account panel's top ("MainWindowTop*"),
// the follow page's strips and buttons ("Attention*"), the toolbar, menu-bar and status buttons, the
// icons of the buttons, tabs and chat tool row ("Icon*" and friends), and
// the pictures of the find-contact and my-profile windows, with the list
// "window_images.xml" that names them. The build keeps the generated files;
// run `im-window-gen <folder>` after changing a picture here.
//
// Style: the terminal's dark navy; icons are light steel-blue line
// drawings with one warm accent, drawn four times larger and reduced so
// their edges stay soft at 18 pixels.

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ui/application.h"
#include "ui/canvas.h"
#include "ui/image.h"

namespace {

namespace fs = std::filesystem;
using plat::Canvas;
using plat::Color;
using plat::Image;
using plat::Point;
using plat::Rect;

// Pictures are built in memory by one function per group of windows, most of them through small
// helpers that set the pen and brush, draw on a Canvas and hand the finished image to save(). That
// call writes the PNG and appends an Entry to g_entries, so drawing and listing cannot drift apart
// for pictures that pass through it. main() sets g_out before anything is drawn, runs the groups
// one after another, and writes the XML list last, when g_entries is complete. The list therefore
// follows the order of the calls.
struct Entry {
    std::string id, file;
};
std::vector<Entry> g_entries;
// Root of the output tree. Set once in main() before the first picture, since the saving code
// builds its paths from it.
fs::path g_out;

constexpr Color kLine = plat::rgb(196, 212, 240);   // icon strokes
constexpr Color kAccent = plat::rgb(255, 184, 64);  // the warm mark
constexpr Color kRise = plat::rgb(232, 64, 64);
constexpr Color kFall = plat::rgb(48, 196, 96);

// Starts a picture with its pixels cleared, so parts that no later drawing touches keep the
// cleared value instead of leftover content.
Image blank(int w, int h) {
    Image img(w, h);
    img.fill(0, 0);
    return img;
}

// The id serves as both the file name and the key in the list, so renaming a picture here changes
// both. Ids must be unique: a repeated one would overwrite the earlier file and still add a second
// entry. The listed path is relative to the output folder and uses a forward slash.
void save(const std::string& id, const Image& img) {
    fs::create_directories(g_out / "Window");
    img.save(g_out / "Window" / (id + ".png"));
    g_entries.push_back({id, "Window/" + id + ".png"});
}

// The width counts in pixels of the image being drawn. In an icon drawn at four times its size a
// width of 4 ends up about one pixel wide, while in highlight(), which is drawn at final size, a
// width of 1 stays one pixel.
void pen(Canvas& c, Color colour, float width) {
    c.setPen(plat::Pen{plat::PenStyle::Solid, width, colour});
}
// Pen and brush stay set on the canvas until replaced, so a filled shape that must have no outline
// needs this call after any stroke.
void noPen(Canvas& c) {
    c.setPen(plat::Pen{plat::PenStyle::Null});
}
void brush(Canvas& c, Color colour) {
    c.setBrush(plat::Brush{plat::BrushStyle::Solid, colour});
}
// Lets an outline be drawn over existing pixels without filling its inside.
void noBrush(Canvas& c) {
    c.setBrush(plat::Brush{plat::BrushStyle::Null});
}

// An icon drawn on a 72-pixel square (4 x 18) and reduced to `size`.
template <class Draw>
void icon(const std::string& id, Draw draw, int size = 18) {
    // Drawing functions receive this enlarged side, not the final one: 72 for the default size, 44
    // for 11, 64 for 16 and 400 for 100.
    const int big = size * 4;
    Image img = blank(big, big);
    {
        // The canvas lives in its own block, so it is destroyed before the image is scaled and
        // saved.
        Canvas c(img);
        c.setAntialias(true);
        draw(c, big);
    }
    save(id, img.scaled(size, size, true));
}

// ---- The main window's frame: a steel-blue caption band over a deep navy body.

constexpr int kCaption = 30;
// The side and bottom pieces spend these three pixels on exactly one of each colour, from the
// outside in: kOuter, kEdge, kBody. A wider border would only add more kBody.
constexpr int kBorder = 3;
constexpr Color kOuter = plat::rgb(4, 8, 16);
constexpr Color kEdge = plat::rgb(46, 74, 120);
constexpr Color kBody = plat::rgb(12, 19, 33);

// Each row has one colour across the whole width, so a single column is enough for the middle
// piece and the corners can use the same rows. Row 0 is the dark outline, row 1 a bright line, and
// the gradient covers the rest: row 2 gives (80, 108, 157) and row 29, where t is 1, gives (34,
// 56, 98).
Image captionColumn(int width) {
    Image img = blank(width, kCaption);
    for (int y = 0; y < kCaption; ++y) {
        const double t = y / double(kCaption - 1);
        const Color c = y == 0   ? kOuter
                        : y == 1 ? plat::rgb(120, 150, 200)
                                 : plat::rgb(int(84 - 50 * t), int(112 - 56 * t), int(162 - 64 * t));
        for (int x = 0; x < width; ++x)
            img.setPixel(x, y, plat::argb(255, c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
    }
    return img;
}

// Repacks a Color, read as red in the low byte, then green, then blue, into the alpha-first value
// that setPixel() and gradientFill() take here, with alpha at 255. Pens and brushes take the Color
// itself.
plat::Argb opaque(Color c) {
    return plat::argb(255, c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// Produces nine pieces: four corners, four sides and a one-pixel centre. The sides are one pixel
// long because nothing changes along them. Neighbouring pieces must agree on their colours where
// they meet, so a change to one border rule has to be made in the others too.
void mainWindowFrame() {
    save("MainWindowT", captionColumn(1));
    for (bool left : {true, false}) {
        Image corner = captionColumn(kBorder);
        // Only the outermost column is darkened; the other columns keep the caption rows, so the
        // corner continues into MainWindowT without a step.
        for (int y = 0; y < kCaption; ++y) corner.setPixel(left ? 0 : kBorder - 1, y, opaque(kOuter));
        save(left ? "MainWindowTL" : "MainWindowTR", corner);
        Image edge = blank(kBorder, 1);
        for (int x = 0; x < kBorder; ++x) {
            // Distance from the window's outer side, which mirrors the piece: on the left x = 0
            // gives 0, on the right x = 2 gives 0.
            const int d = left ? x : kBorder - 1 - x;
            edge.setPixel(x, 0, opaque(d == 0 ? kOuter : d == 1 ? kEdge : kBody));
        }
        save(left ? "MainWindowL" : "MainWindowR", edge);
        Image bottom = blank(kBorder, kBorder);
        for (int y = 0; y < kBorder; ++y)
            for (int x = 0; x < kBorder; ++x) {
                // Taking the nearer of the side and the bottom makes the border lines turn the
                // corner. In the left piece x = 2, y = 1 is 2 from the side but 1 from the bottom,
                // so it gets kEdge and carries on the line of MainWindowB.
                const int d = std::min(left ? x : kBorder - 1 - x, kBorder - 1 - y);
                bottom.setPixel(x, y, opaque(d == 0 ? kOuter : d == 1 ? kEdge : kBody));
            }
        save(left ? "MainWindowBL" : "MainWindowBR", bottom);
    }
    Image b = blank(1, kBorder);
    for (int y = 0; y < kBorder; ++y)
        b.setPixel(0, y, opaque(y == kBorder - 1 ? kOuter : y == kBorder - 2 ? kEdge : kBody));
    save("MainWindowB", b);
    Image c = blank(1, 1);
    c.setPixel(0, 0, opaque(kBody));
    save("MainWindowC", c);
}

// ---- The account area's panel: a lit top edge fading into the navy; the
// follow page's strips.

constexpr int kTopEdge = 6;

// Row 0 equals kEdge, (46, 74, 120), and row 5 reaches (0, 23, 61). Valid for y from 0 to kTopEdge
// - 1; a larger y would push red below zero.
Color topEdgeColour(int y) {
    const double t = y / double(kTopEdge - 1);
    return plat::rgb(int(46 - 46 * t), int(74 - 51 * t), int(120 - 59 * t));
}

void topPanelFrame() {
    Image top = blank(1, kTopEdge);
    for (int y = 0; y < kTopEdge; ++y) top.setPixel(0, y, opaque(topEdgeColour(y)));
    save("MainWindowTopT", top);
    for (bool left : {true, false}) {
        Image corner = blank(kTopEdge, kTopEdge);
        for (int y = 0; y < kTopEdge; ++y)
            for (int x = 0; x < kTopEdge; ++x) {
                const int d = left ? x : kTopEdge - 1 - x;
                // The outer column is solid kEdge. Further in, the smaller distance picks the
                // colour, so the fade runs in from both sides: x = 3, y = 5 on the left takes row
                // 3's colour. In the innermost column d is 5, the result depends on y alone, and
                // the corner meets MainWindowTopT exactly.
                corner.setPixel(x, y, opaque(d == 0 ? kEdge : topEdgeColour(std::min(y, d))));
            }
        save(left ? "MainWindowTopTL" : "MainWindowTopTR", corner);
    }
    Image strip = blank(1, 25);
    for (int y = 0; y < 25; ++y) {
        // The gradient is scaled to 24 steps, but row 24 itself is replaced by the kEdge line, so
        // the last gradient row is 23. Halfway, at row 12, the colour is (29, 51, 85).
        const double t = y / 24.0;
        strip.setPixel(
            0, y, opaque(y == 24 ? kEdge : plat::rgb(int(34 - 10 * t), int(58 - 14 * t), int(96 - 22 * t))));
    }
    save("AttentionBK", strip);
}

// ---- Buttons without a caption of their own: rounded highlights.

void highlight(const std::string& id, int w, int h, Color top, Color bottom, Color border) {
    Image img = blank(w, h);
    {
        Canvas c(img);
        c.setAntialias(true);
        // The gradient leaves a one-pixel margin for the border. The outline comes afterwards with
        // the brush off, because a filled rounded rectangle would cover the gradient.
        c.gradientFill(Rect{1, 1, w - 1, h - 1}, opaque(top), opaque(bottom), true);
        pen(c, border, 1);
        noBrush(c);
        c.roundRect(Rect{0, 0, w - 1, h - 1}, 6, 6);
    }
    save(id, img);
}

// The states differ by the direction of the light: hover pictures run from a lighter top to a
// darker bottom, pressed ones from dark to lighter, which makes them look sunken. The two states
// of a button share one size, so switching between them does not shift the layout.
void buttons() {
    highlight("ToobarButtonHover", 56, 22, plat::rgb(52, 80, 128), plat::rgb(30, 50, 88),
              plat::rgb(86, 118, 170));
    highlight("ToobarButtonDown", 56, 22, plat::rgb(20, 34, 62), plat::rgb(36, 58, 98),
              plat::rgb(70, 98, 148));
    highlight("MenubarButtonHover", 63, 22, plat::rgb(52, 80, 128), plat::rgb(30, 50, 88),
              plat::rgb(86, 118, 170));
    highlight("MenubarButtonDown", 63, 22, plat::rgb(20, 34, 62), plat::rgb(36, 58, 98),
              plat::rgb(70, 98, 148));
    highlight("FontBarHover", 22, 22, plat::rgb(52, 80, 128), plat::rgb(30, 50, 88), plat::rgb(86, 118, 170));
    highlight("FontBarDown", 22, 22, plat::rgb(20, 34, 62), plat::rgb(36, 58, 98), plat::rgb(70, 98, 148));
    highlight("ChangeHeadNormal", 70, 22, plat::rgb(58, 88, 140), plat::rgb(34, 56, 98),
              plat::rgb(96, 128, 180));
    highlight("ChangeHeadDown", 70, 22, plat::rgb(24, 40, 72), plat::rgb(40, 64, 108),
              plat::rgb(80, 110, 160));
    // The follow page: the "更多..." button and the pressed sub-tab.
    highlight("AttentionMoreHover", 50, 20, plat::rgb(52, 80, 128), plat::rgb(30, 50, 88),
              plat::rgb(86, 118, 170));
    highlight("AttentionMoreDown", 50, 20, plat::rgb(20, 34, 62), plat::rgb(36, 58, 98),
              plat::rgb(70, 98, 148));
    highlight("Attention", 67, 21, plat::rgb(58, 88, 140), plat::rgb(36, 60, 102), plat::rgb(96, 128, 180));
    // The status button: a small drop-down mark, lit when hovered.
    for (bool hover : {false, true}) {
        Image img = blank(28, 17);
        {
            Canvas c(img);
            c.setAntialias(true);
            // The normal state has no background of its own, only the mark below. The mark is
            // drawn at the same place in both pictures, so it does not move on hover.
            if (hover) {
                brush(c, plat::rgb(40, 66, 110));
                pen(c, plat::rgb(86, 118, 170), 1);
                c.roundRect(Rect{0, 0, 27, 16}, 5, 5);
            }
            noPen(c);
            brush(c, plat::rgb(170, 190, 226));
            c.polygon({{17, 7}, {24, 7}, {20, 11}});
        }
        save(hover ? "StatusButtonHover" : "StatusButtonNormal", img);
    }
}

// ---- Icons.

void person(Canvas& c, int cx, int top, int scale, Color colour) {
    // Everything grows from cx and top by scale. For IconContact (36, 6, 2) the head fills x 22 to
    // 50, y 6 to 34, and the body is the 0 to 180 degree half of an ellipse boxed at x 10 to 62, y
    // 38 to 90, which leaves a gap of 2 * scale under the head. The canvas is left without a pen,
    // so a caller must set one before stroking again.
    noPen(c);
    brush(c, colour);
    c.ellipse(Rect{cx - 7 * scale, top, cx + 7 * scale, top + 14 * scale});
    c.pie(Rect{cx - 13 * scale, top + 16 * scale, cx + 13 * scale, top + 42 * scale}, 0, 180);
}

void bubble(Canvas& c, Rect r, Color line, Color fill) {
    // The outline is 5 wide and centred on the rectangle, so starting the tail 3 pixels above the
    // bottom edge joins the two without a seam. The tail hangs 12 pixels below r.bottom, so in a
    // 72-pixel icon the rectangle should end at 60 or higher. The pen is off on return.
    pen(c, line, 5);
    brush(c, fill);
    c.roundRect(r, 18, 18);
    noPen(c);
    brush(c, line);
    c.polygon({{r.left + 12, r.bottom - 3}, {r.left + 8, r.bottom + 12}, {r.left + 26, r.bottom - 3}});
}

// Icons of the default size use fixed coordinates on the 72-pixel square and mostly ignore the
// size they are passed. Giving one of them another size would crop it or leave it small in a
// corner; the icons of other sizes further down work partly from the side they receive.
void icons() {
    icon("IconWeiBo", [](Canvas& c, int) {
        bubble(c, Rect{6, 10, 66, 52}, kLine, plat::rgb(30, 50, 90));
        noPen(c);
        brush(c, kAccent);
        for (int i = 0; i < 3; ++i) c.ellipse(Rect{18 + 16 * i, 27, 26 + 16 * i, 35});
    });
    icon("IconGuba", [](Canvas& c, int) {
        pen(c, kLine, 4);
        c.line(8, 64, 66, 64);
        c.line(8, 64, 8, 8);
        // The three arrays are read together, one index per candle. Each wick reaches 6 pixels
        // past its body at both ends, so the first candle has a body from 30 to 52 and a wick from
        // 24 to 58, clear of the axis at 64.
        const int xs[3] = {22, 38, 54}, tops[3] = {30, 16, 24}, bottoms[3] = {52, 40, 50};
        for (int i = 0; i < 3; ++i) {
            const Color colour = i == 1 ? kFall : kRise;
            pen(c, colour, 3);
            c.line(xs[i], tops[i] - 6, xs[i], bottoms[i] + 6);
            noPen(c);
            brush(c, colour);
            c.rectangle(Rect{xs[i] - 6, tops[i], xs[i] + 6, bottoms[i]});
        }
    });
    icon("IconNews", [](Canvas& c, int) {
        pen(c, kLine, 4);
        brush(c, plat::rgb(30, 50, 90));
        c.roundRect(Rect{8, 8, 64, 64}, 8, 8);
        noPen(c);
        brush(c, kAccent);
        c.rectangle(Rect{16, 16, 36, 34});
        pen(c, kLine, 4);
        for (int y : {20, 30}) c.line(42, y, 56, y);
        for (int y : {42, 52}) c.line(16, y, 56, y);
    });
    icon("IconMainMenu", [](Canvas& c, int) {
        pen(c, kLine, 7);
        for (int y : {18, 36, 54}) c.line(14, y, 58, y);
        noPen(c);
        brush(c, kAccent);
        c.ellipse(Rect{4, 14, 12, 22});
    });
    icon("IconSearch", [](Canvas& c, int) {
        pen(c, kLine, 7);
        brush(c, plat::rgb(30, 50, 90));
        c.ellipse(Rect{8, 8, 46, 46});
        pen(c, kAccent, 10);
        c.line(42, 42, 62, 62);
    });
    icon("IconChatRoom", [](Canvas& c, int) {
        bubble(c, Rect{4, 6, 50, 38}, kLine, plat::rgb(30, 50, 90));
        bubble(c, Rect{24, 28, 68, 58}, kAccent, plat::rgb(90, 64, 24));
    });
    icon("IconContact", [](Canvas& c, int) { person(c, 36, 6, 2, kLine); });
    icon("IconCircle", [](Canvas& c, int) {
        person(c, 20, 16, 1, kLine);
        person(c, 52, 16, 1, kLine);
        // Drawn last because the large figure overlaps both small ones and has to stand in front.
        person(c, 36, 8, 2, kAccent);
    });
    icon("IconAttention", [](Canvas& c, int) {
        std::vector<Point> star;
        for (int i = 0; i < 10; ++i) {
            // Ten corners, 36 degrees apart and starting straight up, alternate between radius 32
            // for the tips and 14 for the notches. The first is (36, 6), the second (44, 26) after
            // truncation. The centre sits at y = 38 rather than 36, as a five-pointed star reaches
            // less far down than up.
            const double a = -M_PI / 2 + i * M_PI / 5;
            const double r = i % 2 ? 14 : 32;
            star.push_back({int(36 + r * std::cos(a)), int(38 + r * std::sin(a))});
        }
        pen(c, plat::rgb(200, 120, 20), 2);
        brush(c, kAccent);
        c.polygon(star);
    });
    icon("IconHistory", [](Canvas& c, int) {
        pen(c, kLine, 6);
        brush(c, plat::rgb(30, 50, 90));
        c.ellipse(Rect{8, 8, 64, 64});
        pen(c, kAccent, 6);
        c.line(36, 36, 36, 18);
        c.line(36, 36, 50, 44);
    });
    auto letter = [](const char* id, const wchar_t* text, int weight, bool italic, bool underline) {
        // The arguments are captured by value, and icon() runs the drawing before it returns, so
        // nothing has to outlive this call.
        icon(id, [=](Canvas& c, int big) {
            plat::Font f;
            f.face = L"DejaVu Serif";
            f.height = 60;
            f.weight = weight;
            f.italic = italic;
            c.setFont(f);
            c.setTextColor(kLine);
            c.setBkMode(plat::BkMode::Transparent);
            c.textOut(16, 0, text);
            if (underline) {
                pen(c, kAccent, 6);
                // At big - 6 = 66 a stroke 6 wide covers 63 to 69 and stays inside the 72-pixel
                // square.
                c.line(12, big - 6, big - 12, big - 6);
            }
        });
    };
    letter("IconFontBarText", L"A", plat::FW_BOLD, false, false);
    letter("IconFontBarBold", L"B", plat::FW_BOLD, false, false);
    letter("IconFontBarItalic", L"I", plat::FW_NORMAL, true, false);
    letter("IconFontBarUnderlined", L"U", plat::FW_NORMAL, false, true);
    icon("IconFontBarColour", [](Canvas& c, int) {
        const Color colours[4] = {kRise, kAccent, kFall, plat::rgb(80, 140, 240)};
        noPen(c);
        for (int i = 0; i < 4; ++i) {
            brush(c, colours[i]);
            c.pie(Rect{8, 8, 64, 64}, 90.0f * i, 90.0f);
        }
        // The quarters are drawn as full pie slices, and this disc turns them into a ring. It has
        // the same colour values as kBody, so the middle is painted, not see-through, and has to
        // follow if kBody changes.
        brush(c, plat::rgb(12, 19, 33));
        c.ellipse(Rect{26, 26, 46, 46});
    });
    icon("EmotionButton", [](Canvas& c, int) {
        pen(c, plat::rgb(150, 96, 20), 3);
        brush(c, kAccent);
        c.ellipse(Rect{6, 6, 66, 66});
        noPen(c);
        brush(c, plat::rgb(60, 36, 8));
        c.ellipse(Rect{22, 22, 30, 32});
        c.ellipse(Rect{42, 22, 50, 32});
        pen(c, plat::rgb(60, 36, 8), 5);
        noBrush(c);
        // The last two numbers are start and sweep: the mouth runs from 200 to 340 degrees, evenly
        // around 270.
        c.arc(Rect{20, 24, 52, 52}, 200, 140);
    });
    icon("StockEmotionButton", [](Canvas& c, int) {
        pen(c, kLine, 3);
        brush(c, plat::rgb(30, 50, 90));
        c.roundRect(Rect{4, 4, 68, 68}, 14, 14);
        pen(c, kRise, 6);
        c.polyline({{14, 54}, {28, 38}, {40, 46}, {58, 18}});
        noPen(c);
        brush(c, kRise);
        // The arrowhead is filled after the line and covers its end at (58, 18).
        c.polygon({{50, 16}, {62, 12}, {60, 26}});
    });
    icon("SendPicture", [](Canvas& c, int) {
        pen(c, kLine, 5);
        brush(c, plat::rgb(30, 50, 90));
        c.rectangle(Rect{6, 12, 66, 60});
        noPen(c);
        brush(c, kFall);
        c.polygon({{10, 56}, {28, 32}, {42, 48}, {50, 40}, {62, 56}});
        brush(c, kAccent);
        c.ellipse(Rect{46, 18, 58, 30});
    });
    icon("Screenshot", [](Canvas& c, int) {
        pen(c, kLine, 6);
        c.polyline({{18, 4}, {18, 54}, {68, 54}});
        c.polyline({{4, 18}, {54, 18}, {54, 68}});
        pen(c, kAccent, 4);
        c.line(26, 46, 46, 26);
    });
    // Presence: a dot with a mark, 11 pixels.
    icon(
        "IconStatusOnline",
        [](Canvas& c, int big) {
            // Here big is 44. The circle is inset by 2 because half of the 3-pixel outline falls
            // outside its rectangle and would otherwise be cut off.
            pen(c, plat::rgb(20, 90, 40), 3);
            brush(c, kFall);
            c.ellipse(Rect{2, 2, big - 2, big - 2});
        },
        11);
    icon(
        "IconStatusAway",
        [](Canvas& c, int big) {
            pen(c, plat::rgb(130, 90, 10), 3);
            brush(c, kAccent);
            c.ellipse(Rect{2, 2, big - 2, big - 2});
            pen(c, plat::rgb(70, 40, 0), 4);
            // Two clock hands from the centre: with big at 44 they run from (22, 22) up to (22,
            // 10) and right to (32, 22).
            c.line(big / 2, big / 2, big / 2, 10);
            c.line(big / 2, big / 2, big - 12, big / 2);
        },
        11);
    icon(
        "IconStatusBusy",
        [](Canvas& c, int big) {
            pen(c, plat::rgb(120, 20, 20), 3);
            brush(c, kRise);
            c.ellipse(Rect{2, 2, big - 2, big - 2});
            pen(c, plat::rgb(255, 255, 255), 6);
            c.line(12, big / 2, big - 12, big / 2);
        },
        11);
    // The find-contact window's picture: a person under a magnifier.
    icon(
        "FindContact",
        [](Canvas& c, int big) {
            pen(c, plat::rgb(46, 74, 120), 8);
            brush(c, plat::rgb(20, 32, 56));
            c.roundRect(Rect{8, 8, big - 8, big - 8}, 60, 60);
            // The person goes in before the magnifier, since the lens ring and handle have to lie
            // over it.
            person(c, 200, 110, 5, plat::rgb(120, 146, 190));
            pen(c, kLine, 22);
            brush(c, plat::rgb(40, 70, 120));
            // Without a brush the lens is only a ring, and the person stays visible through it.
            noBrush(c);
            c.ellipse(Rect{60, 60, 250, 250});
            pen(c, kAccent, 34);
            c.line(236, 236, 330, 330);
        },
        100);
}

// ---- Scroll bars and splitters of the chat windows and trees.

// The skinned scroll bar's picture: 12 columns by 5 state rows of square
// cells (normal, hot, hover, pressed, disabled); columns 0-3 the vertical
// bar's arrows, thumb and track, 4-7 the horizontal bar's, and the grip
// of a horizontal thumb 4 pixels into column 10.
void scrollBarSkin() {
    // The whole picture is 168 x 70 pixels. Cell positions are multiples of this size, so changing
    // it moves every cell; the marks inside the cells use fixed offsets and would not grow with
    // it. Columns 8, 9 and 11 are left blank.
    constexpr int kCell = 14;
    Image img = blank(12 * kCell, 5 * kCell);
    // The three colour tables are indexed by state row, so their entries must stay in the row
    // order given above.
    const Color track[5] = {plat::rgb(22, 30, 46), plat::rgb(26, 36, 54), plat::rgb(26, 36, 54),
                            plat::rgb(30, 42, 62), plat::rgb(30, 32, 36)};
    const Color thumb[5] = {plat::rgb(66, 84, 116), plat::rgb(84, 106, 146), plat::rgb(104, 132, 180),
                            plat::rgb(132, 164, 214), plat::rgb(56, 60, 68)};
    const Color mark[5] = {plat::rgb(150, 170, 206), plat::rgb(176, 196, 232), plat::rgb(206, 222, 248),
                           plat::rgb(255, 255, 255), plat::rgb(90, 94, 102)};
    {
        Canvas c(img);
        c.setAntialias(true);
        for (int row = 0; row < 5; ++row) {
            const int y = row * kCell;
            for (int axis = 0; axis < 2; ++axis) {
                const bool vertical = axis == 0;
                // Left edge of the axis's four cells: 0 for the vertical bar, 56 for the
                // horizontal one.
                const int base = axis * 4 * kCell;
                // Arrows: a rounded face with a triangle pointing out of the bar.
                for (int which = 0; which < 2; ++which) {
                    const Rect cell = Rect::fromSize(base + which * kCell, y, kCell, kCell);
                    c.fillRect(cell, track[row]);
                    // Only the hover and pressed rows get a visible button face. In the others the
                    // face has the track's colour and just the triangle shows.
                    brush(c, row >= 2 && row <= 3 ? thumb[row] : track[row]);
                    noPen(c);
                    c.roundRect(cell.inflate(-1, -1), 4, 4);
                    brush(c, mark[row]);
                    const int cx = cell.left + kCell / 2, cy = y + kCell / 2;
                    if (vertical)
                        c.polygon(which == 0
                                      ? std::vector<Point>{{cx - 4, cy + 2}, {cx + 4, cy + 2}, {cx, cy - 3}}
                                      : std::vector<Point>{{cx - 4, cy - 2}, {cx + 4, cy - 2}, {cx, cy + 3}});
                    else
                        c.polygon(which == 0
                                      ? std::vector<Point>{{cx + 2, cy - 4}, {cx + 2, cy + 4}, {cx - 3, cy}}
                                      : std::vector<Point>{{cx - 2, cy - 4}, {cx - 2, cy + 4}, {cx + 3, cy}});
                }
                // Thumb: a rounded bar inset across the axis.
                const Rect thumbCell = Rect::fromSize(base + 2 * kCell, y, kCell, kCell);
                // The track colour goes under the thumb first, so it shows in the 3-pixel margins
                // and around the rounded corners.
                c.fillRect(thumbCell, track[row]);
                brush(c, thumb[row]);
                noPen(c);
                c.roundRect(
                    vertical ? Rect{thumbCell.left + 3, thumbCell.top, thumbCell.right - 3, thumbCell.bottom}
                             : Rect{thumbCell.left, thumbCell.top + 3, thumbCell.right, thumbCell.bottom - 3},
                    6, 6);
                // Track: the flat groove.
                c.fillRect(Rect::fromSize(base + 3 * kCell, y, kCell, kCell), track[row]);
            }
            // The grip of a horizontal thumb: three short ridges on the thumb colour.
            const Rect grip = Rect::fromSize(10 * kCell + 4, y, 7, kCell);
            // The grip repeats the thumb's cross-section, track colour for 3 pixels above and
            // below with thumb colour between, so it can lie on a horizontal thumb without showing
            // an edge.
            c.fillRect(grip, track[row]);
            c.fillRect(Rect{grip.left, y + 3, grip.right, y + kCell - 3}, thumb[row]);
            // With grip.left at 144 and a width of 7, the ridges fall on x = 145, 147 and 149,
            // leaving a column of thumb colour on either side.
            for (int x = grip.left + 1; x < grip.right; x += 2)
                c.fillRect(Rect{x, y + 5, x + 1, y + kCell - 5}, mark[row]);
        }
    }
    save("ScrollBar", img);
}

// The splitter bar between two panes: a flat band in the frame's colour.
void splitter() {
    Image img = blank(5, 5);
    // The same colour as the bars in circleWindowParts(); change both to keep them matching.
    img.fill(plat::rgb(40, 60, 96));
    save("Split", img);
}

// The live-chat entry window's emblem ("ChatLogo", 85 x 100): a speech
// bubble over a rising line, drawn four times larger and reduced.
void roomDialogPictures() {
    constexpr int w = 85 * 4, h = 100 * 4;
    Image img = blank(w, h);
    {
        Canvas c(img);
        c.setAntialias(true);
        pen(c, kEdge, 8);
        brush(c, plat::rgb(20, 36, 62));
        // Drawn from back to front: the panel, the bubble on it, then the person and dots inside
        // the bubble, and the line in the free space underneath.
        c.roundRect(Rect{12, 12, w - 12, h - 12}, 48, 48);
        bubble(c, Rect{52, 60, w - 52, 220}, kLine, plat::rgb(30, 50, 90));
        person(c, w / 2 - 50, 92, 3, kLine);
        noPen(c);
        brush(c, kAccent);
        // The dots start at x = 178, 208 and 238 and are 18 wide, so the last ends at 256, inside
        // the bubble's right edge at 288.
        for (int i = 0; i < 3; ++i) c.ellipse(Rect{w / 2 + 8 + 30 * i, 150, w / 2 + 26 + 30 * i, 168});
        pen(c, kRise, 10);
        const Point rise[] = {{50, 340}, {110, 300}, {160, 318}, {220, 262}, {290, 250}};
        // Starts at 1 because each step joins a point to the one before it: five points give four
        // segments. Falling y values make the line climb.
        for (std::size_t i = 1; i < std::size(rise); ++i) c.line(rise[i - 1].x, rise[i - 1].y, rise[i].x, rise[i].y);
    }
    save("ChatLogo", img.scaled(85, 100, true));
}

// ---- The live room window: its title band, the operator mark,
// and the picture a received picture shows when it cannot be fetched.

void liveRoomParts() {
    constexpr int kRoomTitle = 22;
    // Builds any width of the title band from one set of rows, so the three pieces line up. The
    // edge flag darkens column 0 only, which suits the left piece.
    auto titleColumn = [](int width, bool edge) {
        Image img = blank(width, kRoomTitle);
        for (int y = 0; y < kRoomTitle; ++y) {
            const double t = y / double(kRoomTitle - 1);
            const Color c = y == 0 ? plat::rgb(200, 214, 238)
                                   : plat::rgb(int(156 - 44 * t), int(180 - 46 * t), int(220 - 38 * t));
            for (int x = 0; x < width; ++x) img.setPixel(x, y, opaque(edge && x == 0 ? kEdge : c));
        }
        return img;
    };
    save("ChatRoomTitleCenter", titleColumn(1, false));
    save("ChatRoomTitleLeft", titleColumn(6, true));
    Image right = titleColumn(6, false);
    // The right piece needs its edge line on the far side, so it is built without one and gets it
    // in its last column, 5.
    for (int y = 0; y < kRoomTitle; ++y) right.setPixel(5, y, opaque(kEdge));
    save("ChatRoomTitleRight", right);
    // The operators' mark ("Admin") is the circle windows' crown.
    // Received pictures that never arrived.
    Image failed = blank(64, 64);
    {
        Canvas c(failed);
        c.setAntialias(true);
        pen(c, plat::rgb(86, 118, 170), 2);
        brush(c, plat::rgb(18, 28, 48));
        c.roundRect(Rect{2, 2, 62, 62}, 8, 8);
        noPen(c);
        brush(c, plat::rgb(70, 96, 140));
        c.polygon({{10, 50}, {24, 30}, {34, 42}, {42, 34}, {54, 50}});
        brush(c, plat::rgb(120, 140, 170));
        c.ellipse(Rect{40, 12, 50, 22});
        pen(c, kRise, 5);
        c.line(20, 20, 44, 44);
        c.line(44, 20, 20, 44);
    }
    // Bypasses save(): the picture goes into "Images" instead of "Window", gets no entry in
    // window_images.xml and is not in the count main() prints. Its folder therefore has to be
    // created here.
    fs::create_directories(g_out / "Images");
    failed.save(g_out / "Images" / "LoadingImageFailed.png");
}

// The circle windows: the mark of an owner or a room operator ("Admin", a
// warm crown), and the thin bar on the chat area's edge that hides the
// member panel ("RightExpandButton", arrow to the right) or shows it again
// ("LeftExpandButton").
void circleWindowParts() {
    icon(
        "Admin",
        [](Canvas& c, int s) {
            pen(c, plat::rgb(150, 96, 16), s / 24.0f);
            brush(c, kAccent);
            // Integer fractions of the side, multiplied before dividing to lose less precision.
            // With s = 64 the crown runs from (8, 48) up to (8, 21), down to (20, 32), up to the
            // middle tip at (32, 12), and mirrors that to (56, 48).
            c.polygon({{s / 8, s * 3 / 4}, {s / 8, s / 3}, {s * 5 / 16, s / 2}, {s / 2, s / 5}, {s * 11 / 16, s / 2},
                       {s * 7 / 8, s / 3}, {s * 7 / 8, s * 3 / 4}});
            noPen(c);
            brush(c, kRise);
            c.ellipse(Rect::fromSize(s / 2 - s / 14, s / 2, s / 7, s / 7));
        },
        16);
    for (const bool right : {true, false}) {
        constexpr int w = 5, h = 185;
        Image img = blank(w, h);
        img.fill(plat::rgb(40, 60, 96));
        {
            Canvas c(img);
            c.setAntialias(true);
            noPen(c);
            brush(c, kLine);
            // Integer half of 185, so 92: the arrow spans y 88 to 96, and x 1 to 4 of the 5-pixel
            // bar.
            const int mid = h / 2;
            if (right) c.polygon({{1, mid - 4}, {4, mid}, {1, mid + 4}});
            else c.polygon({{4, mid - 4}, {1, mid}, {4, mid + 4}});
        }
        save(right ? "RightExpandButton" : "LeftExpandButton", img);
    }
}

}  // namespace

int main(int argc, char** argv) {
    plat::Application app(argc, argv, plat::Application::Options{false});
    // Must come before the drawing functions, which write their files as they run. Without an
    // argument the folder set at build time is used.
    g_out = argc > 1 ? fs::path(argv[1]) : fs::path(IM_WINDOW_GEN_DEFAULT_OUT);
    mainWindowFrame();
    topPanelFrame();
    buttons();
    icons();
    scrollBarSkin();
    splitter();
    roomDialogPictures();
    liveRoomParts();
    circleWindowParts();
    // Opened after the pictures because the stream does not create folders; the first save() has
    // already made the output folder along with "Window". Binary mode keeps the line ends as plain
    // newlines on every platform.
    std::ofstream out(g_out / "window_images.xml", std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<images>\n";
    // Ids and paths are written without XML escaping, so an id must not contain characters such as
    // an ampersand, a quote or an angle bracket.
    for (const Entry& e : g_entries) out << "  <Image id=\"" << e.id << "\" file=\"" << e.file << "\"/>\n";
    out << "</images>\n";
    std::printf("%zu pictures written to %s\n", g_entries.size(), g_out.string().c_str());
    return 0;
}
