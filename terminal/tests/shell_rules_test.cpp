// The main program's small decisions: its command line, the user record for
// the data service, the frame's sizing zones and hit-testing, the page
// folder and the settings it reads.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "login/core/hand_over.h"
#include "terminal/shell/frame_rules.h"
#include "terminal/shell/launch.h"
#include "testkit/support/test_environment.h"
#include "text/text.h"
#include "ui/message_ids.h"

namespace {

using namespace shell;
namespace fs = std::filesystem;

TEST(LaunchTest, LauncherWindowIsTheLeadingDecimalOfTheArguments) {
    struct Row {
        const char* arguments;
        plat::Handle expected;
    };
    const Row rows[] = {
        {"4294967300 3f6c", 4294967300u},  // a full handle, beyond 32 bits
        {"   12abc", 12},
        {"+7 x", 7},
        {"-1 x", static_cast<plat::Handle>(-1)},
        {"x12", 0},
        {"", 0},
        {"99999999999999999999999", static_cast<plat::Handle>(INT64_MAX)},
    };
    for (const Row& r : rows) EXPECT_EQ(LauncherWindowFromArguments(r.arguments), r.expected) << r.arguments;
}

TEST(LaunchTest, MarkerCountsAnywhereButOnlyInItsOwnCase) {
    const std::string marker = login::kLaunchMarker;
    std::string upper = marker;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(HasLaunchMarker(JoinCommandLine({"/opt/Talvor", "5", marker})));
    EXPECT_TRUE(HasLaunchMarker("/opt/Talvor glued" + marker + "text"));
    EXPECT_FALSE(HasLaunchMarker(JoinCommandLine({"/opt/Talvor", "5", upper})));
    EXPECT_FALSE(HasLaunchMarker("/opt/Talvor 5"));
    EXPECT_EQ(JoinArguments({"/opt/Talvor", "5", "m"}), "5 m");
}

TEST(LaunchTest, UserRecordCutsTheNameAtACharacterAndRefusesAnOverlongCookieLine) {
    TokenUser user{"张三", "LS1", "SN1"};
    stUserInfo info = MakeUserInfo(user);
    EXPECT_EQ(plat::text::readField(info.username), plat::text::utf8ToGbk("张三"));
    EXPECT_STREQ(info.cookie, "LoginStateCookie=LS1;SnapCookie=SN1;");

    // 40 two-byte characters do not fit in 63 bytes: 31 whole ones do.
    std::string longName;
    for (int i = 0; i < 40; ++i) longName += "张";
    user.name = longName;
    info = MakeUserInfo(user);
    EXPECT_EQ(std::strlen(info.username), 62u);
    EXPECT_TRUE(plat::text::isValidGbk(info.username));

    user.autoLoginCookie.assign(1000, 'a');
    info = MakeUserInfo(user);
    EXPECT_STREQ(info.cookie, "") << "a cut cookie would be wrong: none is handed on";
}

TEST(FrameRulesTest, SizingZonesNearTheBorder) {
    const plat::Rect w{100, 100, 900, 700};
    struct Row {
        plat::Point p;
        int zone;
    };
    const Row rows[] = {
        {{102, 400}, plat::HTLEFT},         // 2 pixels inside the left edge
        {{898, 400}, plat::HTRIGHT},
        {{500, 103}, plat::HTTOP},
        {{500, 698}, plat::HTBOTTOM},
        {{105, 105}, plat::HTTOPLEFT},      // 5 pixels inside the corner
        {{895, 105}, plat::HTTOPRIGHT},
        {{105, 695}, plat::HTBOTTOMLEFT},
        {{895, 695}, plat::HTBOTTOMRIGHT},
        {{112, 112}, 0},                    // 12 pixels inside: the arrow
        {{500, 400}, 0},
        {{50, 400}, 0},                     // outside the window
    };
    for (const Row& r : rows) EXPECT_EQ(ResizeZoneAt(w, r.p), r.zone) << r.p.x << "," << r.p.y;
    EXPECT_EQ(SizeCommandOfZone(plat::HTLEFT), 61441);
    EXPECT_EQ(SizeCommandOfZone(plat::HTBOTTOMRIGHT), 61448);
    EXPECT_EQ(SizeCommandOfZone(0), 0);
}

TEST(FrameRulesTest, HitTestMovesByTheBandAndSizesByTheBorder) {
    const plat::Rect w{0, 0, 1000, 800};
    EXPECT_EQ(FrameHitTest(false, w, {500, 40}), plat::HTCAPTION);
    EXPECT_EQ(FrameHitTest(false, w, {500, 79}), plat::HTCLIENT);
    EXPECT_EQ(FrameHitTest(false, w, {0, 400}), plat::HTLEFT);
    EXPECT_EQ(FrameHitTest(false, w, {0, 0}), plat::HTTOPLEFT);
    EXPECT_EQ(FrameHitTest(false, w, {1000, 800}), plat::HTBOTTOMRIGHT);
    EXPECT_EQ(FrameHitTest(false, w, {500, 800}), plat::HTBOTTOM);
    // Maximised: no border, the band by screen position.
    EXPECT_EQ(FrameHitTest(true, w, {0, 400}), plat::HTCLIENT);
    EXPECT_EQ(FrameHitTest(true, w, {0, 78}), plat::HTCAPTION);
}

TEST(FrameRulesTest, PageFolderByScreenWidth) {
    EXPECT_EQ(PageFolder("/opt/t", 1024), fs::path("/opt/t/QvPage/1024"));
    EXPECT_EQ(PageFolder("/opt/t", 800), fs::path("/opt/t/QvPage/1024"));
    EXPECT_EQ(PageFolder("/opt/t", 1025), fs::path("/opt/t/QvPage/1280"));
}

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testkit::testFolders().temp / "settings-test";
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    void write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name) << text; }
    fs::path dir_;
};

