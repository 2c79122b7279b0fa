#pragma once
// Unpacking of one downloaded history archive with the outside archiver
// (7za). The archive comes from a server, so its entries are checked before
// anything is written: the archive is listed first and refused when an
// entry has a folder part, "..", an absolute path, is a folder or a link;
// it is then extracted into a fresh private folder, and only plain regular
// files are moved from there into the target folder.
//
// A few hundred bytes of a compressed archive may expand to gigabytes, so
// the caller bounds what one archive may hold (ExpansionBound) and the
// archiver runs with the operating system's file size limit set to that
// bound: it is stopped at the first byte beyond, and nothing of the archive
// reaches the target folder.
//
// Thread-safe; runs the archiver as a child process with an argument vector
// (no shell) and a time limit.

#include <chrono>
#include <cstdint>
#include <string>

struct ArchiverSettings {
    std::string program = "7za";  // a path, or a name looked up in PATH
    std::chrono::milliseconds limit = std::chrono::minutes(5);
};

// What one archive may expand to: how many entries, how many bytes any one
// of them, and all of them together. No bound is ever above kMaxArchiveBytes.
struct ExpansionBound {
    std::uint64_t entries = 1;
    std::uint64_t entryBytes = 0;
    std::uint64_t totalBytes = 0;
};
// No archive writes more than this, whatever its caller allows.
inline constexpr std::uint64_t kMaxArchiveBytes = std::uint64_t{256} << 20;

// Extracts `archive` into the existing folder `target` (which ends in "/"),
// writing no more than `bound` allows. True when the archiver reported
// success and every entry was accepted; on false nothing of the archive is
// left in `target` and `refusal`, when given, says why.
bool ExtractArchive(const std::string& archive, const std::string& target, const ExpansionBound& bound,
                    const ArchiverSettings& settings = {}, std::string* refusal = nullptr);

// True when the technical listing ("7za l -slt") in the file names at least
// one entry and only plain files whose names pass IsPlainEntryName;
// `entries`, when given, receives the number of entries.
bool IsSafeListing(const std::string& listing_file, std::uint64_t* entries = nullptr);
// True when an archive entry name may be written into the target folder.
bool IsPlainEntryName(const std::string& name);
