#pragma once
// Benches that draw what the terminal draws need its installed files (the
// formula library, pages, scripts, pictures). They read them from
// TALVOR_TEST_BIN when it is set, else from beside the bench program (both
// live in the build's bin folder), and end with a message when one is
// missing: a pane without its formulas paints almost nothing, and timing
// that would flatter the pane.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "system/system.h"

namespace bench {

inline std::filesystem::path installedFiles() {
    const char* bin = std::getenv("TALVOR_TEST_BIN");
    return bin && *bin ? std::filesystem::path(bin) : plat::sys::programFolder();
}

inline std::filesystem::path requireInstalled(const std::filesystem::path& relative) {
    const std::filesystem::path file = installedFiles() / relative;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        std::fprintf(stderr, "%s is missing: build the programs' files, or set TALVOR_TEST_BIN to the build's bin folder\n",
                     file.string().c_str());
        std::exit(2);
    }
    return file;
}

}  // namespace bench
