/*
 * Checks that NSLog appends time-stamped GBK lines to a file, and that text converts correctly
 * between wide, UTF-8 and GBK strings. The fixture points TALVOR_HOME at the test's temp folder
 * before any NSLog is made, so Init places the log there and the test reads it back from disk.
 * Write depends on an earlier Init, which is what sets the path.
 */
#include "login_log.h"

#include <regex>
#include <stdlib.h>

#include "temp_folder.h"

namespace {

class LoginLogTest : public login::test::TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        const char* home = std::getenv("TALVOR_HOME");
        // Copied into a string before setenv below, because the pointer from getenv may become
        // invalid once the environment changes. The optional keeps "unset" apart from "set but
        // empty".
        savedHome_ = home ? std::optional<std::string>(home) : std::nullopt;
        ::setenv("TALVOR_HOME", dir_.c_str(), 1);
    }
    void TearDown() override {
        if (savedHome_) ::setenv("TALVOR_HOME", savedHome_->c_str(), 1);
        else ::unsetenv("TALVOR_HOME");
        TempFolderTest::TearDown();
    }
    std::optional<std::string> savedHome_;
};

TEST_F(LoginLogTest, InitKeepsTheLastPathComponentInTheProgramFolder) {
    NSLog log;
    EXPECT_EQ(log.Init(L"/somewhere/else/Talvor"), 1);
    EXPECT_EQ(log.path(), dir_ / "Talvor.log");
    NSLog windowsStyle;
    // Backslashes count as separators too, although std::filesystem::path on Linux would take this
    // whole string as one file name.
    windowsStyle.Init(L"C:\\x\\Talvor");
    EXPECT_EQ(windowsStyle.path(), dir_ / "Talvor.log");
}

TEST_F(LoginLogTest, LinesCarryTimePrefixAndGbkText) {
    NSLog log;
    log.Init(L"Talvor");
    log.Write(L"开始下载: %ls", L"http://h/v.xml");
    log.Write(L"code %d\n", 7);
    const std::string text = read(dir_ / "Talvor.log");
    const std::string gbkStart = WideToAnsi(L"开始下载");
    EXPECT_NE(text.find(gbkStart + ": http://h/v.xml\n"), std::string::npos);
    // Write ends each line itself, so a message that brings its own newline leaves an empty line
    // behind it.
    EXPECT_NE(text.find("code 7\n\n"), std::string::npos);
    EXPECT_TRUE(std::regex_search(text, std::regex(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}, )")));
}

TEST_F(LoginLogTest, FileAtTheLimitIsEmptiedOneBelowIsAppended) {
    struct Case {
        std::size_t size;
        bool emptied;
    };
    // The limit itself already counts as too large: kMaxBytes bytes are dropped, kMaxBytes - 1 are
    // kept and grow. The bound of 100 leaves room for the time prefix and "next".
    for (const Case c : {Case{NSLog::kMaxBytes, true}, Case{NSLog::kMaxBytes - 1, false}}) {
        put("Talvor.log", std::string(c.size, 'x'));
        NSLog log;
        log.Init(L"Talvor");
        log.Write(L"next");
        const auto size = std::filesystem::file_size(dir_ / "Talvor.log");
        if (c.emptied) EXPECT_LT(size, 100u);
        else EXPECT_GT(size, c.size);
    }
}

TEST(LoginLog, WriteBeforeInitWritesNoFile) {
    NSLog log;
    log.Write(L"lost");
    EXPECT_TRUE(log.path().empty());
}

TEST(Conversions, ChineseRoundTripsAndAsciiPassesUnchanged) {
    // One character in both encodings: three bytes in UTF-8, two in GBK.
    EXPECT_EQ(WideToAnsi(Utf8ToWide("\xE4\xBD\xA0")), "\xC4\xE3");  // 你
    EXPECT_EQ(WideToUtf8(AnsiToWide(std::string("\xC4\xE3"))), "\xE4\xBD\xA0");
    EXPECT_EQ(WideToAnsi(Utf8ToWide("plain ascii")), "plain ascii");
    EXPECT_EQ(AnsiToWide(std::wstring(L"wide")), L"wide");
    EXPECT_TRUE(Utf8ToWide("").empty());
    EXPECT_TRUE(WideToAnsi(L"").empty());
    EXPECT_TRUE(AnsiToWide(std::string()).empty());
    EXPECT_TRUE(WideToUtf8(L"").empty());
}

}  // namespace
