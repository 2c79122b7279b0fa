#pragma once
// Replaces a file through a temporary file in the same folder and a rename,
// so readers see the old or the new content, never a part. `mode` is applied
// to the new file before any byte is written.

#include <filesystem>
#include <string_view>
#include <sys/types.h>

#include "system/atomic_file.h"

namespace login {

inline constexpr mode_t kPrivateFileMode = 0600;
inline constexpr mode_t kSharedFileMode = 0644;

// The platform's one writer (system/atomic_file.h), under the name the
// login code calls.
using plat::sys::writeFileAtomically;
using plat::sys::writeFileAtomicallyIfChanged;
bool readWholeFile(const std::filesystem::path& path, std::string& bytes);

}  // namespace login
