#pragma once
// The application object hands every key event to the key filters before
// Qt delivers it (key_filter.h). Not installed.

class QEvent;
class QObject;

namespace plat::detail {

// True when a filter swallowed the key (a QEvent::KeyPress or KeyRelease).
bool filterKeyEvent(QObject* receiver, const QEvent* e);

}  // namespace plat::detail
