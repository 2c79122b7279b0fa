/*
 * Shows a notice bubble whose pointer aims at an anchor rectangle and reports clicks through a
 * signal. showDialog measures the text, sizes and places the window, and works out where the
 * pointer goes; render then draws the whole bubble into an image and hands it to the layered
 * window. Because the picture is made there and not on WM_PAINT, a changed text or size needs
 * another render.
 */
#include "irregular_dialog.h"

#include <algorithm>

#include "theme.h"
#include "ui/image.h"

namespace {
constexpr int kPointer = 9;     // height of the pointer
constexpr int kPad = 12;
constexpr int kRadius = 8;
constexpr int kMaxTextWidth = 260;
}  // namespace

CIrregularDialog::CIrregularDialog(plat::Window* parent, int kind, bool clickCloses)
    : parent_(parent), kind_(kind), clickCloses_(clickCloses) {}

CIrregularDialog::~CIrregularDialog() { destroy(); }

boost::signals2::connection CIrregularDialog::subscribeClick(const std::function<void(int, const std::wstring&)>& slot) {
    return click_.connect(slot);
}

bool CIrregularDialog::showDialog(const plat::Rect& anchor, int kind, const std::wstring& text) {
    kind_ = kind;
    text_ = text;
    // The 10 by 10 size is provisional; the move below sets the real one once the text is
    // measured.
    if (!exists() && !create(parent_, plat::Rect{0, 0, 10, 10},
                             plat::ws::Popup | plat::ws::Frameless | plat::ws::Tool | plat::ws::NoActivate |
                                 plat::ws::Translucent | plat::ws::Topmost))
        return false;
    const plat::Font font = qvtheme::font(L"UI-WenBenZiTi");
    // A one-pixel image is enough, as its canvas only measures text and draws nothing.
    plat::Image probe(1, 1);
    plat::Canvas measure(probe);
    measure.setFont(font);
    plat::Rect box{0, 0, kMaxTextWidth, 0};
    measure.drawText(text_, box, plat::DT_CALCRECT | plat::DT_WORDBREAK | plat::DT_NOPREFIX);
    // A text measured at 100 by 20 gives a window of 124 by 53: 12 of padding on each side, and 9
    // more in height for the pointer.
    const int width = std::max(box.width(), 60) + 2 * kPad;
    const int height = box.height() + 2 * kPad + kPointer;
    const plat::Rect area = workArea(anchor.center());
    // The inner max keeps the upper bound from falling below the lower one when the bubble is
    // wider than the work area; std::clamp requires that.
    const int left = std::clamp(anchor.center().x - width / 2, area.left, std::max(area.left, area.right - width));
    // When the screen edge shifts the bubble, the pointer still aims at the anchor's middle but
    // stays 17 clear of either side, off the rounded corners. The least width is 84, so the bounds
    // 17 and 67 cannot cross.
    pointerX_ = std::clamp(anchor.center().x - left, kRadius + kPointer, width - kRadius - kPointer);
    move(plat::Rect::fromSize(left, anchor.bottom, width, height));
    // Comes after the move, since it takes its image size and position from the window.
    render();
    show(plat::ShowCommand::ShowNoActivate);
    return true;
}

void CIrregularDialog::render() {
    const plat::Rect client = clientRect();
    plat::Image img(client.width(), client.height());
    // Starts fully transparent, so that what lies outside the body and pointer does not show.
    img.fill(0, 0);
    {
        plat::Canvas c(img);
        c.setAntialias(true);
        const plat::Rect body{0, kPointer, client.width() - 1, client.height() - 1};
        c.setPen(plat::Pen{plat::PenStyle::Solid, 1, IGetColor(L"UI-QiangDiaoSe")});
        c.setBrush(plat::Brush{plat::BrushStyle::Solid, IGetColor(L"UI-TongZhiBeiJingSe"), 245});
        c.roundRect(body, kRadius * 2, kRadius * 2);
        c.polygon({{pointerX_ - kPointer, kPointer + 1}, {pointerX_, 0}, {pointerX_ + kPointer, kPointer + 1}});
        // Cover the body's outline under the pointer, so the two read as one shape.
        c.setPen(plat::Pen{plat::PenStyle::Null});
        c.polygon({{pointerX_ - kPointer + 2, kPointer + 2}, {pointerX_, 2}, {pointerX_ + kPointer - 2, kPointer + 2}});
        c.setAntialias(false);
        c.setFont(qvtheme::font(L"UI-WenBenZiTi"));
        c.setBkMode(plat::BkMode::Transparent);
        c.setTextColor(IGetColor(L"UI-TiShiWenBenSe"));
        c.drawText(text_, plat::Rect{kPad, kPointer + kPad, client.width() - kPad, client.height() - kPad},
                   plat::DT_WORDBREAK | plat::DT_NOPREFIX | plat::DT_LEFT);
    }
    // The block above has ended the canvas before the image is handed over.
    updateLayered(img, windowRect().topLeft());
}

plat::LResult CIrregularDialog::handleMessage(plat::Message& m) {
    switch (m.id) {
        case plat::WM_PAINT:
            paintCanvas();
            return 0;
        case plat::WM_ERASEBKGND:
            return 1;
        case plat::WM_LBUTTONUP: {
            // Copies, because a slot may call showDialog and replace both members while the signal
            // is still passing them on.
            const int kind = kind_;
            const std::wstring text = text_;
            click_(kind, text);
            if (clickCloses_) destroy();
            return 0;
        }
    }
    return Window::handleMessage(m);
}
