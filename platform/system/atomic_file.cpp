#include "system/atomic_file.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat::sys {
namespace {

bool writeAll(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

bool syncPath(const std::filesystem::path& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    int rc;
    do rc = ::fsync(fd);
    while (rc != 0 && errno == EINTR);
    return (::close(fd) == 0) && rc == 0;
}

bool renameAndSync(const std::filesystem::path& temporary, const std::filesystem::path& file) {
    if (::rename(temporary.c_str(), file.c_str()) != 0) return false;
    // The new content is in place; a file system that cannot flush a
    // folder only loses the rename's durability, not the content.
    syncFolderOf(file);
    return true;
}

}  // namespace

bool syncFolderOf(const std::filesystem::path& file) {
    std::filesystem::path folder = file.parent_path();
    if (folder.empty()) folder = ".";
    return syncPath(folder, O_RDONLY | O_DIRECTORY);
}

bool writeFileAtomically(const std::filesystem::path& file, std::string_view bytes, std::optional<mode_t> mode) {
    if (file.empty() || !file.has_filename()) return false;
    // A hidden name beside the file: the rename stays on one file system,
    // and folder scans that skip hidden entries never list it.
    // (Built by appending: g++ 12 takes `"." + name` for an overlapping copy
    // and warns, a false report that -Werror would turn into a failed build.)
    std::string hidden = ".";
    hidden += file.filename().string();
    hidden += ".XXXXXX";
    std::string temporary = (file.parent_path() / hidden).string();
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return false;
    // Held while the bytes go in (the close, just before the rename, lets
    // it go): the sweep of stale temporaries leaves a slow save alone.
    ::flock(fd, LOCK_EX);
    if (!mode) {
        struct stat old {};
        mode = ::stat(file.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    }
    bool ok = ::fchmod(fd, *mode) == 0 && writeAll(fd, bytes);
    if (ok) {
        int rc;
        do rc = ::fsync(fd);
        while (rc != 0 && errno == EINTR);
        ok = rc == 0;
    }
    ok = (::close(fd) == 0) && ok;
    if (ok && renameAndSync(temporary, file)) return true;
    ::unlink(temporary.c_str());
    return false;
}

bool commitFile(const std::filesystem::path& temporary, const std::filesystem::path& file) {
    return syncPath(temporary, O_RDONLY) && renameAndSync(temporary, file);
}

}  // namespace plat::sys
