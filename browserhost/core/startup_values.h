#pragma once
// Fixed values of the browser host's start-up: the engine settings it sets
// itself and the name of its crash report.

#include <ctime>
#include <string>
#include <string_view>

namespace browserhost {

inline constexpr std::string_view kUserAgent =
    "Mozilla/5.0 (Windows; U; Windows NT 6.1; en-US) AppleWebKit/534.20 (KHTML, like Gecko) "
    "Chrome/7.0.517.0 Safari/534.20 Talvor/1.0";
inline constexpr std::string_view kPageLocale = "zh-CN";
// The default of the debugging-port setting: off. Whoever reaches the port
// reads and drives the pages, cookies included, and any local process of
// any user can reach 127.0.0.1; an installation that needs it (the tour,
// tests) names its own port.
inline constexpr int kDefaultDebuggingPort = 0;
// Under the user's data folder.
inline constexpr std::string_view kSharedCacheFolder = "talvor/cache";
inline constexpr std::string_view kCookieFileName = "Cookies";
// Storage a page may ask for: up to 20 MB is granted (a negative size too,
// it asks for nothing), more is refused.
inline constexpr long long kPageQuotaLimit = 20LL * 1024 * 1024;
inline constexpr bool pageQuotaGranted(long long bytes) { return bytes <= kPageQuotaLimit; }

// The crash report's file name for `user` (cut to 63 bytes) at the UTC time
// `utc`: "<user>_cef3_3w_<yyyymmdd>_<hhmmss>.dmp", where the hour is the UTC
// hour plus 8 without wrapping past 23 (23:30:15 UTC gives "313015"), so
// reports keep the names the support desk files them by.
std::string crashReportFileName(std::string_view user, const std::tm& utc);

}  // namespace browserhost
