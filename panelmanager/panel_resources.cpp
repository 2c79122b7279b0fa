/*
 * Holds the drawing settings in function-local statics, each set up at its first use and shared by
 * all callers without a lock.
 */
#include "panel_resources.h"

#include "system/system.h"
#include "ui/soft_check.h"

namespace qvpanel {
namespace {

plat::Color& colourSetting() {
    static plat::Color colour = plat::rgb(0, 0, 0);
    return colour;
}

std::filesystem::path& folderSetting() {
    static std::filesystem::path folder = plat::sys::programFolder() / "sys" / "pic";
    return folder;
}

int& generationSetting() {
    static int generation = 0;
    return generation;
}

}  // namespace

plat::Color backgroundColor() { return colourSetting(); }
void setBackgroundColor(plat::Color color) { colourSetting() = color; }

std::filesystem::path pictureFolder() { return folderSetting(); }
void setPictureFolder(const std::filesystem::path& folder) {
    folderSetting() = folder;
    // Raised even when the same folder is set again, which makes image holders reload files
    // changed in place.
    ++generationSetting();
}

int pictureGeneration() { return generationSetting(); }

plat::Image loadPicture(const char* fileName) {
    const std::filesystem::path file = folderSetting() / fileName;
    plat::Image picture = plat::Image::load(file);
    // A failed load is reported here and the null image still returned, so callers need not report
    // it again.
    if (picture.isNull()) plat::softFailure("panel picture", "no picture in " + file.string());
    return picture;
}

}  // namespace qvpanel
