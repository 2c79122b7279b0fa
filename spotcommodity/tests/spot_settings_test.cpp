/*
 * Checks how the order and login settings in spot.ini are read, normalised and written back, using
 * real files in a temporary folder. A test puts raw ini text in place with write(), reads it
 * through the spot:: functions, and compares the result with literal values. Where a test saves
 * settings, it looks at single keys with getPrivateProfileString, so a rule applied on writing is
 * seen apart from one applied on reading. The last test runs the demo writer and reads its file
 * back through the same functions.
 */
#include "settings/spot_settings.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "demo_settings.h"
#include "platform/system/ini_file.h"

namespace {

// Gives each test a folder of its own. SetUp creates the folder but no spot.ini, so a test that
// never calls write() sees a missing file.
class SpotSettings : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name make the path unique, so test processes running at the
        // same time cannot overwrite or delete each other's files.
        folder_ = std::filesystem::temp_directory_path() /
                  ("spot-settings-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
        file_ = folder_ / "spot.ini";
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    // The stream is a temporary: it truncates the old file, and it is closed at the end of the
    // statement, so the text is on disk before the next read.
    void write(const std::string& text) { std::ofstream(file_) << text; }

    std::filesystem::path folder_, file_;
};

TEST_F(SpotSettings, MissingFileGivesTheDefaults) {
    const auto s = spot::readOrderSettings(file_);
    EXPECT_EQ(s.default_ordernum, 1);
    EXPECT_EQ(s.name_ordertype, 1);
    EXPECT_EQ(s.makesure_open, 1);
    EXPECT_EQ(s.makesure_openfail, 1);
    EXPECT_EQ(s.close_mode, 1);
    EXPECT_EQ(s.server_type, 1);
    EXPECT_EQ(spot::readServerAddress(s.server_type, file_), "");
}

// Reading keeps a flag's raw number (5 stays 5); writing reduces it to 1 or 0. Keys outside the
// order settings, here remember_acc and the server list, must come through the save unchanged.
TEST_F(SpotSettings, FlagsAreWrittenAsOneOrZeroAndOtherKeysSurvive) {
    write("[system]\nmakesure_open=5\ndefault_ordernum=0\nremember_acc=1\n[network]\ncount=2\n1=127.0.0.1:9000\n");
    auto s = spot::readOrderSettings(file_);
    EXPECT_EQ(s.makesure_open, 5);
    EXPECT_EQ(s.default_ordernum, 0);
    // The text has no server_type, so the default 1 applies and picks the entry named 1 in
    // [network].
    EXPECT_EQ(spot::readServerAddress(s.server_type, file_), "127.0.0.1:9000");
    s.close_mode = 0;
    spot::writeOrderSettings(s, file_);
    EXPECT_EQ(plat::sys::getPrivateProfileString(L"system", L"makesure_open", L"", file_), L"1");
    EXPECT_EQ(plat::sys::getPrivateProfileString(L"system", L"default_ordernum", L"", file_), L"0");
    EXPECT_EQ(plat::sys::getPrivateProfileString(L"system", L"close_mode", L"", file_), L"0");
    EXPECT_EQ(plat::sys::getPrivateProfileString(L"system", L"remember_acc", L"", file_), L"1");
    EXPECT_EQ(plat::sys::getPrivateProfileString(L"network", L"1", L"", file_), L"127.0.0.1:9000");
}

TEST_F(SpotSettings, LongServerEntriesAreCutTo127Characters) {
    write("[network]\n1=" + std::string(200, 'h') + "\n");
    EXPECT_EQ(spot::readServerAddress(1, file_), std::string(127, 'h'));
}

// The remembered flag and the mask flag take any non-zero number as true (7 and 2 below), and an
// account in the file is ignored while remember_acc is 0.
TEST_F(SpotSettings, LoginSettingsReadTheAccountOnlyWhenRemembered) {
    struct Case {
        std::string file;
        bool remember, mask;
        std::wstring account;
        // The list has as many entries as count says, with an empty string for a missing number:
        // count=3 with entries 0 and 2 gives a:1, empty, c:3. Without a count there are two
        // entries, and count=0 gives none.
        std::vector<std::wstring> servers;
    } cases[] = {
        {"", false, false, L"", {L"", L""}},
        {"[system]\nremember_acc=0\naccount=801\n", false, false, L"", {L"", L""}},
        {"[system]\nremember_acc=7\nsave_acc=2\naccount=801\n[network]\ncount=3\n0=a:1\n2=c:3\n", true, true,
         L"801", {L"a:1", L"", L"c:3"}},
        {"[system]\nremember_acc=1\naccount=" + std::string(300, 'x') + "\n[network]\ncount=0\n", true, false,
         std::wstring(258, L'x'), {}},
    };
    for (const auto& c : cases) {
        // Removes the file of the case before, so that the case with no text runs against a
        // missing file.
        std::filesystem::remove(file_);
        if (!c.file.empty()) write(c.file);
        const auto s = spot::readLoginSettings(file_);
        EXPECT_EQ(s.remember_acc, c.remember) << c.file;
        EXPECT_EQ(s.save_acc, c.mask) << c.file;
        EXPECT_EQ(s.account, c.account) << c.file;
        EXPECT_EQ(s.servers, c.servers) << c.file;
    }
}

TEST_F(SpotSettings, LoginSettingsWriteFlagsAndForgetAnUnrememberedAccount) {
    write("[system]\naccount=801\nclose_mode=0\n[network]\ncount=2\n1=h:1\n");
    spot::LoginSettings s;
    s.remember_acc = false;
    s.save_acc = true;
    s.account = L"801";
    // A server type of 0 is kept as 0, while the 4 used further down is stored as 1.
    s.server_type = 0;
    spot::writeLoginSettings(s, file_);
    EXPECT_EQ(plat::sys::getPrivateProfileString(L"system", L"remember_acc", L"?", file_), L"0");
    EXPECT_EQ(plat::sys::getPrivateProfileString(L"system", L"save_acc", L"?", file_), L"1");
    EXPECT_EQ(plat::sys::getPrivateProfileString(L"system", L"account", L"?", file_), L"");
    EXPECT_EQ(plat::sys::getPrivateProfileString(L"system", L"server_type", L"?", file_), L"0");
    EXPECT_EQ(plat::sys::getPrivateProfileString(L"system", L"close_mode", L"?", file_), L"0");

    // The account goes to the file only with remember_acc set; the Chinese characters check that
    // the text survives the round trip through the file.
    s.remember_acc = true;
    s.server_type = 4;
    s.account = L"账户801";
    spot::writeLoginSettings(s, file_);
    EXPECT_EQ(spot::readLoginSettings(file_).account, L"账户801");
    EXPECT_EQ(plat::sys::getPrivateProfileString(L"system", L"server_type", L"?", file_), L"1");
    EXPECT_EQ(spot::readLoginSettings(file_).servers, (std::vector<std::wstring>{L"", L"h:1"}));
}

TEST_F(SpotSettings, DemoSettingsPointTheChosenServerAtTheDouble) {
    write("[system]\ndefault_ordernum=3\n");
    ASSERT_TRUE(testkit::spotx::writeDemoSettings(folder_, 17090));
    const auto file = folder_ / "trade" / "spot.ini";
    const auto s = spot::readOrderSettings(file);
    EXPECT_EQ(spot::readServerAddress(s.server_type, file), "127.0.0.1:17090");
    EXPECT_EQ(spot::readLoginSettings(file).servers, (std::vector<std::wstring>{L"127.0.0.1:17090", L"127.0.0.1:17090"}));
}

}  // namespace
