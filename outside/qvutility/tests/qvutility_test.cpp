/*
 * Tests the root path object, the dated log writer, the text conversions and the critical section.
 * Root and log path belong to the whole process, so the fixture gives each test a temporary folder
 * and puts both back afterwards. The log tests write through g_write_log and read the whole file
 * back under today's date and the suffix. The lock tests need no folder and use real threads, one
 * of them watching the kernel's view of a waiting thread.
 */
#include "qvutility.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <stdlib.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "testkit/support/wait_for.h"

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The local date as eight digits, which with a suffix forms the name of a log file.
std::string today() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char date[16];
    std::strftime(date, sizeof date, "%Y%m%d", &local);
    return date;
}

// Splits at each CR LF and drops the line ends: "a\r\nb\r\n" gives a and b, with start at 6, the
// size of the text. An unfinished last line is reported as a failure and is not returned.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    EXPECT_EQ(start, text.size()) << "text after the last line end";
    return lines;
}

// The scheduler state of one of this process's threads ('R', 'S', ...), or
// 0 when it has ended.
char threadState(pid_t thread) {
    std::ifstream in("/proc/self/task/" + std::to_string(thread) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The stat line has the form "id (name) state ...". The name may itself hold spaces or a
    // closing bracket, so the search runs from the end; the state stands two characters further
    // on. An empty text, from a thread that is gone, gives 0.
    const std::size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() ? text[close + 2] : 0;
}

class QvutilityTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "talvor-qvutil-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        savedRoot_ = CQvPathMgr::Instance().GetRootPath();
    }
    void TearDown() override {
        // Both paths are restored before the folder is removed, so nothing logged later is aimed
        // at it.
        g_set_log_path("");
        CQvPathMgr::Instance().SetRootPath(savedRoot_);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path dir_;
    std::string savedRoot_;
};

TEST_F(QvutilityTest, RootPathIsTheProgramFolderWithoutAClosingSeparator) {
    const char* home = std::getenv("TALVOR_HOME");
    // The expected root is worked out apart from the library: TALVOR_HOME when it is set and not
    // empty, otherwise the folder of the running program.
    fs::path expected =
        home != nullptr && *home != '\0' ? fs::path(home) : fs::read_symlink("/proc/self/exe").parent_path();
    std::string root = expected.string();
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    CQvPathMgr& paths = CQvPathMgr::Instance();
    EXPECT_EQ(&paths, &CQvPathMgr::Instance());
    EXPECT_EQ(paths.GetRootPath(), root);

    // Both closing separators must go, not just one.
    paths.SetRootPath("/opt/talvor//");
    EXPECT_EQ(paths.GetRootPath(), "/opt/talvor");
    for (int index : {0, 4}) EXPECT_EQ(paths.GetPath(index), "/opt/talvor") << index;
    EXPECT_EQ(paths.GetPath(1), "/opt/talvor/sys");
    EXPECT_EQ(paths.GetSysDataPath(), "/opt/talvor/sys");
    EXPECT_EQ(paths.GetPath(0) + "/Data/talvor_static.dat", "/opt/talvor/Data/talvor_static.dat");
}

TEST_F(QvutilityTest, EachCallWritesOneLineToTheFileOfItsSuffix) {
    const fs::path folder = dir_ / "deep" / "Log";  // made on the first write
    g_set_log_path(folder.string() + "/");
    g_write_log(true, ".di.log", "CDBMgr::GetClientDB, first\r\n");
    g_write_log(true, ".di.err", "CStaticDataMgr::FetchCommodity, no such table\r\n");
    g_write_log(true, ".di.log", "CDBMgr::GetClientDB, second\r\n");
    // The writer adds the line end only when it is missing; the lines before bring their own and
    // must not get a second one.
    g_write_log(true, ".di.log", "no line end from the caller");

    EXPECT_EQ(readFile(folder / (today() + ".di.log")),
              "CDBMgr::GetClientDB, first\r\nCDBMgr::GetClientDB, second\r\nno line end from the caller\r\n");
    EXPECT_EQ(readFile(folder / (today() + ".di.err")), "CStaticDataMgr::FetchCommodity, no such table\r\n");
    // Two entries, one for each suffix: the three .di.log calls share a file.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
}

TEST_F(QvutilityTest, DefaultFolderIsLogUnderTheRoot) {
    // Nothing here creates the Log folder; the writer derives it from the root and makes it.
    CQvPathMgr::Instance().SetRootPath(dir_.string());
    g_set_log_path("");
    g_write_log(true, ".di.err", "x\r\n");
    EXPECT_EQ(readFile(dir_ / "Log" / (today() + ".di.err")), "x\r\n");
}

