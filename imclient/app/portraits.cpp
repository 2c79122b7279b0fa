/*
 * Loads portraits from the icon cache file that the chat library names, and falls back to a copy
 * of the skin's default picture when there is no file or it cannot be read.
 */
#include "app/portraits.h"

#include "purple/buddy_services.h"
#include "purple/talvor_account.h"
#include "skin_images.h"
#include "ui/image.h"

namespace {

std::shared_ptr<plat::Image> fromFileOrDefault(const std::filesystem::path& file) {
    int status = 1;
    if (!file.empty())
        if (auto picture = LoadImageFromFile(file, status); status == 0) return picture;
    const plat::Image* fallback = ui::FindSkinImage(L"DefaultPortrait");
    // A clone leaves the skin's own picture untouched; without that skin picture the result is
    // null.
    return fallback ? std::make_shared<plat::Image>(fallback->clone()) : nullptr;
}

}  // namespace

std::shared_ptr<plat::Image> LoadImageFromFile(const std::filesystem::path& path, int& status) {
    auto picture = std::make_shared<plat::Image>(plat::Image::load(path));
    status = picture->isNull() ? 1 : 0;
    // The pointer is set even after a failed load, so callers must test status.
    return picture;
}

std::shared_ptr<plat::Image> LoadAccountPortrait() { return fromFileOrDefault(GetAccountIconFile()); }

std::shared_ptr<plat::Image> LoadBuddyPortrait(const std::string& userIdUtf8) {
    return fromFileOrDefault(GetBuddyIconFile(userIdUtf8));
}
