#include "system_input.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QStyleHints>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include "pump_until.h"
#include "system_input_qt.h"
#include "ui/input_method.h"
#include "ui/key_filter_internal.h"
#include "ui/message_ids.h"
#include "ui/window.h"
#include "x_input.h"

// On a desktop (Qt's xcb platform) every stroke goes through the X server
// (x_input.h). Elsewhere (the offscreen platform) the window system's entry
// points for input played into a program are the ones Qt's own test library
// declares and uses.

namespace plat::systemInput {
namespace {

Qt::MouseButtons& held() {
    static Qt::MouseButtons buttons;
    return buttons;
}

// The time of the strokes: a press counts as a double click only when the
// second press of doubleClick follows the first within the interval.
int& stamp() {
    static int ms = 1;
    return ms;
}

int nextPressStamp(bool secondOfDouble) {
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    stamp() += secondOfDouble ? 10 : interval + 100;
    return stamp();
}

Qt::KeyboardModifiers modifiersOf(int keys) {
    Qt::KeyboardModifiers mods;
    if (keys & MK_CONTROL) mods |= Qt::ControlModifier;
    if (keys & MK_SHIFT) mods |= Qt::ShiftModifier;
    return mods;
}

Qt::MouseButton qtButton(Button b) { return b == Button::Right ? Qt::RightButton : Qt::LeftButton; }

QWidget* widgetOf(Window& w) { return w.nativeWidget(); }

QPoint pointOf(Point p) { return QPoint(p.x, p.y); }


}  // namespace

bool throughDesktop() { return x11::active(); }

bool waitUntilActive(QWidget& widget, std::chrono::milliseconds timeout) {
    QWidget* top = widget.window();
    return pumpUntil([top] { return QApplication::activeWindow() == top; }, timeout);
}

bool waitUntilFocused(QWidget& widget, std::chrono::milliseconds timeout) {
    return pumpUntil(
        [&widget] {
            QWidget* focused = QApplication::focusWidget();
            return focused && (focused == &widget || widget.isAncestorOf(focused)) &&
                   QApplication::activeWindow() == widget.window();
        },
        timeout);
}

bool waitUntilActive(Window& w, std::chrono::milliseconds timeout) {
    QWidget* widget = widgetOf(w);
    return widget && waitUntilActive(*widget, timeout);
}

bool waitUntilShownAt(Window& w, Point client, std::chrono::milliseconds timeout) {
    QWidget* widget = widgetOf(w);
    if (!widget) return false;
    if (!x11::active()) return pumpUntil([widget] { return widget->isVisible(); }, timeout);
    return pumpUntil([&] { return x11::shownAt(*widget, pointOf(client)); }, timeout);
}

bool waitUntilFocused(Window& w, std::chrono::milliseconds timeout) {
    QWidget* widget = widgetOf(w);
    return widget && waitUntilFocused(*widget, timeout);
}

void mouseAt(QWidget& widget, QPointF local, QEvent::Type type, Qt::MouseButton button, Qt::KeyboardModifiers mods,
             bool secondOfDouble) {
    if (x11::active()) {
        x11::pointerTo(x11::screenPoint(widget, local));
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease)
            x11::button(button, type == QEvent::MouseButtonPress, mods, secondOfDouble);
        return;
    }
    QWidget* top = widget.window();
    if (!top->windowHandle()) top->winId();
    QWindow* window = top->windowHandle();
    if (!window) return;
    const QPointF global = widget.mapToGlobal(local);
    const QPointF inWindow = window->mapFromGlobal(global);
    int time = stamp();
    if (type == QEvent::MouseButtonPress) {
        // The desktop makes the window clicked the active one (a pop-up
        // keeps the mouse to itself until it closes).
        if (!QApplication::activePopupWidget() && QApplication::activeWindow() != top && top->isVisible())
            QApplication::setActiveWindow(top);
        held() |= button;
        time = nextPressStamp(secondOfDouble);
    } else if (type == QEvent::MouseButtonRelease) {
        held() &= ~Qt::MouseButtons(button);
        time = ++stamp();
    } else {
        time = ++stamp();
    }
    qt_handleMouseEvent(window, inWindow, global, held(), type == QEvent::MouseMove ? Qt::NoButton : button, type, mods,
                        time);
}

void clickAt(QWidget& widget, QPointF local, Qt::MouseButton button) {
    mouseAt(widget, local, QEvent::MouseMove, Qt::NoButton, Qt::NoModifier, false);
    mouseAt(widget, local, QEvent::MouseButtonPress, button, Qt::NoModifier, false);
    mouseAt(widget, local, QEvent::MouseButtonRelease, button, Qt::NoModifier, false);
}

void keyClick(int qtKey, Qt::KeyboardModifiers mods) {
    const bool typing = !(mods & (Qt::ControlModifier | Qt::AltModifier)) && qtKey >= Qt::Key_Space &&
                        qtKey <= Qt::Key_AsciiTilde;
    const QChar c(qtKey);
    const QString text = typing ? QString(mods & Qt::ShiftModifier ? c.toUpper() : c.toLower()) : QString();
    keyTo(QApplication::activeWindow(), qtKey, true, mods, text);
    keyTo(QApplication::activeWindow(), qtKey, false, mods, text);
}

