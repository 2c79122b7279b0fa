/*
 * Loads the menu's pictures and draws them stretched into a box. SetImage picks the skin table or
 * a file as the source; either kind of load first drops the picture held so far, so a failed load
 * leaves the box empty.
 */
#include "menu/pic_box.h"

#include <cwctype>
#include <filesystem>

#include "draw_helpers.h"
#include "text/text.h"
#include "ui/soft_check.h"

namespace menu {

bool CResImage::LoadFromSkin(const std::wstring& id) {
    Release();
    image = ui::CloneSkinImage(id);
    kind = image ? kImage : kNone;
    return image != nullptr;
}

bool CResImage::LoadFromFile(const std::wstring& path) {
    Release();
    // Three characters are compared, without the dot: "logo.PNG" gives "png" and is accepted,
    // while "photo.jpeg" gives "peg" and is refused. A path shorter than three characters is
    // refused too.
    std::wstring ext = path.size() >= 3 ? path.substr(path.size() - 3) : std::wstring();
    for (auto& c : ext) c = static_cast<wchar_t>(std::towlower(c));
    int k = kNone;
    if (ext == L"bmp" || ext == L"jpg") k = kBitmap;
    if (ext == L"png") k = kImage;
    if (k == kNone) return false;
    plat::Image img = plat::Image::load(std::filesystem::path(plat::text::toUtf8(path)));
    if (img.isNull()) {
        plat::softFailure("menu picture", "no picture in " + plat::text::toUtf8(path));
        return false;
    }
    image = std::make_unique<plat::Image>(std::move(img));
    kind = k;
    return true;
}

void CLocalPicBox::SetImage(const std::wstring& idOrPath, bool fromSkin) {
    if (idOrPath.empty()) return;
    source = idOrPath;
    if (fromSkin)
        res.LoadFromSkin(idOrPath);
    else
        res.LoadFromFile(idOrPath);
}

plat::Size CLocalPicBox::GetImageSize() const {
    const plat::Image* p = res.Get();
    return p ? p->size() : plat::Size{};
}

void CLocalPicBox::Draw(plat::Canvas* canvas) const {
    ui::DrawImageStretched(canvas, res.Get(), rect.left, rect.top, rect.width(), rect.height());
}

}  // namespace menu
