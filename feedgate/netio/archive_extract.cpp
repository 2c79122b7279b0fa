/*
 * Unpacks one archive in stages, and a failure at any stage ends the attempt. The archiver first
 * writes a listing, which is parsed and checked against the entry bound before extraction starts.
 * Extraction goes to a private folder under a file size limit, and the files found there are
 * checked again, by type, name and total size, before they are moved to the target. The private
 * folder is removed at the end whatever the outcome.
 */
#include "feedgate/netio/archive_extract.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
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
bool IsSafeListing(const std::string& listing_file, std::uint64_t* entry_count) {
    // A listing that cannot be opened yields no lines, so the separator is never seen and the
    // result is false.
    std::ifstream in(listing_file);
    std::string line;
    bool entries = false;
    bool in_entry = false;
    std::uint64_t count = 0;
    while (std::getline(in, line)) {
        // Without this, a line ending in CR LF would match neither the separator nor the empty
        // line that ends an entry.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == "----------") {
            entries = true;
            continue;
        }
        // The lines above the separator describe the archive itself, whose own path may well
        // contain slashes, so they must not reach the entry checks.
        if (!entries) continue;
        if (line.empty()) {
            in_entry = false;
            continue;
        }
        // The first non-empty line after a blank one opens a new entry. Several blank lines in a
        // row therefore add nothing to the count.
        if (!in_entry) {
            in_entry = true;
            ++count;
        }
        // Returns the text after "key = " when the line starts with it, else null: "Path = a.dat"
        // gives "a.dat" for Path. The pointer leads into `line` and is valid only until the next
        // line is read.
        auto value = [&](const char* key) -> const char* {
            const std::string k = std::string(key) + " = ";
            return line.compare(0, k.size(), k) == 0 ? line.c_str() + k.size() : nullptr;
        };
        if (const char* v = value("Path")) {
            if (!IsPlainEntryName(v)) return false;
        } else if (const char* v = value("Folder")) {
            if (std::string(v) == "+") return false;
        } else if (const char* v = value("Symbolic Link")) {
            // The key may be present with an empty value for an ordinary file; only a named link
            // target makes the entry a link.
            if (*v) return false;
        } else if (const char* v = value("Hard Link")) {
            if (*v) return false;
        } else if (const char* v = value("Attributes")) {
            if (*v == 'D') return false;
        }
    }
    // Written only when the scan reaches the end; after an early refusal the caller's variable is
    // unchanged.
    if (entry_count) *entry_count = count;
    return entries && count > 0;
}

// Refuses ".." anywhere, so "a..b" fails too, and a leading dot, which also keeps an entry from
// sharing the name of the ".unpack-" folder.
bool IsPlainEntryName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) return false;
    if (name.find("..") != std::string::npos) return false;
    if (name.front() == '.' || name.find(':') != std::string::npos) return false;
    // Unsigned, because bytes from 0x80 up, as in UTF-8 names, would be negative in a signed char
    // and wrongly count as control characters.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

namespace {

// The archiver's listing text of one entry stays well below this.
constexpr std::uint64_t kListingBytesPerEntry = 2048;
constexpr std::uint64_t kListingHeaderBytes = 16384;

// The archiver's command line with the file size limit of the operating
// system set to `file_bytes` (and no core file): a write beyond it fails
// and the archiver is stopped by SIGXFSZ.
std::vector<std::string> limited(std::uint64_t file_bytes, std::vector<std::string> command) {
    // The "--" ends the options of prlimit, so those that follow the program name go to the
    // archiver.
    std::vector<std::string> argv = {"prlimit", "--fsize=" + std::to_string(file_bytes), "--core=0", "--"};
    argv.insert(argv.end(), std::make_move_iterator(command.begin()), std::make_move_iterator(command.end()));
    return argv;
}

}  // namespace

