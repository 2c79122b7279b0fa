// Install, module, runtime and temporary folders; the process time zone;
// free disk space.

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <system_error>
#include <unistd.h>

#include "system/system.h"
#include "text/text.h"

namespace plat::sys {
namespace {

std::filesystem::path envPath(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return {};
    return std::filesystem::path(value);
}

// A folder is private when it is a real directory (not a symlink), owned by
// this user and closed to group and others. When `tighten` is set, a folder
// of ours that is merely too open is closed instead of refused. The checks
// run on an open descriptor, so the folder cannot be swapped in between.
bool isPrivateFolder(const std::filesystem::path& folder, bool tighten) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
    if (ok && (st.st_mode & 077) != 0) ok = tighten && ::fchmod(fd, 0700) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

std::filesystem::path programFolder() {
    std::filesystem::path home = envPath("TALVOR_HOME");
    if (!home.empty()) return home;
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::filesystem::current_path(ec);
    return exe.parent_path();
}

std::filesystem::path moduleFolder(const void* address) {
    Dl_info info{};
    link_map* map = nullptr;
    if (address == nullptr ||
        ::dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 || map == nullptr) {
        return {};
    }
    std::error_code ec;
    // The head of the link map is the main program, whose name the loader
    // keeps empty (or as typed on the command line); /proc/self/exe is exact.
    if (map->l_prev == nullptr || map->l_name == nullptr || *map->l_name == '\0') {
        std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        return ec ? std::filesystem::path() : exe.parent_path();
    }
    std::filesystem::path file = std::filesystem::absolute(map->l_name, ec);
    return ec ? std::filesystem::path() : file.parent_path();
}

void setChinaTimeZone() {
    // UTC+8 without daylight saving, as the exchanges keep it. By its zone
    // name where the time zone database has it: the browser engine of the
    // web pages reads only names, and takes the machine's zone for a POSIX
    // rule such as "CST-8", so a page would show another clock than the
    // program's. "Etc/GMT-8" is the name of exactly that rule.
    std::error_code ec;
    const bool named = std::filesystem::is_regular_file("/usr/share/zoneinfo/Etc/GMT-8", ec);
    ::setenv("TZ", named ? "Etc/GMT-8" : "CST-8", 1);
    ::tzset();
}

std::filesystem::path tempFolder() {
    std::filesystem::path tmp = envPath("TMPDIR");
    return tmp.empty() ? std::filesystem::path("/tmp") : tmp;
}

std::filesystem::path userDataFolder() {
    std::filesystem::path xdg = envPath("XDG_DATA_HOME");
    if (!xdg.empty() && xdg.is_absolute()) return xdg;
    const std::filesystem::path home = envPath("HOME");
    return (home.empty() ? std::filesystem::path(".") : home) / ".local" / "share";
}

std::vector<std::filesystem::path> dataFolders() {
    std::vector<std::filesystem::path> folders{userDataFolder()};
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    std::string list = dirs != nullptr && *dirs != '\0' ? dirs : "/usr/local/share:/usr/share";
    std::size_t begin = 0;
    while (begin <= list.size()) {
        const std::size_t end = std::min(list.find(':', begin), list.size());
        const std::filesystem::path folder = list.substr(begin, end - begin);
        if (folder.is_absolute()) folders.push_back(folder);
        begin = end + 1;
    }
    return folders;
}

std::filesystem::path runtimeFolder() {
    std::filesystem::path xdg = envPath("XDG_RUNTIME_DIR");
    if (!xdg.empty() && xdg.is_absolute() && isPrivateFolder(xdg, false)) return xdg;

    std::filesystem::path own = tempFolder() / ("talvor-" + std::to_string(::getuid()));
    if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) return {};
    // An existing entry may have been planted by someone else: it must be
    // our own directory, and is made private when we left it open.
    if (!isPrivateFolder(own, true)) return {};
    return own;
}

std::wstring runtimeFolderFault() {
    if (!runtimeFolder().empty()) return {};
    const std::filesystem::path own = tempFolder() / ("talvor-" + std::to_string(::getuid()));
    return L"本软件的运行文件夹 " + plat::text::fromUtf8(own.string()) +
           L" 不是当前用户的私有文件夹（可能已被其他用户抢先建立），各程序无法相互连接，不能启动。\n"
           L"请删除它，或设置 XDG_RUNTIME_DIR 为当前用户的私有文件夹后再启动。";
}

std::uint64_t freeDiskSpace(const std::filesystem::path& path) {
    struct statvfs vfs {};
    if (::statvfs(path.c_str(), &vfs) != 0) return 0;
    return static_cast<std::uint64_t>(vfs.f_bavail) * static_cast<std::uint64_t>(vfs.f_frsize);
}

}  // namespace plat::sys
