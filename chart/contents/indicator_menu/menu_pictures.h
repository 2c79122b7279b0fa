#pragma once
// The indicator menu's pictures, files of "pic/" in the system data folder.
// Pictures shared by many items are loaded once per file and kept for the
// process; a missing file gives a null image (size 0), which draws nothing.
//
// Threads: UI thread only.

#include <filesystem>
#include <memory>
#include <string>

namespace plat {
class Image;
}

// The folder "pic" of the system data folder.
std::filesystem::path kmenu_PictureFolder();
// Whether the name is one plain file name that stays inside the picture
// folder: not empty, no separator, not "." or "..", no control character.
bool kmenu_IsPlainPictureName(const std::wstring& name);
// A shared picture of the folder, loaded on first use.
std::shared_ptr<const plat::Image> kmenu_SharedPicture(const std::wstring& name);
// A picture of the item's own, loaded now; a null image for a name that is
// not plain.
std::shared_ptr<const plat::Image> kmenu_OwnPicture(const std::wstring& name);
