// Draws the pictures of the main category tab and writes them with their
// list entries into resources/skin/tabstrip/ and resources/skin/lists/
// (or into the folder given: `tabstrip-pics-gen <skin folder>`). The build
// keeps the generated files; run it after changing a picture here.
//
// Style: the terminal's dark band (near-black slate) above a brushed-steel
// sub bar; captions on steel in dark navy, the chosen item in steel blue
// with white text, window buttons as light glyphs, red for closing.

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ui/application.h"
#include "ui/canvas.h"
#include "ui/image.h"

namespace {

namespace fs = std::filesystem;
using plat::Argb;
using plat::Canvas;
using plat::Color;
using plat::Image;
using plat::Rect;

// Takes alpha last with opaque as default, while plat::argb wants it first; passing the colours
// straight to plat::argb would shift every channel.
Argb tabstripArgb(int r, int g, int b, int a = 255) { return plat::argb(a, r, g, b); }

// ---- Palette ----------------------------------------------------------------------------------
const Color kBandTop = plat::rgb(31, 36, 46);
const Color kBandBottom = plat::rgb(20, 24, 31);
const Color kBandEdge = plat::rgb(52, 60, 76);
// Also the lower colour and the edge of a chosen category tab, so that the tab runs without a seam
// into the sub bar, whose gradient starts with this value. Change the two together.
const Color kSteelTop = plat::rgb(212, 220, 233);
const Color kSteelBottom = plat::rgb(172, 186, 208);
const Color kSteelEdge = plat::rgb(104, 118, 142);
const Color kNavy = plat::rgb(24, 44, 79);
const Color kAccentTop = plat::rgb(82, 138, 210);
const Color kAccentBottom = plat::rgb(44, 90, 158);
const Color kAccentEdge = plat::rgb(28, 56, 104);
const Color kGlyph = plat::rgb(192, 202, 218);
const Color kGlyphHover = plat::rgb(255, 255, 255);
// Glyph colour of the disabled navigation buttons, the dimmest of the three glyph colours on the
// dark band.
const Color kGlyphOff = plat::rgb(78, 86, 100);
const Color kHoverFill = plat::rgb(56, 66, 86);
const Color kDownFill = plat::rgb(40, 48, 63);
// The closing button takes this and the next colour for its plate in place of kHoverFill and
// kDownFill.
const Color kCloseHover = plat::rgb(200, 52, 52);
const Color kCloseDown = plat::rgb(150, 34, 34);

// Collects the run's result: each tabstripSave adds one line, and main writes the lines in that
// order once all pictures are drawn. Both the pictures and the list file lie under out.
struct TabstripList {
    fs::path out;
    std::vector<std::string> lines;
};

// Starts fully transparent, so whatever a drawing leaves untouched, such as the corners around a
// rounded plate, lets the background show through.
Image tabstripBlank(int w, int h) {
    Image img(w, h);
    img.fill(0, 0);
    return img;
}

void tabstripSave(TabstripList& list, const std::string& id, const Image& img) {
    // The id serves as file name and, unescaped, as XML attribute, so it has to stay free of
    // slashes, quotes and the like.
    const fs::path file = list.out / "tabstrip" / (id + ".png");
    fs::create_directories(file.parent_path());
    if (!img.save(file, "PNG")) std::fprintf(stderr, "cannot write %s\n", file.string().c_str());
    list.lines.push_back("  <Image id=\"" + id + "\" file=\"tabstrip/" + id + ".png\"/>");
}

// Draws a rounded plate in three layers: a solid shape in the edge colour, a gradient of the same
// size, and a mask that starts one pixel further in. The gradient replaces the edge colour where
// the mask is set, and the finished plate is then drawn onto the canvas at the top left of r.
void tabstripRound(Canvas& c, const Rect& r, int radius, Color fillTop, Color fillBottom, Color edge) {
    // The gradient clipped to the rounded shape through a mask picture.
    Image shape = tabstripBlank(r.width(), r.height());
    {
        Canvas s(shape);
        s.setAntialias(true);
        s.setPen({plat::PenStyle::Null});
        s.setBrush({plat::BrushStyle::Solid, edge});
        // The corner arguments are diameters, hence the doubling: radius 4 gives 8 here and 6 for
        // the mask, whose corners therefore run one pixel inside the outer ones.
        s.roundRect(Rect::fromSize(0, 0, r.width(), r.height()), radius * 2, radius * 2);
        Image inner(r.width(), r.height());
        inner.fill(0, 0);
        {
            Canvas g(inner);
            g.gradientFill(Rect::fromSize(0, 0, r.width(), r.height()), plat::toArgb(fillTop),
                           plat::toArgb(fillBottom), true);
        }
        Image mask = tabstripBlank(r.width(), r.height());
        {
            Canvas m(mask);
            m.setAntialias(true);
            m.setPen({plat::PenStyle::Null});
            m.setBrush({plat::BrushStyle::Solid, 0xFFFFFF});
            m.roundRect(Rect::fromSize(1, 1, r.width() - 1, r.height() - 1), radius * 2 - 2, radius * 2 - 2);
        }
        for (int y = 0; y < r.height(); ++y)
            for (int x = 0; x < r.width(); ++x) {
                // Just the mask's alpha is used, as the weight of the gradient: 255 inside, 0
                // outside, and values between on the smoothed rim.
                const int a = static_cast<int>(mask.pixel(x, y) >> 24);
                if (a == 0) continue;
                const Argb in = inner.pixel(x, y);
                const Argb out = shape.pixel(x, y);
                // Blends one channel, selected by its shift, in whole numbers. With edge 28,
                // gradient 82 and weight 128 the result is 28 + 54 * 128 / 255 = 55; weight 255
                // gives the gradient's value unchanged.
                auto mixc = [&](int shift) {
                    const int o = (out >> shift) & 0xFF, i = (in >> shift) & 0xFF;
                    return o + (i - o) * a / 255;
                };
                // Alpha comes from the outer shape and not from the blend, which keeps the smooth
                // outer rim of the plate.
                shape.setPixel(x, y, tabstripArgb(mixc(16), mixc(8), mixc(0), static_cast<int>(out >> 24)));
            }
    }
    c.drawImage(shape, r.left, r.top);
}

void tabstripText(Canvas& c, const Rect& r, const std::wstring& text, Color color, int height = 12, bool bold = false) {
    plat::Font f;
    f.face = L"微软雅黑";
    f.height = height;
    f.weight = bold ? plat::FW_BOLD : plat::FW_NORMAL;
    c.setFont(f);
    c.setTextColor(color);
    c.setBkMode(plat::BkMode::Transparent);
    // Vertical centring works for single-line text alone, so DT_SINGLELINE has to stay with
    // DT_VCENTER.
    c.drawText(text, r, plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
}

// Sets the canvas up for line glyphs. The empty brush makes a following ellipse an outline, so it
// does not paint over what lies beneath.
void tabstripPen(Canvas& c, Color color, float width) {
    c.setAntialias(true);
    c.setPen({plat::PenStyle::Solid, width, color});
    c.setBrush({plat::BrushStyle::Null});
}

// ---- Window band --------------------------------------------------------------------------------

Image tabstripMenuBar(int w, bool active) {
    // The height is a band of 50 and a strip of 29, the heights of the logo and of the sub bar.
    // Gradient and strip together cover every pixel, so the picture needs no clearing first.
    Image img(w, 79);
    Canvas c(img);
    const Color top = active ? kBandTop : plat::rgb(38, 40, 45);
    const Color bottom = active ? kBandBottom : plat::rgb(28, 30, 34);
    c.gradientFill(Rect::fromSize(0, 0, w, 50), plat::toArgb(top), plat::toArgb(bottom), true);
    c.fillRect(Rect::fromSize(0, 50, w, 29), active ? kBandEdge : plat::rgb(58, 60, 66));
    // The dark line overwrites the last row of the gradient, so it must be drawn after it.
    c.fillRect(Rect::fromSize(0, 49, w, 1), active ? plat::rgb(12, 14, 19) : plat::rgb(20, 21, 24));
    return img;
}

Image tabstripLogo() {
    Image img = tabstripBlank(126, 50);
    Canvas c(img);
    tabstripRound(c, Rect::fromSize(12, 10, 30, 30), 6, kAccentTop, kAccentBottom, kAccentEdge);
    // Three candles in the emblem.
    const struct {
        int x, top, bottom, bodyTop, bodyBottom;
        Color color;
    } candles[] = {{19, 17, 33, 21, 30, plat::rgb(255, 255, 255)},
                   {26, 14, 30, 17, 25, plat::rgb(255, 214, 120)},
                   {33, 19, 35, 24, 31, plat::rgb(255, 255, 255)}};
    for (const auto& k : candles) {
        // The wick is one pixel wide in the middle of a body three wide: for x = 19 the body fills
        // columns 19 to 21 and the wick column 20.
        c.fillRect(Rect{k.x + 1, k.top, k.x + 2, k.bottom}, k.color);
        c.fillRect(Rect{k.x, k.bodyTop, k.x + 3, k.bodyBottom}, k.color);
    }
    tabstripText(c, Rect{46, 8, 124, 30}, L"Talvor", plat::rgb(226, 233, 244), 18, true);
    tabstripText(c, Rect{46, 28, 124, 42}, L"证券期货终端", plat::rgb(132, 146, 170), 11);
    return img;
}

// Each drawing function turns these into its own colours, but tabstripGlyphButton alone has a look
// for Disabled. The others treat it like one of their lit or pressed states, so give them a branch
// before using it there.
enum TabstripState { kTabstripNormal, kTabstripHover, kTabstripDown, kTabstripDisabled };

// A window or navigation button: a light glyph on the band, a soft plate
// when hovered or pressed.
Image tabstripGlyphButton(int w, int h, TabstripState state, const std::function<void(Canvas&, Color)>& glyph,
                          bool closing = false) {
    Image img = tabstripBlank(w, h);
    Canvas c(img);
    if (state == kTabstripHover || state == kTabstripDown) {
        Color fill = state == kTabstripHover ? kHoverFill : kDownFill;
        if (closing) fill = state == kTabstripHover ? kCloseHover : kCloseDown;
        // The same colour three times makes a flat plate without a visible edge, and the inset of
        // one pixel keeps neighbouring buttons apart.
        tabstripRound(c, Rect::fromSize(1, 1, w - 2, h - 2), 3, fill, fill, fill);
    }
    // Hover and pressed share the bright glyph; the plate behind it tells them apart.
    const Color g = state == kTabstripDisabled ? kGlyphOff : state == kTabstripNormal ? kGlyph : kGlyphHover;
    // Glyph functions draw at fixed pixel positions and do not learn the button's size, so a new
    // width or height means adjusting the glyph as well.
    glyph(c, g);
    return img;
}

// A button on the steel sub bar: a steel plate (blue when hovered or
// pushed) with a navy or white glyph and an optional text.
Image tabstripToolButton(int w, int h, TabstripState state, const std::function<void(Canvas&, Color)>& glyph,
                         const std::wstring& text = {}, int textLeft = 0, int textRightMargin = 2) {
    Image img = tabstripBlank(w, h);
    Canvas c(img);
    // Everything that is neither normal nor hovered ends in the last branch, the pressed look.
    if (state == kTabstripNormal)
        tabstripRound(c, Rect::fromSize(0, 0, w, h), 3, plat::rgb(236, 241, 248), plat::rgb(200, 211, 228), kSteelEdge);
    else if (state == kTabstripHover)
        tabstripRound(c, Rect::fromSize(0, 0, w, h), 3, kAccentTop, kAccentBottom, kAccentEdge);
    else
        tabstripRound(c, Rect::fromSize(0, 0, w, h), 3, kAccentBottom, plat::rgb(36, 74, 132), kAccentEdge);
    const Color g = state == kTabstripNormal ? kNavy : plat::rgb(255, 255, 255);
    // Calling an empty std::function throws, so a button that has text alone may be passed without
    // a glyph.
    if (glyph) glyph(c, g);
    // The text is centred between textLeft and the right margin, not in the whole button. For a
    // width of 74 with 2 and 16 it gets columns 2 to 57, and the arrow at 61 to 67 stays clear.
    if (!text.empty()) tabstripText(c, Rect{textLeft, 0, w - textRightMargin, h}, text, g, 12);
    return img;
}

// ---- Glyphs -----------------------------------------------------------------------------------------

void tabstripCloseGlyph(Canvas& c, Color g) {
    // The cross is centred on (17, 11), the middle of a 34 by 22 button.
    tabstripPen(c, g, 1.6f);
    c.lineF(12.5f, 6.5f, 21.5f, 15.5f);
    c.lineF(21.5f, 6.5f, 12.5f, 15.5f);
}
void tabstripMinGlyph(Canvas& c, Color g) { c.fillRect(Rect{12, 14, 22, 16}, g); }
void tabstripMaxGlyph(Canvas& c, Color g) {
    c.frameRect(Rect{12, 6, 22, 16}, g);
    c.fillRect(Rect{12, 6, 22, 8}, g);
}
void tabstripRestoreGlyph(Canvas& c, Color g) {
    c.frameRect(Rect{15, 5, 23, 12}, g);
    // Blanks out the rear window's frame where the front one overlaps it, columns 15 to 18 and
    // rows 9 to 11. It must come after the rear frame and before the front one.
    c.fillRect(Rect{11, 9, 19, 17}, plat::rgb(0, 0, 0));
    c.frameRect(Rect{11, 9, 19, 17}, g);
    c.fillRect(Rect{11, 9, 19, 11}, g);
}
void tabstripArrowGlyph(Canvas& c, Color g, bool left) {
    tabstripPen(c, g, 2.0f);
    // The wing ends at 13.0 for both directions because that is 4.5 from either tip, 8.5 or 17.5.
    // The shaft is 10 long both ways, so the arrows match in size.
    const float tip = left ? 8.5f : 17.5f, tail = left ? 18.5f : 7.5f, wing = left ? 13.0f : 13.0f;
    c.lineF(tip, 11.5f, tail, 11.5f);
    c.lineF(tip, 11.5f, wing, 7.0f);
    c.lineF(tip, 11.5f, wing, 16.0f);
}
void tabstripHistoryGlyph(Canvas& c, Color g) {
    tabstripPen(c, g, 1.5f);
    // A clock face with its centre at (13.5, 11.5); the two hands that follow meet just below it
    // at (13.5, 12).
    c.ellipse(Rect{7, 5, 20, 18});
    c.lineF(13.5f, 8.0f, 13.5f, 12.0f);
    c.lineF(13.5f, 12.0f, 16.5f, 13.5f);
}
void tabstripHomeGlyph(Canvas& c, Color g) {
    tabstripPen(c, g, 1.6f);
    c.lineF(6.5f, 12.0f, 13.0f, 5.5f);
    c.lineF(13.0f, 5.5f, 19.5f, 12.0f);
    c.lineF(8.5f, 11.0f, 8.5f, 17.5f);
    c.lineF(17.5f, 11.0f, 17.5f, 17.5f);
    c.lineF(8.5f, 17.5f, 17.5f, 17.5f);
    c.fillRect(Rect{12, 13, 15, 18}, g);
}
void tabstripGraphGlyph(Canvas& c, Color g) {
    tabstripPen(c, g, 1.4f);
    c.lineF(10.0f, 15.0f, 15.0f, 10.0f);
    c.lineF(15.0f, 10.0f, 19.0f, 13.0f);
    c.lineF(19.0f, 13.0f, 26.0f, 6.5f);
    c.fillRect(Rect{9, 16, 28, 17}, g);
}
void tabstripMultGlyph(Canvas& c, Color g) {
    // Cells of 7 by 5 at a pitch of 8 by 6 leave a gap of one pixel. The block ends at column 25,
    // which is why the button that adds a caption to this glyph starts its text at 28.
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 2; ++col) c.frameRect(Rect::fromSize(11 + col * 8, 5 + row * 6, 7, 5), g);
}
void tabstripListGlyph(Canvas& c, Color g) {
    for (int row = 0; row < 3; ++row) {
        c.fillRect(Rect::fromSize(11, 6 + row * 4, 2, 2), g);
        c.fillRect(Rect::fromSize(15, 6 + row * 4, 11, 2), g);
    }
}

// ---- Category and items ---------------------------------------------------------------------------------

// Category buttons are three-sliced: ten pixels at each end keep their
// width, the middle column stretches.
Image tabstripCategory(TabstripState state) {
    // The width is two fixed ends of ten pixels and the one column that stretches, so that middle
    // column must not carry any detail.
    Image img = tabstripBlank(21, 27);
    Canvas c(img);
    // An unselected category has no plate, just a thin divider in its last column; the plates
    // below stop short of that column.
    if (state == kTabstripNormal) {
        c.fillRect(Rect{20, 8, 21, 20}, plat::rgb(58, 66, 82));
        return img;
    }
    const Color top = state == kTabstripDown ? plat::rgb(232, 237, 245) : plat::rgb(150, 164, 188);
    const Color bottom = state == kTabstripDown ? kSteelTop : plat::rgb(118, 132, 158);
    // A tab with rounded top corners that opens into the sub bar below.
    tabstripRound(c, Rect::fromSize(1, 2, 19, 30), 4, top, bottom, state == kTabstripDown ? kSteelTop : bottom);
    if (state == kTabstripDown) c.fillRect(Rect{2, 4, 19, 5}, plat::rgb(255, 255, 255));
    return img;
}

Image tabstripItem(TabstripState state) {
    Image img = tabstripBlank(21, 22);
    Canvas c(img);
    // There is no look for the normal state: any state but hover gets the blue plate, and main
    // asks for hover and pressed only.
    if (state == kTabstripHover)
        tabstripRound(c, Rect::fromSize(0, 0, 21, 22), 4, plat::rgb(244, 247, 252), plat::rgb(222, 230, 242),
                      plat::rgb(140, 160, 192));
    else
        tabstripRound(c, Rect::fromSize(0, 0, 21, 22), 4, kAccentTop, kAccentBottom, kAccentEdge);
    return img;
}

Image tabstripSeparator() {
    Image img = tabstripBlank(5, 22);
    Canvas c(img);
    // A dark line with a light one to its right looks like a groove in the steel; the remaining
    // columns stay transparent as spacing.
    c.fillRect(Rect{2, 4, 3, 18}, plat::rgb(128, 142, 166));
    c.fillRect(Rect{3, 4, 4, 18}, plat::rgb(238, 242, 248));
    return img;
}

Image tabstripSubBar() {
    Image img(8, 29);
    Canvas c(img);
    // The colours change from top to bottom and not sideways, so a picture eight pixels wide is
    // enough for a bar of any width.
    c.gradientFill(Rect::fromSize(0, 0, 8, 29), plat::toArgb(kSteelTop), plat::toArgb(kSteelBottom), true);
    c.fillRect(Rect{0, 28, 8, 29}, kSteelEdge);
    return img;
}

Image tabstripPill(int w, int h, TabstripState state, const std::wstring& text) {
    Image img = tabstripBlank(w, h);
    Canvas c(img);
    // Hover and pressed come out the same here, since everything but normal counts as lit.
    const bool lit = state != kTabstripNormal;
    // A radius of half the height turns the ends into half circles: 8 for the 16 high pills.
    tabstripRound(c, Rect::fromSize(0, 0, w, h), h / 2, lit ? plat::rgb(58, 96, 152) : plat::rgb(40, 52, 74),
                  lit ? plat::rgb(40, 72, 122) : plat::rgb(28, 36, 52), lit ? kAccentTop : plat::rgb(70, 92, 128));
    if (!text.empty()) tabstripText(c, Rect{0, 0, w, h}, text, lit ? plat::rgb(255, 255, 255) : kGlyph, 11);
    return img;
}

Image tabstripHelp(TabstripState state) {
    Image img = tabstripBlank(18, 18);
    Canvas c(img);
    const Color g = state == kTabstripNormal ? kGlyph : plat::rgb(255, 255, 255);
    // The filled disc has to be painted before the ring and the question mark, or it would cover
    // them.
    if (state != kTabstripNormal) {
        c.setAntialias(true);
        c.setPen({plat::PenStyle::Null});
        c.setBrush({plat::BrushStyle::Solid, state == kTabstripHover ? plat::rgb(58, 96, 152) : plat::rgb(40, 72, 122)});
        c.ellipse(Rect{0, 0, 18, 18});
    }
    tabstripPen(c, g, 1.3f);
    c.ellipse(Rect{1, 1, 17, 17});
    tabstripText(c, Rect{0, 0, 18, 18}, L"?", g, 12, true);
    return img;
}

void tabstripArrowDown(Canvas& c, Color g, int cx, int cy) {
    // The rows shrink by one pixel on each side: 7, 5, 3 and 1 wide, starting at cy and ending in
    // a tip at cx.
    for (int row = 0; row < 4; ++row) c.fillRect(Rect{cx - 3 + row, cy + row, cx + 4 - row, cy + row + 1}, g);
}

}  // namespace

