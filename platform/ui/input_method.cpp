/*
 * Hands out the committed text held in a window's state, and plays a commit by sending its widget
 * a Qt input method event.
 */
#include "input_method.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QWidget>

#include "qt_convert.h"
#include "window.h"
#include "window_internal.h"

namespace plat {

std::wstring imeResultString(Handle window) {
    Window* w = Window::fromHandle(window);
    return w && w->exists() ? w->impl().imeResult : std::wstring();
}

void playInputMethodCommit(Window& target, const std::wstring& text) {
    QWidget* widget = target.nativeWidget();
    if (!widget) return;
    QInputMethodEvent e;
    e.setCommitString(qt::str(text));
    // sendEvent delivers before it returns, so the event can live on the stack.
    QCoreApplication::sendEvent(widget, &e);
}

}  // namespace plat
