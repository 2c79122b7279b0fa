#pragma once
// qvwait: a wait window for outside host programs. It plays the library's
// spinner picture in a frameless, topmost window that takes no input or
// focus, centred over a window of the caller, until the caller closes it.
//
// The thread that opens a wait window runs the message loop that drives its
// frames and handles its closing.

#include "ui/types.h"

extern "C" {

// A wait window centred over `parent` with `text` as its window text (the
// window shows only the picture), or 0 when `parent` is no window of this
// program, is smaller than the picture, or the picture cannot be read.
plat::Handle wait_open(plat::Handle parent, const wchar_t* text);
// Sets the window text and repaints; 0 is ignored.
void wait_set(plat::Handle wait, const wchar_t* text);
// Closes the wait window (WM_CLOSE); 0 is ignored.
void wait_close(plat::Handle wait);

}
