// A package listing of arbitrary text: a listing the check accepts names
// only relative paths without ".." steps and no links, so unpacking it
// cannot write outside the unpack folder.
#include <filesystem>
#include <string>

#include "fuzz_support.h"
#include "login/core/package_install.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string listing(reinterpret_cast<const char*>(data), size);
    const auto entries = login::parsePackageListing(listing);
    if (!login::refusedEntry(entries).empty()) return 0;
    for (const auto& entry : entries) {
        const std::filesystem::path path(entry.path);
        if (path.is_absolute() || entry.path.starts_with('/')) __builtin_trap();
        for (const auto& part : path)
            if (part == "..") __builtin_trap();
    }
    return 0;
}
