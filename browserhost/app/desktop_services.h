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
// Removes what the page engine's saves left when a kill came between a
// temporary's making and its rename (".org.chromium.Chromium.XXXXXX"): in
// `engineFolder` (the engine's own profiles, each a folder in it) and in the
// cache profiles under `cacheFolder`, each folder itself and the folders in
// it. Only temporaries untouched for a minute go: another browser program
// may be saving now.
void removeStaleEngineTemporaries(const std::filesystem::path& engineFolder, const std::filesystem::path& cacheFolder);

}  // namespace browserhost
