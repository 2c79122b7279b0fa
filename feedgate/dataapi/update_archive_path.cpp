/*
 * Decides on an archive path by completing a relative one, resolving it and then looking for a
 * download folder that contains it. The folders are resolved in the same way, so both sides have
 * the same form and can be compared part by part without touching the disk again.
 */
#include "feedgate/dataapi/update_archive_path.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace feedgate::dataapi {

namespace {

const char* const kDownloadFolders[] = {"QvTemp", "Qvtemp"};

// True when `path` names something strictly below `folder`; both resolved.
bool isInside(const fs::path& path, const fs::path& folder) {
    // Works on whole path parts, not characters: /r/QvTempX/a.zip seen from /r/QvTemp is
    // ../QvTempX/a.zip, which starts with ".." and is outside.
    const fs::path relative = path.lexically_relative(folder);
    if (relative.empty() || relative == ".") return false;
    const fs::path first = *relative.begin();
    return first != ".." && first != ".";
}

}  // namespace

std::optional<std::string> ResolveUpdateArchive(const std::string& root, const std::string& path) {
    // System calls end a path at a NUL while the string goes on, so the name checked and the name
    // opened could differ.
    if (root.empty() || path.empty() || path.find('\0') != std::string::npos) return std::nullopt;
    std::error_code ec;
    fs::path candidate(path);
    if (candidate.is_relative()) {
        fs::path base = fs::path(root) / kDownloadFolders[0];
        if (!fs::is_directory(base, ec)) base = fs::path(root) / kDownloadFolders[1];
        candidate = base / candidate;
    }
    // The weak form accepts a missing tail, so an archive that is not there yet still resolves.
    const fs::path resolved = fs::weakly_canonical(candidate, ec);
    if (ec) return std::nullopt;
    for (const char* name : kDownloadFolders) {
        const fs::path folder = fs::weakly_canonical(fs::path(root) / name, ec);
        if (ec) continue;
        if (isInside(resolved, folder)) return resolved.string();
    }
    return std::nullopt;
}

}  // namespace feedgate::dataapi
