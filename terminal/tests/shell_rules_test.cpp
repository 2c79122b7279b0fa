// The main program's small decisions: its command line, the user record for
// the data service, the frame's sizing zones and hit-testing, the page
// folder and the settings it reads.

#include <cstring>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "login/core/hand_over.h"
#include "terminal/shell/context_menus.h"
#include "terminal/shell/frame_rules.h"
#include "terminal/shell/launch.h"
#include "terminal/shell/specifically_edition.h"
#include "terminal/shell/talvor_doc.h"
#include "testkit/support/test_environment.h"
#include "text/text.h"
#include "ui/message_ids.h"

namespace {

using namespace shell;
namespace fs = std::filesystem;

// The number is read the way strtoll reads one: leading blanks and a sign are taken, reading stops
// at the first other character, and text with no leading number gives 0. A value too large for 64
// bits stops at INT64_MAX instead of wrapping.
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
    // The first row guards the width: 4294967300 is 2^32 + 4, so passing it through a 32-bit
    // integer would leave 4, another window's handle.
    for (const Row& r : rows) EXPECT_EQ(LauncherWindowFromArguments(r.arguments), r.expected) << r.arguments;
}

// The marker is searched as plain text, so it counts even when glued between other characters. The
// upper-case case works only while the marker holds at least one lower-case letter; otherwise both
// spellings would be equal.
TEST(LaunchTest, MarkerCountsAnywhereButOnlyInItsOwnCase) {
    const std::string marker = login::kLaunchMarker;
    std::string upper = marker;
    // toupper is undefined for negative values, which a plain char can hold, hence the step
    // through unsigned char.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(HasLaunchMarker(JoinCommandLine({"/opt/Talvor", "5", marker})));
    EXPECT_TRUE(HasLaunchMarker("/opt/Talvor glued" + marker + "text"));
    EXPECT_FALSE(HasLaunchMarker(JoinCommandLine({"/opt/Talvor", "5", upper})));
    EXPECT_FALSE(HasLaunchMarker("/opt/Talvor 5"));
    // The program path, the first element, is left out, so the result begins with the window
    // number that LauncherWindowFromArguments expects at the front.
    EXPECT_EQ(JoinArguments({"/opt/Talvor", "5", "m"}), "5 m");
}

// The record has fixed-size fields, and the two texts treat lack of room differently: a name is
// shortened, a cookie line is dropped whole.
TEST(LaunchTest, UserRecordCutsTheNameAtACharacterAndRefusesAnOverlongCookieLine) {
    TokenUser user{"张三", "LS1", "SN1"};
    stUserInfo info = MakeUserInfo(user);
    // The field holds GBK while TokenUser holds UTF-8, so the expected text is converted before
    // comparing.
    EXPECT_EQ(plat::text::readField(info.username), plat::text::utf8ToGbk("张三"));
    EXPECT_STREQ(info.cookie, "LoginStateCookie=LS1;SnapCookie=SN1;");

    // 40 two-byte characters do not fit in 63 bytes: 31 whole ones do.
    std::string longName;
    for (int i = 0; i < 40; ++i) longName += "张";
    user.name = longName;
    info = MakeUserInfo(user);
    // In GBK the 40 characters need 80 bytes. A cut at byte 63 would keep the first half of the
    // 32nd character, so the cut moves back to 31 * 2 = 62.
    EXPECT_EQ(std::strlen(info.username), 62u);
    EXPECT_TRUE(plat::text::isValidGbk(info.username));

    user.autoLoginCookie.assign(1000, 'a');
    info = MakeUserInfo(user);
    EXPECT_STREQ(info.cookie, "") << "a cut cookie would be wrong: none is handed on";
}

