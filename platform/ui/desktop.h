#pragma once
// The clipboard and sounds.
//
// Threads: UI thread only.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "image.h"
#include "types.h"

namespace plat::clipboard {

bool setText(const std::wstring& text);
std::wstring text();  // empty when the clipboard holds no text
bool hasText();
bool setImage(const Image& img);
Image image();  // null when there is none
void clear();

}  // namespace plat::clipboard

namespace plat::sound {

// The system's alert sound (MessageBeep).
void beep();
// Plays a WAV file without waiting, through the desktop's player
// (paplay or aplay). False when the file or a player is missing.
bool playFile(const std::filesystem::path& wav);

}  // namespace plat::sound

namespace plat {
class Window;
}

namespace plat::screen {

// This program's top-level windows (every window that is no child: owned
// ones too; shown or not), oldest first.
std::vector<Window*> topLevelWindows();

// The desktop's pixels inside the rectangle (screen coordinates), clipped
// to the screens; a null image when nothing of it is on a screen.
Image grab(const Rect& area);
// The union of all screens' rectangles.
Rect virtualScreen();

}  // namespace plat::screen

namespace plat::desktop {

// Opens an http or https address in the user's browser. Any other scheme
// (file, javascript, a program) is refused: the address may come from a
// message. False when refused or when no opener took it.
bool openUrl(const std::wstring& url);
// Tests take the addresses instead of the desktop; null restores it.
void setUrlOpener(std::function<bool(const std::wstring&)> opener);

}  // namespace plat::desktop
