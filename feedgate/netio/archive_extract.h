#pragma once
// Unpacking of one downloaded history archive with the outside archiver
// (7za). The archive comes from a server, so its entries are checked before
// anything is written: the archive is listed first and refused when an
// entry has a folder part, "..", an absolute path, is a folder or a link;
// it is then extracted into a fresh private folder, and only plain regular
// files are moved from there into the target folder.
//
// Thread-safe; runs the archiver as a child process with an argument vector
// (no shell) and a time limit.

#include <chrono>
#include <string>

struct ArchiverSettings {
    std::string program = "7za";  // a path, or a name looked up in PATH
    std::chrono::milliseconds limit = std::chrono::minutes(5);
};

// Extracts `archive` into the existing folder `target` (which ends in "/").
// True when the archiver reported success and every entry was accepted;
// on false nothing of the archive is left in `target`.
bool ExtractArchive(const std::string& archive, const std::string& target, const ArchiverSettings& settings = {});

// True when the technical listing ("7za l -slt") in the file names at least
// one entry and only plain files whose names pass IsPlainEntryName.
bool IsSafeListing(const std::string& listing_file);
// True when an archive entry name may be written into the target folder.
bool IsPlainEntryName(const std::string& name);
