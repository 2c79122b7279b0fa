#pragma once
// The skin pictures of the shell's dialogs (pixmaps/images.xml in the
// installation folder), loaded once by the first dialog.

#include <string>

#include "qvutility.h"
#include "skin_images.h"
#include "text/text.h"

namespace shell {

inline void LoadShellDialogSkin() {
    static bool loaded = false;
    if (loaded) return;
    loaded = true;
    const std::wstring folder = plat::text::fromUtf8(CQvPathMgr::Instance().GetRootPath()) + L"/pixmaps/";
    ui::LoadSkinImages(L"images.xml", folder);
}

}  // namespace shell
