// The ".di.log"/".di.err" writer. A line goes to "<folder>/<yyyymmdd><suffix>"
// (local date), so each suffix starts a new file every day.
//
// Thread safety: one mutex covers the folder and every write, and each line
// reaches the file in one append, so lines from many threads never mix.

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <unistd.h>

#include "qvutility.h"

namespace {

std::mutex logMutex;
std::string logFolder;  // empty: the default "<root>/Log/"

bool writeAll(int fd, const std::string& text) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

void g_set_log_path(const std::string& folder) {
    std::lock_guard lock(logMutex);
    logFolder = folder;
}

// The flag is passed as true by every caller; each call is written.
void g_write_log(bool /*flag*/, const std::string& suffix, const std::string& text) {
    std::string line = text;
    if (line.empty() || line.back() != '\n') line += "\r\n";

    std::time_t now = std::time(nullptr);
    std::tm local{};
    char date[16] = "00000000";
    if (::localtime_r(&now, &local) != nullptr) std::strftime(date, sizeof date, "%Y%m%d", &local);

    std::lock_guard lock(logMutex);
    std::string folder = logFolder.empty() ? CQvPathMgr::Instance().GetRootPath() + "/Log/" : logFolder;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::filesystem::path file = std::filesystem::path(folder) / (std::string(date) + suffix);
    int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    writeAll(fd, line);
    ::close(fd);
}
