// The software update against the test web host: the upgrade list, the
// incremental program package, its installation and the configuration
// package that follows, with real 7za packages.
#include "http_client.h"
#include "package_workers.h"
#include "product_descriptor.h"
#include "temp_folder.h"
#include "testkit/httpd/login_routes.h"

namespace {

// Sets up one installation at program 5 and configuration 2, and a web host whose list offers
// program 6 and configuration 4. The tests then choose, download and install packages as separate
// steps, and read the result back from the files.
class SoftwareUpdateTest : public login::test::TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        // The contents name the version they stand for, so reading a file after an installation
        // tells which package it came from.
        put("pkg/inc/Talvor", "program 6");
        put("pkg/inc/Data/new.db", "db 6");
        put("pkg/cfg/sys/talvor.ini", "config 4");
        ASSERT_TRUE(testkit::makeSevenZipPackage((dir_ / "pkg/inc").string(), {"Talvor", "Data"},
                                                 (dir_ / "pkg/inc.7z").string()));
        ASSERT_TRUE(testkit::makeSevenZipPackage((dir_ / "pkg/cfg").string(), {"sys"},
                                                 (dir_ / "pkg/cfg.7z").string()));
        testkit::LoginRoutes routes;
        // Only the two patches are served. The list also names full.7z and fullcfg.7z, but the
        // tests look at those addresses without downloading them.
        routes.addFile("inc.7z", {read(dir_ / "pkg/inc.7z"), 1700000000});
        routes.addFile("cfg.7z", {read(dir_ / "pkg/cfg.7z"), 1700000000});
        routes.addRoutes(server_);
        ASSERT_TRUE(server_.start());
        // The list can be put together only now, because the packages' addresses depend on the
        // server that has just been started.
        const std::string base = server_.baseUrl() + "/files/";
        // The patch entry brings configuration 3; the list's newest is 4.
        versionXml_ = "<TalvorUpgrade><AppPack>" + base + "full.7z</AppPack>"
                      "<CurrentAppVersion>6</CurrentAppVersion><ConfigPack>" + base +
                      "fullcfg.7z</ConfigPack><CurrentConfigVersion>4</CurrentConfigVersion>"
                      "<PackageList><p><LastVersion>5</LastVersion><CurrentConfigVersion>3"
                      "</CurrentConfigVersion><Pack>" + base + "inc.7z</Pack></p></PackageList>"
                      "<ConfigList><c><LastVersion>3</LastVersion><Pack>" + base +
                      "cfg.7z</Pack></c></ConfigList></TalvorUpgrade>";
        // Configuration 2 differs from both 3 and 4, so the value found after an installation
        // shows which source wrote it.
        put("install/talvor.xml",
            "<TalvorUpdate><CurrentVersion>5</CurrentVersion><CurrentConfigVersion>2"
            "</CurrentConfigVersion><Login>login/login.xml</Login></TalvorUpdate>");
        put("install/Talvor", "program 5");
        // The 9 is there to be reset: installing the program package must bring it to 0 while user
        // u stays in the list.
        put("install/login/login.xml",
            "<logininfolist><logininfo><users><username>u</username><password>p</password>"
            "</users></logininfo><currentuser>u</currentuser><currentconfigver>9"
            "</currentconfigver><autologin>1</autologin></logininfolist>");
        // Packages are downloaded to this folder, so it has to exist before the first download.
        std::filesystem::create_directories(dir_ / "install/QvTemp");
    }

    // A member, so that the server keeps running through the test body and its downloads after
    // SetUp has returned.
    testkit::HttpServer server_;
    std::string versionXml_;
};

