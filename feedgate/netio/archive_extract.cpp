#include "feedgate/netio/archive_extract.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>
#include <vector>

#include "feedgate/common/run_command.h"
#include "platform/system/system.h"
#include "system/atomic_file.h"


namespace fs = std::filesystem;

// Every entry after the "----------" line must be a plain file. An entry
// without a path is the one unnamed stream of a compressed file (".bz2"),
// extracted under the archive's own name less its suffix.
bool IsSafeListing(const std::string& listing_file) {
    std::ifstream in(listing_file);
    std::string line;
    bool entries = false;
    bool in_entry = false;
    int count = 0;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == "----------") {
            entries = true;
            continue;
        }
        if (!entries) continue;
        if (line.empty()) {
            in_entry = false;
            continue;
        }
        if (!in_entry) {
            in_entry = true;
            ++count;
        }
        auto value = [&](const char* key) -> const char* {
            const std::string k = std::string(key) + " = ";
            return line.compare(0, k.size(), k) == 0 ? line.c_str() + k.size() : nullptr;
        };
        if (const char* v = value("Path")) {
            if (!IsPlainEntryName(v)) return false;
        } else if (const char* v = value("Folder")) {
            if (std::string(v) == "+") return false;
        } else if (const char* v = value("Symbolic Link")) {
            if (*v) return false;
        } else if (const char* v = value("Hard Link")) {
            if (*v) return false;
        } else if (const char* v = value("Attributes")) {
            if (*v == 'D') return false;
        }
    }
    return entries && count > 0;
}

bool IsPlainEntryName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) return false;
    if (name.find("..") != std::string::npos) return false;
    if (name.front() == '.' || name.find(':') != std::string::npos) return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

bool ExtractArchive(const std::string& archive, const std::string& target, const ArchiverSettings& settings) {
    std::error_code ec;
    std::string pattern = (fs::path(target) / ".unpack-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return false;
    const fs::path scratch = pattern;
    bool ok = false;
    do {
        const std::string listing = (scratch / "listing.txt").string();
        const auto listed = plat::sys::runAndWait({settings.program, "l", "-slt", archive}, settings.limit, {}, listing);
        if (!listed.finished || listed.exitCode != 0) break;
        if (!IsSafeListing(listing)) break;
        fs::remove(listing, ec);
        const fs::path out = scratch / "out";
        if (!fs::create_directory(out, ec)) break;
        if (RunCommandAndWait({settings.program, "x", "-y", "-bso0", "-bsp0", "-o" + out.string(), archive},
                              settings.limit) != 0)
            break;
        // Only plain regular files leave the private folder.
        std::vector<fs::path> files;
        bool clean = true;
        for (const auto& entry : fs::directory_iterator(out, ec)) {
            const auto status = entry.symlink_status(ec);
            if (ec || !fs::is_regular_file(status) || !IsPlainEntryName(entry.path().filename().string())) {
                clean = false;
                break;
            }
            files.push_back(entry.path());
        }
        if (ec || !clean || files.empty()) break;
        ok = true;
        for (const auto& f : files) {
            if (!plat::sys::commitFile(f, fs::path(target) / f.filename())) ok = false;
        }
    } while (false);
    fs::remove_all(scratch, ec);
    return ok;
}
