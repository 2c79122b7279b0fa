// Qt events of a window's widget become window messages with the ids and
// the packed parameters of Windows.
#include <utility>

#include <QApplication>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QToolTip>
#include <QWheelEvent>
#include <QWindow>

#include "cursor_internal.h"
#include "key_filter_internal.h"
#include "qt_convert.h"
#include "window_internal.h"

namespace plat::detail {

void noteKey(int vk, bool down);  // input.cpp

// Builds the flag half of a mouse message's wparam. The button state is whatever the caller
// passes, so a button just released is absent because Qt's buttons() has already dropped it.
// Dragging with the left button and Shift held gives MK_LBUTTON | MK_SHIFT, 1 | 4 = 5. Alt and the
// extra buttons have no flag here.
std::uint32_t mouseKeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
    std::uint32_t f = 0;
    if (buttons & Qt::LeftButton) f |= MK_LBUTTON;
    if (buttons & Qt::RightButton) f |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton) f |= MK_MBUTTON;
    if (mods & Qt::ShiftModifier) f |= MK_SHIFT;
    if (mods & Qt::ControlModifier) f |= MK_CONTROL;
    return f;
}

// Returns 0 for a key without a mapping; translateEvent then sends no key message but may still
// send WM_CHAR for the text of the key. Letters and digits rely on both numberings running in
// sequence: Key_C gives 'A' + 2 = 'C'.
int virtualKeyOf(int key, Qt::KeyboardModifiers mods) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        // The same Qt key serves both digit blocks, so only the keypad modifier tells them apart:
        // Key_5 becomes VK_NUMPAD0 + 5 with it and '5' without.
        return (mods & Qt::KeypadModifier) ? VK_NUMPAD0 + (key - Qt::Key_0) : '0' + (key - Qt::Key_0);
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return VK_F1 + (key - Qt::Key_F1);
    switch (key) {
        case Qt::Key_Backspace: return VK_BACK;
        case Qt::Key_Tab:
        // Qt reports Shift+Tab as a key of its own. The message carries plain VK_TAB, so a handler
        // must look at the Shift state to tell the direction.
        case Qt::Key_Backtab: return VK_TAB;
        case Qt::Key_Return:
        case Qt::Key_Enter: return VK_RETURN;
        case Qt::Key_Shift: return VK_SHIFT;
        case Qt::Key_Control: return VK_CONTROL;
        case Qt::Key_Alt: return VK_MENU;
        case Qt::Key_Escape: return VK_ESCAPE;
        case Qt::Key_Space: return VK_SPACE;
        case Qt::Key_PageUp: return VK_PRIOR;
        case Qt::Key_PageDown: return VK_NEXT;
        case Qt::Key_End: return VK_END;
        case Qt::Key_Home: return VK_HOME;
        case Qt::Key_Left: return VK_LEFT;
        case Qt::Key_Up: return VK_UP;
        case Qt::Key_Right: return VK_RIGHT;
        case Qt::Key_Down: return VK_DOWN;
        case Qt::Key_Insert: return VK_INSERT;
        case Qt::Key_Delete: return VK_DELETE;
        case Qt::Key_Asterisk: return (mods & Qt::KeypadModifier) ? VK_MULTIPLY : 0x6A;
        case Qt::Key_Plus: return (mods & Qt::KeypadModifier) ? VK_ADD : 0xBB;
        case Qt::Key_Minus: return (mods & Qt::KeypadModifier) ? VK_SUBTRACT : 0xBD;
        case Qt::Key_Period: return (mods & Qt::KeypadModifier) ? VK_DECIMAL : 0xBE;
        case Qt::Key_Slash: return (mods & Qt::KeypadModifier) ? VK_DIVIDE : 0xBF;
        case Qt::Key_Comma: return 0xBC;
        case Qt::Key_Semicolon: return 0xBA;
        case Qt::Key_BracketLeft: return 0xDB;
        case Qt::Key_Backslash: return 0xDC;
        case Qt::Key_BracketRight: return 0xDD;
        default: return 0;
    }
}

// The edges a border hit-test code sizes.
Qt::Edges edgesOf(int hit) {
    switch (hit) {
        case HTLEFT: return Qt::LeftEdge;
        case HTRIGHT: return Qt::RightEdge;
        case HTTOP: return Qt::TopEdge;
        case HTBOTTOM: return Qt::BottomEdge;
        case HTTOPLEFT: return Qt::TopEdge | Qt::LeftEdge;
        case HTTOPRIGHT: return Qt::TopEdge | Qt::RightEdge;
        case HTBOTTOMLEFT: return Qt::BottomEdge | Qt::LeftEdge;
        case HTBOTTOMRIGHT: return Qt::BottomEdge | Qt::RightEdge;
        // The empty value tests false, which is how the callers tell a border from the caption or
        // the client area.
        default: return {};
    }
}

