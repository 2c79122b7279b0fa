#pragma once
// The desktop entries of the user and of the system, as a snapshot tree of
// the settings-store comparison (terminal/helpers/reg_snapshot.h): on this
// system an installer registers its program by writing a desktop entry, so
// the entries before and after an installer ran tell which program it
// installed, where.
//
// Threads: the caller's.

#include <filesystem>
#include <string>
#include <vector>

#include "terminal/helpers/reg_snapshot.h"

namespace brokers {

// The "applications" folder of every data folder, the user's first.
std::vector<std::filesystem::path> DesktopEntryFolders();

// Fills `root` with one key per folder (named by its path) and below it one
// key per "*.desktop" file in it or its sub-folders (named by its path
// inside the folder, in name order), whose values are the keys of the
// file's "[Desktop Entry]" group as strings, in file order. A folder or
// file that cannot be read gives no key or no values.
void TakeDesktopEntrySnapshot(const std::vector<std::filesystem::path>& folders, RegKeyNode& root);

// The program an installer added, from the comparison of two snapshots:
// only when exactly one entry was added with at least one value, the first
// added value named "Exec" gives the folder of the program it starts (up to
// its last slash; an Exec without an absolute folder gives none), and the
// result is that folder followed by `relative`. Empty when none is found;
// whether a file is there is the caller's question.
std::filesystem::path InstalledProgramPath(const RegCompareResult& result, const std::string& relative);

}  // namespace brokers
