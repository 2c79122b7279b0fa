#pragma once
// Installing a downloaded program or configuration package: the archive is
// listed and checked, unpacked by 7za into a fresh folder, and its files are
// moved over the installation; files that cannot be replaced are set aside
// as ".bak" and the new copy moved in.
//
// Runs on the installation worker; touches no window.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace login {

struct PackageEntry {
    std::string path;
    std::string attributes;  // as 7za lists them ("A -rw-r--r--", "D drwx...")
};

// The entries of a `7za l -slt` listing.
std::vector<PackageEntry> parsePackageListing(const std::string& listing);

// Empty when every entry stays inside the unpack folder; else the reason the
// package is refused (an absolute path, a ".." step, or a link).
std::string refusedEntry(const std::vector<PackageEntry>& entries);

struct UnpackSettings {
    std::string sevenZip = "7za";  // program path or name looked up in PATH
    std::chrono::milliseconds listLimit{60'000};
    std::chrono::milliseconds extractLimit{600'000};
};

// Lists, checks and extracts `package` into `unpackFolder` (made fresh).
// False with the reason in `error` when the archive is refused, 7za cannot
// run, overruns its time or exits with a code other than 0.
bool UnpackPackage(const std::filesystem::path& package, const std::filesystem::path& unpackFolder,
                   const UnpackSettings& settings, std::string& error);

}  // namespace login

// Moves every file of `source` over `destination` (sub-folders made as
// needed; "talvor.log" is never moved). Files that cannot be moved are
// listed relative to `base`, and named in `names` ("a.so;b;") when given.
// False when a destination folder cannot be made. The emptied source
// folder is removed.
bool MoveTree(const std::filesystem::path& source, const std::filesystem::path& destination,
              const std::filesystem::path& base, std::vector<std::string>& failed,
              std::string* names = nullptr);

// Renames each listed file of `folder` to the same name with ".bak" added.
void BackupFailedFiles(const std::filesystem::path& folder, const std::vector<std::string>& failed);
// Moves each listed file from `source` to the same place under `destination`.
void MoveFailedFiles(const std::filesystem::path& source, const std::filesystem::path& destination,
                     const std::vector<std::string>& failed);
