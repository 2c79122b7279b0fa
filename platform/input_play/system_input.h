#pragma once
// The user's mouse and keyboard as the window system hands them to the
// program. A mouse stroke enters at the top-level window as the display's
// own input does: the program then finds the window under the pointer or
// the one that holds the mouse (a button held, a pop-up menu open); a
// click makes its window the active one, as the desktop does. A key enters
// at the active top-level window, as the window system hands it over, which
// offers it to the shortcuts and gives it to its focused widget. Every
// event filter and hook on the way sees them. The
// tour and the end-to-end tests drive the programs with it; no program
// links it.
//
// Threads: UI thread only.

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

}  // namespace systemInput
}  // namespace plat