TEST_F(SoftwareUpdateTest, ProgramThenConfigurationPackageAreInstalled) {
    const auto install = dir_ / "install";
    put("install/QvTemp/version.xml", versionXml_);
    CUpgradeList list;
    ASSERT_TRUE(list.Open(install / "QvTemp/version.xml"));
    CProductDescriptor descriptor;
    descriptor.Open(install / "talvor.xml");
    const int installed = std::stoi(descriptor.GetCurrentVersion());
    ASSERT_GT(list.GetCurrentAppVersion(), installed);

    // Installed version 5 equals the LastVersion of the list's patch entry, so the incremental
    // package is chosen over the full one.
    const std::string url = login::programPackageUrl(list, installed);
    EXPECT_NE(url.find("inc.7z"), std::string::npos);
    const stHttpConnection direct;
    ASSERT_EQ(HttpDownloadFile(url, direct, (install / "QvTemp/NewPack.7z").string(), true, nullptr,
                               false),
              HTTP_OK);

    CLoginList logins;
    logins.Open(install / "login/login.xml");
    // The job keeps a plain pointer to logins, which therefore has to outlive it.
    login::InstallJob job{install, install / "QvTemp/NewPack.7z", &logins, "login/login.xml", {}};
    std::filesystem::path target;
    // Carries out the whole step: unpack, move over the installation, write the new versions and
    // reset the login list. The folder that was used comes back in target.
    ASSERT_TRUE(login::InstallProgramPackage(job, list, installed, target));
    EXPECT_EQ(target, install);
    EXPECT_EQ(read(install / "Talvor"), "program 6");
    EXPECT_EQ(read(install / "Data/new.db"), "db 6");
    // The installation wrote talvor.xml on disk; this descriptor still holds the values from
    // before, 5 and 2.
    ASSERT_TRUE(descriptor.Reload(install / "talvor.xml"));
    EXPECT_EQ(descriptor.GetCurrentVersion(), "6");
    // Program 6 is the list's version, but configuration 3 comes from the patch entry and not from
    // the list's newest, 4. LastVersion records the 5 that was replaced. Writing 4 here would hide
    // that the configuration patch is still due.
    EXPECT_EQ(descriptor.GetCurrentConfigVersion(), "3");
    EXPECT_NE(read(install / "talvor.xml").find("<LastVersion>5</LastVersion>"), std::string::npos);
    // Read from disk into a new list, so that the check covers what was saved and not just the
    // copy in memory.
    CLoginList reread;
    reread.Open(install / "login/login.xml");
    EXPECT_EQ(reread.GetCurrentConfigVer(), 0);
    EXPECT_TRUE(reread.HasUser("u"));

    // Configuration 3 is below the list's 4: its patch follows.
    const int installedConfig = std::stoi(descriptor.GetCurrentConfigVersion());
    ASSERT_LT(installedConfig, list.GetCurrentConfigVersion());
    // The same rule as for the program: configuration 3 matches the LastVersion of the
    // configuration entry, so its patch is taken.
    const std::string cfgUrl = login::configPackageUrl(list, installedConfig);
    EXPECT_NE(cfgUrl.find("cfg.7z"), std::string::npos);
    ASSERT_EQ(HttpDownloadFile(cfgUrl, direct, (install / "QvTemp/configpack.7z").string(), true,
                               nullptr, false),
              HTTP_OK);
    // Only the package changes; folder and login list are used again.
    job.package = install / "QvTemp/configpack.7z";
    // The version to record is passed in by the caller: 3 becomes 4, and the program's version
    // stays at 6.
    ASSERT_TRUE(login::InstallConfigPackage(job, list.GetCurrentConfigVersion()));
    EXPECT_EQ(read(install / "sys/talvor.ini"), "config 4");
    descriptor.Reload(install / "talvor.xml");
    EXPECT_EQ(descriptor.GetCurrentConfigVersion(), "4");
    EXPECT_EQ(descriptor.GetCurrentVersion(), "6");
}

TEST_F(SoftwareUpdateTest, FailedMoveWritesNoVersions) {
    const auto install = dir_ / "install";
    put("install/QvTemp/version.xml", versionXml_);
    CUpgradeList list;
    list.Open(install / "QvTemp/version.xml");
    ASSERT_EQ(HttpDownloadFile(login::programPackageUrl(list, 5), stHttpConnection{},
                               (install / "QvTemp/NewPack.7z").string(), true, nullptr, false),
              HTTP_OK);
    // The package holds a folder Data, which cannot be made while a file has that name, so the
    // move fails.
    put("install/Data", "a file where the package has a folder");
    // No login list is given; the job takes a null pointer here.
    login::InstallJob job{install, install / "QvTemp/NewPack.7z", nullptr, "login/login.xml", {}};
    std::filesystem::path target;
    EXPECT_FALSE(login::InstallProgramPackage(job, list, 5, target));
    CProductDescriptor descriptor;
    descriptor.Open(install / "talvor.xml");
    // Versions are written only after a successful move. With 5 still recorded, a later comparison
    // with the list's 6 finds the update due again.
    EXPECT_EQ(descriptor.GetCurrentVersion(), "5");
}

TEST(ProgramTarget, FormerProductFolderMovesBesideIt) {
    // An ordinary folder is its own target. Only the former product's folder is redirected, to a
    // new one under the same parent: /opt/QirvoOstrel2 becomes /opt/Qirvo/新Zerl, written here as
    // UTF-8 bytes.
    EXPECT_EQ(login::programTargetFolder("/opt/talvor"), "/opt/talvor");
    EXPECT_EQ(login::programTargetFolder("/opt/QirvoOstrel2"), "/opt/Qirvo/\xE6\x96\xB0Zerl");
}

TEST_F(SoftwareUpdateTest, PackageChoiceFollowsTheList) {
    put("v.xml", versionXml_);
    CUpgradeList list;
    list.Open(dir_ / "v.xml");
    // A patch fits only the exact version in its LastVersion: program 5 and configuration 3 have
    // one. Program 0 and configuration 1 have no entry and fall back to the full packages.
    EXPECT_NE(login::programPackageUrl(list, 5).find("inc.7z"), std::string::npos);
    EXPECT_NE(login::programPackageUrl(list, 0).find("full.7z"), std::string::npos);
    EXPECT_NE(login::configPackageUrl(list, 3).find("cfg.7z"), std::string::npos);
    EXPECT_NE(login::configPackageUrl(list, 1).find("fullcfg.7z"), std::string::npos);
}

}  // namespace
