/*
 * Builds the crash report's file name from a user name and a broken-down time.
 */
#include "core/startup_values.h"

#include <cstdio>

namespace browserhost {

std::string crashReportFileName(std::string_view user, const std::tm& utc) {
    constexpr std::size_t kMaxUserBytes = 63;
    const std::string_view name = user.substr(0, kMaxUserBytes);
    char stamp[64];
    // `std::tm` counts years from 1900 and months from 0. The date stays the UTC one even when the
    // hour passes 23.
    std::snprintf(stamp, sizeof stamp, "_cef3_3w_%04d%02d%02d_%02d%02d%02d.dmp", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour + 8, utc.tm_min, utc.tm_sec);
    return std::string(name) + stamp;
}

}  // namespace browserhost