namespace {

// Relies on the down, up and double-click ids of each button being consecutive: WM_RBUTTONDOWN
// 0x204 + 1 is WM_RBUTTONUP 0x205, and + 2 is WM_RBUTTONDBLCLK 0x206. Other buttons give 0,
// meaning no message.
std::uint32_t buttonMessage(Qt::MouseButton b, int kind) {
    // kind: 0 down, 1 up, 2 double click
    std::uint32_t base = WM_LBUTTONDOWN;
    if (b == Qt::RightButton) base = WM_RBUTTONDOWN;
    if (b == Qt::MiddleButton) base = WM_MBUTTONDOWN;
    if (b != Qt::LeftButton && b != Qt::RightButton && b != Qt::MiddleButton) return 0;
    return base + kind;
}

// Opposite corners share a cursor because they resize along the same diagonal.
Qt::CursorShape hitCursor(int hit) {
    switch (hit) {
        case HTLEFT:
        case HTRIGHT: return Qt::SizeHorCursor;
        case HTTOP:
        case HTBOTTOM: return Qt::SizeVerCursor;
        case HTTOPLEFT:
        case HTBOTTOMRIGHT: return Qt::SizeFDiagCursor;
        case HTTOPRIGHT:
        case HTBOTTOMLEFT: return Qt::SizeBDiagCursor;
        default: return Qt::ArrowCursor;
    }
}

// Sends a message and tells whether the handler passed it to the default
// processing.
struct Sent {
    LResult result;
    bool wantsDefault;
};
// The flag lives in the window, not in the call, and a handler may send the same window further
// messages. Each call therefore clears it, reads it after its own dispatch and puts the outer
// value back; without that, a nested message would change the answer for the one around it. The
// window's state is used again after the handler returns, so a handler must not delete the Window
// object.
Sent sendTracked(Window* w, std::uint32_t id, WParam wp, LParam lp) {
    Window::Impl& impl = w->impl();
    const bool outer = impl.defaultRequested;
    impl.defaultRequested = false;
    LResult r = w->dispatch(id, wp, lp);
    const bool wants = impl.defaultRequested;
    impl.defaultRequested = outer;
    return {r, wants};
}

// True only for a top-level widget without a system frame, where caption drags and border resizing
// have to be started here. Pop-ups count as well.
bool frameless(const Window* w, const QWidget* widget) {
    return widget->isWindow() && (w->style() & (ws::Frameless | ws::Popup));
}

}  // namespace

