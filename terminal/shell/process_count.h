#pragma once
// How many of this user's processes run the named program of an
// installation folder (read from /proc; other users and other
// installations are not counted).

#include <filesystem>
#include <string>

namespace shell {

int CountProcesses(const std::string& programName, const std::filesystem::path& installFolder);

}  // namespace shell
