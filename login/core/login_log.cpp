/*
 * Builds the log lines of the launcher and wraps the platform's text conversions. Init fixes the
 * log path from the program name; until then the path is empty and Write drops its messages. Write
 * formats the message and time stamp on its own stack and takes the mutex only for the file and
 * console output. The file is opened and closed on each call, so no handle is kept between
 * messages.
 */
#include "login_log.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <cwchar>
#include <iostream>

#include "system/system.h"
#include "text/text.h"

std::wstring Utf8ToWide(std::string_view text) { return plat::text::fromUtf8(text); }
std::string WideToAnsi(std::wstring_view text) { return plat::text::toGbk(text); }
std::wstring AnsiToWide(std::string_view text) { return plat::text::fromGbk(text); }
std::string WideToUtf8(std::wstring_view text) { return plat::text::toUtf8(text); }

int NSLog::Init(std::wstring_view name) {
    // For "/opt/a/Talvor" the last separator is at 6, so the name is "Talvor"; without a separator
    // the whole text is used.
    const auto cut = name.find_last_of(L"/\\");
    name_ = std::wstring(cut == std::wstring_view::npos ? name : name.substr(cut + 1));
    path_ = plat::sys::programFolder() / (WideToUtf8(name_) + ".log");
    return 1;
}

void NSLog::Write(const wchar_t* format, ...) {
    wchar_t message[kMessageChars];
    va_list args;
    va_start(args, format);
    const int n = std::vswprintf(message, kMessageChars, format, args);
    va_end(args);
    // An over-long message is cut at the buffer rather than lost.
    if (n < 0) message[kMessageChars - 1] = L'\0';

    // localtime_r fills a local struct, whereas localtime would share one static buffer between
    // threads.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "%d-%02d-%02d %02d:%02d:%02d, ", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);

    SI_Lock lock(&section_);
    if (path_.empty()) return;
    std::FILE* file = std::fopen(path_.c_str(), "ab");
    if (!file) return;
    std::fseek(file, 0, SEEK_END);
    // The size is tested before the line is added, so the file can end slightly above the limit.
    // Reopening with "wb" is what empties it.
    if (static_cast<std::uintmax_t>(std::ftell(file)) >= kMaxBytes) {
        std::fclose(file);
        file = std::fopen(path_.c_str(), "wb");
        if (!file) return;
    }
    const std::string text = WideToAnsi(message);
    std::fputs(prefix, file);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fputc('\n', file);
    std::cout << WideToUtf8(message) << '\n';
    std::fclose(file);
}

NSLog& launcherLog() {
    static NSLog log;
    return log;
}
