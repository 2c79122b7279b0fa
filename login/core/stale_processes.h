#pragma once
// Ending stale processes of the system at the launcher's start: only this
// user's processes that run the named program of this installation are
// ended; other installations and other users are left alone. Each is asked
// to end (SIGTERM: a terminal writes its pages and settings as on its exit
// command) and killed only when it has not ended within a few seconds; the
// call returns once every one has ended.

#include <filesystem>
#include <string>
#include <vector>

inline constexpr int kProcessListUnreadable = 608;

// 0, or 608 when the process list cannot be read.
int KillProcessesByName(const std::string& imageName, const std::filesystem::path& installFolder);

// Ends the stale processes of each program in turn, as KillProcessesByName
// of each would; the process list is read once when none is running (a
// start's usual case) instead of once a program. The processes of `spare`
// are the launcher's own (the main program it started ahead), not stale.
void KillProcessesByNames(const std::vector<std::string>& imageNames,
                          const std::filesystem::path& installFolder, const std::vector<int>& spare = {});
