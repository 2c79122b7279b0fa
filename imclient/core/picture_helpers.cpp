/*
 * Loads pictures from the program folder, with the bare path as a second choice, and lays a
 * picture over a fill colour.
 */
#include "core/picture_helpers.h"

#include "system/system.h"
#include "ui/canvas.h"
#include "ui/image.h"

bool LoadPixmapImage(const std::filesystem::path& relative, std::shared_ptr<plat::Image>& out) {
    out.reset();
    std::error_code ec;
    std::filesystem::path file = plat::sys::programFolder() / "pixmaps" / relative;
    // With `ec` the test does not throw: an error counts as a missing file, and `relative` is then
    // tried as given.
    if (!std::filesystem::exists(file, ec)) file = relative;
    plat::Image image = plat::Image::load(file);
    if (image.isNull()) return false;
    out = std::make_shared<plat::Image>(std::move(image));
    return true;
}

int FindJpegEncoder() { return 0; }

std::shared_ptr<plat::Image> FlattenPicture(plat::Color fill, const plat::Image& picture) {
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0) return nullptr;
    auto flat = std::make_shared<plat::Image>(picture.width(), picture.height(), plat::Image::Format::Argb32);
    flat->fill(fill);
    {
        // The canvas draws into `flat` and ends with this block, before the picture is returned.
        plat::Canvas canvas(*flat);
        canvas.drawImage(picture, 0, 0);
    }
    return flat;
}
