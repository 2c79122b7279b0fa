// Draws the launcher's pictures in the terminal's dark theme and writes them
// into a folder (by default login/resources/pictures of the sources): the
// login and update backgrounds, the picture buttons, the check box, the
// star and the QQ and Sina icons. The build copies the written files into
// the install layout; run `login-pictures-gen [folder]` after changing a
// picture here.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ui/application.h"
#include "ui/canvas.h"
#include "ui/image.h"

namespace {

namespace fs = std::filesystem;
using plat::Canvas;
using plat::Image;
using plat::Rect;
using plat::argb;
using plat::rgb;

// The output folder. main sets it before the first picture is drawn, as save joins each name to
// it.
fs::path g_out;

// Palette of the dark theme (resources/theme/theme.ini).
constexpr plat::Color kBody = rgb(24, 28, 35);
constexpr plat::Color kDeep = rgb(14, 17, 23);
constexpr plat::Color kEdge = rgb(52, 62, 80);
constexpr plat::Color kText = rgb(200, 210, 230);
constexpr plat::Color kMuted = rgb(120, 132, 152);
constexpr plat::Color kAccent = rgb(74, 128, 200);
// Red marks a rise and green a fall, as is usual on Chinese markets.
constexpr plat::Color kRise = rgb(240, 72, 72);
constexpr plat::Color kFall = rgb(38, 196, 106);

// Names may hold a subfolder ("login/..."), so the parent folder is made for each picture. A
// failed write is reported on stderr and the run goes on to the next picture.
void save(const Image& image, const std::string& name) {
    fs::create_directories((g_out / name).parent_path());
    // The length test comes first: for a name shorter than four characters the subtraction would
    // wrap around and substr would throw. "qq.ico" ends in ".ico" and is written as an icon.
    const bool ico = name.size() > 4 && name.substr(name.size() - 4) == ".ico";
    if (!image.save(g_out / name, ico ? "ICO" : "PNG")) std::fprintf(stderr, "cannot write %s\n", name.c_str());
}

// The rounded icons and the close button need this start, as they leave their corners unpainted;
// button() paints over the whole of it.
Image transparent(int w, int h) {
    Image image(w, h);
    image.fill(0, 0);
    return image;
}

// Passing `flags` replaces the defaults altogether, so a caller must repeat those it still wants.
// DT_NOPREFIX is added in each case, so that an "&" is drawn as itself.
void text(Canvas& c, const std::wstring& s, const Rect& r, plat::Color color, int height, int weight,
          unsigned flags = plat::DT_LEFT | plat::DT_VCENTER | plat::DT_SINGLELINE) {
    c.setFont(plat::Font{L"微软雅黑", height, weight});
    c.setTextColor(color);
    c.setBkMode(plat::BkMode::Transparent);
    c.drawText(s, r, flags | plat::DT_NOPREFIX);
}

// A faint market motif: a price line with candles under it, across `area`.
void marketMotif(Canvas& c, const Rect& area, int seed) {
    c.setAntialias(true);
    // One candle takes 14 pixels; a remainder stays empty at the right. In the login header the
    // area is 280 to 552, so 272 / 14 gives 19 candles.
    const int n = (area.right - area.left) / 14;
    double price = 0.5;
    int prevY = 0;
    for (int i = 0; i < n; ++i) {
        const double open = price;
        // The price is a fraction of the area's height. Two waves of different period make it look
        // irregular, yet the same seed draws the same picture on every run.
        price += std::sin(i * 0.7 + seed) * 0.06 + std::cos(i * 0.31 + seed) * 0.04;
        // The limits leave room for the wicks. With the header's area of 8 to 66 (58 high), 0.85
        // lies at y = 66 - 49 = 17 and 0.15 at 66 - 8 = 58; the wicks add 5 each way, 12 to 63,
        // still inside.
        price = std::clamp(price, 0.15, 0.85);
        const double close = price;
        const int h = area.bottom - area.top;
        const int x = area.left + i * 14 + 4;
        // y grows downwards, so a higher price gives a smaller y; hence the min and max below.
        const int y1 = area.bottom - static_cast<int>(open * h), y2 = area.bottom - static_cast<int>(close * h);
        const bool up = close >= open;
        const plat::Color color = up ? kRise : kFall;
        c.setPen({plat::PenStyle::Solid, 1, color, 90});
        c.line(x + 3, std::min(y1, y2) - 5, x + 3, std::max(y1, y2) + 5);
        // The extra pixel keeps a candle visible when open and close fall on the same row.
        c.fillRectArgb(Rect{x, std::min(y1, y2), x + 7, std::max(y1, y2) + 1}, plat::toArgb(color, 90));
        // The first candle has no predecessor. x + 3 is a candle's middle, and x - 11 is the
        // middle of the one 14 pixels before.
        if (i > 0) {
            c.setPen({plat::PenStyle::Solid, 1.5f, kAccent, 150});
            c.lineF(static_cast<float>(x - 11), static_cast<float>(prevY), static_cast<float>(x + 3),
                    static_cast<float>(y2));
        }
        prevY = y2;
    }
    c.setAntialias(false);
}

// The order matters: the gradient covers everything, and the texts come after the motif because
// the subtitle's box reaches 60 pixels into the motif's half.
void header(Canvas& c, int width, int height, const std::wstring& subtitle) {
    c.gradientFill(Rect{0, 0, width, height}, argb(255, 30, 48, 82), argb(255, 18, 24, 36), true);
    marketMotif(c, Rect{width / 2, 8, width - 8, height - 6}, 3);
    text(c, L"新Zerl", Rect{24, 10, 240, 46}, rgb(236, 242, 250), 28, plat::FW_BOLD);
    text(c, subtitle, Rect{26, 44, width / 2 + 60, height - 4}, kMuted, 13, plat::FW_NORMAL);
    c.fillRect(Rect{0, height - 2, width, height}, kAccent);
}

// Call it last: the header paints up to the picture's edges and would cover the outline.
void frame(Canvas& c, int width, int height) {
    c.frameRect(Rect{0, 0, width, height}, kEdge);
}

// The panels keep 14 pixels to the left, right and bottom edges (560 - 14 = 546, 340 - 14 = 326).
// Positions are fixed numbers, so a new size means moving each panel and its caption.
void loginBackground() {
    const int w = 560, h = 340;
    Image image(w, h);
    Canvas c(image);
    c.gradientFill(Rect{0, 0, w, h}, plat::toArgb(kBody), plat::toArgb(kDeep), true);
    header(c, w, 72, L"证券 · 期货 行情分析与交易终端");
    // Panels: the account form, the outside accounts, the guest account.
    c.fillRectArgb(Rect{14, 82, 404, 244}, argb(255, 28, 33, 42));
    c.frameRect(Rect{14, 82, 404, 244}, kEdge);
    c.fillRectArgb(Rect{414, 82, 546, 244}, argb(255, 28, 33, 42));
    c.frameRect(Rect{414, 82, 546, 244}, kEdge);
    c.fillRectArgb(Rect{14, 252, 546, 326}, argb(255, 28, 33, 42));
    c.frameRect(Rect{14, 252, 546, 326}, kEdge);
    text(c, L"注册用户登录：", Rect{26, 86, 300, 104}, kAccent, 13, plat::FW_BOLD);
    text(c, L"其他账号：", Rect{426, 86, 540, 104}, kAccent, 13, plat::FW_BOLD);
    text(c, L"没有帐号，您也可以：", Rect{26, 256, 300, 274}, kAccent, 13, plat::FW_BOLD);
    // The word-break flag replaces the single-line default, so this hint may wrap within its 286
    // pixels and starts at the top of its box.
    text(c, L"自动生成游客帐号，请牢记用户名、密码。", Rect{254, 282, 540, 318}, kText, 12, plat::FW_NORMAL,
         plat::DT_LEFT | plat::DT_WORDBREAK);
    frame(c, w, h);
    save(image, "bg-login.png");
}

// Built in the same order as the login background, with one panel left empty from y = 96 to 178.
void updateBackground() {
    const int w = 480, h = 200;
    Image image(w, h);
    Canvas c(image);
    c.gradientFill(Rect{0, 0, w, h}, plat::toArgb(kBody), plat::toArgb(kDeep), true);
    header(c, w, 72, L"正在准备您的交易终端");
    c.fillRectArgb(Rect{14, 96, w - 14, 178}, argb(255, 28, 33, 42));
    c.frameRect(Rect{14, 96, w - 14, 178}, kEdge);
    frame(c, w, h);
    save(image, "bg-update.png");
}

// `primary` selects the blue colours and `hover` the lighter shade of either set. The picture goes
// to the "login" subfolder.
void button(const std::string& name, int w, int h, const std::wstring& label, bool hover, bool primary,
            int textHeight) {
    Image image = transparent(w, h);
    Canvas c(image);
    c.setAntialias(true);
    const plat::Color top = primary ? (hover ? rgb(96, 152, 224) : rgb(74, 128, 200))
                                    : (hover ? rgb(70, 82, 104) : rgb(52, 62, 80));
    const plat::Color bottom = primary ? (hover ? rgb(60, 108, 180) : rgb(46, 92, 160))
                                       : (hover ? rgb(48, 58, 76) : rgb(36, 44, 58));
    // The owner paints the button's whole rectangle: corners in the body colour.
    c.fillRect(Rect{0, 0, w, h}, rgb(28, 33, 42));
    c.setPen({plat::PenStyle::Solid, 1, hover ? rgb(150, 180, 230) : rgb(88, 104, 130)});
    c.setBrush({plat::BrushStyle::Solid, top});
    c.roundRect(Rect{0, 0, w, h}, 6, 6);
    // Only the lower half is shaded, starting from the colour of the flat upper half so that no
    // seam shows. The inset of 2 pixels spares the outline: for a height of 29 the shading runs
    // from y = 14 to 27.
    c.gradientFill(Rect{2, h / 2, w - 2, h - 2}, plat::toArgb(top), plat::toArgb(bottom), true);
    text(c, label, Rect{0, 0, w, h}, rgb(240, 244, 250), textHeight, plat::FW_BOLD,
         plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
    save(image, "login/" + name);
}

void checkBox(const std::string& name, bool on) {
    Image image(13, 13);
    Canvas c(image);
    c.fillRect(Rect{0, 0, 13, 13}, rgb(28, 33, 42));
    c.setPen({plat::PenStyle::Solid, 1, on ? kAccent : rgb(110, 124, 148)});
    c.setBrush({plat::BrushStyle::Solid, on ? rgb(36, 56, 92) : rgb(18, 22, 28)});
    c.rectangle(Rect{0, 0, 13, 13});
    if (on) {
        // Smoothing starts with the tick, after the box with its straight edges is drawn. The two
        // strokes meet at (5.5, 9).
        c.setAntialias(true);
        c.setPen({plat::PenStyle::Solid, 2, rgb(230, 236, 245)});
        c.lineF(3, 6.5f, 5.5f, 9);
        c.lineF(5.5f, 9, 10, 3.5f);
    }
    save(image, "login/" + name);
}

void star() {
    Image image(14, 14);
    Canvas c(image);
    // The corners get the same colour as the login background's panels, so the star blends in
    // there without transparency.
    c.fillRect(Rect{0, 0, 14, 14}, rgb(28, 33, 42));
    c.setAntialias(true);
    std::vector<plat::Point> points;
    for (int i = 0; i < 10; ++i) {
        // Ten corners 36 degrees apart, outer (6.5) and inner (2.8) radius in turn, beginning
        // straight up. i = 0 gives (7, 0.5), rounded to (7, 1); i = 1 gives about (8.65, 4.73),
        // rounded to (9, 5).
        const double r = i % 2 ? 2.8 : 6.5, a = -M_PI / 2 + i * M_PI / 5;
        points.push_back({static_cast<int>(std::lround(7 + r * std::cos(a))),
                          static_cast<int>(std::lround(7 + r * std::sin(a)))});
    }
    c.setPen({plat::PenStyle::Solid, 1, rgb(236, 200, 90)});
    c.setBrush({plat::BrushStyle::Solid, rgb(240, 200, 60)});
    c.polygon(points);
    save(image, "login/update_star.png");
}

void appIcon() {
    Image image = transparent(32, 32);
    Canvas c(image);
    c.setAntialias(true);
    c.setPen({plat::PenStyle::Solid, 1, kAccent});
    c.setBrush({plat::BrushStyle::Solid, rgb(30, 48, 82)});
    c.roundRect(Rect{1, 1, 31, 31}, 8, 8);
    // Three bars, 4 wide, 12 high and 2 apart, from x = 8 to 24, which centres them in the 32
    // pixels.
    c.fillRect(Rect{8, 12, 12, 24}, kRise);
    c.fillRect(Rect{14, 8, 18, 20}, kFall);
    c.fillRect(Rect{20, 10, 24, 22}, kRise);
    save(image, "login/app_icon.png");
}

// The outside-account icons: a round badge with the service's initial.
void badge(const std::string& name, plat::Color fill, const std::wstring& letter) {
    // The circle stays one pixel inside the picture to leave room for its outline. The name is
    // used without a subfolder, and its ending decides the file format.
    Image image = transparent(24, 24);
    Canvas c(image);
    c.setAntialias(true);
    c.setPen({plat::PenStyle::Solid, 1, rgb(230, 236, 245)});
    c.setBrush({plat::BrushStyle::Solid, fill});
    c.ellipse(Rect{1, 1, 23, 23});
    text(c, letter, Rect{0, 0, 24, 24}, rgb(255, 255, 255), 12, plat::FW_BOLD,
         plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
    save(image, name);
}

// The frame of the outside-login window: the top band in three pieces, the
// bottom edge and the close button.
void shareFrame() {
    const int h = 30;
    // Draws one piece of the top band. The side and top lines come after the accent line, so a
    // side edge runs unbroken to the bottom.
    auto band = [&](int w, const std::string& name, bool leftEdge, bool rightEdge) {
        Image image(w, h);
        Canvas c(image);
        c.gradientFill(Rect{0, 0, w, h}, argb(255, 30, 48, 82), argb(255, 18, 24, 36), true);
        c.fillRect(Rect{0, h - 1, w, h}, kAccent);
        if (leftEdge) c.fillRect(Rect{0, 0, 1, h}, rgb(102, 121, 156));
        if (rightEdge) c.fillRect(Rect{w - 1, 0, w, h}, rgb(102, 121, 156));
        c.fillRect(Rect{0, 0, w, 1}, rgb(102, 121, 156));
        save(image, name);
    };
    band(6, "share_left.png", true, false);
    // With no side edge, this one-pixel piece can be repeated to fill whatever width lies between
    // the two ends.
    band(1, "share_center.png", false, false);
    band(6, "share_right.png", false, true);
    // One pixel is enough, as the edge has a single colour.
    Image bottom(1, 1);
    bottom.fill(rgb(102, 121, 156));
    save(bottom, "share_buttom.png");
    for (const bool hot : {false, true}) {
        Image image = transparent(20, 20);
        Canvas c(image);
        c.setAntialias(true);
        if (hot) {
            // The null pen leaves the red square without an outline; the pen is set again below
            // for the cross, which both states share.
            c.setPen({plat::PenStyle::Null});
            c.setBrush({plat::BrushStyle::Solid, rgb(200, 50, 50)});
            c.roundRect(Rect{0, 0, 20, 20}, 4, 4);
        }
        c.setPen({plat::PenStyle::Solid, 2, rgb(230, 236, 245)});
        c.lineF(6, 6, 14, 14);
        c.lineF(14, 6, 6, 14);
        save(image, hot ? "htmldlgclose-h.png" : "htmldlgclose.png");
    }
}

}  // namespace

int main(int argc, char** argv) {
    plat::Application app(argc, argv, {false});
    // Set before the first drawing call, since each of them ends by saving. A folder given as the
    // first argument takes the place of the default.
    g_out = argc > 1 ? fs::path(argv[1]) : fs::path(LOGIN_PICTURES_DEFAULT_OUT);
    loginBackground();
    updateBackground();
    // The normal and hover pictures of a button share size, label and text height, so that
    // swapping them changes the colours alone.
    button("login_normal.png", 82, 29, L"登  录", false, true, 14);
    button("login_hover.png", 82, 29, L"登  录", true, true, 14);
    button("cancel_normal.png", 82, 29, L"取  消", false, false, 14);
    button("cancel_hover.png", 82, 29, L"取  消", true, false, 14);
    button("guest_normal.png", 214, 36, L"一键生成游客帐号", false, false, 15);
    button("guest_hover.png", 214, 36, L"一键生成游客帐号", true, false, 15);
    checkBox("check_off.png", false);
    checkBox("check_on.png", true);
    star();
    appIcon();
    shareFrame();
    badge("qq.ico", rgb(18, 150, 219), L"Q");
    badge("sina.ico", rgb(230, 22, 45), L"微");
    std::printf("pictures written to %s\n", g_out.c_str());
    return 0;
}