int main(int argc, char** argv) {
    plat::Application app(argc, argv);
    TabstripList list;
    // Without an argument the output goes to the folder fixed at build time by
    // TABSTRIP_PICS_DEFAULT_OUT.
    list.out = argc > 1 ? fs::path(argv[1]) : fs::path(TABSTRIP_PICS_DEFAULT_OUT);

    tabstripSave(list, "TabCtl_Logo", tabstripLogo());
    // The C and R pictures come from the same drawing and differ in width alone; the None pair
    // takes the inactive colours.
    tabstripSave(list, "TabCtl_MenuBarC", tabstripMenuBar(120, true));
    tabstripSave(list, "TabCtl_MenuBarR", tabstripMenuBar(2, true));
    tabstripSave(list, "TabCtl_MenuBarNoneC", tabstripMenuBar(120, false));
    tabstripSave(list, "TabCtl_MenuBarNoneR", tabstripMenuBar(2, false));
    tabstripSave(list, "TabCtl_SubBG", tabstripSubBar());
    tabstripSave(list, "TabCtl_Spareter", tabstripSeparator());
    tabstripSave(list, "TabCtl_ItemHover", tabstripItem(kTabstripHover));
    tabstripSave(list, "TabCtl_ItemDown", tabstripItem(kTabstripDown));
    tabstripSave(list, "TabCtl_CategoryNormal", tabstripCategory(kTabstripNormal));
    tabstripSave(list, "TabCtl_CategoryHover", tabstripCategory(kTabstripHover));
    tabstripSave(list, "TabCtl_CategoryDown", tabstripCategory(kTabstripDown));

    // Picture ids are put together from the name here and the suffix in states, for example
    // TabCtl_CloseHover. Renaming either part changes the file name and the list entry with it.
    const struct {
        const char* name;
        std::function<void(Canvas&, Color)> glyph;
        bool closing;
    } windowButtons[] = {{"Close", tabstripCloseGlyph, true},
                         {"Restore", tabstripRestoreGlyph, false},
                         {"Max", tabstripMaxGlyph, false},
                         {"Min", tabstripMinGlyph, false}};
    const struct {
        const char* suffix;
        TabstripState state;
    } states[] = {{"Normal", kTabstripNormal}, {"Hover", kTabstripHover}, {"Down", kTabstripDown}};
    for (const auto& b : windowButtons)
        for (const auto& s : states)
            tabstripSave(list, std::string("TabCtl_") + b.name + s.suffix,
                         tabstripGlyphButton(34, 22, s.state, b.glyph, b.closing));

    // The arrow glyph needs a direction, which the common signature lacks, so two lambdas supply
    // it. Home is the one button here without a Disable picture.
    const struct {
        const char* name;
        std::function<void(Canvas&, Color)> glyph;
        bool disabled;
    } navButtons[] = {{"Return", [](Canvas& c, Color g) { tabstripArrowGlyph(c, g, true); }, true},
                      {"Forward", [](Canvas& c, Color g) { tabstripArrowGlyph(c, g, false); }, true},
                      {"History", tabstripHistoryGlyph, true},
                      {"Home", tabstripHomeGlyph, false}};
    for (const auto& b : navButtons) {
        for (const auto& s : states)
            tabstripSave(list, std::string("TabCtl_") + b.name + s.suffix, tabstripGlyphButton(26, 23, s.state, b.glyph));
        if (b.disabled)
            tabstripSave(list, std::string("TabCtl_") + b.name + "Disable",
                         tabstripGlyphButton(26, 23, kTabstripDisabled, b.glyph));
    }

    for (const auto& s : states) tabstripSave(list, std::string("TabCtl_Help") + s.suffix, tabstripHelp(s.state));
    // The two Trade pictures are bare pills without a caption, and there is none for the pressed
    // state.
    tabstripSave(list, "TabCtl_TradeNormal", tabstripPill(77, 16, kTabstripNormal, L""));
    tabstripSave(list, "TabCtl_TradeHover", tabstripPill(77, 16, kTabstripHover, L""));
    for (const auto& s : states)
        tabstripSave(list, std::string("TabCtl_Suggest") + s.suffix, tabstripPill(51, 16, s.state, L"建议"));

    // Tool buttons of the custom-stock and cloud-indicator categories.
    const struct {
        const char* name;
        int width;
        std::function<void(Canvas&, Color)> glyph;
        std::wstring text;
        int textLeft;
    } tools[] = {
        {"Graph", 36, tabstripGraphGlyph, L"", 0},
        {"Mult", 36, tabstripMultGlyph, L"", 0},
        {"List", 36, tabstripListGlyph, L"", 0},
        {"Slfgrp", 76, [](Canvas& c, Color g) { tabstripMultGlyph(c, g); }, L"分组", 28},
        {"Delete", 57, [](Canvas& c, Color g) { c.fillRect(Rect{8, 10, 16, 12}, g); }, L"删除", 16},
        {"Add", 57, [](Canvas& c, Color g) {
             c.fillRect(Rect{8, 10, 16, 12}, g);
             c.fillRect(Rect{11, 7, 13, 15}, g);
         }, L"添加", 16},
    };
    // These tools get a normal and a hover picture; the pressed branch of tabstripToolButton
    // serves the group button drawn after this loop.
    for (const auto& t : tools) {
        tabstripSave(list, std::string("TabCtl_") + t.name + "Normal",
                     tabstripToolButton(t.width, 22, kTabstripNormal, t.glyph, t.text, t.textLeft));
        tabstripSave(list, std::string("TabCtl_") + t.name + "Hover",
                     tabstripToolButton(t.width, 22, kTabstripHover, t.glyph, t.text, t.textLeft));
    }
    for (const auto& s : states)
        tabstripSave(list, std::string("TabCtl_2") + s.suffix,
                     tabstripToolButton(74, 22, s.state,
                                        [s](Canvas& c, Color g) {
                                            (void)s;
                                            tabstripArrowDown(c, g, 64, 9);
                                        },
                                        L"指标分组", 2, 16));

    // The list is written last because its lines come from the saves above; a picture saved after
    // this point would be missing from it.
    const fs::path listFile = list.out / "lists" / "tabstrip.xml";
    fs::create_directories(listFile.parent_path());
    std::ofstream xml(listFile);
    xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<images>\n";
    for (const std::string& l : list.lines) xml << l << "\n";
    xml << "</images>\n";
    std::printf("wrote %zu pictures into %s\n", list.lines.size(), list.out.string().c_str());
    // A list file that could not be opened leaves the stream in a failed state, and the exit code
    // 1 lets a calling script notice.
    return xml ? 0 : 1;
}
