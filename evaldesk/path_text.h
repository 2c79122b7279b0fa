#pragma once
// Paths and wide text without the process locale: the file choosers give
// and take UTF-8 paths, the formula files take wide names.

#include <filesystem>
#include <string>

#include "text/text.h"

namespace evaldesk {

inline std::filesystem::path pathOf(const std::wstring& wide) {
    return std::filesystem::path(plat::text::toUtf8(wide));
}

inline std::wstring wideOf(const std::filesystem::path& path) { return plat::text::fromUtf8(path.string()); }

}  // namespace evaldesk
