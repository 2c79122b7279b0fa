/*
 * Resolves resource files against the folder the path manager gives, and wraps the toolkit calls
 * that the header widgets use for text size and cursor.
 */
#include "widget_support.h"

#include "qvutility.h"
#include "ui/window.h"

namespace widgets {

std::filesystem::path resource_Folder() { return std::filesystem::path(CQvPathMgr::Instance().GetPath(1)); }

plat::Cursor hand_Cursor() { return plat::Cursor::fromFile(resource_Folder() / "Handle.cur"); }

plat::Image load_Picture(const std::string& name) { return plat::Image::load(resource_Folder() / "pic" / name); }

plat::Size text_Size(const plat::Font& font, const std::wstring& text) { return plat::textExtent(font, text); }

void show_Hand(plat::Window* host, const plat::Cursor& cursor) {
    // A null cursor leaves the host's current one in place.
    if (host != nullptr && !cursor.isNull()) host->setCursor(cursor);
}

}  // namespace widgets