// Returns true when the event is used up and false when Qt should go on processing it. Handlers
// run synchronously inside this call, before the widget's own processing when it comes through
// ControlEventFilter.
bool translateEvent(Window* w, QWidget* widget, QEvent* e) {
    if (!w->exists()) return false;
    QWidget* root = w->nativeWidget();
    // Judged by the widget that received the event, so an inner viewport counts as native too.
    const bool native = dynamic_cast<WindowWidget*>(widget) == nullptr;
    // A native widget still acts on the event if the handler passed the message on, so an
    // unhandled key press still moves a list's selection. A plain window has no behaviour of its
    // own to fall back on, so its event counts as used either way.
    auto finish = [&](const Sent& s) { return native ? !s.wantsDefault : true; };
    // Positions are in the window's own client coordinates even when the
    // event comes from a native control's viewport.
    auto local = [&](QPointF p) {
        // With a viewport at (1, 1) inside the control, a click at (10, 5) is reported as (11, 6).
        // mapTo needs an ancestor, so a widget outside the root keeps its own coordinates.
        return widget == root || !root->isAncestorOf(widget) ? p.toPoint() : widget->mapTo(root, p.toPoint());
    };

    switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick: {
            auto* me = static_cast<QMouseEvent*>(e);
            const QPoint pos = local(me->position());
            // A left press on a frameless window is hit-tested first. A press on the caption or a
            // border is consumed here, and the handler gets no WM_LBUTTONDOWN for it.
            if (e->type() != QEvent::MouseButtonRelease && me->button() == Qt::LeftButton && frameless(w, widget)) {
                const QPoint global = me->globalPosition().toPoint();
                const int hit = static_cast<int>(
                    w->dispatch(WM_NCHITTEST, 0, pointToLParam({global.x(), global.y()})));
                if (hit == HTCAPTION) {
                    // A double click on the caption toggles between maximized and restored. A tool
                    // window is excluded and starts a move instead.
                    if (e->type() == QEvent::MouseButtonDblClick && !(w->style() & ws::Tool)) {
                        w->show(w->isMaximized() ? ShowCommand::Restore : ShowCommand::Maximize);
                    } else if (QWindow* handle = widget->window()->windowHandle()) {
                        // The window system takes over the drag from here.
                        handle->startSystemMove();
                    }
                    return true;
                }
                if (Qt::Edges edges = edgesOf(hit)) {
                    if (QWindow* handle = widget->window()->windowHandle()) handle->startSystemResize(edges);
                    return true;
                }
            }
            const int kind = e->type() == QEvent::MouseButtonPress ? 0 : e->type() == QEvent::MouseButtonRelease ? 1 : 2;
            const std::uint32_t id = buttonMessage(me->button(), kind);
            if (!id) return false;
            return finish(sendTracked(w, id, mouseKeyFlags(me->buttons(), me->modifiers()),
                                      pointToLParam({pos.x(), pos.y()})));
        }
        case QEvent::MouseMove: {
            auto* me = static_cast<QMouseEvent*>(e);
            const QPoint pos = local(me->position());
            // Only with no button down, so that the cursor does not change in the middle of a
            // drag.
            if (frameless(w, widget) && me->buttons() == Qt::NoButton) {
                const QPoint global = me->globalPosition().toPoint();
                const int hit = static_cast<int>(w->dispatch(WM_NCHITTEST, 0, pointToLParam({global.x(), global.y()})));
                // The border cursor replaces the one set on the widget, so the window's own cursor
                // has to be put back once the pointer is off the border.
                if (edgesOf(hit))
                    widget->setCursor(hitCursor(hit));
                else
                    widget->setCursor(w->impl().cursor.impl().qcursor());
            }
            return finish(sendTracked(w, WM_MOUSEMOVE, mouseKeyFlags(me->buttons(), me->modifiers()),
                                      pointToLParam({pos.x(), pos.y()})));
        }
        case QEvent::Wheel: {
            auto* we = static_cast<QWheelEvent*>(e);
            // As on Windows, the position of WM_MOUSEWHEEL is in screen coordinates.
            const QPoint global = we->globalPosition().toPoint();
            // Vertical movement wins; sideways movement is used only when there is none. A notch
            // is 120 in both systems, so no scaling is needed.
            const int delta = we->angleDelta().y() != 0 ? we->angleDelta().y() : we->angleDelta().x();
            return finish(sendTracked(w, WM_MOUSEWHEEL,
                                      makeWheelWParam(mouseKeyFlags(we->buttons(), we->modifiers()), delta),
                                      pointToLParam({global.x(), global.y()})));
        }
        case QEvent::Leave: {
            if (!w->impl().trackLeave) return false;
            // Cleared before sending, so a handler that asks for tracking again during
            // WM_MOUSELEAVE keeps its new request.
            w->impl().trackLeave = false;
            sendTracked(w, WM_MOUSELEAVE, 0, 0);
            return false;
        }
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto* ke = static_cast<QKeyEvent*>(e);
            const bool down = e->type() == QEvent::KeyPress;
            const bool alt = ke->modifiers() & Qt::AltModifier;
            const int vk = virtualKeyOf(ke->key(), ke->modifiers());
            // Auto-repeat does not change whether the key is down. The state is noted before the
            // message goes out.
            if (!ke->isAutoRepeat()) noteKey(vk, down);
            // The keyboard's own key: the window system knows its modifiers again.
            if (e->spontaneous()) forgetPlayedModifiers();
            // lparam: repeat count 1; bit 30 previous state (auto-repeat);
            // bits 30 and 31 set on release; bit 29 with Alt.
            LParam lp = 1;
            if (ke->isAutoRepeat() || !down) lp |= LParam(1) << 30;
            // Releasing a key without Alt gives 0xC0000001 in the low 32 bits; a first press with
            // Alt gives 0x20000001. The shift is done unsigned because bit 31 is the sign bit of a
            // 32-bit int.
            if (!down) lp |= static_cast<LParam>(std::uint32_t(1) << 31);
            if (alt) lp |= LParam(1) << 29;
            std::uint32_t id = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
            // Starts as passed on, so a key with neither a code nor text still reaches a native
            // widget.
            Sent s{0, true};
            if (vk) s = sendTracked(w, id, static_cast<WParam>(vk), lp);
            // Characters follow the key-down message, as on Windows. Releases and Alt combinations
            // produce none.
            if (down && !alt) {
                const QString text = ke->text();
                // Goes by UTF-16 units, so a character outside the basic plane arrives as two
                // WM_CHAR messages.
                for (QChar c : text) {
                    // Of the control characters only Return, Backspace, Tab and Escape pass; the
                    // 0x03 that Ctrl+C can yield is dropped.
                    if (c.unicode() >= 0x20 || c == u'\r' || c == u'\b' || c == u'\t' || c == u'\x1b') {
                        Sent cs = sendTracked(w, WM_CHAR, c.unicode(), lp);
                        // One handled message is enough to keep the native widget from acting: a
                        // handler that swallows WM_CHAR stops the character from being inserted
                        // even if it passed WM_KEYDOWN on.
                        s.wantsDefault = s.wantsDefault && cs.wantsDefault;
                    }
                }
            }
            return finish(s);
        }
        case QEvent::InputMethod: {
            // Only committed text becomes a message; the composition being
            // edited stays with the input method's own window.
            const QString commit = static_cast<QInputMethodEvent*>(e)->commitString();
            if (commit.isEmpty()) return false;
            Window::Impl& impl = w->impl();
            // The message itself carries only the last UTF-16 unit, so the full text is kept in
            // the window while the handler runs. The previous value is saved for a commit that
            // arrives inside another.
            const std::wstring outer = std::exchange(impl.imeResult, qt::wstr(commit));
            const Sent s = sendTracked(w, WM_IME_COMPOSITION, commit.back().unicode(), GCS_RESULTSTR);
            // The handler may have destroyed the window.
            if (w->exists()) w->impl().imeResult = outer;
            return finish(s);
        }
        case QEvent::FocusIn: sendTracked(w, WM_SETFOCUS, 0, 0); return false;
        case QEvent::FocusOut: sendTracked(w, WM_KILLFOCUS, 0, 0); return false;
        case QEvent::Resize: {
            // Events of a control's inner widgets come through here too; only the root's size is
            // the window's size.
            if (widget != w->nativeWidget()) return false;
            auto* re = static_cast<QResizeEvent*>(e);
            // Minimized is tested first because a Qt window can be minimized and maximized at
            // once.
            WParam kind = widget->isMinimized() ? SIZE_MINIMIZED : widget->isMaximized() ? SIZE_MAXIMIZED : SIZE_RESTORED;
            // The window's picture takes its new size when it is next drawn on
            // (a paint, a canvas, a grab): a window resized several times
            // before it paints, as a frame shown maximized and its children
            // are, makes and clears one full-size picture instead of one a size.
            sendTracked(w, WM_SIZE, kind, sizeToLParam(re->size().width(), re->size().height()));
            return false;
        }
        case QEvent::Move: {
            if (widget != w->nativeWidget()) return false;
            // A top-level window reports the screen position of its client area, without the
            // frame; a child reports its place in the parent.
            QPoint origin = widget->isWindow() ? widget->mapToGlobal(QPoint(0, 0)) : widget->pos();
            sendTracked(w, WM_MOVE, 0, pointToLParam({origin.x(), origin.y()}));
            return false;
        }
        case QEvent::Show:
        case QEvent::Hide: {
            // Spontaneous events come from the window system, for example on minimizing, and are
            // not a show or hide by the program.
            if (widget != w->nativeWidget() || e->spontaneous()) return false;
            sendTracked(w, WM_SHOWWINDOW, e->type() == QEvent::Show ? 1 : 0, 0);
            return false;
        }
        case QEvent::ToolTip: {
            auto* he = static_cast<QHelpEvent*>(e);
            const QPoint pos = local(he->pos());
            // Searched from the back, so where rectangles overlap the later entry wins.
            for (auto it = w->impl().tooltips.rbegin(); it != w->impl().tooltips.rend(); ++it) {
                if (it->second.rect.contains({pos.x(), pos.y()})) {
                    // Given the rectangle, Qt takes the tip away when the pointer leaves it.
                    QToolTip::showText(he->globalPos(), qt::str(it->second.text), widget, qt::rect(it->second.rect));
                    return true;
                }
            }
            // Without tooltips of its own, the window leaves the event to Qt. With some, but none
            // at this point, a tip still showing is hidden and the event ends here.
            if (w->impl().tooltips.empty()) return false;
            QToolTip::hideText();
            e->ignore();
            return true;
        }
        default: return false;
    }
}

// Sees the events of a native control's widgets before they do; returning true keeps the event
// from the widget.
bool ControlEventFilter::eventFilter(QObject* watched, QEvent* e) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !owner_->exists()) return false;
    return translateEvent(owner_, widget, e);
}

}  // namespace plat::detail
