#pragma once
// What the layout draws with besides its contents: the theme's background
// colour (the cut lines and the page background of the plain style) and
// the folder of the layout images (bands, skinned cut lines, side borders).
// UI thread only.

#include <filesystem>

#include "ui/image.h"
#include "ui/types.h"

namespace qvpanel {

// The theme colour "BeiJingYanSe"; black until the host sets its theme.
plat::Color backgroundColor();
void setBackgroundColor(plat::Color color);

// "<install root>/sys/pic" (the pictures of the system data folder) unless
// the host sets another folder. The install
// root is TALVOR_HOME when set, else the folder of the running program.
std::filesystem::path pictureFolder();
// Nodes and pages built after this call load their images from the new
// folder.
void setPictureFolder(const std::filesystem::path& folder);
// Changes with every setPictureFolder; image holders reload when it moved.
int pictureGeneration();

// A layout image from the picture folder; a null image (drawn as nothing)
// when the file is missing or unreadable.
plat::Image loadPicture(const char* fileName);

}  // namespace qvpanel
