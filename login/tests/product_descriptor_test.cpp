/*
 * Checks the XML product descriptor: which defaults apply without a usable file, how element text
 * is turned into values, and how setters change the file. Getters answer from what Open or Reload
 * last read and give text in GBK, while setters write to the file on disk and leave the loaded
 * values as they are. A caller that wants to see its own change must therefore reload. The last
 * test reads the descriptor installed with the program instead of one written to the temp folder.
 */
#include "product_descriptor.h"

#include <cstdlib>

#include "login_log.h"
#include "temp_folder.h"

namespace {

using Descriptor = login::test::TempFolderTest;

// The title is given as UTF-8 bytes to match the declared encoding. There is no LastVersion
// element, which the test of SetLastVersion relies on.
const char kTenKeys[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TalvorUpdate>"
    "<Version>http://h/version.xml</Version><CurrentVersion>5</CurrentVersion>"
    "<CurrentConfigVersion>3</CurrentConfigVersion><Reboot>0</Reboot>"
    "<DataVersion>http://h/dv</DataVersion><Data>http://h/d.zip</Data>"
    "<IncData>http://h/i.zip</IncData><Login>login/login.xml</Login>"
    "<Passport>http://h/passport</Passport><Title>\xE6\x96\xB0Zerl \xE8\xA1\x8C\xE6\x83\x85</Title>"
    "</TalvorUpdate>";

TEST_F(Descriptor, MissingFileGivesDefaults) {
    CProductDescriptor d;
    // Open reports the missing file, yet the object stays usable: the title and the two
    // backgrounds have defaults of their own, the other texts are empty.
    EXPECT_FALSE(d.Open(dir_ / "talvor.xml"));
    EXPECT_EQ(d.GetTitle(), WideToAnsi(L"新Zerl"));
    EXPECT_EQ(d.GetBkgndLogin(), "bg-login.gif");
    EXPECT_EQ(d.GetBkgndUpdate(), "bg-update.gif");
    for (const auto& value : {d.GetVersion(), d.GetCurrentVersion(), d.GetCurrentConfigVersion(),
                              d.GetDataVersion(), d.GetData(), d.GetIncData(), d.GetJsonData(),
                              d.GetLogin(), d.GetPassport(), d.GetThirdPassport(),
                              d.GetQqAuthorize(), d.GetSinaAuthorize(), d.GetThirdHelp(),
                              d.GetRegUser(), d.GetFindPwd(), d.GetCompany()})
        EXPECT_EQ(value, "");
    EXPECT_FALSE(d.IsReboot());
}

TEST_F(Descriptor, RebootIsAPositiveInteger) {
    // Text that is not a number counts as no reboot, and so does a negative number; 2 shows that
    // the value need not be exactly 1.
    const std::pair<const char*, bool> cases[] = {{"0", false}, {"-1", false}, {"2", true},
                                                  {"x", false}, {"1", true}};
    for (const auto& [text, expected] : cases) {
        const auto path = put("talvor.xml", std::string("<TalvorUpdate><Reboot>") + text +
                                                "</Reboot></TalvorUpdate>");
        CProductDescriptor d;
        ASSERT_TRUE(d.Open(path));
        EXPECT_EQ(d.IsReboot(), expected) << text;
    }
}

TEST_F(Descriptor, EmptyElementIsEmptyNotDefaultAndBlanksAreKept) {
    // An element that is present but empty overrides the default, so Title becomes "" and not the
    // built-in name. Blanks around a value belong to it.
    const auto path = put("talvor.xml",
                          "<TalvorUpdate><Title/><bkgnd_login> a.gif </bkgnd_login></TalvorUpdate>");
    CProductDescriptor d;
    ASSERT_TRUE(d.Open(path));
    EXPECT_EQ(d.GetTitle(), "");
    EXPECT_EQ(d.GetBkgndLogin(), " a.gif ");
}

TEST_F(Descriptor, ChineseTitleComesBackInGbk) {
    CProductDescriptor d;
    ASSERT_TRUE(d.Open(put("talvor.xml", kTenKeys)));
    EXPECT_EQ(d.GetTitle(), WideToAnsi(L"新Zerl 行情"));
    EXPECT_EQ(d.GetPassport(), "http://h/passport");
}

TEST_F(Descriptor, SetterRewritesFileButGettersWaitForReload) {
    const auto path = put("talvor.xml", kTenKeys);
    CProductDescriptor d;
    ASSERT_TRUE(d.Open(path));
    ASSERT_TRUE(d.SetCurrentVersion("7"));
    // The file already says 7 here; only the loaded copy still says 5.
    EXPECT_EQ(d.GetCurrentVersion(), "5");

    CProductDescriptor fresh;
    ASSERT_TRUE(fresh.Open(path));
    EXPECT_EQ(fresh.GetCurrentVersion(), "7");
    // The title went from UTF-8 to GBK on loading. Equality after the rewrite shows that saving
    // did not damage the Chinese text.
    EXPECT_EQ(fresh.GetTitle(), d.GetTitle());
    EXPECT_EQ(fresh.GetIncData(), "http://h/i.zip");
    EXPECT_NE(read(path).find("encoding=\"utf-8\""), std::string::npos);

    ASSERT_TRUE(d.Reload(path));
    EXPECT_EQ(d.GetCurrentVersion(), "7");
}

TEST_F(Descriptor, SetLastVersionAddsTheElement) {
    const auto path = put("talvor.xml", kTenKeys);
    CProductDescriptor d;
    ASSERT_TRUE(d.Open(path));
    ASSERT_TRUE(d.SetLastVersion("5"));
    EXPECT_NE(read(path).find("<LastVersion>5</LastVersion>"), std::string::npos);
    // A second setter on the same object must build on the first one's change, or it would write
    // the file back without LastVersion.
    ASSERT_TRUE(d.SetCurrentConfigVersion("4"));
    EXPECT_NE(read(path).find("<LastVersion>5</LastVersion>"), std::string::npos);
    EXPECT_NE(read(path).find("<CurrentConfigVersion>4</CurrentConfigVersion>"), std::string::npos);
}

TEST_F(Descriptor, SetterAfterMissingOpenFailsAndCreatesNothing) {
    CProductDescriptor d;
    d.Open(dir_ / "talvor.xml");
    // With no file loaded there is nothing to change, and the setter must not leave behind a
    // descriptor holding a single element.
    EXPECT_FALSE(d.SetCurrentVersion("7"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "talvor.xml"));
}

TEST_F(Descriptor, MalformedFileFailsAndKeepsDefaults) {
    CProductDescriptor d;
    // The closing tag is cut off. Title was complete before the break, but a file that does not
    // parse contributes no value, so the default title stays.
    EXPECT_FALSE(d.Open(put("talvor.xml", "<TalvorUpdate><Title>x</TalvorUpd")));
    EXPECT_EQ(d.GetTitle(), WideToAnsi(L"新Zerl"));
}

TEST(DemoDescriptor, InstalledCopyNamesEveryService) {
    // The test needs this variable to name the folder of the built programs. The assertion also
    // keeps a null pointer from reaching the path constructor below.
    const char* bin = std::getenv("TALVOR_TEST_BIN");
    ASSERT_NE(bin, nullptr);
    CProductDescriptor d;
    ASSERT_TRUE(d.Open(std::filesystem::path(bin) / "talvor.xml"));
    EXPECT_EQ(d.GetTitle(), WideToAnsi(L"新Zerl"));
    EXPECT_EQ(d.GetLogin(), "login/login.xml");
    for (const auto& url : {d.GetVersion(), d.GetDataVersion(), d.GetData(), d.GetIncData(),
                            d.GetPassport(), d.GetThirdPassport()})
        EXPECT_EQ(url.rfind("http://", 0), 0u) << url;
    EXPECT_FALSE(d.IsReboot());
}

}  // namespace
