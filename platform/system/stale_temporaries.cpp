// Sweeping the temporary files that an interrupted save left behind (a kill,
// a crash or a power cut between the temporary's creation and its rename),
// and the runtime files of killed processes.

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <signal.h>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "system/atomic_file.h"
#include "system/system.h"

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

// The decimal process number `digits` names; 0 when it names none.
pid_t processNumber(std::string_view digits) {
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return 0;
    return static_cast<pid_t>(std::stol(std::string(digits)));
}

// Gone, or ended and not reaped yet (its files are closed, its locks free).
// A process of another user of that number counts as alive.
bool processGone(pid_t pid) {
    if (::kill(pid, 0) != 0) return errno == ESRCH;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(in, stat)) return true;
    const std::size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && (stat[close + 2] == 'Z' || stat[close + 2] == 'X');
}

bool hasEnding(const std::string& name, std::string_view ending) {
    return name.size() > ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0;
}

// The instance `instance` ("<name>.instance") and its lock, when the lock is
// free and the process the file names is gone. The lock is held while both
// go: a newcomer that opened the lock file meanwhile finds, once it has the
// lock, that it locked a removed file, and starts over on a new one.
int removeStaleInstance(const std::filesystem::path& instance) {
    std::ifstream in(instance);
    long recorded = 0;
    if (!(in >> recorded) || recorded <= 0 || recorded > 0x7FFFFFFF || !processGone(static_cast<pid_t>(recorded)))
        return 0;
    std::filesystem::path lock = instance;
    lock.replace_extension(".lock");
    const int fd = ::open(lock.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT && ::unlink(instance.c_str()) == 0 ? 1 : 0;
    int removed = 0;
    struct stat locked {}, named {};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &locked) == 0 && ::stat(lock.c_str(), &named) == 0 &&
        locked.st_dev == named.st_dev && locked.st_ino == named.st_ino && locked.st_uid == ::geteuid()) {
        if (::unlink(instance.c_str()) == 0) ++removed;
        if (::unlink(lock.c_str()) == 0) ++removed;
    }
    ::close(fd);
    return removed;
}

}  // namespace

int removeStaleRuntimeFiles(const std::filesystem::path& folder) {
    int removed = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::filesystem::path& file = it->path();
        const std::string name = file.filename().string();
        constexpr std::string_view socketPrefix = "plat-", socketSuffix = ".sock";
        if (name.rfind(socketPrefix, 0) == 0 && hasEnding(name, socketSuffix)) {
            const pid_t pid = processNumber(std::string_view(name).substr(
                socketPrefix.size(), name.size() - socketPrefix.size() - socketSuffix.size()));
            if (pid > 0 && processGone(pid) && ::unlink(file.c_str()) == 0) ++removed;
        } else if (hasEnding(name, ".instance")) {
            removed += removeStaleInstance(file);
        }
    }
    return removed;
}

int removeStaleTemporaries(const std::filesystem::path& folder, std::chrono::seconds minimumAge) {
    return removeStaleTemporaries(
        folder, [](std::string_view name) { return isTemporaryName(std::string(name)); }, minimumAge);
}

int removeStaleTemporaries(const std::filesystem::path& folder,
                           const std::function<bool(std::string_view name)>& isTemporary,
                           std::chrono::seconds minimumAge) {
    int removed = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::filesystem::path& file = it->path();
        if (!isTemporary(file.filename().string()) || !isStale(file, minimumAge)) continue;
        if (::unlink(file.c_str()) == 0) ++removed;
    }
    return removed;
}

}  // namespace plat::sys
