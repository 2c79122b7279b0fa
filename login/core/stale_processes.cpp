#include "stale_processes.h"

#include <cctype>
#include <csignal>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

int KillProcessesByName(const std::string& imageName, const fs::path& installFolder) {
    std::error_code ec;
    fs::directory_iterator it("/proc", ec);
    if (ec) return kProcessListUnreadable;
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
        if (pid == self) continue;
        struct stat st {};
        if (::stat(entry.path().c_str(), &st) != 0 || st.st_uid != me) continue;
        std::string exe = fs::read_symlink(entry.path() / "exe", ec).string();
        if (ec) continue;
        // A program replaced by an update still runs its old, deleted file.
        static constexpr std::string_view kDeleted = " (deleted)";
        if (exe.size() > kDeleted.size() && exe.ends_with(kDeleted))
            exe.resize(exe.size() - kDeleted.size());
        const fs::path running(exe);
        if (running.parent_path() != wantedFolder ||
            strcasecmp(running.filename().c_str(), imageName.c_str()) != 0)
            continue;
        ::kill(pid, SIGKILL);
    }
    return 0;
}