bool ExtractArchive(const std::string& archive, const std::string& target, const ExpansionBound& asked,
                    const ArchiverSettings& settings, std::string* refusal) {
    auto refuse = [&](const std::string& why) {
        if (refusal) *refusal = why;
        return false;
    };
    ExpansionBound bound = asked;
    // The total is clamped first, since the entry bound is then clamped to it. With 1 GiB in total
    // and 300 MiB an entry, both become 256 MiB; a total of 0 makes the entry bound 0 and is
    // refused below.
    bound.totalBytes = std::min(bound.totalBytes, kMaxArchiveBytes);
    bound.entryBytes = std::min(bound.entryBytes, bound.totalBytes);
    if (bound.entries == 0 || bound.entryBytes == 0) return refuse("no expansion allowed");
    std::error_code ec;
    std::string pattern = (fs::path(target) / ".unpack-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so `pattern` holds the real folder name
    // afterwards.
    if (!mkdtemp(pattern.data())) return refuse("no private folder");
    const fs::path scratch = pattern;
    bool ok = false;
    std::string why;
    // Runs once; each break leads to the removal of the private folder below, which a return from
    // inside would skip.
    do {
        const std::string listing = (scratch / "listing.txt").string();
        const std::uint64_t listing_bytes = kListingHeaderBytes + kListingBytesPerEntry * bound.entries;
        const auto listed = plat::sys::runAndWait(
            limited(listing_bytes, {settings.program, "l", "-slt", archive}), settings.limit, {}, listing);
        if (!listed.finished || listed.exitCode != 0) {
            why = "the archiver could not list it";
            break;
        }
        std::uint64_t entries = 0;
        if (!IsSafeListing(listing, &entries)) {
            why = "an entry is not a plain file";
            break;
        }
        if (entries > bound.entries) {
            why = std::to_string(entries) + " entries, more than the " + std::to_string(bound.entries) +
                  " it may hold";
            break;
        }
        fs::remove(listing, ec);
        const fs::path out = scratch / "out";
        if (!fs::create_directory(out, ec)) break;
        // Every entry may have its share of the whole, and no more than one
        // entry may hold: the whole stays within the bound.
        const std::uint64_t per_entry = std::min(bound.entryBytes, bound.totalBytes / entries);
        const int rc = RunCommandAndWait(
            limited(per_entry, {settings.program, "x", "-y", "-bso0", "-bsp0", "-o" + out.string(), archive}),
            settings.limit);
        if (rc != 0) {
            // An exit code of 128 plus the signal number reports death by that signal, here the
            // one for the file size limit.
            why = rc == 128 + SIGXFSZ
                      ? "it expands beyond " + std::to_string(per_entry) + " bytes for an entry"
                      : "the archiver failed (" + std::to_string(rc) + ")";
            break;
        }
        // Only plain regular files leave the private folder.
        std::vector<fs::path> files;
        bool clean = true;
        std::uint64_t total = 0;
        for (const auto& entry : fs::directory_iterator(out, ec)) {
            // symlink_status does not follow links, so a link to a regular file is still seen as a
            // link and refused.
            const auto status = entry.symlink_status(ec);
            if (ec || !fs::is_regular_file(status) || !IsPlainEntryName(entry.path().filename().string())) {
                clean = false;
                break;
            }
            total += fs::file_size(entry.path(), ec);
            files.push_back(entry.path());
        }
        if (ec || !clean || files.empty()) {
            why = "it holds something else than plain files";
            break;
        }
        if (total > bound.totalBytes) {
            why = "it expands to " + std::to_string(total) + " bytes, more than " +
                  std::to_string(bound.totalBytes);
            break;
        }
        ok = true;
        for (const auto& f : files) {
            if (!plat::sys::commitFile(f, fs::path(target) / f.filename())) ok = false;
        }
        if (!ok) why = "its files could not be moved into place";
    } while (false);
    fs::remove_all(scratch, ec);
    // `why` is still empty when the output folder could not be created, hence the general text.
    return ok ? true : refuse(why.empty() ? "it could not be unpacked" : why);
}
