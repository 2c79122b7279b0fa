// The single-instance lock: an flock on a file in the runtime folder. The
// kernel drops the lock when the process dies, so a crash leaves no lock
// held; the holder removes the file when it lets go (or when a stop signal
// ends it), and a file left by a killed holder is taken over by the next.
//
// Removing a lock file is safe because a newcomer checks, once it has the
// lock, that the file it locked is still the one at the path: one that
// opened the file just before the holder removed it locks a file nobody
// can see any more, notices, and starts over on a fresh file.

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "system/system.h"

namespace plat::sys {
namespace {

// The name becomes a file name: bytes other than letters, digits, '-' and
// '_' are written as %XX, so no name can leave the folder and two names
// never share a file.
std::filesystem::path lockFile(const std::string& name) {
    std::filesystem::path folder = runtimeFolder();
    if (folder.empty() || name.empty()) return {};
    std::string file;
    for (unsigned char c : name) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '_') {
            file += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            file += hex;
        }
    }
    return folder / (file + ".lock");
}

// Names this process holds, so isInstanceRunning answers for the others.
std::mutex heldMutex;
std::multiset<std::string> held;

}  // namespace

SingleInstanceLock::SingleInstanceLock(const std::string& name) {
    std::filesystem::path file = lockFile(name);
    if (file.empty()) return;
    int fd = -1;
    // A few rounds at most: each one lost means another process removed
    // the file between our opening and our locking it.
    for (int round = 0; round < 8 && fd < 0; ++round) {
        fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) return;
        int rc;
        do rc = ::flock(fd, LOCK_EX | LOCK_NB);
        while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            ::close(fd);
            return;
        }
        struct stat locked {}, named {};
        if (::fstat(fd, &locked) != 0 || ::stat(file.c_str(), &named) != 0 || locked.st_dev != named.st_dev ||
            locked.st_ino != named.st_ino) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0) return;
    // The holder's pid, for people and tools that look; the lock itself is
    // the flock, not the content.
    std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] ssize_t n = ::pwrite(fd, pid.data(), pid.size(), 0);
    }
    fd_ = fd;
    name_ = name;
    file_ = file;
    removeOnTermination(file_);
    std::lock_guard lock(heldMutex);
    held.insert(name);
}

SingleInstanceLock::~SingleInstanceLock() {
    if (fd_ < 0) return;
    {
        std::lock_guard lock(heldMutex);
        auto it = held.find(name_);
        if (it != held.end()) held.erase(it);
    }
    forgetOnTermination(file_);
    // Removed while still locked, so no newcomer can hold it meanwhile.
    ::unlink(file_.c_str());
    ::close(fd_);
}

bool isInstanceRunning(const std::string& name) {
    {
        std::lock_guard lock(heldMutex);
        if (held.count(name) != 0) return false;
    }
    std::filesystem::path file = lockFile(name);
    if (file.empty()) return false;
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    int rc;
    do rc = ::flock(fd, LOCK_SH | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    const bool busy = rc != 0 && errno == EWOULDBLOCK;
    ::close(fd);  // also drops the shared lock when we got it
    return busy;
}

}  // namespace plat::sys
