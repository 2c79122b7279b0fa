#pragma once
// The clipboard and sounds.
//
// Threads: UI thread only.

#include <filesystem>
#include <string>

#include "image.h"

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
