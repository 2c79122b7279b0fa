/*
 * Checks how the launch argument is split into fields, which private cache folder follows from
 * them, how strictly numbers are read and how a crash report is named. The cache tests feed parsed
 * launch fields into `preparePrivateCache` and look at the real folders it leaves on disk. The
 * other tests work on values alone.
 */
#include "core/launch_text.h"

#include <filesystem>
#include <fstream>
#include <stdlib.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/startup_values.h"

namespace {

using browserhost::LaunchFields;
using browserhost::readLaunchArguments;

TEST(LaunchText, FieldsAndCacheFolders) {
    // The fields, split at ";", are the parent window, the URL, `engineOff`, the mode and the
    // folder name. A stop at a bad number does not affect the folder: "5;u;x;2;N" leaves the mode
    // at 0 although field 3 is 2, yet field 4 still gives "N". "L" is expected when field 4 is
    // missing, empty or not a plain path component, while "login" gives "room".
    struct Case {
        std::wstring argument;
        std::int64_t parent, engineOff, mode;
        std::size_t fieldCount;
        std::wstring url, cache;
    } const cases[] = {
        {L"--kmr=1234;http://a/;0;2", 1234, 0, 2, 4, L"http://a/", L"L"},
        {L"--kmr=77;http://a/;0;4;login", 77, 0, 4, 5, L"http://a/", L"room"},
        {L"--kmr=77;http://a/;0;0;W", 77, 0, 0, 5, L"http://a/", L"W"},
        {L"--kmr=77;http://a/;0;4", 77, 0, 4, 4, L"http://a/", L"L"},
        // Field 0 is not a number: nothing is read.
        {L"--kmr=12a;http://a/;0;2", 0, 0, 0, 4, L"http://a/", L"L"},
        // Reading stops at the first field that is not a number.
        {L"--kmr=5;u;x;2;N", 5, 0, 0, 5, L"u", L"N"},
        {L"--kmr=5;u;1; 3", 5, 1, 0, 4, L"u", L"L"},
        {L"--kmr=;u;0;2", 0, 0, 0, 4, L"u", L"L"},
        {L"--kmr=99999999999999999999;u;0;2", 0, 0, 0, 4, L"u", L"L"},
        // A URL with ";" is cut, its rest becoming further fields.
        {L"--kmr=5;http://a/?x=1;y=2;0;2", 5, 0, 0, 5, L"http://a/?x=1", L"2"},
        {L"--kmr=5;u;0;3;;", 5, 0, 3, 6, L"u", L"L"},
        // The folder name must stay one plain path component.
        {L"--kmr=5;u;0;0;../../etc", 5, 0, 0, 5, L"u", L"L"},
        {L"--kmr=5;u;0;0;..", 5, 0, 0, 5, L"u", L"L"},
        {L"--kmr=5;u;0;0;.", 5, 0, 0, 5, L"u", L"L"},
        {L"--kmr=5;u;0;0;a/b", 5, 0, 0, 5, L"u", L"L"},
        {L"--kmr=5;u;0;0;a\\b", 5, 0, 0, 5, L"u", L"L"},
        {L"--kmr=5;u;0;0;/abs", 5, 0, 0, 5, L"u", L"L"},
        {L"--kmr=5;u;0;0;", 5, 0, 0, 5, L"u", L"L"},
        {L"--kmr=5;u;0;0;登录..名", 5, 0, 0, 5, L"u", L"登录..名"},
    };
    for (const auto& c : cases) {
        const LaunchFields launch = readLaunchArguments({L"Qv3W", c.argument});
        // Narrows each character on its own, so the non-ASCII folder name is garbled in a
        // failure's trace; the checks themselves use the wide text.
        SCOPED_TRACE(std::string(c.argument.begin(), c.argument.end()));
        EXPECT_TRUE(launch.given);
        EXPECT_EQ(launch.parentWindow, c.parent);
        EXPECT_EQ(launch.engineOff, c.engineOff);
        EXPECT_EQ(launch.pageMode, c.mode);
        // Empty fields count as well: "5;u;0;3;;" has six, the last two of them empty.
        EXPECT_EQ(launch.fields.size(), c.fieldCount);
        EXPECT_EQ(launch.firstUrl(), c.url);
        EXPECT_EQ(browserhost::privateCacheFolderName(launch), c.cache);
    }
}

TEST(LaunchText, ArgumentsAndSwitches) {
    // The later "--kmr=" wins for both the window and the URL, and the unknown argument between
    // them does no harm.
    const LaunchFields twice = readLaunchArguments({L"Qv3W", L"--kmr=1;a;0;0", L"--other", L"--kmr=2;b;0;2"});
    EXPECT_EQ(twice.parentWindow, 2);
    EXPECT_EQ(twice.firstUrl(), L"b");

    // Without "--kmr=" the fields count as not given and the parent stays 0, but the channel is
    // still read.
    const LaunchFields engineChild = readLaunchArguments({L"Qv3W", L"--type=renderer", L"--channel=abc"});
    EXPECT_FALSE(engineChild.given);
    EXPECT_EQ(engineChild.channel, L"abc");
    EXPECT_EQ(engineChild.parentWindow, 0);

    // The prefix is case-sensitive.
    EXPECT_FALSE(readLaunchArguments({L"--KMR=1;a;0;0"}).given);
}

// The largest 64-bit number is accepted and the next one refused, not clamped. Signs other than a
// leading minus, spaces, fractions and hexadecimal are refused too.
TEST(LaunchText, StrictDecimal) {
    EXPECT_EQ(browserhost::strictDecimal(L"0"), 0);
    EXPECT_EQ(browserhost::strictDecimal(L"-7"), -7);
    EXPECT_EQ(browserhost::strictDecimal(L"9223372036854775807"), INT64_MAX);
    // This checks that no value came back, not that the value is zero; "0" above is a valid
    // result.
    for (const wchar_t* bad : {L"", L"-", L"+1", L" 1", L"1 ", L"1.0", L"0x10", L"9223372036854775808"})
        EXPECT_FALSE(browserhost::strictDecimal(bad)) << bad;
}

// Gives each test a new temporary root with the shared cache two levels below it, and removes the
// whole tree afterwards.
class PrivateCache : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "browserhost-cache-XXXXXX").string();
        // `mkdtemp` writes the chosen name over the X's in the string itself, so `root_` can be
        // taken from `pattern` only after the call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        shared_ = root_ / "talvor" / "cache";
        std::filesystem::create_directories(shared_);
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    static std::string read(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::filesystem::path root_, shared_;
};

