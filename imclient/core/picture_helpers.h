#pragma once
// Picture helpers of the chat windows.
//
// Threads: any thread, one picture per thread at a time.
#include <filesystem>
#include <memory>

#include "ui/types.h"

namespace plat {
class Image;
}

// Loads "pixmaps/" + `relative` under the program folder, or `relative`
// itself when that file does not exist. False, with `out` left null, when
// the file is missing or is not a picture.
bool LoadPixmapImage(const std::filesystem::path& relative, std::shared_ptr<plat::Image>& out);
// Pictures are saved as JPEG by the platform's own encoder: its id, 0.
int FindJpegEncoder();
// A new 32-bit ARGB picture of the picture's size, filled with `fill` and
// with the picture drawn on it; null for a picture without a size.
std::shared_ptr<plat::Image> FlattenPicture(plat::Color fill, const plat::Image& picture);
