#pragma once
// Writing a file so that a crash or a full disk never leaves half of it:
// the bytes go to a temporary file in the same folder, which is flushed to
// disk and then renamed over the target. An existing target keeps its
// permissions.

#include <string>
#include <string_view>

namespace qvpanel {

// False when any step failed; the old file (if any) is then untouched and
// no temporary file is left behind.
bool writeFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace qvpanel
