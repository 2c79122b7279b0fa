#pragma once
// The window system's input for Qt's own widgets (pop-up menus, message
// boxes, item views) that have no window of this layer: see
// system_input.h. Only the tour's hands on those widgets include it.

#include <chrono>

#include <QEvent>
#include <QPointF>
#include <QString>

class QWidget;

namespace plat::systemInput {

// One mouse event at a point of `widget`; a press given as the second of a
// double click follows the first within the double-click interval.
void mouseAt(QWidget& widget, QPointF local, QEvent::Type type, Qt::MouseButton button, Qt::KeyboardModifiers mods,
             bool secondOfDouble);
// The mouse moved onto the point, pressed and let go.
void clickAt(QWidget& widget, QPointF local, Qt::MouseButton button = Qt::LeftButton);
// A Qt key pressed or let go where the keyboard sends it: the focused
// widget of the active window (`top`'s window when none is active).
void keyTo(QWidget* top, int qtKey, bool down, Qt::KeyboardModifiers mods, const QString& text);
// A Qt key pressed and let go where the keyboard sends it, with `mods`
// held; a character's key types it unless Ctrl or Alt is held.
void keyClick(int qtKey, Qt::KeyboardModifiers mods = Qt::NoModifier);

// See waitUntilActive and waitUntilFocused of system_input.h.
bool waitUntilActive(QWidget& widget, std::chrono::milliseconds timeout = std::chrono::seconds(10));
bool waitUntilFocused(QWidget& widget, std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace plat::systemInput
