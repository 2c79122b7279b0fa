// Start-up helpers of the launcher: the crash report's file name and the
// deployment settings with their defaults.
#include <ctime>

#include "crash_dump.h"
#include "login_settings.h"
#include "system/ini_file.h"
#include "temp_folder.h"

namespace {

// The name carries the UTC hour plus eight, with neither a wrap at 24 nor a carry into the date:
// 17:30:00 gives 253000, and 23:59:59 on 31 December 2026 gives 20261231_315959.
TEST(CrashDumpNameTest, TheHourRunsOnPastMidnightWithoutChangingTheDay) {
    const struct {
        int year, month, day, hour, minute, second;
        const char* ending;
    } rows[] = {
        {2014, 1, 1, 17, 30, 0, "TalvorLogin_zhang_3w_20140101_253000.dmp"},
        {2014, 1, 1, 0, 0, 0, "TalvorLogin_zhang_3w_20140101_080000.dmp"},
        {2026, 12, 31, 23, 59, 59, "TalvorLogin_zhang_3w_20261231_315959.dmp"},
    };
    for (const auto& r : rows) {
        std::tm utc{};
        // std::tm counts years from 1900 and months from 0, so January 2014 goes in as 114 and 0.
        utc.tm_year = r.year - 1900;
        utc.tm_mon = r.month - 1;
        utc.tm_mday = r.day;
        utc.tm_hour = r.hour;
        utc.tm_min = r.minute;
        utc.tm_sec = r.second;
        EXPECT_EQ(login::CrashDumpFileName("/opt/talvor", "TalvorLogin", "zhang", utc),
                  std::filesystem::path("/opt/talvor") / r.ending);
    }
}

class LoginSettingsTest : public login::test::TempFolderTest {};

// Loads twice from the same folder: first with no settings written, then with two keys set. The
// guest service is still unset on the second load and keeps its default, so each fallback is
// decided by its own key and not by whether the settings exist at all.
TEST_F(LoginSettingsTest, MissingKeysKeepTheirDefaults) {
    auto settings = login::loadLoginSettings(dir_);
    EXPECT_EQ(settings.dnsServers, login::kDefaultDnsServers);
    EXPECT_EQ(settings.guest.service, login::kDefaultGuestService);
    EXPECT_EQ(settings.guest.signingConstant.size(), 12u);

    const auto file = login::loginSettingsFile(dir_);
    ASSERT_TRUE(plat::sys::writePrivateProfileString(L"TalvorLogin", L"DnsServers", L"127.0.0.1:5353", file));
    ASSERT_TRUE(plat::sys::writePrivateProfileString(L"TalvorLogin", L"GuestSigningConstant", L"abcdefghijkl", file));
    settings = login::loadLoginSettings(dir_);
    EXPECT_EQ(settings.dnsServers, "127.0.0.1:5353");
    EXPECT_EQ(settings.guest.signingConstant, "abcdefghijkl");
    EXPECT_EQ(settings.guest.service, login::kDefaultGuestService);
}

}  // namespace
