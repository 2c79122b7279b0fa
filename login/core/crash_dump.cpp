/*
 * Names the crash report and hands that name to the platform's crash handler. InstallCrashHandler
 * gathers the program's path, the account name and the time, and CrashDumpFileName joins them.
 */
#include "crash_dump.h"

#include <cstdio>
#include <pwd.h>
#include <unistd.h>

#include "system/system.h"

namespace login {

std::filesystem::path CrashDumpFileName(const std::filesystem::path& folder, const std::string& module,
                                        const std::string& user, const std::tm& utc) {
    char stamp[64];
    // tm counts years from 1900 and months from 0. An hour of 20 prints as 28 while the day stays
    // the same.
    std::snprintf(stamp, sizeof stamp, "_3w_%04d%02d%02d_%02d%02d%02d.dmp", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour + 8, utc.tm_min, utc.tm_sec);
    return folder / (module + "_" + user.substr(0, 63) + stamp);
}

void InstallCrashHandler(bool on) {
    if (!on) return;  // the handler stays for the life of the process
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Without the program's own path there is neither folder nor module name, so no handler is
    // installed.
    if (ec) return;
    std::string user = "user";
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_name) user = entry->pw_name;
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    plat::sys::installCrashHandler(
        CrashDumpFileName(self.parent_path(), self.stem().string(), user, utc));
}

}  // namespace login