void keyTo(QWidget* top, int qtKey, bool down, Qt::KeyboardModifiers mods, const QString& text) {
    if (x11::active()) return x11::key(qtKey, down, mods, text);
    // The keyboard goes to the active window (a pop-up while one is open);
    // a window shown and hidden again keeps no focus on a desktop. The key
    // enters there as the window system hands it over: offered to the
    // shortcuts, then to the application's filters and the focused widget.
    QWidget* window = QApplication::activePopupWidget();
    if (!window && QApplication::activeWindow() && QApplication::activeWindow()->isVisible())
        window = QApplication::activeWindow();
    if (!window && top) window = top->window();
    if (!window) return;
    if (!window->windowHandle()) window->winId();
    if (QWindow* handle = window->windowHandle())
        qt_handleKeyEvent(handle, down ? QEvent::KeyPress : QEvent::KeyRelease, qtKey, mods, text);
}

void mouseMove(Window& w, Point client, int keys) {
    if (QWidget* widget = widgetOf(w))
        mouseAt(*widget, pointOf(client), QEvent::MouseMove, Qt::NoButton, modifiersOf(keys), false);
}

void mouseDown(Window& w, Point client, Button button, int keys) {
    if (QWidget* widget = widgetOf(w))
        mouseAt(*widget, pointOf(client), QEvent::MouseButtonPress, qtButton(button), modifiersOf(keys), false);
}

void mouseUp(Window& w, Point client, Button button, int keys) {
    if (QWidget* widget = widgetOf(w))
        mouseAt(*widget, pointOf(client), QEvent::MouseButtonRelease, qtButton(button), modifiersOf(keys), false);
}

void click(Window& w, Point client, Button button, int keys) {
    // A held key goes down before the mouse and up after it.
    if (keys & MK_CONTROL) key(w, VK_CONTROL, true);
    if (keys & MK_SHIFT) key(w, VK_SHIFT, true);
    mouseMove(w, client, keys);
    mouseDown(w, client, button, keys);
    mouseUp(w, client, button, keys);
    if (keys & MK_SHIFT) key(w, VK_SHIFT, false);
    if (keys & MK_CONTROL) key(w, VK_CONTROL, false);
}

void doubleClick(Window& w, Point client) {
    QWidget* widget = widgetOf(w);
    if (!widget) return;
    const QPointF at = pointOf(client);
    if (x11::active()) {
        x11::pointerTo(x11::screenPoint(*widget, at));
        return x11::doubleClick();
    }
    mouseAt(*widget, at, QEvent::MouseMove, Qt::NoButton, Qt::NoModifier, false);
    mouseAt(*widget, at, QEvent::MouseButtonPress, Qt::LeftButton, Qt::NoModifier, false);
    mouseAt(*widget, at, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoModifier, false);
    mouseAt(*widget, at, QEvent::MouseButtonPress, Qt::LeftButton, Qt::NoModifier, true);
    mouseAt(*widget, at, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoModifier, false);
}

void key(Window& w, int vk, bool down) {
    const int qtKey = detail::qtKeyOf(vk);
    if (qtKey == 0) return;
    // On a desktop the keyboard holds the modifiers pressed as keys, and the
    // server gives each key its text.
    if (x11::active()) return x11::key(qtKey, down, Qt::NoModifier, QString());
    // The modifiers as they stand after this key.
    Qt::KeyboardModifiers mods = QGuiApplication::keyboardModifiers();
    const Qt::KeyboardModifier own = vk == VK_SHIFT     ? Qt::ShiftModifier
                                     : vk == VK_CONTROL ? Qt::ControlModifier
                                     : vk == VK_MENU    ? Qt::AltModifier
                                                        : Qt::NoModifier;
    if (own != Qt::NoModifier) mods = down ? (mods | own) : (mods & ~Qt::KeyboardModifiers(own));
    // Letters and digits type their character unless Ctrl or Alt is held.
    const bool typing = down && !(mods & (Qt::ControlModifier | Qt::AltModifier));
    const bool upper = mods & Qt::ShiftModifier;
    const QString text = typing && vk >= 'A' && vk <= 'Z' ? QString(QChar(upper ? vk : vk - 'A' + 'a'))
                         : typing && vk >= '0' && vk <= '9' ? QString(QChar(vk))
                         : typing && vk == VK_SPACE          ? QString(QChar(' '))
                         : typing && vk == VK_RETURN         ? QString(QChar('\r'))
                                                              : QString();
    keyTo(widgetOf(w), qtKey, down, mods, text);
}

void pressKey(Window& w, int vk, bool ctrl) {
    if (ctrl) key(w, VK_CONTROL, true);
    key(w, vk, true);
    key(w, vk, false);
    if (ctrl) key(w, VK_CONTROL, false);
}

void typeText(Window& w, const std::wstring& text) {
    for (wchar_t c : text) {
        const bool upper = c >= L'A' && c <= L'Z';
        if (upper || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9')) {
            const int vk = upper || (c >= L'0' && c <= L'9') ? static_cast<int>(c) : static_cast<int>(c - L'a' + L'A');
            if (upper) key(w, VK_SHIFT, true);
            key(w, vk, true);
            key(w, vk, false);
            if (upper) key(w, VK_SHIFT, false);
        } else {
            // Where the keys go: the focused window of the program.
            Window* focused = Window::fromHandle(Window::focus());
            playInputMethodCommit(focused ? *focused : w, std::wstring(1, c));
        }
    }
}

}  // namespace plat::systemInput