// The window spans 100..900 by 100..700. Where two edges are near, the corner wins over either
// edge, and 0 means no sizing zone, both well inside and outside the window.
TEST(FrameRulesTest, SizingZonesNearTheBorder) {
    const plat::Rect w{100, 100, 900, 700};
    struct Row {
        plat::Point p;
        int zone;
    };
    // The rows fix sample distances, not the exact border width: edges are tried 2 or 3 pixels
    // inside, corners 5 pixels inside on both axes, and 12 pixels is already too far.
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
    // In hexadecimal the two commands are 0xF001 and 0xF008, so the direction sits in the last
    // digit. Zone 0 has no direction and gives 0 instead of a command.
    EXPECT_EQ(SizeCommandOfZone(plat::HTLEFT), 61441);
    EXPECT_EQ(SizeCommandOfZone(plat::HTBOTTOMRIGHT), 61448);
    EXPECT_EQ(SizeCommandOfZone(0), 0);
}

// The border is tested before the band: the point (0, 0) lies in both and comes out as a corner.
// The band covers y up to 78, so y = 79 is the first client row.
TEST(FrameRulesTest, HitTestMovesByTheBandAndSizesByTheBorder) {
    const plat::Rect w{0, 0, 1000, 800};
    EXPECT_EQ(FrameHitTest(false, w, {500, 40}), plat::HTCAPTION);
    EXPECT_EQ(FrameHitTest(false, w, {500, 79}), plat::HTCLIENT);
    EXPECT_EQ(FrameHitTest(false, w, {0, 400}), plat::HTLEFT);
    EXPECT_EQ(FrameHitTest(false, w, {0, 0}), plat::HTTOPLEFT);
    // Points exactly on the right and bottom coordinates still count as border.
    EXPECT_EQ(FrameHitTest(false, w, {1000, 800}), plat::HTBOTTOMRIGHT);
    EXPECT_EQ(FrameHitTest(false, w, {500, 800}), plat::HTBOTTOM);
    // Maximised: no border, the band by screen position.
    EXPECT_EQ(FrameHitTest(true, w, {0, 400}), plat::HTCLIENT);
    EXPECT_EQ(FrameHitTest(true, w, {0, 78}), plat::HTCAPTION);
}

// There are two folders, split at 1024: widths up to and including it, even 800, use the 1024
// pages, and 1025 already takes the 1280 ones.
TEST(FrameRulesTest, PageFolderByScreenWidth) {
    EXPECT_EQ(PageFolder("/opt/t", 1024), fs::path("/opt/t/QvPage/1024"));
    EXPECT_EQ(PageFolder("/opt/t", 800), fs::path("/opt/t/QvPage/1024"));
    EXPECT_EQ(PageFolder("/opt/t", 1025), fs::path("/opt/t/QvPage/1280"));
}

// Gives each test its own empty folder, removed afterwards, so a file that a test has not written
// is truly missing and shows the reader's defaults.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testkit::testFolders().temp / "settings-test";
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // code under test opens the file. Writing a name again replaces its old content.
    void write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name) << text; }
    fs::path dir_;
};

// The stored number is not passed on as it stands: 7 reads as 1 while 3 is kept, and a missing key
// or a missing file gives 0.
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
    // The name is limited to 1023 bytes, so the 1500 written here lose their tail.
    EXPECT_EQ(ReadCloudReminder(dir_ / "QvCloudIndex.ini").indexName.size(), 1023u);
    EXPECT_EQ(ReadCloudReminder(dir_ / "missing.ini").flickering, 0);
}

// FrameSettings is a snapshot, so the file is read again after each write. With no file yet,
// exitChoice is -1, which stands for no answer stored and makes CloseAsks true.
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

