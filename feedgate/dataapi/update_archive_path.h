#pragma once
// Where a static-data update may read its archive from: the download
// folder of the installation ("QvTemp" below the program folder; "Qvtemp"
// is the same folder on a case-blind file system and is accepted too).
// The path arrives from another process over the data pipe, so it is
// resolved (symbolic links and ".." included) before it is trusted.

#include <optional>
#include <string>

namespace feedgate::dataapi {

// The resolved path of the archive when it lies inside the download folder
// of the installation at `root`; nothing otherwise. A relative path is taken
// relative to the download folder.
std::optional<std::string> ResolveUpdateArchive(const std::string& root, const std::string& path);

}  // namespace feedgate::dataapi