TEST_F(SettingsTest, CloudReminderReadsFlickeringAndCutsTheName) {
    struct Row {
        const char* text;
        int flickering;
        std::size_t nameLength;
    };
    const std::string longName(1500, 'N');
    const Row rows[] = {
        {"[CloudIndex]\nFlickering=7\nIndexName=MACD\n", 1, 4},
        {"[CloudIndex]\nFlickering=3\nIndexName=MACD\n", 3, 4},
        {"[CloudIndex]\nIndexName=\n", 0, 0},
    };
    for (const Row& r : rows) {
        write("QvCloudIndex.ini", r.text);
        const CloudReminder c = ReadCloudReminder(dir_ / "QvCloudIndex.ini");
        EXPECT_EQ(c.flickering, r.flickering) << r.text;
        EXPECT_EQ(c.indexName.size(), r.nameLength) << r.text;
    }
    write("QvCloudIndex.ini", "[CloudIndex]\nIndexName=" + longName + "\n");
    EXPECT_EQ(ReadCloudReminder(dir_ / "QvCloudIndex.ini").indexName.size(), 1023u);
    EXPECT_EQ(ReadCloudReminder(dir_ / "missing.ini").flickering, 0);
}

TEST_F(SettingsTest, ExitQuestionFollowsTheStoredAnswers) {
    const fs::path ini = dir_ / "talvor.ini";
    FrameSettings s = ReadFrameSettings(ini);
    EXPECT_FALSE(s.exitToHide);
    EXPECT_FALSE(s.news);
    EXPECT_EQ(s.exitChoice, -1);
    EXPECT_TRUE(CloseAsks(s)) << "the first close asks";

    WriteExitSettings(ini, false, true);
    s = ReadFrameSettings(ini);
    EXPECT_EQ(s.exitChoice, 0);
    EXPECT_EQ(s.notShow, 1);
    EXPECT_FALSE(CloseAsks(s)) << "bExit 0 and bNotShow 1 never ask";

    WriteTraySettings(ini, true, true);
    s = ReadFrameSettings(ini);
    EXPECT_TRUE(s.exitToHide);
    EXPECT_TRUE(s.news);
}

}  // namespace
