/*
 * Turns a picture number into an image by searching the fixed table and loading the matching file.
 */
#include "launcher_pictures.h"

#include "login_log.h"

namespace login::ui {

std::filesystem::path pictureFolder(const std::filesystem::path& installFolder) {
    return installFolder / "sys" / "pic" / "login";
}

plat::Image loadLauncherPicture(const std::filesystem::path& installFolder, int id) {
    for (const auto& picture : kLauncherPictures) {
        if (picture.id != id) continue;
        const auto file = pictureFolder(installFolder) / picture.file;
        plat::Image image = plat::Image::load(file);
        // The null image is still returned; the logged path tells a missing file from an unknown
        // number.
        if (image.isNull()) launcherLog().Write(L"无图片: %ls", Utf8ToWide(file.string()).c_str());
        return image;
    }
    launcherLog().Write(L"无图片编号: %d", id);
    return {};
}

}  // namespace login::ui
