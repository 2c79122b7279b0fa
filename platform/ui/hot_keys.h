#pragma once
// Keys of the whole desktop (RegisterHotKey): a key combination that
// reaches a window of this program whichever window has the keyboard, this
// program's or another's, and also while none of this program's windows
// shows, so that a window put away by a key comes back by the same key.
// Each press posts WM_HOTKEY to the window: wparam the id given here,
// lparam the modifiers (low word) and the virtual key (high word).
//
// On X11 the key is grabbed on the root window; while it is held, no
// window, this program's included, gets the key as ordinary input. Where
// the window system has no such keys (Wayland, the offscreen and VNC
// platforms) registering fails, and the key then reaches only the window
// that has the focus. The grab goes with unregisterHotKey, with the
// window and with the program.
//
// Threads: UI thread only.

#include <cstdint>

#include "types.h"

namespace plat {

inline constexpr std::uint32_t MOD_ALT = 0x0001;
inline constexpr std::uint32_t MOD_CONTROL = 0x0002;
inline constexpr std::uint32_t MOD_SHIFT = 0x0004;
inline constexpr std::uint32_t MOD_WIN = 0x0008;

// `vk`: a letter 'A'-'Z', a digit '0'-'9' or VK_F1 to F24. False when the
// window is not one of this program's, the key is unknown, the window
// system has no keys of the desktop, or another program holds the key.
// Registering an id of the window again replaces its key.
bool registerHotKey(Handle window, int id, std::uint32_t modifiers, int vk);
bool unregisterHotKey(Handle window, int id);

}  // namespace plat
