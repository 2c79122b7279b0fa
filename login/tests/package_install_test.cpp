/*
 * Checks how a 7z package gets from archive to installation. The archive's listing is parsed into
 * entries, entries that could write outside the target folder are refused, the rest is unpacked to
 * a folder of its own, and MoveTree carries that tree over the installation. Files that could not
 * be replaced are collected by MoveTree, then backed up and moved in by two further calls, in that
 * order. The fixture packs real archives with 7za, so that program must be installed.
 */
#include "package_install.h"

#include <sys/stat.h>
#include <unistd.h>

#include "system/system.h"
#include "temp_folder.h"

namespace {

using login::PackageEntry;

TEST(PackageListing, ReadsEntriesAfterTheArchiveBlock) {
    // The first "Path =" line describes the archive itself. Entries begin only after the long row
    // of dashes, so p.7z must not show up among them.
    const std::string listing =
        "Listing archive: p.7z\n\n--\nPath = p.7z\nType = 7z\n\n----------\n"
        "Path = sub\nAttributes = D drwxr-xr-x\n\nPath = sub/a.txt\nAttributes = A -rw-r--r--\n";
    const auto entries = login::parsePackageListing(listing);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].path, "sub");
    EXPECT_EQ(entries[1].path, "sub/a.txt");
    EXPECT_EQ(entries[1].attributes, "A -rw-r--r--");
}

TEST(PackageListing, RefusesEntriesThatLeaveTheFolder) {
    struct Case {
        PackageEntry entry;
        bool refused;
    };
    // Two dots are refused only as a whole path component, so "a..b.db" passes while
    // "Data/../../x" does not. A backslash separates components as well, a mode that starts with l
    // marks a link, and an empty path is refused.
    const Case cases[] = {
        {{"Talvor", "A -rwxr-xr-x"}, false},
        {{"Data/a..b.db", "A -rw-r--r--"}, false},
        {{"/etc/cron.d/x", "A -rw-r--r--"}, true},
        {{"../outside", "A -rw-r--r--"}, true},
        {{"Data/../../x", "A -rw-r--r--"}, true},
        {{"..\\win", "A"}, true},
        {{"link", "A lrwxrwxrwx"}, true},
        {{"", "A"}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(!login::refusedEntry({c.entry}).empty(), c.refused) << c.entry.path;
}

class PackageInstall : public login::test::TempFolderTest {
protected:
    // Packs the files of `folder` (relative names) into `archive` with 7za.
    bool pack(const std::filesystem::path& folder, const std::filesystem::path& archive,
              std::vector<std::string> names) {
        // The names are resolved in `folder`, which is the working directory of the run, so the
        // archive holds "Data/static.db" without any leading folder.
        std::vector<std::string> argv{"7za", "a", "-bd", archive.string()};
        argv.insert(argv.end(), names.begin(), names.end());
        const auto r = plat::sys::runAndWait(argv, std::chrono::seconds(60), folder, "/dev/null");
        // The exit code counts only if 7za ended within its 60 seconds.
        return r.finished && r.exitCode == 0;
    }
};

TEST_F(PackageInstall, UnpacksAndMovesOverTheInstallationKeepingItsLog) {
    put("src/Talvor", "new program");
    put("src/Data/static.db", "new data");
    // The package brings a log of its own to show that the installed one survives the move.
    put("src/talvor.log", "package log");
    ASSERT_TRUE(pack(dir_ / "src", dir_ / "QvTemp/NewPack.7z", {"Talvor", "Data", "talvor.log"}));
    put("install/Talvor", "old program");
    put("install/talvor.log", "my log");
    put("install/keep.txt", "untouched");

    std::string error;
    const auto unpack = dir_ / "QvTemp/unpack";
    ASSERT_TRUE(login::UnpackPackage(dir_ / "QvTemp/NewPack.7z", unpack, {}, error)) << error;
    std::vector<std::string> failed;
    std::string names;
    ASSERT_TRUE(MoveTree(unpack, dir_ / "install", dir_ / "install", failed, &names));
    EXPECT_TRUE(failed.empty());
    EXPECT_EQ(read(dir_ / "install/Talvor"), "new program");
    EXPECT_EQ(read(dir_ / "install/Data/static.db"), "new data");
    EXPECT_EQ(read(dir_ / "install/talvor.log"), "my log");
    EXPECT_EQ(read(dir_ / "install/keep.txt"), "untouched");
}

TEST_F(PackageInstall, RefusedOrBrokenPackagesChangeNothing) {
    put("src/a.txt", "x");
    // The link is packed beside an ordinary file: one refused entry must reject the whole package.
    ASSERT_EQ(::symlink("/etc/passwd", (dir_ / "src/link").c_str()), 0);
    ASSERT_TRUE(pack(dir_ / "src", dir_ / "linked.7z", {"a.txt", "link"}));
    put("broken.7z", "not an archive");

    std::string error;
    EXPECT_FALSE(login::UnpackPackage(dir_ / "linked.7z", dir_ / "unpack", {}, error));
    EXPECT_NE(error.find("link"), std::string::npos) << error;
    // The refusal comes from the listing, before extraction, so not even the target folder is
    // made.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "unpack"));
    EXPECT_FALSE(login::UnpackPackage(dir_ / "broken.7z", dir_ / "unpack", {}, error));
    login::UnpackSettings missing;
    missing.sevenZip = (dir_ / "no-7za").string();
    EXPECT_FALSE(login::UnpackPackage(dir_ / "linked.7z", dir_ / "unpack", missing, error));
}

TEST_F(PackageInstall, FileThatCannotBeReplacedIsBackedUpThenMovedIn) {
    put("unpack/Tool", "new");
    put("unpack/bin/ok", "fine");
    // A folder where the package has a file cannot be replaced by a move.
    put("install/Tool/inside", "busy");
    std::vector<std::string> failed;
    std::string names;
    // A file that cannot be replaced does not make MoveTree fail or stop: it is reported in both
    // lists, with a semicolon after each name in the string, and bin/ok is still moved.
    ASSERT_TRUE(MoveTree(dir_ / "unpack", dir_ / "install", dir_ / "install", failed, &names));
    ASSERT_EQ(failed, std::vector<std::string>{"Tool"});
    EXPECT_EQ(names, "Tool;");
    // The backup has to come first. It renames the blocking folder to Tool.bak, which frees the
    // name Tool for the file that MoveFailedFiles brings in.
    BackupFailedFiles(dir_ / "install", failed);
    MoveFailedFiles(dir_ / "unpack", dir_ / "install", failed);
    EXPECT_EQ(read(dir_ / "install/Tool"), "new");
    EXPECT_EQ(read(dir_ / "install/Tool.bak/inside"), "busy");
    EXPECT_EQ(read(dir_ / "install/bin/ok"), "fine");
}

TEST_F(PackageInstall, MoveTreeFailsWhenAFolderCannotBeMade) {
    put("unpack/Data/x.db", "x");
    put("install/Data", "a file where the folder belongs");
    std::vector<std::string> failed;
    // The reverse of the case above: a file sits where a folder is needed. Nothing below that
    // folder could be placed, so this is a failure of the whole move and not an entry in the list.
    EXPECT_FALSE(MoveTree(dir_ / "unpack", dir_ / "install", dir_ / "install", failed));
    EXPECT_EQ(read(dir_ / "install/Data"), "a file where the folder belongs");
}

}  // namespace
