#pragma once
// The user's mouse and keyboard on a desktop's X server: each stroke sent
// to the server through its test extension (XTest), as a mouse and a
// keyboard plugged into it send them, so the window manager and the
// server decide where it goes (the window under the pointer, a grab, the
// window that has the keyboard's focus). Each call returns once the program
// has been handed and has handled what the server gave it. Used by
// system_input.cpp when Qt runs on the xcb platform.
//
// Threads: UI thread only.

#include <QPoint>
#include <QString>
#include <Qt>

class QWidget;

namespace plat::systemInput::x11 {

// Qt runs on an X server (its xcb platform).
bool active();

// Handles what the server has for the program up to now, then the window
// system's events of Qt that came of it.
void settle();

// The point of the screen where a point of `widget` shows, once the server
// shows its window: where the server has the window, which the program
// learns only a while after the window manager placed it.
QPoint screenPoint(QWidget& widget, QPointF local);

// Whether the server shows `widget` at a point of it: its window is the
// one there, no other window stands over it.
bool shownAt(QWidget& widget, QPointF local);

// The pointer moved to a point of the screen.
void pointerTo(QPoint global);

// A button pressed or let go where the pointer is, with the modifiers in
// `mods` held (pressed before and let go after when the keyboard does not
// hold them). A press on a window of this program returns once the program
// has it (a window manager may hold it first to activate the window), and
// once the window manager made the window active, when it does. A press
// that is not `secondOfDouble` comes after the double-click time when the
// last one was at the same place.
void button(Qt::MouseButton button, bool down, Qt::KeyboardModifiers mods, bool secondOfDouble = false);

// Two presses and releases in a row at the pointer, as quick as a hand
// makes them.
void doubleClick();

// A key pressed or let go, with the modifiers in `mods` held. A key with no
// key on the keyboard (a character outside the keyboard's map) is committed
// to the focused widget as the input method commits it.
void key(int qtKey, bool down, Qt::KeyboardModifiers mods, const QString& text);

}  // namespace plat::systemInput::x11
