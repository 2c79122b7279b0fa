// Draws the pop-up pages' skin (caption ends and middle, bottom edge, close
// and minimise buttons) into sys/pic. The PNGs are kept in the source tree;
// run this program to make them again.

#include <cstdio>
#include <filesystem>
#include <string>

#include "ui/application.h"
#include "ui/canvas.h"
#include "ui/image.h"

namespace {

// Sizes in pixels. The caption is drawn at several widths but always at this height.
constexpr int kCaption = 30;
constexpr int kBottom = 4;
constexpr int kButtonW = 30;
constexpr int kButtonH = 24;
// The gradient's upper and lower colours, shared by the captions and the buttons; the bottom edge
// is filled with the same value as `kLow`.
const plat::Argb kTop = plat::argb(255, 0x3a, 0x41, 0x56);
const plat::Argb kLow = plat::argb(255, 0x26, 0x2a, 0x38);

// The light top row and the lower border row are drawn after the gradient, which covers the whole
// image and would hide them.
plat::Image caption(int width) {
    plat::Image img(width, kCaption);
    plat::Canvas c(img);
    c.gradientFill(plat::Rect{0, 0, width, kCaption}, kTop, kLow, true);
    c.fillRect(plat::Rect{0, 0, width, 1}, plat::rgb(0x55, 0x5e, 0x78));
    c.fillRect(plat::Rect{0, kCaption - 1, width, kCaption}, plat::rgb(0x66, 0x79, 0x9c));
    return img;
}

// `close` picks both the sign (a cross or a bar) and the hot colour (red or grey-blue). The order
// matters: the hot fill replaces the gradient from row 1 down, and the sign is drawn last to stay
// visible on it.
plat::Image button(bool close, bool hot) {
    plat::Image img(kButtonW, kButtonH);
    plat::Canvas c(img);
    c.gradientFill(plat::Rect{0, 0, kButtonW, kButtonH}, kTop, kLow, true);
    if (hot) c.fillRect(plat::Rect{0, 1, kButtonW, kButtonH}, close ? plat::rgb(0xd0, 0x38, 0x38) : plat::rgb(0x4a, 0x53, 0x6e));
    c.setAntialias(true);
    c.setPen(plat::Pen{plat::PenStyle::Solid, 2, plat::rgb(0xe8, 0xec, 0xf4)});
    // The centre is (15, 12), so the cross spans (10, 7) to (20, 17) and the bar runs from x 9 to
    // 21 at y 16.
    const int cx = kButtonW / 2, cy = kButtonH / 2;
    if (close) {
        c.moveTo(cx - 5, cy - 5);
        c.lineTo(cx + 5, cy + 5);
        c.moveTo(cx + 5, cy - 5);
        c.lineTo(cx - 5, cy + 5);
    } else {
        c.moveTo(cx - 6, cy + 4);
        c.lineTo(cx + 6, cy + 4);
    }
    return img;
}

}  // namespace

int main(int argc, char** argv) {
    plat::Application app(argc, argv, {false});
    // The first argument, when given, replaces the output folder set at build time.
    const std::filesystem::path out = argc > 1 ? argv[1] : POPUP_SKIN_DEFAULT_OUT;
    std::filesystem::create_directories(out);
    // The first save that fails ends the chain, and `ok` then skips all later saves; files written
    // before it stay in the folder.
    bool ok = caption(6).save(out / "share_left.png") && caption(2).save(out / "share_center.png") &&
              caption(6).save(out / "share_right.png");
    // The inner block ends the canvas before the image is saved.
    plat::Image bottom(2, kBottom);
    {
        plat::Canvas c(bottom);
        c.fillRect(plat::Rect{0, 0, 2, kBottom}, plat::rgb(0x26, 0x2a, 0x38));
        c.fillRect(plat::Rect{0, kBottom - 1, 2, kBottom}, plat::rgb(0x66, 0x79, 0x9c));
    }
    ok = ok && bottom.save(out / "share_buttom.png");
    ok = ok && button(true, false).save(out / "htmldlgclose.png") && button(true, true).save(out / "htmldlgclose-h.png");
    ok = ok && button(false, false).save(out / "htmldlgmin.png") && button(false, true).save(out / "htmldlgmin-h.png");
    std::printf("%s\n", ok ? "written" : "failed");
    return ok ? 0 : 1;
}
