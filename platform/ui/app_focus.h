#pragma once
// Whether this program holds the focus, as the window system tells it.
// Windows that ask hear its changes as WM_ACTIVATEAPP, once per change:
// wparam 1 when this program took the focus from another, 0 when another
// program took it. Only those windows: the window system also reports the
// short moments without a focused window while the focus passes between
// this program's own windows, which a window that did not ask (a menu in
// its loop) would take for another program.

#include <cstdint>

#include "types.h"

namespace plat {

inline constexpr std::uint32_t WM_ACTIVATEAPP = 0x001C;

// Set up by the Application (application.h). UI thread.
bool applicationActive();
// `window` (of this program) hears WM_ACTIVATEAPP until it is destroyed.
void hearApplicationFocus(Handle window);

}  // namespace plat
