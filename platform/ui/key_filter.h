#pragma once
// Application-wide key filters: the keyboard hook of the UI thread. Each
// filter sees every key press and release that the keyboard delivers to
// any window of this process, once per key and before the window handles
// it. A key that one widget hands on to another while handling it is not
// seen again, and messages sent with `send` are not keyboard input.
//
// Threads: UI thread only.

#include <functional>

namespace plat {

class Window;

struct KeyStroke {
    int vk = 0;           // virtual-key code; 0 for a key without one
    bool down = true;     // a press; false for a release
    bool repeat = false;  // a press repeated while the key is held
    Window* target = nullptr;  // the window the key goes to; null for none of ours
    // The key goes to a field that takes typed text (an edit, an editable
    // combo box, a web page's focused input), not to a window that paints
    // itself.
    bool text = false;
};

// True swallows the key: no window and no later filter gets it.
using KeyFilter = std::function<bool(const KeyStroke&)>;

// Adds a filter after the ones present; returns its id (never 0). A filter
// may add or remove filters, itself included, while it runs.
int addKeyFilter(KeyFilter filter);
void removeKeyFilter(int id);

// Plays a key press or release on the window as the keyboard delivers it,
// the filters first (tests and on-screen keyboards). Shift, Ctrl and Alt
// played down stay held (isKeyDown, the keys' modifiers) until played up.
void playKey(Window& target, int vk, bool down);

}  // namespace plat
