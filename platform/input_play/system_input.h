#pragma once
// The user's mouse and keyboard as the window system hands them to the
// program. On a desktop (an X server with a window manager, Qt's xcb
// platform) each stroke is sent to the X server as a mouse and a keyboard
// plugged into it send them (its XTest extension): the server sends a
// stroke to the window under the pointer or to the one that holds the mouse
// (a button held, a pop-up menu open), or to the window that has the
// keyboard's focus, and a click lets the window manager activate the window
// clicked. Each call returns once the program has handled what came to it.
// Without a desktop (Qt's offscreen platform) a mouse stroke enters at the
// top-level window as the display's own input does, a click makes its
// window the active one, and a key enters at the active top-level window.
// Either way the program offers a key to the shortcuts and gives it to the
// focused widget; every event filter and hook on the way sees them. The
// tour and the end-to-end tests drive the programs with it; no program
// links it.
//
// Threads: UI thread only.

#include <chrono>
#include <string>

#include "ui/types.h"

namespace plat {

class Window;

namespace systemInput {

enum class Button { Left, Right };

// `keys`: MK_CONTROL and MK_SHIFT held during the stroke (as the keyboard
// holds them, pressed before and released after). Points are client
// points of `w`, which must be shown.
void mouseMove(Window& w, Point client, int keys = 0);
void mouseDown(Window& w, Point client, Button button = Button::Left, int keys = 0);
void mouseUp(Window& w, Point client, Button button = Button::Left, int keys = 0);
// The mouse moved to the point, pressed and let go there.
void click(Window& w, Point client, Button button = Button::Left, int keys = 0);
void doubleClick(Window& w, Point client);

// A key pressed or let go where the keyboard sends it: to the focused
// widget of the active window (an open pop-up first), else `w`'s window;
// the shortcuts see it first, then the application's filters.
void key(Window& w, int vk, bool down);
// Pressed and let go, with Ctrl held when asked.
void pressKey(Window& w, int vk, bool ctrl = false);
// Types letters and digits by their keys (Shift held for capitals); any
// other character is committed as the input method commits it.
void typeText(Window& w, const std::wstring& text);

// Whether the strokes go through a desktop's X server.
bool throughDesktop();

// Handle events until `w`'s top-level window is the active one (true), or
// until `timeout` has passed (false): a desktop activates a window shown or
// clicked a while after, when its window manager has done so.
bool waitUntilActive(Window& w, std::chrono::milliseconds timeout = std::chrono::seconds(10));
// The same until the keyboard's focus is in `w` (or a window inside it) and
// its top-level window is the active one.
bool waitUntilFocused(Window& w, std::chrono::milliseconds timeout = std::chrono::seconds(10));
// The same until the desktop shows `w` at the client point, no other window
// over it (a window of another program that goes away a while after, for
// one): a click there then reaches `w`. Without a desktop, once `w` shows.
bool waitUntilShownAt(Window& w, Point client, std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace systemInput
}  // namespace plat
