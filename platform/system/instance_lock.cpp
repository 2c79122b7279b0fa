// The single-instance lock: an flock on a file in the runtime folder. The
// kernel drops the lock when the process dies, so a crash leaves nothing
// stale behind.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <set>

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
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    int rc;
    do rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd);
        return;
    }
    // The holder's pid, for people and tools that look; the lock itself is
    // the flock, not the content.
    std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] ssize_t n = ::pwrite(fd, pid.data(), pid.size(), 0);
    }
    fd_ = fd;
    name_ = name;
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
    // The file stays: removing it would let a newcomer lock a fresh file
    // while another waiter still holds the old one open.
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
