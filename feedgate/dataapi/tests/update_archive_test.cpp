// Which archive paths a static-data update accepts.

#include <filesystem>
#include <fstream>
#include <stdlib.h>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "feedgate/dataapi/update_archive_path.h"

namespace fs = std::filesystem;
using feedgate::dataapi::ResolveUpdateArchive;

namespace {

// Builds a small installation for each test: a download folder, a folder whose name merely starts
// the same, and a data folder outside. Two links inside the download folder lead to the data
// folder.
class ArchivePath : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so the string must be writable and holds
        // the real folder name afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "talvor-archive-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        // The temporary folder may itself be reached through a link. The expected paths are
        // compared with resolved ones, so the root has to be resolved first.
        root_ = fs::canonical(pattern).string();
        fs::create_directories(root_ + "/QvTemp/sub");
        fs::create_directories(root_ + "/QvTempX");
        fs::create_directories(root_ + "/Data");
        std::ofstream(root_ + "/QvTemp/temp.zip") << "zip";
        std::ofstream(root_ + "/Data/talvor_static.dat") << "db";
        fs::create_symlink(root_ + "/Data/talvor_static.dat", root_ + "/QvTemp/link.zip");
        fs::create_directory_symlink(root_ + "/Data", root_ + "/QvTemp/datalink");
    }
    void TearDown() override {
        // With an error code, a failed removal does not throw out of the teardown.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    std::string root_;
};

TEST_F(ArchivePath, OnlyFilesBelowTheDownloadFolderAreAccepted) {
    // The NUL case gives its length of 9 explicitly, because a string built from the bare literal
    // would end at the leading NUL and be empty.
    struct Case {
        const char* name;
        std::string path;
        std::string expected;  // empty: refused
    } cases[] = {
        {"absolute inside", root_ + "/QvTemp/temp.zip", root_ + "/QvTemp/temp.zip"},
        {"not yet downloaded", root_ + "/QvTemp/next.zip", root_ + "/QvTemp/next.zip"},
        {"sub-folder", root_ + "/QvTemp/sub/a.gz", root_ + "/QvTemp/sub/a.gz"},
        {"relative name", "temp.zip", root_ + "/QvTemp/temp.zip"},
        {"dot segments that stay inside", root_ + "/QvTemp/sub/../temp.zip", root_ + "/QvTemp/temp.zip"},
        {"other spelling of the folder", root_ + "/Qvtemp/a.zip", root_ + "/Qvtemp/a.zip"},
        {"absolute outside", root_ + "/Data/talvor_static.dat", ""},
        {"climbing out", root_ + "/QvTemp/../Data/talvor_static.dat", ""},
        {"relative climbing out", "../Data/talvor_static.dat", ""},
        {"the folder itself", root_ + "/QvTemp", ""},
        {"the folder with a dot", root_ + "/QvTemp/.", ""},
        {"a folder that only starts alike", root_ + "/QvTempX/a.zip", ""},
        {"link to a file outside", root_ + "/QvTemp/link.zip", ""},
        {"through a linked folder", root_ + "/QvTemp/datalink/talvor_static.dat", ""},
        {"system file", "/etc/passwd", ""},
        {"empty", "", ""},
        {"embedded NUL", root_ + "/QvTemp/a.zip" + std::string("\0/../../x", 9), ""},
    };
    for (const auto& c : cases) {
        const auto resolved = ResolveUpdateArchive(root_, c.path);
        // A refusal becomes an empty string here, which matches the empty expectation in the
        // table.
        EXPECT_EQ(resolved.value_or(""), c.expected) << c.name;
    }
}

TEST_F(ArchivePath, NoInstallFolderAcceptsNothing) {
    // The same path is accepted when the root is given, so the refusal comes from the empty root
    // alone.
    EXPECT_FALSE(ResolveUpdateArchive("", root_ + "/QvTemp/temp.zip"));
}

}  // namespace
