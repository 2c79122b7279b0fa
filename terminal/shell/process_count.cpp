/*
 * Counts processes by walking the numbered folders of /proc and comparing the target of each one's
 * exe link with the wanted folder and program name; a process that ends meanwhile or cannot be
 * read is skipped.
 */
#include "process_count.h"

#include <cctype>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace shell {
namespace fs = std::filesystem;

int CountProcesses(const std::string& programName, const fs::path& installFolder) {
    std::error_code ec;
    fs::directory_iterator it("/proc", ec);
    if (ec) return 0;
    const fs::path wanted = fs::weakly_canonical(installFolder, ec);
    const uid_t me = ::getuid();
    int count = 0;
    for (const auto& entry : it) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
        struct stat st {};
        if (::stat(entry.path().c_str(), &st) != 0 || st.st_uid != me) continue;
        std::string exe = fs::read_symlink(entry.path() / "exe", ec).string();
        if (ec) continue;
        static constexpr std::string_view kDeleted = " (deleted)";
        // Linux adds this suffix once the running binary is unlinked, as when an update replaces
        // it; without the cut such a process would not match.
        if (exe.ends_with(kDeleted)) exe.resize(exe.size() - kDeleted.size());
        const fs::path running(exe);
        if (running.parent_path() == wanted && strcasecmp(running.filename().c_str(), programName.c_str()) == 0)
            ++count;
    }
    return count;
}

}  // namespace shell
