#pragma once
// Unpacking of update archives. Every member lands directly in the target
// folder under its own file name: folder names inside the archive are
// dropped, and names that could leave the folder ("..", absolute paths,
// empty names) are refused.

#include <string>

namespace fgstore {

// Extracts every file of the zip archive into folder, replacing files of
// the same name. False when the archive cannot be read or a member is bad.
bool extractZip(const std::string& archive, const std::string& folder);

// A new private folder (mode 0700) under the system's temporary folder;
// empty on failure.
std::string makePrivateFolder(const std::string& prefix);

}  // namespace fgstore
