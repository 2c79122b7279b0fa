/*
 * Exercises loading an option file into a table, looking options up in it, turning a value into a
 * port, and making user folders. The fixture writes a config file to a temporary folder and loads
 * it into the table from GetAppOptionTable(), which GetAppOption() then reads. That table outlives
 * a test, so the fixture frees its entries afterwards. The port and folder tests need no table and
 * stand outside the fixture.
 */
#include "core/app_options.h"

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace {

class AppOptionsTest : public ::testing::Test {
protected:
    void TearDown() override { FreeAppOptionTable(GetAppOptionTable()); }

    // Returns what LoadAppOptions() returns: 1 after a good load, 0 after a failed one.
    int load(const std::string& body) {
        folder.write("imconfig.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config>" + body + "</Config>");
        return LoadAppOptions(L"imconfig.xml", folder.path(), GetAppOptionTable());
    }

    imtest::TempFolder folder;
};

TEST_F(AppOptionsTest, ReadsOptionsWithFirstOccurrenceWinning) {
    ASSERT_EQ(1, load(R"(<AppOption id="Port" option="9000"/>)"
                      R"(<AppOption id="Port" option="8001"/>)"
                      R"(<AppOption id="port" option="7000"/>)"
                      R"(<AppOption id="AccountDomain" option="qirvo.example"/>)"
                      R"(<Other id="ChatBoxUrl" option="x"/>)"
                      R"(<AppOption id="Empty" option=""/><AppOption id="Empty" option="late"/>)"
                      R"(<AppOption option="no id"/>)"
                      R"(<AppOption id="界面" option="中文值"/>)"));
    // Ids are case-sensitive: "Port" keeps 9000 over the later 8001, while "port" is a separate
    // entry holding 7000.
    EXPECT_EQ(L"9000", GetAppOption(L"Port"));
    EXPECT_EQ(9000, PortFromOption(GetAppOption(L"Port")));
    EXPECT_EQ(L"7000", GetAppOption(L"port"));
    EXPECT_EQ(L"qirvo.example", GetAppOption(L"AccountDomain"));
    EXPECT_EQ(L"", GetAppOption(L"ChatBoxUrl"));  // not an AppOption element
    EXPECT_EQ(L"", GetAppOption(L"Empty"));       // the first, empty value stays
    // An element without an id is filed under the empty id.
    EXPECT_EQ(L"no id", GetAppOption(L""));
    EXPECT_EQ(L"中文值", GetAppOption(L"界面"));
}

TEST_F(AppOptionsTest, FailedLoadLeavesTableEmpty) {
    ASSERT_EQ(1, load(R"(<AppOption id="Standalone" option="1"/>)"));
    EXPECT_EQ(L"1", GetAppOption(L"Standalone"));

    EXPECT_EQ(0, LoadAppOptions(L"missing.xml", folder.path(), GetAppOptionTable()));
    EXPECT_EQ(L"", GetAppOption(L"Standalone"));

    // Fills the table again, so that finding it empty below proves the broken file cleared it.
    load(R"(<AppOption id="Standalone" option="1"/>)");
    folder.write("broken.xml", "<Config><AppOption id=");
    EXPECT_EQ(0, LoadAppOptions(L"broken.xml", folder.path(), GetAppOptionTable()));
    EXPECT_TRUE(GetAppOptionTable()->entries.empty());

    EXPECT_EQ(0, LoadAppOptions(L"", folder.path(), GetAppOptionTable()));
    EXPECT_EQ(0, LoadAppOptions(L"imconfig.xml", "", GetAppOptionTable()));
}

TEST(AppOptionPort, FallsBackTo8000) {
    // Leading digits are enough, so "5222x" gives 5222; zero, negatives and numbers past 65535
    // give the default.
    const struct {
        std::wstring value;
        int port;
    } cases[] = {
        {L"9000", 9000}, {L"5222", 5222}, {L"", 8000},      {L"0", 8000},
        {L"abc", 8000},  {L"-5", 8000},   {L"99999", 8000}, {L"5222x", 5222},
    };
    for (const auto& c : cases) EXPECT_EQ(c.port, PortFromOption(c.value)) << std::string(c.value.begin(), c.value.end());
}

TEST(AppOptionFolders, TempFolderUnderUserFolderBothCreated) {
    imtest::TempFolder data;
    const auto temp = GetTempFolder(data.path(), L"alice");
    // The last, empty component stands for a trailing separator, which path comparison takes into
    // account.
    EXPECT_EQ(data.path() / "alice" / "temp" / "", temp);
    EXPECT_TRUE(std::filesystem::is_directory(data.path() / "alice"));
    EXPECT_TRUE(std::filesystem::is_directory(temp));
    EXPECT_EQ(data.path() / "alice" / "", GetUserFolder(data.path(), L"alice"));
}

TEST(AppOptionFolders, UserNamesThatAreNotOnePlainComponentGetNoFolder) {
    imtest::TempFolder data;
    // The explicit length 3 keeps the embedded NUL; without it the name would be plain "a".
    for (const std::wstring& name : std::initializer_list<std::wstring>{L"", L".", L"..", L"../x", L"a/b", L"a\\b", std::wstring(L"a\0b", 3)}) {
        EXPECT_TRUE(GetUserFolder(data.path(), name).empty());
        EXPECT_TRUE(GetTempFolder(data.path(), name).empty());
    }
    EXPECT_TRUE(std::filesystem::is_empty(data.path()));
    EXPECT_FALSE(GetTempFolder(data.path(), L"张三.li").empty());
}

}  // namespace
