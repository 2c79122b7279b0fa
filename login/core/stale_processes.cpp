#include "stale_processes.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <poll.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// How long a stale program may take over its orderly close (pages and
// settings written) before it is killed.
constexpr std::chrono::seconds kGrace{10};

// A handle on the process that stays with it: a signal through it never
// reaches another process that took the number, and it reads ready once
// the process has ended.
int openProcess(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

bool signalProcess(int handle, int signal) {
    return ::syscall(SYS_pidfd_send_signal, handle, signal, nullptr, 0) == 0;
}

// Asks each process to end, waits for their ends (up to the grace), then
// kills the ones left.
void endInOrder(const std::vector<int>& handles) {
    std::vector<pollfd> waiting;
    for (int handle : handles)
        if (signalProcess(handle, SIGTERM)) waiting.push_back({handle, POLLIN, 0});
    const auto until = std::chrono::steady_clock::now() + kGrace;
    while (!waiting.empty()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        if (::poll(waiting.data(), waiting.size(), static_cast<int>(left.count())) < 0 && errno != EINTR) break;
        std::erase_if(waiting, [](const pollfd& p) { return p.revents != 0; });
    }
    for (const pollfd& p : waiting) signalProcess(p.fd, SIGKILL);
    for (int handle : handles) ::close(handle);
}

// This user's processes running one of `imageNames` (a name's index in
// `found`) from `installFolder`, opened; false when /proc cannot be read.
bool findStale(const std::vector<std::string>& imageNames, const fs::path& installFolder,
               std::vector<std::vector<int>>& found, const std::vector<int>& spare) {
    found.assign(imageNames.size(), {});
    std::error_code ec;
    fs::directory_iterator it("/proc", ec);
    if (ec) return false;
    // The folder itself is resolved, not the program file: a program file
    // that links elsewhere must not make every same-named program of the
    // folder it points into a target.
    const fs::path wantedFolder = fs::weakly_canonical(installFolder, ec);
    const uid_t me = ::getuid();
    const pid_t self = ::getpid();
    for (const auto& entry : it) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
        const pid_t pid = static_cast<pid_t>(std::stol(name));
        if (pid == self || std::find(spare.begin(), spare.end(), pid) != spare.end()) continue;
        struct stat st {};
        if (::stat(entry.path().c_str(), &st) != 0 || st.st_uid != me) continue;
        std::string exe = fs::read_symlink(entry.path() / "exe", ec).string();
        if (ec) continue;
        // A program replaced by an update still runs its old, deleted file.
        static constexpr std::string_view kDeleted = " (deleted)";
        if (exe.size() > kDeleted.size() && exe.ends_with(kDeleted))
            exe.resize(exe.size() - kDeleted.size());
        const fs::path running(exe);
        if (running.parent_path() != wantedFolder) continue;
        for (std::size_t i = 0; i < imageNames.size(); ++i) {
            if (strcasecmp(running.filename().c_str(), imageNames[i].c_str()) != 0) continue;
            const int handle = openProcess(pid);
            if (handle >= 0) found[i].push_back(handle);
            break;
        }
    }
    return true;
}

void closeAll(const std::vector<std::vector<int>>& found) {
    for (const auto& handles : found)
        for (int handle : handles) ::close(handle);
}

int killStale(const std::string& imageName, const fs::path& installFolder, const std::vector<int>& spare) {
    std::vector<std::vector<int>> found;
    if (!findStale({imageName}, installFolder, found, spare)) return kProcessListUnreadable;
    endInOrder(found.front());
    return 0;
}

}  // namespace

int KillProcessesByName(const std::string& imageName, const fs::path& installFolder) {
    return killStale(imageName, installFolder, {});
}

void KillProcessesByNames(const std::vector<std::string>& imageNames, const fs::path& installFolder,
                          const std::vector<int>& spare) {
    std::vector<std::vector<int>> found;
    const bool read = findStale(imageNames, installFolder, found, spare);
    const bool none =
        read && std::all_of(found.begin(), found.end(), [](const auto& h) { return h.empty(); });
    closeAll(found);
    if (none) return;
    // One is running: each program's are ended in turn, the list read again
    // for each, as ending one program may end or start another's processes.
    for (const std::string& name : imageNames) killStale(name, installFolder, spare);
}
