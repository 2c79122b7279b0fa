#include "menu_pictures.h"

#include <map>

#include "qvutility.h"
#include "text/text.h"
#include "ui/image.h"

std::filesystem::path kmenu_PictureFolder() {
    return std::filesystem::path(CQvPathMgr::Instance().GetPath(1)) / "pic";
}

bool kmenu_IsPlainPictureName(const std::wstring& name) {
    if (name.empty() || name == L"." || name == L"..") return false;
    for (const wchar_t c : name)
        if (c == L'/' || c == L'\\' || c < 0x20 || c == L':') return false;
    return true;
}

namespace {

// File names are UTF-8 on disk, whatever the process locale.
std::filesystem::path kmenuPicturePath(const std::wstring& name) {
    return kmenu_PictureFolder() / std::filesystem::path(plat::text::toUtf8(name));
}

std::shared_ptr<const plat::Image> kmenu_LoadFile(const std::wstring& name) {
    if (!kmenu_IsPlainPictureName(name)) return std::make_shared<const plat::Image>();
    return std::make_shared<const plat::Image>(plat::Image::load(kmenuPicturePath(name)));
}

}  // namespace

std::shared_ptr<const plat::Image> kmenu_SharedPicture(const std::wstring& name) {
    // Keyed by the whole path: an installation moved by a host or a test
    // finds its own files.
    static std::map<std::filesystem::path, std::shared_ptr<const plat::Image>> cache;
    const std::filesystem::path key = kmenuPicturePath(name);
    auto found = cache.find(key);
    if (found == cache.end()) found = cache.emplace(key, kmenu_LoadFile(name)).first;
    return found->second;
}

std::shared_ptr<const plat::Image> kmenu_OwnPicture(const std::wstring& name) { return kmenu_LoadFile(name); }
