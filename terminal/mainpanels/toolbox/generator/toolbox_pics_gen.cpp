// Draws the status bar's six tool-box buttons and writes them into
// resources/skin/toolbox (or the folder given): my stock friends (im.png),
// news (new.png), video (video.png), formulas (formula.png), exploration
// (choice.png) and my applications (wb.png). Run `toolbox-pics-gen
// <folder>` after changing a picture here; the build copies the kept files
// into the system data folder's pic/.
//
// Style: light steel line glyphs on a transparent ground with one warm
// accent each, sized for the status bar's upper row.

#include <cstdio>
#include <filesystem>
#include <functional>

#include "../../pictures_gen.h"
#include "ui/application.h"
#include "ui/canvas.h"
#include "ui/font.h"
#include "ui/image.h"

namespace {

namespace fs = std::filesystem;

constexpr int kToolboxIconW = 26;
constexpr int kToolboxIconH = 22;
constexpr plat::Color kToolboxLine = plat::rgb(178, 194, 218);
constexpr plat::Color kToolboxAccent = plat::rgb(240, 190, 70);
constexpr plat::Color kToolboxBlue = plat::rgb(96, 156, 236);

plat::Image toolboxIcon(const std::function<void(plat::Canvas&)>& draw) {
    plat::Image img(kToolboxIconW, kToolboxIconH);
    img.fill(0, 0);
    plat::Canvas dc(img);
    dc.setAntialias(true);
    draw(dc);
    return img;
}

void toolboxPen(plat::Canvas& dc, plat::Color c, float width = 1.4f) { dc.setPen(plat::Pen{plat::PenStyle::Solid, width, c}); }
void toolboxFill(plat::Canvas& dc, plat::Color c) { dc.setBrush(plat::Brush{plat::BrushStyle::Solid, c}); }
void toolboxHollow(plat::Canvas& dc) { dc.setBrush(plat::Brush{plat::BrushStyle::Null, 0}); }

// Two people: a friend behind, the user in front.
void toolboxFriends(plat::Canvas& dc) {
    toolboxPen(dc, kToolboxLine);
    toolboxHollow(dc);
    dc.ellipse(plat::Rect{13, 3, 20, 10});
    dc.arc(plat::Rect{10, 11, 24, 23}, 180, 180);
    toolboxPen(dc, kToolboxAccent);
    toolboxFill(dc, plat::rgb(70, 58, 30));
    dc.ellipse(plat::Rect{6, 4, 13, 11});
    dc.pie(plat::Rect{3, 12, 17, 24}, 180, 180);
}

// A folded newspaper with headline lines.
void toolboxNews(plat::Canvas& dc) {
    toolboxPen(dc, kToolboxLine);
    toolboxHollow(dc);
    dc.roundRect(plat::Rect{4, 3, 22, 19}, 3, 3);
    dc.fillRect(plat::Rect{7, 6, 13, 11}, kToolboxAccent);
    toolboxPen(dc, kToolboxLine, 1.2f);
    dc.lineF(15, 7, 19.5f, 7);
    dc.lineF(15, 10, 19.5f, 10);
    dc.lineF(7, 13.5f, 19.5f, 13.5f);
    dc.lineF(7, 16, 16, 16);
}

// A screen with a play mark.
void toolboxVideo(plat::Canvas& dc) {
    toolboxPen(dc, kToolboxLine);
    toolboxHollow(dc);
    dc.roundRect(plat::Rect{3, 3, 23, 17}, 4, 4);
    dc.lineF(9, 19.5f, 17, 19.5f);
    toolboxPen(dc, kToolboxAccent, 1.0f);
    toolboxFill(dc, kToolboxAccent);
    dc.polygon({{11, 6}, {11, 14}, {17, 10}});
}

// "fx" over a rising curve.
void toolboxFormula(plat::Canvas& dc) {
    toolboxPen(dc, kToolboxBlue, 1.2f);
    dc.bezier({{3, 18}, {9, 18}, {14, 15}, {23, 5}});
    dc.setFont(plat::Font{L"DejaVu Serif", 13, plat::FW_BOLD, true});
    dc.setBkMode(plat::BkMode::Transparent);
    dc.setTextColor(kToolboxLine);
    dc.drawText(L"fx", plat::Rect{2, 1, 24, 19}, plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
}

// A funnel picking stocks: the exploration.
void toolboxChoice(plat::Canvas& dc) {
    toolboxPen(dc, kToolboxLine);
    toolboxHollow(dc);
    dc.polygon({{4, 4}, {22, 4}, {15, 12}, {15, 19}, {11, 17}, {11, 12}});
    toolboxPen(dc, kToolboxAccent, 1.0f);
    toolboxFill(dc, kToolboxAccent);
    dc.ellipse(plat::Rect{8, 6, 11, 9});
    dc.ellipse(plat::Rect{13, 6, 16, 9});
    dc.ellipse(plat::Rect{17, 6, 20, 9});
}

// Four application tiles, one lit.
void toolboxApps(plat::Canvas& dc) {
    toolboxPen(dc, kToolboxLine, 1.2f);
    toolboxHollow(dc);
    dc.roundRect(plat::Rect{5, 3, 12, 10}, 3, 3);
    dc.roundRect(plat::Rect{14, 3, 21, 10}, 3, 3);
    dc.roundRect(plat::Rect{5, 12, 12, 19}, 3, 3);
    toolboxPen(dc, kToolboxAccent, 1.0f);
    toolboxFill(dc, kToolboxAccent);
    dc.roundRect(plat::Rect{14, 12, 21, 19}, 3, 3);
}

}  // namespace

int main(int argc, char** argv) {
    plat::Application app(argc, argv);
    const fs::path out = argc > 1 ? fs::path(argv[1]) : fs::path(TOOLBOX_PICS_DEFAULT_OUT);
    bool ok = true;
    ok &= mainpanels::savePicture(toolboxIcon(toolboxFriends), out / "im.png");
    ok &= mainpanels::savePicture(toolboxIcon(toolboxNews), out / "new.png");
    ok &= mainpanels::savePicture(toolboxIcon(toolboxVideo), out / "video.png");
    ok &= mainpanels::savePicture(toolboxIcon(toolboxFormula), out / "formula.png");
    ok &= mainpanels::savePicture(toolboxIcon(toolboxChoice), out / "choice.png");
    ok &= mainpanels::savePicture(toolboxIcon(toolboxApps), out / "wb.png");
    return ok ? 0 : 1;
}
