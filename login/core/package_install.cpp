/*
 * Checks and unpacks an archive with the external 7za program, then moves the result over an
 * existing folder. UnpackPackage lists the archive first and extracts only when refusedEntry finds
 * nothing to object to. MoveTree then moves the files one by one and collects those it could not
 * place. For these the caller runs BackupFailedFiles and then MoveFailedFiles, with the same
 * relative paths.
 */
#include "package_install.h"

#include <cstdio>
#include <sstream>
#include <strings.h>
#include <system_error>

#include "atomic_write.h"
#include "system/atomic_file.h"
#include "system/system.h"

namespace fs = std::filesystem;

namespace login {

std::vector<PackageEntry> parsePackageListing(const std::string& listing) {
    std::vector<PackageEntry> entries;
    std::istringstream in(listing);
    std::string line;
    bool inEntries = false;  // the archive's own block comes before "----------"
    while (std::getline(in, line)) {
        // getline leaves the carriage return of a CRLF listing in place, and the separator
        // comparison below needs the bare line.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == "----------") {
            inEntries = true;
            continue;
        }
        if (!inEntries) continue;
        // A "Path = " line opens a new entry and later attributes go to the last one opened, so
        // the order of the listing matters.
        if (line.rfind("Path = ", 0) == 0) entries.push_back({line.substr(7), {}});
        else if (line.rfind("Attributes = ", 0) == 0 && !entries.empty())
            entries.back().attributes = line.substr(13);
    }
    return entries;
}

std::string refusedEntry(const std::vector<PackageEntry>& entries) {
    for (const auto& e : entries) {
        const fs::path p(e.path);
        if (e.path.empty() || p.is_absolute() || e.path[0] == '/' || e.path[0] == '\\')
            return "absolute path: " + e.path;
        // Any ".." is refused, even in "a/../b", which would stay inside. A backslash is no
        // separator for a POSIX path, so it shows up within a part and is looked for there.
        for (const auto& part : p)
            if (part == ".." || part.string().find('\\') != std::string::npos)
                return "path leaves the folder: " + e.path;
        // Unix mode after the Windows attribute letters: "A lrwxrwxrwx".
        const auto space = e.attributes.find(' ');
        // For "A lrwxrwxrwx" the space is at 1 and the type letter at 2. Attributes without a
        // space carry no Unix mode and pass this test.
        if (space != std::string::npos && e.attributes.size() > space + 1 &&
            e.attributes[space + 1] == 'l')
            return "link: " + e.path;
    }
    return {};
}

bool UnpackPackage(const fs::path& package, const fs::path& unpackFolder,
                   const UnpackSettings& settings, std::string& error) {
    std::error_code ec;
    // Leftovers of an earlier run would otherwise be moved into the installation together with the
    // new files.
    fs::remove_all(unpackFolder, ec);
    // The listing lies beside the unpack folder, which has just been removed.
    const fs::path listFile = unpackFolder.string() + ".list";
    const auto listed = plat::sys::runAndWait(
        {settings.sevenZip, "l", "-slt", "-bd", "--", package.string()}, settings.listLimit, {},
        listFile);
    std::string listing;
    const bool haveListing = readWholeFile(listFile, listing);
    fs::remove(listFile, ec);
    if (!listed.started || !listed.finished || listed.exitCode != 0 || !haveListing) {
        error = "listing failed, ExitCode=" + std::to_string(listed.exitCode);
        return false;
    }
    const auto entries = parsePackageListing(listing);
    if (entries.empty()) {
        error = "empty package";
        return false;
    }
    if (std::string why = refusedEntry(entries); !why.empty()) {
        error = "package refused, " + why;
        return false;
    }
    // "-y" answers prompts nobody could see, and "--" keeps a package name that begins with a dash
    // from being read as a switch.
    const auto extracted =
        plat::sys::runAndWait({settings.sevenZip, "x", "-y", "-bd", "-o" + unpackFolder.string(),
                               "--", package.string()},
                              settings.extractLimit, {}, "/dev/null");
    if (!extracted.started || !extracted.finished || extracted.exitCode != 0) {
        error = "ExitCode=" + std::to_string(extracted.exitCode);
        // A partial extraction is deleted so that it cannot be installed later.
        fs::remove_all(unpackFolder, ec);
        return false;
    }
    return true;
}

}  // namespace login

namespace {

bool moveFile(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    // symlink_status looks at the link itself, so a link to a folder may be replaced while a real
    // folder is refused.
    if (fs::is_directory(fs::symlink_status(to, ec))) return false;
    if (plat::sys::commitFile(from, to)) return true;
    // Across file systems: copy through a temporary and rename.
    const fs::path temp = to.string() + ".new";
    if (!fs::copy_file(from, temp, fs::copy_options::overwrite_existing, ec)) return false;
    if (!plat::sys::commitFile(temp, to)) {
        fs::remove(temp, ec);
        return false;
    }
    // The source goes only after the new file is in place. Failing to delete it does not count as
    // a failed move.
    fs::remove(from, ec);
    return true;
}

}  // namespace

bool MoveTree(const fs::path& source, const fs::path& destination, const fs::path& base,
              std::vector<std::string>& failed, std::string* names) {
    std::error_code ec;
    if (!fs::is_directory(destination, ec)) {
        fs::create_directories(destination, ec);
        if (!fs::is_directory(destination, ec)) return false;
    }
    for (const auto& entry : fs::directory_iterator(source, ec)) {
        const fs::path name = entry.path().filename();
        // is_directory follows links, hence the second test: a link to a folder is handled as a
        // file and not descended into.
        if (entry.is_directory(ec) && !entry.is_symlink(ec)) {
            // Sub-folders get no names pointer, so names lists only failures of the top level,
            // while failed collects those of every level.
            if (!MoveTree(entry.path(), destination / name, base, failed, nullptr)) return false;
            continue;
        }
        if (strcasecmp(name.c_str(), "talvor.log") == 0) continue;
        if (!moveFile(entry.path(), destination / name)) {
            // With base "/opt/app", a failure at "/opt/app/sys/a.so" is recorded as "sys/a.so".
            // The two functions below append this to their own folders.
            failed.push_back(fs::relative(destination / name, base, ec).string());
            if (names) *names += name.string() + ";";
        }
    }
    // A file that failed or was skipped keeps its folder alive, which lets MoveFailedFiles still
    // find the new copy there.
    fs::remove(source, ec);  // only when emptied
    return true;
}

// Must run before MoveFailedFiles: the rename frees the original name for the new copy. An earlier
// ".bak" file of that name is replaced, as POSIX rename does.
void BackupFailedFiles(const fs::path& folder, const std::vector<std::string>& failed) {
    for (const auto& rel : failed) {
        const fs::path file = folder / rel;
        std::rename(file.c_str(), (file.string() + ".bak").c_str());
    }
}

void MoveFailedFiles(const fs::path& source, const fs::path& destination,
                     const std::vector<std::string>& failed) {
    for (const auto& rel : failed) moveFile(source / rel, destination / rel);
}
