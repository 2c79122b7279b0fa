/*
 * Draws a picture button and turns mouse input into a command for the topmost window. The mouse
 * messages only update the hover and pressed flags and invalidate; Paint picks the look from those
 * flags and the checked state. A release inside the button ends in Click, which posts the command.
 */
#include "toolbox_button.h"

#include "ui/message_ids.h"

namespace toolbox {
namespace {

constexpr int kToolboxTipId = 1;

// The status bar's own tone behind the button: its vertical gradient at the
// button's height, so the button blends into the bar.
plat::Argb toolboxBarTone(const plat::Window& button, int y) {
    const plat::Window* bar = button.parent();
    const int height = bar ? bar->clientRect().height() : 57;
    const int top = button.geometryInParent().top + y;
    // The fraction of the way down the bar, guarded against dividing by zero. In a bar 57 high,
    // row 28 gives 28 / 56 = 0.5, so red is 35 - 14 * 0.5 = 28.
    const double t = height > 1 ? static_cast<double>(top) / (height - 1) : 0.0;
    const auto mix = [t](int a, int b) { return static_cast<int>(a + (b - a) * t); };
    return plat::argb(255, mix(0x23, 0x15), mix(0x27, 0x18), mix(0x2E, 0x1D));
}

}  // namespace

ToolboxButton::ToolboxButton(int command, std::wstring caption, bool toggle, plat::Image picture)
    : command_(command), caption_(std::move(caption)), toggle_(toggle), picture_(std::move(picture)) {}

ToolboxButton::~ToolboxButton() { destroy(); }

bool ToolboxButton::Create(plat::Window* parent) {
    // One pixel high for now; QvTBox::SetRect gives the real place.
    if (!create(parent, plat::Rect{0, 0, Width(), 1}, plat::ws::Child | plat::ws::Visible, caption_)) return false;
    setCursor(plat::Cursor::standard(plat::IDC_HAND));
    return true;
}

void ToolboxButton::SetChecked(bool checked) {
    if (!toggle_ || checked == checked_) return;
    checked_ = checked;
    if (exists()) invalidate();
}

void ToolboxButton::Click() {
    // A toggle flips its look at once, before the posted command is handled; SetChecked can still
    // set it afterwards.
    if (toggle_) SetChecked(!checked_);
    plat::Window* top = this;
    while (top->parent()) top = top->parent();
    plat::post(top->handle(), plat::WM_COMMAND, plat::makeWParam(static_cast<std::uint16_t>(command_), 0),
               static_cast<plat::LParam>(handle()));
}

void ToolboxButton::Paint(plat::Canvas& dc) {
    const plat::Rect c = clientRect();
    dc.gradientFill(c, toolboxBarTone(*this, 0), toolboxBarTone(*this, c.height()), true);
    const plat::Rect face{c.left, c.top + 1, c.right, c.bottom - 1};
    dc.setAntialias(true);
    // Pressed and checked share a frame and take precedence over hover; pressed has the darker
    // fill.
    if (checked_ || pressed_) {
        dc.setPen(plat::Pen{plat::PenStyle::Solid, 1, plat::rgb(74, 116, 176)});
        dc.setBrush(plat::Brush{plat::BrushStyle::Solid, pressed_ ? plat::rgb(30, 52, 86) : plat::rgb(36, 64, 104)});
        dc.roundRect(face, 5, 5);
    } else if (hover_) {
        dc.setPen(plat::Pen{plat::PenStyle::Solid, 1, plat::rgb(70, 84, 106)});
        dc.setBrush(plat::Brush{plat::BrushStyle::Solid, plat::rgb(46, 54, 68)});
        dc.roundRect(face, 5, 5);
    }
    if (!picture_.isNull()) {
        const int y = (c.height() - picture_.height()) / 2 + (pressed_ ? 1 : 0);
        dc.drawImage(picture_, (c.width() - picture_.width()) / 2, y);
    }
}

plat::LResult ToolboxButton::handleMessage(plat::Message& m) {
    using namespace plat;
    switch (m.id) {
        // Paint fills the whole client area, so erasing first would only add flicker.
        case WM_ERASEBKGND: return 1;
        case WM_PAINT:
            if (Canvas* dc = paintCanvas()) Paint(*dc);
            return 0;
        case WM_SIZE:
            setTooltip(kToolboxTipId, clientRect(), caption_);
            break;
        case WM_MOUSEMOVE:
            // Leave tracking is requested once per entry; WM_MOUSELEAVE clears the flag, so the
            // next move asks again.
            if (!hover_) {
                hover_ = true;
                trackMouseLeave();
                invalidate();
            }
            return 0;
        case WM_MOUSELEAVE:
            hover_ = false;
            invalidate();
            return 0;
        case WM_LBUTTONDOWN:
            pressed_ = true;
            // With the capture, a release outside the button still arrives here and clears the
            // pressed look.
            setCapture();
            invalidate();
            return 0;
        case WM_LBUTTONUP: {
            // Saved before the reset: a release counts as a click only if the press began on this
            // button and the pointer is still inside, so dragging off cancels it.
            const bool wasPressed = pressed_;
            pressed_ = false;
            releaseCapture();
            invalidate();
            const Point p = pointFromLParam(m.lparam);
            if (wasPressed && clientRect().contains(p)) Click();
            return 0;
        }
        default: break;
    }
    return Window::handleMessage(m);
}

}  // namespace toolbox
