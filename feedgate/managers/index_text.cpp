/*
 * Independent helpers that work on their arguments alone and share no state. Unusable input shows
 * in the result, as false or an empty text, which the caller has to check before it uses the time,
 * writes the file or enters the folder.
 */
#include "feedgate/managers/index_text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <sys/stat.h>
#include <sys/types.h>

namespace fgindex {

std::string EncodeURIComponent(const std::string& text) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (unsigned char c : text) {
        const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          std::strchr("-_.!~*'()", c) != nullptr;
        // strchr also finds the closing null of its list, so a zero byte counts as kept above;
        // this test sends it on to become "%00".
        if (kept && c != '\0') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // The high half of the byte comes first: 0xE4 gives 14 and 4, written "%E4".
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

bool ParseIndexTime(const std::string& text, int64_t& seconds) {
    const char* s = text.c_str();
    const char* firstDash = std::strchr(s, '-');
    const char* secondDash = firstDash ? std::strchr(firstDash + 1, '-') : nullptr;
    if (!secondDash) {
        std::printf("strDateStr[%s] err \n", s);
        std::fflush(stdout);
        return false;
    }
    std::tm tm{};
    // tm counts years from 1900 and months from 0: "2024-03-05 9:30" gives year 124, month 2, day
    // 5, hour 9, minute 30.
    tm.tm_year = std::atoi(s) - 1900;
    tm.tm_mon = std::atoi(firstDash + 1) - 1;
    tm.tm_mday = std::atoi(secondDash + 1);
    if (const char* space = std::strchr(secondDash + 1, ' ')) {
        tm.tm_hour = std::atoi(space + 1);
        if (const char* colon = std::strchr(space + 1, ':')) {
            tm.tm_min = std::atoi(colon + 1);
            if (const char* colon2 = std::strchr(colon + 1, ':')) tm.tm_sec = std::atoi(colon2 + 1);
        }
    }
    // Makes mktime read the time as standard time, also on dates with daylight saving.
    tm.tm_isdst = 0;
    seconds = static_cast<int64_t>(std::mktime(&tm));
    return true;
}

std::string IndexFileName(const std::string& url) {
    const std::size_t cut = url.find_last_of("/\\");
    std::string name = cut == std::string::npos ? url : url.substr(cut + 1);
    if (name.empty() || name == "." || name.find("..") != std::string::npos) return {};
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F) return {};
    return name;
}

bool MakeDirectoryPath(const std::string& path) {
    if (path.empty() || path.size() > 255) return false;
    // For "/a/b" index 0 is skipped, "/a/" is made at index 2 and "/a/b" after the loop.
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] != '/' && path[i] != '\\') continue;
        if (i == 0) continue;  // the file system root
        ::mkdir(path.substr(0, i + 1).c_str(), 0755);
    }
    ::mkdir(path.c_str(), 0755);
    // The mkdir results are ignored, since an existing folder fails too; this check decides.
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

}  // namespace fgindex
