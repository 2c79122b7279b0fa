#pragma once
// The application object hands every key event to the key filters before
// Qt delivers it (key_filter.h). Not installed.

class QEvent;
class QObject;

namespace plat::detail {

// True when a filter swallowed the key (a QEvent::KeyPress or KeyRelease).
bool filterKeyEvent(QObject* receiver, const QEvent* e);

// The Qt key a virtual-key code is typed with; 0 for none.
int qtKeyOf(int vk);

// Shift, Ctrl and Alt (Qt modifier bits) as keys played left them (input.cpp).
struct PlayedModifiers {
    int held = 0;    // down
    int played = 0;  // played since the keyboard's last own key
};
PlayedModifiers& playedModifiers();
// The keyboard's own key came: the window system knows the modifiers again.
void forgetPlayedModifiers();

}  // namespace plat::detail