TEST_F(QvutilityTest, AnUnwritableFolderIsSilent) {
    // A plain file in the folder's place stops the writer even when the tests run as root, which
    // missing permissions would not.
    std::ofstream(dir_ / "file") << "not a folder";
    g_set_log_path((dir_ / "file").string());
    EXPECT_NO_THROW(g_write_log(true, ".di.log", "lost\r\n"));
    EXPECT_EQ(readFile(dir_ / "file"), "not a folder");
}

TEST_F(QvutilityTest, LinesFromManyThreadsStayWhole) {
    constexpr int kThreads = 8;
    constexpr int kLines = 400;
    g_set_log_path(dir_.string());
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) {
                char line[400];
                // The longest line is 8 characters of head, 300 letters and the line end, 310 in
                // all, so the buffer of 400 never cuts it and n is its true length.
                int n = std::snprintf(line, sizeof line, "T%d L%d %s\r\n", t, i,
                                      std::string(300, 'a' + t).c_str());
                g_write_log(true, ".di.log", std::string(line, n));
            }
        });
    }
    for (auto& th : threads) th.join();

    std::vector<std::string> lines = splitLines(readFile(dir_ / (today() + ".di.log")));
    // 8 threads with 400 lines each make 3200. With this total and 400 different numbers per
    // thread below, no line can be lost or doubled.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLines));
    std::map<int, std::set<int>> seen;
    for (const std::string& line : lines) {
        int t = -1, i = -1;
        ASSERT_EQ(std::sscanf(line.c_str(), "T%d L%d ", &t, &i), 2) << line;
        ASSERT_TRUE(t >= 0 && t < kThreads);
        // The text after the second space must be 300 times the letter of the thread named at the
        // front, so a line mixed from two threads is noticed.
        EXPECT_EQ(line.substr(line.find(' ', line.find(' ') + 1) + 1),
                  std::string(300, static_cast<char>('a' + t)));
        seen[t].insert(i);
    }
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(seen[t].size(), static_cast<std::size_t>(kLines)) << t;
}

TEST_F(QvutilityTest, ConversionsBetweenAnsiUtf8AndWide) {
    struct Case {
        std::wstring wide;
        std::string gbk;
        std::string utf8;
    };
    // The same three characters take 6 bytes in GBK and 9 in UTF-8, so a conversion with the wrong
    // code page cannot pass.
    const Case cases[] = {
        {L"自选股", "\xD7\xD4\xD1\xA1\xB9\xC9", "\xE8\x87\xAA\xE9\x80\x89\xE8\x82\xA1"},
        {L"select * from code_info;", "select * from code_info;", "select * from code_info;"},
        {L"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(string2wstring(c.gbk), c.wide);
        EXPECT_EQ(wstring2string(c.wide), c.gbk);
        EXPECT_EQ(utf8string2wstring(c.utf8), c.wide);
        EXPECT_EQ(wstring2utf8string(c.wide), c.utf8);
        EXPECT_EQ(wstring2utf8string(string2wstring(c.gbk)), c.utf8);  // the SQL road
    }
    // Bad bytes never throw; they become the replacement character.
    EXPECT_EQ(string2wstring("A\xC9"), L"A\uFFFD");
    // The text ends after two bytes of a three-byte character. How many replacement characters
    // that gives is left open, so only the first is checked.
    std::wstring cut = utf8string2wstring("A\xE8\x87");
    ASSERT_GE(cut.size(), 2u);
    EXPECT_EQ(cut[0], L'A');
    EXPECT_EQ(cut[1], L'\uFFFD');
}

TEST(CriticalSectionTest, TheOwnerMayEnterAgainOthersWait) {
    CTheCriticalSection section;
    std::atomic<bool> entered{false};
    std::atomic<pid_t> otherId{0};
    // Declared outside the block so that it is joined after both owners have let go; a join inside
    // would wait forever.
    std::thread other;
    {
        CTheCriticalSection::Owner outer(section);
        CTheCriticalSection::Owner inner(section);  // same thread: no deadlock
        other = std::thread([&] {
            // Published before the lock is tried, so the main thread knows which thread to watch
            // while this one is blocked.
            otherId = ::gettid();
            CTheCriticalSection::Owner owner(section);
            entered = true;
        });
        // The other thread is asleep in the kernel, waiting for the lock.
        EXPECT_TRUE(testkit::waitFor([&] { return otherId != 0 && threadState(otherId) == 'S'; }));
        EXPECT_FALSE(entered.load());
    }
    other.join();
    EXPECT_TRUE(entered.load());
}

TEST(CriticalSectionTest, ExcludesOtherThreads) {
    CTheCriticalSection section;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                // Entered twice and left twice: the section is free for others only after the
                // second Leave. The counter is a plain long, so a gap in the exclusion could lose
                // additions and leave it below 4 * 20000.
                section.Enter();
                section.Enter();
                ++counter;
                section.Leave();
                section.Leave();
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(counter, 80000);
}

}  // namespace
