#pragma once
// What the windowless header widgets share: the resource folder with its
// hand cursor and pictures, and text measurement on the host window.

#include <filesystem>
#include <string>

#include "ui/canvas.h"
#include "ui/cursor.h"
#include "ui/font.h"
#include "ui/image.h"

namespace plat {
class Window;
}

namespace widgets {

// The installation's resource folder (the path manager's second folder).
std::filesystem::path resource_Folder();
plat::Cursor hand_Cursor();
plat::Image load_Picture(const std::string& name);  // a file under pic/
plat::Size text_Size(const plat::Font& font, const std::wstring& text);
void show_Hand(plat::Window* host, const plat::Cursor& cursor);

}  // namespace widgets
