#pragma once
// Application-wide mouse filters: the mouse hook of the UI thread. Each
// filter sees every mouse move and left-button press that reaches a window
// of this process, once, before the window handles it, with the point in
// screen coordinates. A frameless top-level window uses it to size itself
// from the edges of its child windows.
//
// Threads: UI thread only.

#include <cstdint>
#include <functional>
#include <optional>

#include "cursor.h"
#include "types.h"

namespace plat {

class Window;

struct MouseStroke {
    std::uint32_t message = 0;  // WM_MOUSEMOVE or WM_LBUTTONDOWN
    Point screen;
    Window* target = nullptr;   // the window the mouse goes to; null for none of ours
};

// True swallows the event: no window and no later filter gets it.
using MouseFilter = std::function<bool(const MouseStroke&)>;

// Adds a filter after the ones present; returns its id (never 0). A filter
// may add or remove filters while it runs.
int addMouseFilter(MouseFilter filter);
void removeMouseFilter(int id);

// Plays a mouse move, a left-button press (with its release) or a
// left-button double click (WM_LBUTTONDBLCLK) at a client point of the
// window, as the mouse delivers it, the filters first.
void playMouse(Window& target, std::uint32_t message, Point client);

// The cursor shown over every window of the program (SetCursor during a
// hook); none gives each window its own cursor back.
void setOverrideCursor(const std::optional<Cursor>& cursor);
bool hasOverrideCursor();

// Starts the desktop's interactive sizing of a top-level window from a
// border hit-test code (HTLEFT .. HTBOTTOMRIGHT); false when the desktop
// does not do it (offscreen) or the code is no border.
bool startSystemSizing(Window& topLevel, int hitCode);

}  // namespace plat
