/*
 * Checks how an upgrade description is read into single values and two lists, and how the lists
 * are searched by version. One sample document serves both the lookups and the repeated Open;
 * small ones cover an odd number, missing elements and files that cannot be read.
 */
#include "upgrade_list.h"

#include "temp_folder.h"

namespace {

using UpgradeList = login::test::TempFolderTest;

// The package entries have differing element names (p, any, q), and all three count as packages.
// Two share version 7 and the last has no LastVersion, which the lookups below rely on.
const char kVersionXml[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><TalvorUpgrade>"
    "<AppPack>http://h/NewPack.7z</AppPack><CurrentAppVersion>9</CurrentAppVersion>"
    "<ConfigPack>http://h/configpack.7z</ConfigPack><CurrentConfigVersion>4</CurrentConfigVersion>"
    "<PackageList><p><LastVersion>7</LastVersion><CurrentConfigVersion>3</CurrentConfigVersion>"
    "<Pack>http://h/p7a.7z</Pack></p><any><LastVersion>7</LastVersion><Pack>http://h/p7b.7z</Pack>"
    "</any><q><Pack>http://h/p0.7z</Pack></q></PackageList>"
    "<ConfigList><c><LastVersion>3</LastVersion><Pack>http://h/c3.7z</Pack></c></ConfigList>"
    "</TalvorUpgrade>";

TEST_F(UpgradeList, ReadsScalarsAndEntriesInFileOrder) {
    CUpgradeList list;
    ASSERT_TRUE(list.Open(put("QvTemp/version.xml", kVersionXml)));
    EXPECT_EQ(list.GetAppPack(), "http://h/NewPack.7z");
    EXPECT_EQ(list.GetCurrentAppVersion(), 9);
    EXPECT_EQ(list.GetConfigPack(), "http://h/configpack.7z");
    EXPECT_EQ(list.GetCurrentConfigVersion(), 4);

    struct Case {
        int version;
        bool found;
        std::string pack;
        int config;
    };
    // Version 7 finds p7a, the earlier of its two entries. Version 0 finds the entry without a
    // LastVersion, whose missing config version reads as 0 too.
    const Case cases[] = {{7, true, "http://h/p7a.7z", 3},
                          {0, true, "http://h/p0.7z", 0},
                          {8, false, "", 0}};
    for (const auto& c : cases) {
        // A new object for each row, since a failed search is expected to leave the initial values
        // in it.
        stUpgradePackage p;
        EXPECT_EQ(list.FindPackage(c.version, p), c.found) << c.version;
        EXPECT_EQ(p.Pack, c.pack);
        EXPECT_EQ(p.CurrentConfigVersion, c.config);
    }
    stUpgradeConfig cfg;
    ASSERT_TRUE(list.FindConfig(3, cfg));
    EXPECT_EQ(cfg.Pack, "http://h/c3.7z");
    EXPECT_FALSE(list.FindConfig(4, cfg));
}

// The whole text has to be a number: "12b" gives 0, not its leading 12.
TEST_F(UpgradeList, VersionWithTrailingLettersReadsAsZero) {
    CUpgradeList list;
    ASSERT_TRUE(list.Open(put("v.xml", "<TalvorUpgrade><CurrentAppVersion>12b</CurrentAppVersion>"
                                       "</TalvorUpgrade>")));
    EXPECT_EQ(list.GetCurrentAppVersion(), 0);
    EXPECT_EQ(list.GetAppPack(), "");
    EXPECT_EQ(list.packageCount(), 0u);
}

// Open adds to the lists already held: 3 + 3 packages and 1 + 1 configs.
TEST_F(UpgradeList, OpenTwiceDoublesTheListsAndBadFileFails) {
    const auto path = put("v.xml", kVersionXml);
    CUpgradeList list;
    ASSERT_TRUE(list.Open(path));
    ASSERT_TRUE(list.Open(path));
    EXPECT_EQ(list.packageCount(), 6u);
    EXPECT_EQ(list.configCount(), 2u);

    CUpgradeList broken;
    EXPECT_FALSE(broken.Open(put("bad.xml", "<TalvorUpgrade><AppPack>")));
    EXPECT_FALSE(broken.Open(dir_ / "missing.xml"));
    EXPECT_EQ(broken.GetCurrentAppVersion(), 0);
}

}  // namespace
