#pragma once
// What the host asks of the desktop: opening an address with the user's
// browser and the user's folders.

#include <filesystem>
#include <string>

namespace browserhost {

// Hands the address to the desktop's opener (an argument vector, no shell).
void openWithDesktop(const std::wstring& url);
// The user's Documents folder, made when missing.
std::filesystem::path documentsFolder();
// The user's data folder ($XDG_DATA_HOME, else ~/.local/share).
std::filesystem::path userDataFolder();

}  // namespace browserhost
