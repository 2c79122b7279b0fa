#pragma once
// The application object hands mouse moves and left-button presses to the
// mouse filters before Qt delivers them (mouse_filter.h). Not installed.

class QEvent;
class QObject;

namespace plat::detail {

// True when a filter swallowed the event (QEvent::MouseMove or
// MouseButtonPress aimed at a widget).
bool filterMouseEvent(QObject* receiver, const QEvent* e);

}  // namespace plat::detail