// Only the final line ending is removed before the last line is taken. That is why "first\n\n"
// gives an empty key: its last line is the empty one, not "first".
TEST_F(SettingsTest, EditionKeyIsTheLastLineOfFromTxt) {
    struct Row {
        std::string text;
        std::string key;
    };
    // Written as byte escapes so that the file holds these double-byte characters whatever the
    // encoding of this source.
    const std::string gbkWord = "\xD7\xA8\xB0\xE6";  // two double-byte characters
    const Row rows[] = {
        {"vip\r\n", "vip"},
        {"first\nsecond\nlast", "last"},
        {"first\n\n", ""},
        {gbkWord + "\n", gbkWord},
        {std::string(300, 'k') + "\n", std::string(255, 'k')},
        // 254 single bytes, then a double-byte character that does not fit.
        {std::string(254, 'k') + gbkWord + "\n", std::string(254, 'k')},
    };
    // Keys stop at 255 bytes, never inside a character: 254 single bytes plus one double-byte
    // character would need 256, so that character is dropped and 254 remain.
    for (const Row& r : rows) {
        write("from.txt", r.text);
        EXPECT_EQ(ReadEditionKey(dir_ / "from.txt"), r.key) << r.text.substr(0, 20);
    }
    EXPECT_EQ(ReadEditionKey(dir_ / "missing.txt"), "");
}

// Each character becomes %u and four upper-case hexadecimal digits, plain letters included: A is
// 0x41 and gives %u0041.
TEST(FrameRulesTest, FeedbackTopicIsPercentUEscaped) {
    EXPECT_EQ(PercentUEscape(L"A新"), L"%u0041%u65B0");
    EXPECT_EQ(HelpPageAddress(L"http://h"), L"http://h/help/");
    const std::wstring feedback = FeedbackPageAddress(L"http://h");
    // rfind with position 0 is a starts-with test. It must hold before the next check, which
    // begins reading right after the prefix.
    ASSERT_EQ(feedback.rfind(L"http://h/topic.aspx?value=%u", 0), 0u) << plat::text::toUtf8(feedback);
    EXPECT_EQ(feedback.find_first_not_of(L"%u0123456789ABCDEF", std::wstring(L"http://h/topic.aspx?value=").size()),
              std::wstring::npos);
}

// The edition table is one shared object for the whole program, so it is reset both before each
// load and after each test; otherwise titles from one test would be found by the next.
class EditionTableTest : public SettingsTest {
protected:
    void TearDown() override {
        SpecificallyEdition::GetInstance().Reset();
        SettingsTest::TearDown();
    }
    // The sections go into the file unchecked, so a test can also pass broken XML. The count that
    // Load returns is kept in loaded_, as the function itself hands back the table.
    SpecificallyEdition& load(const std::string& sections) {
        write("product.xml", "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<sections>" + sections + "</sections>");
        SpecificallyEdition& table = SpecificallyEdition::GetInstance();
        table.Reset();
        loaded_ = table.Load((dir_ / "product.xml").string());
        return table;
    }
    // A null argument leaves the element out altogether, which is how tests build sections without
    // a tab or page. An empty logo is left out as well.
    static std::string section(const char* title, const char* id, const char* tab, const char* page,
                               const char* logo = "") {
        std::string s = "<section>";
        if (title) s += std::string("<title>") + title + "</title>";
        if (id) s += std::string("<productId>") + id + "</productId>";
        if (*logo) s += std::string("<logo>") + logo + "</logo>";
        if (tab) s += std::string("<tab>") + tab + "</tab>";
        if (page) s += std::string("<page>") + page + "</page>";
        return s + "</section>";
    }
    int loaded_ = 0;
};

TEST_F(EditionTableTest, TitlesInMapOrderAndTheFirstAcceptedIsCurrent) {
    // Four sections are accepted (B, A, B, E) but they make three entries, since the second B
    // overwrites the first. B stays current because it was accepted first, and its tab and logo
    // now come from the later section.
    SpecificallyEdition& t = load(section("B", "7", "tabB.lua", "b.pag", "logoB.png") + section("A", "12x", "tabA.lua", "a.pag") +
                                  section("C", "9", nullptr, "c.pag") + section("D", "9", "tabD.lua", nullptr) +
                                  section("B", "8", "tabB2.lua", "b2.pag", "logoB2.png") + section("E", "abc", "e.lua", "e.pag"));
    EXPECT_EQ(loaded_, 3) << "sections without tab or page are left out; a later title replaces an earlier one";
    EXPECT_EQ(t.GetTitle(0), "A");
    EXPECT_EQ(t.GetTitle(1), "B");
    EXPECT_EQ(t.GetTitle(2), "E");
    EXPECT_EQ(t.GetTitle(3), "");
    EXPECT_EQ(t.GetTitle(-1), "");
    EXPECT_EQ(t.GetCurrent(), "B");
    EXPECT_EQ(t.GetTab(), "tabB2.lua");
    EXPECT_EQ(t.GetLogo(), "logoB2.png");
    struct Row {
        const char* key;
        int product;
    };
    // Product ids are read as leading digits: "12x" gives 12 and "abc" gives 0. A key with no
    // entry gives 1, so 0 and 1 tell a bad id from an unknown title.
    for (const Row& r : {Row{"A", 12}, Row{"B", 8}, Row{"E", 0}, Row{"", 1}, Row{"Z", 1}})
        EXPECT_EQ(t.GetProductId(r.key), r.product) << r.key;
}

