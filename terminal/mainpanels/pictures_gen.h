#pragma once
// What the main panels' picture generators share: writing one picture into
// the output folder, reported on the console.

#include <cstdio>
#include <filesystem>

#include "ui/image.h"

namespace mainpanels {

inline bool savePicture(const plat::Image& img, const std::filesystem::path& file) {
    std::filesystem::create_directories(file.parent_path());
    const bool ok = img.save(file);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", file.string().c_str());
    return ok;
}

}  // namespace mainpanels
