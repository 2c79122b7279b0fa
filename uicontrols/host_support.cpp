/*
 * Turns a host window's messages into calls on its list of child controls, and paints the host as
 * frame, caption and controls. The functions keep no state of their own: the window, the control
 * list, the frame pictures and the mouse-tracking flag are the caller's and are passed in. The
 * routing functions and FramelessAnswer return whether they dealt with a message, so a caller can
 * try one after another. The frame's top piece also decides the caption's text colour.
 */
#include "host_support.h"

#include <algorithm>

#include "control_timers.h"
#include "draw_helpers.h"
#include "reflect.h"
#include "ui_messages.h"

namespace ui {

// The pointers are borrowed from the pictures held here; LoadGenWindow replaces those, so a set
// fetched earlier must not be used after it.
SkinFrameImages HostFrame::Pieces() const {
    SkinFrameImages f;
    f.topLeft = tl.get();
    f.topRight = tr.get();
    f.top = t.get();
    f.bottomLeft = bl.get();
    f.bottomRight = br.get();
    f.bottom = b.get();
    f.left = l.get();
    f.right = r.get();
    f.centre = c.get();
    return f;
}

void HostFrame::LoadGenWindow() {
    tl = CloneSkinImage(L"GenWindowTL");
    tr = CloneSkinImage(L"GenWindowTR");
    t = CloneSkinImage(L"GenWindowT");
    bl = CloneSkinImage(L"GenWindowBL");
    br = CloneSkinImage(L"GenWindowBR");
    b = CloneSkinImage(L"GenWindowB");
    l = CloneSkinImage(L"GenWindowL");
    r = CloneSkinImage(L"GenWindowR");
    c = CloneSkinImage(L"GenWindowC");
}

plat::Region CreateCutCornerRegion(int W, int H) {
    if (W < 4 || H < 4) return plat::Region();
    // For 100 x 50 the rectangle reaches 101, 51, and the pixels (0, 0), (99, 0), (99, 49) and (0,
    // 49) are taken out one by one.
    plat::Region rgn(plat::Rect{0, 0, W + 1, H + 1});
    for (plat::Point p : {plat::Point{0, 0}, plat::Point{W - 1, 0}, plat::Point{W - 1, H - 1}, plat::Point{0, H - 1}}) {
        rgn = rgn.combined(plat::Region(plat::Rect::fromSize(p.x, p.y, 1, 1)), plat::Region::Combine::Diff);
    }
    return rgn;
}

void ReleaseHostWindow(CTalvorWindowControl& host, CToolTipCtrl& tooltip) {
    tooltip.DestroyWindow();
    host.SetHwnd(nullptr);
    host.children.OnHostDestroy();
}

bool RouteHostCommand(plat::Window& window, const plat::Message& m) {
    if (m.id == plat::WM_TIMER) return DispatchControlTimer(&window, m.wparam);
    return m.id == plat::WM_COMMAND && ReflectCommand(m);
}

bool FramelessAnswer(const plat::Message& m, plat::LResult& answer) {
    switch (m.id) {
        case WM_HELP:
        // 1 tells the system that the background is done, so it does not fill the window before
        // the paint and cause flicker.
        case plat::WM_ERASEBKGND:
        case WM_NCACTIVATE: answer = 1; return true;
        // 0 leaves the client area as large as the window, so no system frame remains to be drawn.
        case WM_NCCALCSIZE:
        case WM_NCPAINT: answer = 0; return true;
        default: return false;
    }
}

bool RouteHostMouse(plat::Window& window, CTalvorControlBase& host, int& tracking, plat::Message& m) {
    const int flags = static_cast<int>(plat::keyFlagsFromWParam(m.wparam));
    switch (m.id) {
        // The second press of a double-click arrives as WM_LBUTTONDBLCLK, so both messages count
        // as a press. The capture brings the release here even when the button goes up outside the
        // window.
        case plat::WM_LBUTTONDOWN:
        case plat::WM_LBUTTONDBLCLK: {
            window.setCapture();
            CTalvorMouseArgs a = MouseArgsFromMessage(flags, 1, m.lparam);
            host.children.OnLButtonDown(a);
            return true;
        }
        case plat::WM_LBUTTONUP: {
            // Only the window's own capture is released; another window may have taken it since
            // the press. It goes before the controls are told, so a handler is free to capture
            // again.
            if (plat::Window::capture() == window.handle()) plat::Window::releaseCapture();
            CTalvorMouseArgs a = MouseArgsFromMessage(1, 1, m.lparam);
            host.children.OnLButtonUp(a);
            return true;
        }
        case plat::WM_MOUSEMOVE: {
            // A leave request ends with one WM_MOUSELEAVE, so it is made once per stay and the
            // flag is cleared there for the next.
            if (tracking == 0) {
                window.trackMouseLeave();
                tracking = 1;
            }
            CTalvorMouseArgs a = MouseArgsFromMessage(flags, 0, m.lparam);
            host.children.OnMouseMove(a);
            return true;
        }
        case plat::WM_MOUSELEAVE: {
            tracking = 0;
            CTalvorMouseArgs a;
            host.children.OnMouseLeave(a);
            return true;
        }
        default: return false;
    }
}

plat::Color HostCaptionColor(const plat::Image* band) {
    const plat::Color navy = plat::rgb(0x18, 0x2C, 0x4F);
    if (!band || band->isNull()) return navy;
    // The mean brightness of the band's rows under the text.
    const int rows = std::min(band->height(), kCaptionHeight);
    // A pixel adds up to 255,000, so an int could overflow after some 8,400 pixels; a band 300
    // wide has 9,000 in 30 rows.
    long long sum = 0;
    int count = 0;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < band->width(); ++x) {
            const plat::Color c = band->pixelColor(x, y);
            sum += 299 * plat::redOf(c) + 587 * plat::greenOf(c) + 114 * plat::blueOf(c);
            ++count;
        }
    if (count == 0) return navy;
    // The weights add up to 1000, so the mean runs from 0 to 255,000 and is split at 128,000. A
    // band of (24, 44, 79) gives 42,010 and gets light text; one of (200, 200, 200) gives 200,000
    // and gets navy.
    const bool dark = sum / count < 128 * 1000;
    return dark ? plat::rgb(0xE6, 0xEC, 0xF6) : navy;
}

void DrawHostCaption(plat::Canvas* g, int clientWidth, const std::wstring& caption, const plat::Image* band) {
    if (!g || caption.empty()) return;
    StringFormat format;
    format.alignment = StringAlignment::Near;
    format.lineAlignment = StringAlignment::Center;
    DrawString(g, caption, plat::Font{L"arial", 14, plat::FW_BOLD}, plat::Rect::fromSize(40, 0, clientWidth, kCaptionHeight),
               format, HostCaptionColor(band));
}

void PaintHost(plat::Window& window, CTalvorControlBase& host, const HostFrame& frame, const std::wstring& caption) {
    plat::Canvas* g = window.paintCanvas();
    if (!g) return;
    const plat::Rect client = window.clientRect();
    const plat::Rect clip = window.paintRect();
    // The height comes before the width in this call. The frame goes first because the caption and
    // the controls are drawn over it.
    DrawSkinImage(client.height(), client.width(), frame.Pieces(), g, 0, 0);
    DrawHostCaption(g, client.width(), caption, frame.t.get());
    CTalvorPaintArgs args(g, &clip);
    host.children.Paint(args);
}

}  // namespace ui
