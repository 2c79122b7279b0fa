/*
 * Runs FileGroup, ProcessLog and the process-wide log functions against real files in a temporary
 * folder, then reads back sizes and contents. The tests share small helpers that build the
 * expected file names and write lines of a known length, so the point of each rotation can be
 * worked out by hand. The default process log exists once per process, so its test runs in a
 * forked child and the parent inspects the files it leaves.
 */
#include "datahelpers/filegroup.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "datahelpers/qvlog.h"
#include "zone.h"

namespace fs = std::filesystem;

namespace {

class FileGroupTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep tests that run at the same time out of each
        // other's files.
        dir_ = fs::temp_directory_path() /
               (std::string("filegroup-") + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was cut short may have left a folder of the same name; old files would change
        // the starting index.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string file(int index, const char* name = "t", const char* ext = "log") const {
        return dir_.string() + "/" + name + "-" + std::to_string(index) + "." + ext;
    }
    static std::uintmax_t sizeOf(const std::string& path) {
        // A missing file counts as empty, since file_size would throw for it.
        return fs::exists(path) ? fs::file_size(path) : 0;
    }
    static void writeBytes(const std::string& path, std::size_t n) {
        std::ofstream(path, std::ios::binary) << std::string(n, 'x');
    }
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // One 40-byte line, written as the process log does.
    static void line(FileGroup& g, char c = 'a') {
        // 38 characters and the line end make 40 bytes. The tests read Index and the file sizes
        // straight after this helper returns.
        g.Print("%s\r\n", std::string(38, c).c_str());
        g.Flush();
    }

    fs::path dir_;
};

// With a limit of 100 a file takes three lines, 40, 80 and 120 bytes: a line is written whole even
// when it passes the limit, and the next file is opened right after it.
TEST_F(FileGroupTest, RotatesBySizeAndReusesTheOldestFile) {
    FileGroup g("t", "log", dir_.c_str(), 100, 3);
    for (int i = 0; i < 3; ++i) line(g, 'a');  // 120 bytes: file 0 full
    EXPECT_EQ(sizeOf(file(0)), 120u);
    EXPECT_EQ(g.Index(), 1);
    for (int i = 0; i < 3; ++i) line(g, 'b');
    for (int i = 0; i < 3; ++i) line(g, 'c');  // file 2 full: file 0 is next
    EXPECT_EQ(sizeOf(file(1)), 120u);
    EXPECT_EQ(sizeOf(file(2)), 120u);
    EXPECT_EQ(g.Index(), 0);
    EXPECT_EQ(sizeOf(file(0)), 0u);  // deleted and started afresh
    line(g, 'd');
    EXPECT_EQ(read(file(0)), std::string(38, 'd') + "\r\n");
    for (int i = 0; i < 2; ++i) line(g, 'd');
    EXPECT_EQ(g.Index(), 1);  // then 1 is reused, and so on in turn
    EXPECT_EQ(sizeOf(file(1)), 0u);
    EXPECT_FALSE(fs::exists(file(3)));
}

// A file of exactly the limit counts as full, so file 0 is passed over. File 1 is continued, not
// emptied, and Written includes the bytes it already had: 50 + 40 = 90.
TEST_F(FileGroupTest, StartsInTheFirstFileThatIsNotFull) {
    writeBytes(file(0), 100);
    writeBytes(file(1), 50);
    FileGroup g("t", "log", dir_.c_str(), 100, 3);
    line(g);
    EXPECT_EQ(g.Index(), 1);
    EXPECT_EQ(sizeOf(file(1)), 90u);
    EXPECT_EQ(g.Written(), 90);
    line(g);  // 130: rotates to file 2
    EXPECT_EQ(g.Index(), 2);
}

// When no file has room, the one at index 1 is emptied and takes the new line; its neighbours keep
// their 100 bytes.
TEST_F(FileGroupTest, AFullRingReusesTheFileAfterIndexZero) {
    for (int i = 0; i < 3; ++i) writeBytes(file(i), 100);
    FileGroup g("t", "log", dir_.c_str(), 100, 3);
    line(g);
    EXPECT_EQ(g.Index(), 1);
    EXPECT_EQ(sizeOf(file(1)), 40u);
    EXPECT_EQ(sizeOf(file(0)), 100u);
    EXPECT_EQ(sizeOf(file(2)), 100u);
}

// A size of 0 turns rotation off, and a count of 0 lets the index grow without going back to 0.
TEST_F(FileGroupTest, LimitsOfZero) {
    {
        FileGroup g("t", "log", dir_.c_str(), 0, 3);  // never rotates
        for (int i = 0; i < 10; ++i) line(g);
        EXPECT_EQ(sizeOf(file(0)), 400u);
        EXPECT_FALSE(fs::exists(file(1)));
    }
    {
        FileGroup g("u", "log", dir_.c_str(), 100, 0);  // no ring
        for (int i = 0; i < 15; ++i) line(g);
        // Three lines fill a file, so 15 lines fill files 0 to 4 and leave index 5 open.
        for (int i = 0; i < 5; ++i) EXPECT_EQ(sizeOf(file(i, "u")), 120u) << i;
        EXPECT_EQ(g.Index(), 5);
    }
}

