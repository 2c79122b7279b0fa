// Sweeping the temporary files that an interrupted save left behind (a kill,
// a crash or a power cut between the temporary's creation and its rename).

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "system/atomic_file.h"

namespace plat::sys {
namespace {

// ".<name>.talvor-tmp-XXXXXX" as writeFileAtomically names them: mkstemp's six
// letters and digits after a mark that no user's file carries, so a user's
// own ".notes.backup" is never taken for one.
bool isTemporaryName(const std::string& name) {
    constexpr std::size_t kRandom = 6;  // mkstemp's "XXXXXX"
    const std::size_t suffix = kTemporaryMark.size() + kRandom;
    if (name.size() < 2 + suffix || name[0] != '.') return false;
    const std::size_t mark = name.size() - suffix;
    if (std::string_view(name).substr(mark, kTemporaryMark.size()) != kTemporaryMark) return false;
    for (std::size_t i = mark + kTemporaryMark.size(); i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

// A writer holds its temporary's lock from before its first byte until it
// is renamed or removed; a temporary younger than `minimumAge` may be one
// whose writer has made it but not locked it yet.
bool isStale(const std::filesystem::path& file, std::chrono::seconds minimumAge) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool stale = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                 std::chrono::system_clock::now() - std::chrono::system_clock::from_time_t(st.st_mtime) >= minimumAge &&
                 ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    // The lock, when had, goes with the descriptor.
    ::close(fd);
    return stale;
}

}  // namespace

int removeStaleTemporaries(const std::filesystem::path& folder, std::chrono::seconds minimumAge) {
    int removed = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::filesystem::path& file = it->path();
        if (!isTemporaryName(file.filename().string()) || !isStale(file, minimumAge)) continue;
        if (::unlink(file.c_str()) == 0) ++removed;
    }
    return removed;
}

}  // namespace plat::sys
