#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/system/ini_file.h"
#include "settings/spot_settings.h"

namespace {

class SpotSettings : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("spot-settings-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
        file_ = folder_ / "spot.ini";
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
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

TEST_F(SpotSettings, FlagsAreWrittenAsOneOrZeroAndOtherKeysSurvive) {
    write("[system]\nmakesure_open=5\ndefault_ordernum=0\nremember_acc=1\n[network]\ncount=2\n1=127.0.0.1:9000\n");
    auto s = spot::readOrderSettings(file_);
    EXPECT_EQ(s.makesure_open, 5);
    EXPECT_EQ(s.default_ordernum, 0);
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

}  // namespace
