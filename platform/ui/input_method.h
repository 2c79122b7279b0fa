#pragma once
// Text committed by an input method (a Chinese name picked in the candidate
// list). The window gets WM_IME_COMPOSITION with GCS_RESULTSTR in lparam and
// the last character in wparam; while that message is handled the whole
// text is read from the window's input context here.
//
// Threads: UI thread only.

#include <string>

#include "types.h"

namespace plat {

class Window;

// The committed text of the WM_IME_COMPOSITION the window is handling;
// empty outside that message.
std::wstring imeResultString(Handle window);

// Delivers `text` to the window as its input method commits it (tests and
// on-screen keyboards).
void playInputMethodCommit(Window& target, const std::wstring& text);

}  // namespace plat
