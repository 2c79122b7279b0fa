#pragma once
// Portraits of the signed-on account and its buddies: the picture from the
// chat library's icon cache, else the skin picture "DefaultPortrait".
//
// Threads: UI thread only.
#include <filesystem>
#include <memory>
#include <string>

namespace plat {
class Image;
}

// A new picture from the file and its load status (0 loaded, non-zero: not
// a picture).
std::shared_ptr<plat::Image> LoadImageFromFile(const std::filesystem::path& path, int& status);
// The signed-on account's own picture, else the default one.
std::shared_ptr<plat::Image> LoadAccountPortrait();
// The buddy's picture, else the default one.
std::shared_ptr<plat::Image> LoadBuddyPortrait(const std::string& userIdUtf8);