TEST_F(EditionTableTest, SelChoosesAndCommandsSwitchTheCurrentEdition) {
    SpecificallyEdition& t = load("<sel>Z</sel>" + section("A", "2", "a.lua", "a.pag", "la") + section("B", "3", "b.lua", "b.pag"));
    EXPECT_EQ(t.GetCurrent(), "Z") << "a sel naming no edition stays current";
    EXPECT_EQ(t.GetTab(), "");
    EXPECT_EQ(t.GetLogo(), "");
    // Commands are tied to positions in title order: 0 is A and 1 is B. Position 2 has no edition,
    // so its command selects nothing and the current name stays as it was.
    t.SetCommandId(0, 32855);
    t.SetCommandId(1, 32856);
    t.SetCommandId(2, 32857);
    EXPECT_FALSE(t.SelectByCommandId(32857));
    EXPECT_EQ(t.GetCurrent(), "Z");
    EXPECT_TRUE(t.SelectByCommandId(32855));
    EXPECT_EQ(t.GetTab(), "a.lua");
    EXPECT_EQ(t.GetLogo(), "la");
}

// A file that cannot be parsed and one that does not exist end alike: a count of 0, no current
// edition, and the product id for unknown titles.
TEST_F(EditionTableTest, MissingOrBrokenFileLeavesTheTableEmpty) {
    SpecificallyEdition& t = load("<section><title>A</title");
    EXPECT_EQ(loaded_, 0);
    EXPECT_EQ(t.GetCount(), 0);
    EXPECT_EQ(t.Load((dir_ / "none.xml").string()), 0);
    EXPECT_EQ(t.GetProductId("A"), 1);
    EXPECT_EQ(t.GetCurrent(), "");
}

TEST(DocTemplateTest, DescriptionFieldsByIndex) {
    struct Row {
        DocStringIndex index;
        const wchar_t* field;
    };
    const Row rows[] = {
        {DocStringIndex::windowTitle, L"Talvor"},       {DocStringIndex::docName, L""},
        {DocStringIndex::fileNewName, L"Talvor"},       {DocStringIndex::filterExt, L""},
        {DocStringIndex::regFileTypeId, L"Talvor.Document"}, {DocStringIndex::regFileTypeName, L"Talvor.Document"},
    };
    for (const Row& r : rows) EXPECT_EQ(DocString(kDocTemplateString, r.index), r.field) << static_cast<int>(r.index);
    // A string with fewer fields than the index asks for gives empty text, not an error.
    EXPECT_EQ(DocString(L"OnlyTitle", DocStringIndex::fileNewName), L"");
}

TEST(ContextMenusTest, TheEditMenuIsRegisteredUnderItsName) {
    ContextMenus menus = ContextMenus::Instance();
    EXPECT_FALSE(menus.Find(L"编辑x"));
    menus.RegisterProgramMenus();
    const auto edit = menus.Find(L"编辑");
    // Both assertions stop the test early, because the lines after them dereference the menu and
    // index its second item.
    ASSERT_TRUE(edit);
    ASSERT_EQ(edit->items().size(), 3u);
    EXPECT_EQ(edit->items()[1].id, 57634);
}

}  // namespace
