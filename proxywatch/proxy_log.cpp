/*
 * Appends stamped lines to a text log and masks credentials in text meant for it. WriteProxyLog
 * opens and closes the file on each call and masks nothing, so a caller must pass settings through
 * RedactUserInfo first.
 */
#include "proxywatch/proxy_log.h"

#include <cstdio>
#include <ctime>

#include "platform/text/text.h"

namespace proxywatch {

void WriteProxyLog(const std::filesystem::path& file, const std::wstring& text) {
    if (file.empty()) return;
    // The formatted text is limited to 4096 wide characters.
    std::wstring limited = text.size() > 4095 ? text.substr(0, 4095) : text;
    std::FILE* f = std::fopen(file.c_str(), "a");
    if (f == nullptr) return;
    std::fseek(f, 0, SEEK_END);
    if (std::ftell(f) > 0xFFFFF) {
        // freopen closes the old stream even when it fails, so the return below leaves nothing to
        // close.
        f = std::freopen(file.c_str(), "w", f);
        if (f == nullptr) return;
    }
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    std::fprintf(f, "%d-%02d-%02d %02d:%02d:%02d, ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                 tm.tm_min, tm.tm_sec);
    std::fprintf(f, "Proxywatch, %s\n", plat::text::toGbk(limited).c_str());
    std::fclose(f);
}

std::wstring RedactUserInfo(const std::wstring& text) {
    std::wstring out;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t at = text.find(L'@', i);
        if (at == std::wstring::npos) break;
        // The user part starts after the last separator before '@'.
        std::size_t start = text.find_last_of(L"/;= \t\n", at);
        start = start == std::wstring::npos || start < i ? i : start + 1;
        out.append(text, i, start - i);
        out += L"***@";
        i = at + 1;
    }
    out.append(text, i, std::wstring::npos);
    return out;
}

}  // namespace proxywatch