// A name of 300 characters is replaced by "data" and a null extension by "dat", and the nested
// folders are created as needed. The folder given here already ends in a slash, so the expected
// path has two.
TEST_F(FileGroupTest, DefaultsAndFolders) {
    const std::string longName(300, 'n');
    const std::string nested = (dir_ / "a" / "b" / "c").string() + "/";
    FileGroup g(longName.c_str(), nullptr, nested.c_str(), 0, 0);
    g.Print("x");
    g.Flush();
    EXPECT_TRUE(fs::exists(nested + "/data-0.dat"));
    EXPECT_STREQ(g.Path(), (nested + "/data-0.dat").c_str());
}

TEST_F(FileGroupTest, ProcessLogLinePrefix) {
    ProcessLog log(1, "p", "log", dir_.c_str(), 0, 1);
    // Write takes a va_list, so this wrapper turns ordinary arguments into one.
    auto write = [&log](const char* format, ...) {
        va_list args;
        va_start(args, format);
        log.Write(format, args);
        va_end(args);
    };
    write("[E] %d %s(%d): %s", 2, "Fn", 10, "message");
    // Dropping the stamp on the open log affects the next line but not the file it goes to.
    log.Configure(0, "p", "log", dir_.c_str(), 0, 1);
    write("plain");
    const std::regex stamped(std::string("<") + std::to_string(::getpid()) +
                             R"( > \[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] \[E\] 2 Fn\(10\): message\r\nplain\r\n)");
    // The match must cover the whole file, so a stray byte or an additional prefix would fail too.
    EXPECT_TRUE(std::regex_match(read(file(0, "p")), stamped)) << read(file(0, "p"));
}

// Four threads write 800 lines in all, far more than four files of about 4000 bytes can hold, so
// files are reused while the threads are still writing. Old lines are lost that way, which is why
// the test checks the form of the lines that remain and asks for no exact number.
TEST_F(FileGroupTest, LinesOfManyThreadsStayWhole) {
    ProcessLog log(1, "m", "log", dir_.c_str(), 4000, 4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&log, t] {
            for (int i = 0; i < 200; ++i) {
                auto write = [&log](const char* format, ...) {
                    va_list args;
                    va_start(args, format);
                    log.Write(format, args);
                    va_end(args);
                };
                write("thread %d line %03d", t, i);
            }
        });
    for (auto& th : threads) th.join();
    const std::regex whole(R"(<\d+ > \[[-0-9 :]{19}\] thread \d line \d{3})");
    int lines = 0;
    for (int i = 0; i < 4; ++i) {
        std::ifstream in(file(i, "m"), std::ios::binary);
        for (std::string l; std::getline(in, l);) {
            ASSERT_FALSE(l.empty());
            // getline removes the line feed and leaves the carriage return, which must be there
            // for the line to be complete.
            ASSERT_EQ(l.back(), '\r');
            l.pop_back();
            EXPECT_TRUE(std::regex_match(l, whole)) << l;
            ++lines;
        }
        // A file may pass its limit by the one line that filled it; 60 bytes leave room for that
        // line.
        EXPECT_LE(sizeOf(file(i, "m")), 4000u + 60u);
    }
    EXPECT_GT(lines, 0);
}

TEST_F(FileGroupTest, WriteLogBeforeInitLogGoesToTheErrorLog) {
    // The process log is made once per process and lives until it ends, so
    // each run of this case starts a fresh process for it. Its default
    // folder is the install root, taken from TALVOR_HOME.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setenv("TALVOR_HOME", dir_.c_str(), 1);
        WriteLog("[>>] first %d", 1);
        // The log already exists, so this changes its settings while error-0.log stays open.
        InitLog(1, "renamed", "log", nullptr, 150, 2);
        // With its stamp this line takes more than 130 bytes, and the first one more than 40, so
        // together they pass the new limit of 150.
        WriteLog("%s", std::string(100, 'z').c_str());  // still the open error file, now full
        WriteLog("after rotation");
        ::_exit(0);
    }
    int status = 0;
    // Wait for the child to end before reading its files. It leaves through _exit, so the test
    // framework's own shutdown does not run a second time there.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    const std::string error0 = dir_.string() + "/log//error-0.log";
    ASSERT_TRUE(fs::exists(error0));
    const std::string errorText = read(error0);
    const std::string stamp = R"(<\d+ > \[[-0-9 :]{19}\] )";
    // Exactly two lines belong in the old file; the third must be in the file with the new name.
    EXPECT_TRUE(std::regex_match(errorText, std::regex(stamp + R"(\[>>\] first 1\r\n)" + stamp + "z{100}\r\n")))
        << errorText;
    const std::string renamed0 = dir_.string() + "/log//renamed-0.log";
    EXPECT_NE(read(renamed0).find("after rotation\r\n"), std::string::npos);
}

TEST(WideToOemTest, ConvertsToGbkAndCuts) {
    EXPECT_EQ(WideToOem(L"上证指数"), "\xC9\xCF\xD6\xA4\xD6\xB8\xCA\xFD");
    // The 1024-byte buffer keeps one byte for the terminator.
    EXPECT_EQ(WideToOem(std::wstring(2000, L'a')), std::string(1023, 'a'));
    // Each of these characters takes two bytes, so 511 of them fit into 1023 bytes and fill 1022.
    std::string cut = WideToOem(std::wstring(600, L'上'));
    EXPECT_EQ(cut.size(), 1022u);  // never half a character
    EXPECT_EQ(cut.substr(1020), "\xC9\xCF");
}

}  // namespace
