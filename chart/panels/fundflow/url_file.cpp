#include "url_file.h"

#include <atomic>
#include <filesystem>
#include <system_error>
#include <unistd.h>

#include "feedgate/common/http_fetch.h"
#include "system/atomic_file.h"

namespace {

std::atomic<unsigned> g_cacheDownloadSerial{0};

}  // namespace

bool is_PlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (unsigned char c : name)
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) return false;
    return true;
}

int download_CacheFile(const std::string& url, const std::string& file, int timeout_ms) {
    namespace fs = std::filesystem;
    // A name of its own per download, so two downloads never share a temporary file.
    const std::string temporary = file + ".part" + std::to_string(::getpid()) + "_" +
                                  std::to_string(g_cacheDownloadSerial.fetch_add(1));
    const int result = GetURLFile(url, temporary, timeout_ms);
    if (result == 0 && plat::sys::commitFile(temporary, file)) return 0;
    std::error_code ec;
    fs::remove(temporary, ec);
    return result == 0 ? 2 : result;
}
