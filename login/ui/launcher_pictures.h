#pragma once
// The launcher's pictures: the bitmaps its dialogs name by number, kept as
// files in "sys/pic/login/" of the install folder, and the two backgrounds
// and two icons that start-up loads.

#include <filesystem>

#include "ui/image.h"

namespace login::ui {

struct LauncherPicture {
    int id;
    const char* file;  // in sys/pic/login/
    int width, height;
};

inline constexpr LauncherPicture kLauncherPictures[] = {
    {128, "app_icon.png", 32, 32},
    {134, "update_star.png", 14, 14},
    {145, "login_hover.png", 82, 29},
    {146, "login_normal.png", 82, 29},
    {147, "cancel_hover.png", 82, 29},
    {148, "cancel_normal.png", 82, 29},
    {151, "check_off.png", 13, 13},
    {152, "check_on.png", 13, 13},
    {157, "guest_normal.png", 214, 36},
    {158, "guest_hover.png", 214, 36},
};

std::filesystem::path pictureFolder(const std::filesystem::path& installFolder);
// The picture of that number; a null image (and one log line) when the
// number or its file is missing.
plat::Image loadLauncherPicture(const std::filesystem::path& installFolder, int id);

}  // namespace login::ui
