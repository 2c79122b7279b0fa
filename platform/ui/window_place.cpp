// Dialogs and other top-level windows centred on their owner (window.h,
// centredOn).
#include <algorithm>

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "qt_convert.h"
#include "window.h"

namespace plat {
namespace {

bool showing(const QWidget* w) { return w && w->isVisible() && !w->isMinimized(); }

// `self`, the window being placed, is no anchor of its own.
Rect centred(const Window* owner, Size size, const QWidget* self) {
    QWidget* anchor = owner && owner->nativeWidget() ? owner->nativeWidget()->window() : nullptr;
    if (!showing(anchor) || anchor == self) anchor = QApplication::activeWindow();
    if (!showing(anchor) || anchor == self) anchor = nullptr;
    QScreen* screen = anchor ? anchor->screen() : QGuiApplication::screenAt(QCursor::pos());
    if (!screen) screen = QGuiApplication::primaryScreen();
    const Rect work = screen ? qt::rect(screen->availableGeometry()) : Rect::fromSize(0, 0, size.cx, size.cy);
    const Rect area = anchor ? qt::rect(anchor->frameGeometry()) : work;
    int x = area.left + (area.width() - size.cx) / 2;
    int y = area.top + (area.height() - size.cy) / 2;
    // Inside the work area; a window larger than it keeps its top-left there.
    x = std::max(work.left, std::min(x, work.right - size.cx));
    y = std::max(work.top, std::min(y, work.bottom - size.cy));
    return Rect::fromSize(x, y, size.cx, size.cy);
}

}  // namespace

Rect Window::centredOn(const Window* owner, Size size) { return centred(owner, size, nullptr); }

void Window::centreOn(const Window* owner) {
    QWidget* w = nativeWidget();
    if (!w || !w->isWindow()) return;
    const Rect r = windowRect();
    const Rect to = centred(owner, Size{r.width(), r.height()}, w);
    if (to.left != r.left || to.top != r.top) w->move(to.left, to.top);
}

}  // namespace plat
