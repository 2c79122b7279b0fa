// The one writer of kept files: whole content or the old one, the mode it
// is asked for (or the replaced file's), and no temporary file left over.
#include "system/atomic_file.h"

#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "testkit/support/test_environment.h"

namespace {

namespace fs = std::filesystem;
using plat::sys::commitFile;
using plat::sys::writeFileAtomically;

class AtomicFile : public ::testing::Test {
protected:
    void SetUp() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    static std::string read(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static unsigned modeOf(const fs::path& file) {
        struct stat st {};
        return ::stat(file.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> all;
        for (const auto& entry : fs::directory_iterator(dir_)) all.push_back(entry.path().filename().string());
        return all;
    }

    const fs::path dir_ = testkit::testFolders().temp / "atomic";
};

TEST_F(AtomicFile, WritesTheWholeContentWithTheModeAskedOrKept) {
    const fs::path file = dir_ / "settings.ini";
    struct Row {
        std::string bytes;
        std::optional<mode_t> mode;
        unsigned expectedMode;
    };
    const Row rows[] = {
        {"first", std::nullopt, 0644},        // a new file
        {"secret", 0600, 0600},               // asked
        {"", std::nullopt, 0600},             // kept from the file it replaces; empty content is content
        {std::string(1 << 20, 'x'), 0640, 0640},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.bytes.size());
        ASSERT_TRUE(writeFileAtomically(file, r.bytes, r.mode));
        EXPECT_EQ(read(file), r.bytes);
        EXPECT_EQ(modeOf(file), r.expectedMode);
        EXPECT_EQ(names(), std::vector<std::string>{"settings.ini"});
    }
}

TEST_F(AtomicFile, AFailedWriteLeavesTheOldFileAndNoTemporary) {
    const fs::path file = dir_ / "lines.xml";
    ASSERT_TRUE(writeFileAtomically(file, "old"));
    // The target is a folder now: the rename fails after the bytes were written.
    const fs::path folder = dir_ / "folder";
    fs::create_directories(folder / "inside");
    EXPECT_FALSE(writeFileAtomically(folder, "new"));
    EXPECT_FALSE(writeFileAtomically(dir_ / "missing" / "x", "new"));
    EXPECT_EQ(read(file), "old");
    EXPECT_EQ(names().size(), 2u) << "only the file and the folder";
}

TEST_F(AtomicFile, CommitPutsAWrittenFileInPlaceOrLeavesItToTheCaller) {
    const fs::path part = dir_ / "download.part";
    const fs::path file = dir_ / "download.dat";
    std::ofstream(part, std::ios::binary) << "body";
    ASSERT_TRUE(commitFile(part, file));
    EXPECT_EQ(read(file), "body");
    EXPECT_FALSE(fs::exists(part));

    std::ofstream(part, std::ios::binary) << "again";
    fs::create_directories(dir_ / "taken" / "inside");
    EXPECT_FALSE(commitFile(part, dir_ / "taken"));
    EXPECT_EQ(read(part), "again");  // the caller's to keep or remove
    EXPECT_FALSE(commitFile(dir_ / "never-written", file));
    EXPECT_EQ(read(file), "body");
}

}  // namespace
