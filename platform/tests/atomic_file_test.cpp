// The one writer of kept files: whole content or the old one, the mode it
// is asked for (or the replaced file's), and no temporary file left over.
#include "system/atomic_file.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "testkit/support/file_size_limit.h"
#include "testkit/support/test_environment.h"
#include "text/text.h"

namespace {

namespace fs = std::filesystem;
using plat::sys::AtomicFileWriter;
using plat::sys::commitFile;
using plat::sys::removeStaleTemporaries;
using plat::sys::copyFileAtomically;
using plat::sys::makeTemporaryFor;
using plat::sys::writeFileAtomically;
using plat::sys::writeFileAtomicallyIfChanged;

class AtomicFile : public ::testing::Test {
protected:
    // Cleared before the test too: files left by a run that was cut short would upset the checks
    // on the folder's names.
    void SetUp() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // A file that cannot be opened reads as an empty string, so an empty result alone does not
    // prove that the file exists.
    static std::string read(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Keeps the permission bits together with setuid, setgid and sticky, and drops the file type.
    // A failed stat gives 0, which no row expects.
    static unsigned modeOf(const fs::path& file) {
        struct stat st {};
        return ::stat(file.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
    }
    // Hidden names are included, so a leftover temporary shows up here. The order is whatever the
    // folder gives: compare a single name or a count, or sort first.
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
        plat::sys::Flush flush = plat::sys::Flush::toDisk;
    };
    // The order of the rows matters, since each one replaces the file the row before it left. The
    // third asks for no mode and expects the 0600 set by the second; the last expects the 0640 of
    // the fourth.
    const Row rows[] = {
        {"first", std::nullopt, 0644},        // a new file
        {"secret", 0600, 0600},               // asked
        {"", std::nullopt, 0600},             // kept from the file it replaces; empty content is content
        {std::string(1 << 20, 'x'), 0640, 0640},
        {"4242\n", std::nullopt, 0640, plat::sys::Flush::renameOnly},  // a runtime file: renamed, not flushed
    };
    for (const Row& r : rows) {
        // Traces the size and not the bytes, because one row holds 1,048,576 of them.
        SCOPED_TRACE(r.bytes.size());
        ASSERT_TRUE(writeFileAtomically(file, r.bytes, r.mode, r.flush));
        EXPECT_EQ(read(file), r.bytes);
        EXPECT_EQ(modeOf(file), r.expectedMode);
        EXPECT_EQ(names(), std::vector<std::string>{"settings.ini"});
    }
}

// A save of what the file holds leaves the file itself (the same inode, no
// temporary); any difference, in the bytes or the mode asked, replaces it.
// A fetched file committed the same way: an unchanged one leaves the file and
// takes its temporary away.
TEST_F(AtomicFile, ASaveOfWhatTheFileHoldsLeavesItAsItIs) {
    const fs::path file = dir_ / "login.xml";
    // A rename puts another inode under the name, so a changed number means the file was replaced.
    // The old file still exists while its temporary is made, so the two cannot share a number. A
    // missing file gives 0, which makes a new file count as replaced.
    const auto inodeOf = [&] {
        struct stat st {};
        return ::stat(file.c_str(), &st) == 0 ? st.st_ino : ino_t{0};
    };
    // The mode is given when the temporary is made, since the commit takes none. The unnamed
    // stream closes at the end of its statement, so the bytes are in the file before the commit
    // compares them.
    const auto commitFetched = [&](const std::string& bytes, std::optional<mode_t> mode) {
        const fs::path part = makeTemporaryFor(file, mode);
        std::ofstream(part, std::ios::binary) << bytes;
        return plat::sys::commitFileIfChanged(part, file);
    };
    struct Row {
        const char* what;
        std::string bytes;
        std::optional<mode_t> mode;
        bool replaced;
        unsigned expectedMode;
    };
    // Each row is compared with what the row before it left. "<login/>" has 8 bytes; with "\n" it
    // has 9, and with "\r" also 9, so that row is told apart only by reading the content, not by
    // the size.
    const Row rows[] = {
        {"a new file", "<login/>", 0600, true, 0600},
        {"the same bytes and mode", "<login/>", 0600, false, 0600},
        {"the same bytes, no mode asked", "<login/>", std::nullopt, false, 0600},
        {"the same bytes, another mode", "<login/>", 0644, true, 0644},
        {"one byte more", "<login/>\n", 0644, true, 0644},
        {"as long, one byte other", "<login/>\r", 0644, true, 0644},
        {"emptied", "", 0644, true, 0644},
        {"empty again", "", 0644, false, 0644},
    };
    // Both ways of saving go through the same rows. The file is removed before each pass so that
    // the first row again meets no file; the error code keeps the removal from throwing.
    for (const bool fetched : {false, true}) {
        std::error_code ec;
        fs::remove(file, ec);
        for (const Row& r : rows) {
            SCOPED_TRACE(std::string(r.what) + (fetched ? ", fetched" : ", saved"));
            const ino_t before = inodeOf();
            ASSERT_TRUE(fetched ? commitFetched(r.bytes, r.mode) : writeFileAtomicallyIfChanged(file, r.bytes, r.mode));
            EXPECT_EQ(read(file), r.bytes);
            EXPECT_EQ(modeOf(file), r.expectedMode);
            EXPECT_EQ(inodeOf() != before, r.replaced);
            EXPECT_EQ(names(), std::vector<std::string>{"login.xml"});
        }
    }
}

TEST_F(AtomicFile, AFailedWriteLeavesTheOldFileAndNoTemporary) {
    const fs::path file = dir_ / "lines.xml";
    ASSERT_TRUE(writeFileAtomically(file, "old"));
    // The target is a folder now: the rename fails after the bytes were written.
    const fs::path folder = dir_ / "folder";
    // A plain file cannot be renamed over a folder, and this one is not even empty.
    fs::create_directories(folder / "inside");
    EXPECT_FALSE(writeFileAtomically(folder, "new"));
    // Here the parent folder is missing, so there is no place beside the target for a temporary.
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

    // Written anew, because the first commit moved the part file away.
    std::ofstream(part, std::ios::binary) << "again";
    fs::create_directories(dir_ / "taken" / "inside");
    EXPECT_FALSE(commitFile(part, dir_ / "taken"));
    EXPECT_EQ(read(part), "again");  // the caller's to keep or remove
    // With no source to move, the commit must fail before it touches the target, which still holds
    // "body" from the first commit.
    EXPECT_FALSE(commitFile(dir_ / "never-written", file));
    EXPECT_EQ(read(file), "body");
}

TEST_F(AtomicFile, TheSweepRemovesOnlyOurTemporariesNoWriterHolds) {
    const auto make = [this](const std::string& name, bool old) {
        std::ofstream(dir_ / name) << "part";
        if (!old) return;
        // Sets the access and modification times an hour back. It has to come after the write
        // above, which would set the modification time to now.
        const timespec hourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
        ::utimensat(AT_FDCWD, (dir_ / name).c_str(), hourAgo, 0);
    };
    struct Case {
        const char* name;
        bool old;
        bool removed;
    };
    // The first row has the full shape: a leading dot, a file name, the marker and six letters or
    // digits. The last three each break one part of it: no leading dot, a hyphen among the six, no
    // file name before the marker. Age alone therefore never makes a file fit for removal.
    const Case cases[] = {
        {".hq.pag.talvor-tmp-a1B2c3", true, true},        // a save cut short
        {".talvor.ini.talvor-tmp-Zz9yY8", false, false},  // a save under way (not locked yet)
        {".hq.pag.talvor-tmp-held00", true, false},       // a slow save, its writer still at it
        {"hq.pag", true, false},                          // the user's files and others'
        {".hq.pag.bak", true, false},
        {".notes.backup", true, false},  // a user's own hidden file, of the old name shape
        {".hq.pag.a1B2c3", true, false},
        {"hq.pag.talvor-tmp-a1B2c3", true, false},
        {".hq.pag.talvor-tmp-a1-2c3", true, false},
        {".talvor-tmp-a1B2c3", true, false},
    };
    for (const Case& c : cases) make(c.name, c.old);
    // A folder stays even when its name has the shape of a temporary.
    fs::create_directories(dir_ / ".QvPage.talvor-tmp-abcdef");
    fs::create_directories(dir_ / "1024");
    make("1024/.hq.pag.talvor-tmp-a1B2c3", true);  // another folder: its own sweep's
    // This file has the right name and is old enough, so the lock is what must save it. flock
    // belongs to the open file description, so a second open of the file conflicts with it even
    // within this one process.
    const int writer = ::open((dir_ / ".hq.pag.talvor-tmp-held00").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::flock(writer, LOCK_EX), 0);

    // Of all the files made above only the first case goes. The sweep must run before the
    // descriptor is closed, since closing it drops the lock.
    EXPECT_EQ(removeStaleTemporaries(dir_), 1);
    ::close(writer);
    for (const Case& c : cases) EXPECT_EQ(fs::exists(dir_ / c.name), !c.removed) << c.name;
    EXPECT_TRUE(fs::is_directory(dir_ / ".QvPage.talvor-tmp-abcdef"));
    EXPECT_TRUE(fs::exists(dir_ / "1024" / ".hq.pag.talvor-tmp-a1B2c3"));
    // A missing folder counts as nothing removed, not as an error.
    EXPECT_EQ(removeStaleTemporaries(dir_ / "missing"), 0);
}

TEST_F(AtomicFile, AFullDiskOrAFolderThatCannotBeWrittenKeepsTheOldFileAndSaysWhy) {
    const fs::path file = dir_ / "UserFml.fal";
    ASSERT_TRUE(writeFileAtomically(file, "old content"));
    const fs::path source = dir_ / "picture.jpg";
    std::ofstream(source, std::ios::binary) << std::string(64 * 1024, 'p');
    const fs::path notAFolder = dir_ / "plain" / "UserFml.fal";  // its parent is a file
    std::ofstream(dir_ / "plain") << "x";
    struct Row {
        const char* what;
        fs::path target;
        bool full;
        int error;
    };
    // A limit on the file size plays the full disk, which is why the expected error is EFBIG. Both
    // the 256 KiB text and the 64 KiB picture go past the 4096 bytes allowed.
    const Row rows[] = {
        {"full disk", file, true, EFBIG},
        {"folder that is a file", notAFolder, false, ENOTDIR},
        {"missing folder", dir_ / "missing" / "UserFml.fal", false, ENOENT},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const std::string big(256 * 1024, 'n');
        {
            // Set only for the row that needs it, and ended with this block, before the checks on
            // the content and the message.
            std::optional<testkit::FileSizeLimit> limit;
            if (r.full) limit.emplace(4096);
            // Cleared before each call, so that a value left by an earlier failure cannot pass for
            // this one's.
            errno = 0;
            EXPECT_FALSE(writeFileAtomically(r.target, big));
            EXPECT_EQ(errno, r.error);
            errno = 0;
            EXPECT_FALSE(copyFileAtomically(source, r.target));
            EXPECT_EQ(errno, r.error);
            AtomicFileWriter writer(r.target);
            // The result is left unread on purpose of the check: a failed start or write must
            // still make the commit fail, and error() must keep the first cause.
            writer.write(big);
            EXPECT_FALSE(writer.commit());
            EXPECT_EQ(writer.error(), r.error);
        }
        // Checked in every row, also in those that aim at another path.
        EXPECT_EQ(read(file), "old content");
        // The message must name the file and give the reason. The reason is UTF-8 and the message
        // wide text, so it is converted before the search.
        const std::wstring told = plat::sys::saveFailureText(r.target, r.error);
        EXPECT_NE(told.find(r.target.filename().wstring()), std::wstring::npos);
        EXPECT_NE(told.find(plat::text::fromUtf8(plat::sys::failureReason(r.error))), std::wstring::npos);
    }
    EXPECT_EQ(names().size(), 3u) << "no temporary left beside the file, the picture and the plain file";
}

TEST_F(AtomicFile, PiecesAndCopiesReachTheFileOnlyAtTheCommit) {
    const fs::path file = dir_ / "setup.bin";
    ASSERT_TRUE(writeFileAtomically(file, "old", 0600));
    {
        // No mode is asked here, so the 0600 of the file being replaced must carry over; it is
        // checked after the block.
        AtomicFileWriter writer(file);
        ASSERT_TRUE(writer.ok());
        EXPECT_TRUE(writer.write("part one, "));
        EXPECT_EQ(read(file), "old") << "a cut transfer leaves the old file";
        EXPECT_TRUE(fs::exists(writer.temporary()));
        EXPECT_EQ(writer.temporary().filename().string().rfind(".setup.bin.", 0), 0u);
        EXPECT_TRUE(writer.write("part two"));
        EXPECT_TRUE(writer.commit());
        EXPECT_FALSE(writer.write("late")) << "nothing is written after the commit";
    }
    EXPECT_EQ(read(file), "part one, part two");
    EXPECT_EQ(modeOf(file), 0600u);
    {
        // Destroyed without a commit: the old content stays, and the list of names at the end
        // shows that its temporary went too.
        AtomicFileWriter writer(file);
        writer.write("abandoned");
    }
    EXPECT_EQ(read(file), "part one, part two");
    const fs::path source = dir_ / "shot.jpg.tmp";
    std::ofstream(source, std::ios::binary) << std::string(200000, 'j');
    ASSERT_TRUE(copyFileAtomically(source, dir_ / "shot.jpg"));
    EXPECT_EQ(read(dir_ / "shot.jpg"), read(source));
    // Removed so that the list at the end holds only the two targets.
    fs::remove(source);
    // An empty path means that no temporary could be made. The mode is already set on the empty
    // file, before another writer puts content into it.
    const fs::path temporary = makeTemporaryFor(file, 0600);
    ASSERT_FALSE(temporary.empty());
    EXPECT_EQ(temporary.parent_path(), file.parent_path());
    EXPECT_EQ(modeOf(temporary), 0600u);
    std::ofstream(temporary, std::ios::binary) << "from another writer";
    ASSERT_TRUE(commitFile(temporary, file));
    EXPECT_EQ(read(file), "from another writer");
    // Sorted because a folder lists its names in no set order.
    std::vector<std::string> left = names();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"setup.bin", "shot.jpg"}));
}

}  // namespace