TEST_F(PrivateCache, CookiesAreCopiedOverWhatIsThere) {
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the cache is prepared.
    std::ofstream(shared_ / "Cookies") << "shared";
    std::filesystem::create_directory(shared_ / "W");
    std::ofstream(shared_ / "W" / "Cookies") << "old";
    // The private folder and its cookie file both exist already; the shared file must still
    // replace the old one.
    const auto folder = browserhost::preparePrivateCache(shared_, readLaunchArguments({L"--kmr=1;u;0;0;W"}));
    EXPECT_EQ(folder, shared_ / "W");
    EXPECT_EQ(read(folder / "Cookies"), "shared");
}

TEST_F(PrivateCache, AMissingCookieFileOrEscapingNameIsHarmless) {
    // Joined to the shared folder, this name would lead to "x" directly under `root_`, which is
    // why that path is checked below. No shared cookie file exists here, and the fallback folder
    // must be created all the same.
    const auto folder = browserhost::preparePrivateCache(shared_, readLaunchArguments({L"--kmr=1;u;0;0;../../x"}));
    EXPECT_EQ(folder, shared_ / "L");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_FALSE(std::filesystem::exists(folder / "Cookies"));
    EXPECT_FALSE(std::filesystem::exists(root_ / "x"));
}

TEST(CrashReport, NamedByUserAndChinaHourWithoutWrap) {
    // 16:05 UTC is the first hour that reaches 24, and the date must not move on with it. The
    // 70-byte user name checks the cut to 63.
    struct Case {
        std::string user;
        int year, month, day, hour, minute, second;
        std::string name;
    } const cases[] = {
        {"trader", 2014, 11, 25, 23, 30, 15, "trader_cef3_3w_20141125_313015.dmp"},
        {"trader", 2014, 11, 25, 16, 5, 0, "trader_cef3_3w_20141125_240500.dmp"},
        {"u", 2026, 1, 2, 0, 0, 9, "u_cef3_3w_20260102_080009.dmp"},
        {std::string(70, 'n'), 2026, 1, 2, 3, 4, 5, std::string(63, 'n') + "_cef3_3w_20260102_110405.dmp"},
    };
    for (const Case& c : cases) {
        std::tm utc{};
        // The table holds calendar years and months, so the offsets that `crashReportFileName`
        // adds are taken off here.
        utc.tm_year = c.year - 1900;
        utc.tm_mon = c.month - 1;
        utc.tm_mday = c.day;
        utc.tm_hour = c.hour;
        utc.tm_min = c.minute;
        utc.tm_sec = c.second;
        EXPECT_EQ(browserhost::crashReportFileName(c.user, utc), c.name);
    }
}

}  // namespace
