#include "terminal/helpers/download_to_file.h"

#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include <curl/curl.h>

#include "feedgate/common/http_session.h"
#include "system/atomic_file.h"

namespace {

constexpr std::size_t kMaxUrl = 511;
constexpr std::size_t kMaxFileName = 255;
constexpr int kTimeLimitMs = 120000;

bool startsWithNoCase(const std::string& text, std::size_t at, const char* prefix) {
    for (std::size_t i = 0; prefix[i] != 0; ++i) {
        if (at + i >= text.size()) return false;
        char c = text[at + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// The Last-Modified time of the final answer (redirections add earlier
// answers' headers in front); -1 when it gave none.
std::time_t lastModified(const std::string& headers) {
    std::time_t found = -1;
    std::size_t at = 0;
    while (at < headers.size()) {
        std::size_t end = headers.find('\n', at);
        if (end == std::string::npos) end = headers.size();
        std::string line = headers.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (startsWithNoCase(line, 0, "http/")) {
            found = -1;
        } else if (startsWithNoCase(line, 0, "last-modified:")) {
            const std::time_t t = curl_getdate(line.c_str() + 14, nullptr);
            found = t;
        }
        at = end + 1;
    }
    return found;
}

}  // namespace

int DownloadToFile(const std::string& url, const std::string& /*proxyHost*/, const std::string& /*proxyUser*/,
                   const std::string& /*proxyPassword*/, const std::string& localFile,
                   const std::string& /*nameServers*/) {
    if (url.size() > kMaxUrl || localFile.empty() || localFile.size() > kMaxFileName) return 1;
    // The body goes to a hidden temporary beside the file and takes the
    // file's name only once it is whole: a cut transfer, an error page or a
    // full disk leaves the old file as it was, never a part that looks whole.
    const std::filesystem::path temporary = plat::sys::makeTemporaryFor(localFile);
    std::FILE* file = temporary.empty() ? nullptr : std::fopen(temporary.c_str(), "wb");
    std::string headers;
    feedgate::common::Transfer transfer;
    transfer.url = url;
    transfer.timeout_ms = kTimeLimitMs;
    transfer.file = file;  // a file that could not be opened swallows the body
    transfer.responseHeaders = &headers;
    transfer.who = "DownloadToFile";
    std::string discarded;
    if (file == nullptr) transfer.body = &discarded;
    const feedgate::common::TransferResult r = feedgate::common::perform(transfer);
    int result = 1;
    if (r.setup && r.code == 0) result = r.status == 200 ? 0 : r.status == 304 ? 6 : 7;
    bool written = file != nullptr && std::fflush(file) == 0 && std::ferror(file) == 0;
    if (file != nullptr) written = std::fclose(file) == 0 && written;
    if (result == 0 && written) {
        const std::time_t modified = lastModified(headers);
        if (modified >= 0) {
            struct timespec times[2];
            times[0].tv_sec = 0;
            times[0].tv_nsec = UTIME_NOW;
            times[1].tv_sec = modified;
            times[1].tv_nsec = 0;
            ::utimensat(AT_FDCWD, temporary.c_str(), times, 0);
        }
        if (plat::sys::commitFile(temporary, localFile)) return result;
    }
    if (!temporary.empty()) ::unlink(temporary.c_str());
    // The body could not be kept: the download did not happen.
    if (result == 0) result = 1;
    return result;
}
