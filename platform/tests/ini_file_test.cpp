/*
 * Checks the INI functions of plat::sys on real files. Each test gets a fresh temporary folder;
 * where a starting file is needed, writeBytes lays down exact bytes, the function under test runs,
 * and the result is checked as decoded wide text through the read functions or as raw bytes
 * through bytes(). The raw comparison shows what a write did to line ends, encodings and
 * neighbouring lines, which a read would hide.
 */
#include "system/ini_file.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdlib.h>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace plat::sys;

class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X's in place, so it needs a writable buffer; pattern then
        // holds the real folder name.
        std::string pattern = (fs::temp_directory_path() / "talvor-ini-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        file_ = dir_ / "sys" / "talvor.ini";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    void writeBytes(const std::string& bytes) {
        fs::create_directories(file_.parent_path());
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before the caller goes on; opening it truncates what an earlier case left.
        std::ofstream(file_, std::ios::binary) << bytes;
    }
    std::string bytes() const {
        std::ifstream in(file_, std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        return all.str();
    }
    fs::path dir_, file_;
};

TEST_F(IniFileTest, ReadsValuesAcrossCaseBlanksCommentsAndGbk) {
    // "名称=平安" in GBK.
    writeBytes("; a comment\r\n[Graph]\r\n AutoChangeGroup = 0 \r\nFollow_KValue=12x\r\n\xC3\xFB\xB3\xC6=\xC6\xBD\xB0\xB2\r\n"
               "[Other]\r\nAutoChangeGroup=5\r\nQuoted=\" a b \"\r\n");
    // Both sections hold AutoChangeGroup, 0 in Graph and 5 in Other, so a lookup that ignored the
    // section would show. Quotes are dropped but the blanks inside them stay.
    struct Case {
        const wchar_t* section;
        const wchar_t* key;
        const wchar_t* expected;
    } cases[] = {
        {L"Graph", L"AutoChangeGroup", L"0"},  {L"graph", L"autochangegroup", L"0"},
        {L"Other", L"AutoChangeGroup", L"5"},  {L"Graph", L"名称", L"平安"},
        {L"Other", L"Quoted", L" a b "},       {L"Graph", L"Missing", L"fallback"},
        {L"Nowhere", L"AutoChangeGroup", L"fallback"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(getPrivateProfileString(c.section, c.key, L"fallback", file_), c.expected) << c.section << "/" << c.key;
    // Leading digits count, so 12x reads as 12; a value with no digits or a missing file gives the
    // default, -1.
    EXPECT_EQ(getPrivateProfileInt(L"Graph", L"Follow_KValue", -1, file_), 12);
    EXPECT_EQ(getPrivateProfileInt(L"Graph", L"名称", -1, file_), -1);
    EXPECT_EQ(getPrivateProfileInt(L"Graph", L"AutoChangeGroup", -1, dir_ / "absent.ini"), -1);
    EXPECT_EQ(getPrivateProfileKeys(L"GRAPH", file_), (std::vector<std::wstring>{L"AutoChangeGroup", L"Follow_KValue", L"名称"}));
    // A whole section in one read gives the same keys with their values.
    using Entries = std::vector<std::pair<std::wstring, std::wstring>>;
    EXPECT_EQ(getPrivateProfileSection(L"GRAPH", file_),
              (Entries{{L"AutoChangeGroup", L"0"}, {L"Follow_KValue", L"12x"}, {L"名称", L"平安"}}));
    EXPECT_EQ(getPrivateProfileSection(L"Other", file_), (Entries{{L"AutoChangeGroup", L"5"}, {L"Quoted", L" a b "}}));
    EXPECT_TRUE(getPrivateProfileSection(L"Nowhere", file_).empty());
}

TEST_F(IniFileTest, WritesChangeOnlyTheirLineAndKeepTheRest) {
    writeBytes("; keep me\r\n[Graph]\r\nA=1\r\nB=2\r\n\r\n[Tail]\r\nZ=9\r\n");
    // The key is found without regard to case and keeps its spelling B; the new value goes out in
    // GBK, 二 as B6 FE.
    ASSERT_TRUE(writePrivateProfileString(L"graph", L"b", L"二", file_));
    ASSERT_TRUE(writePrivateProfileString(L"Graph", L"C", L"3", file_));
    ASSERT_TRUE(writePrivateProfileString(L"New", L"K", L"v", file_));
    ASSERT_TRUE(deletePrivateProfileKey(L"Tail", L"Z", file_));
    // C goes before the blank line that ends Graph, New is appended at the end without a blank
    // line, and Tail keeps its header after losing its only key.
    EXPECT_EQ(bytes(), "; keep me\r\n[Graph]\r\nA=1\r\nB=\xB6\xFE\r\nC=3\r\n\r\n[Tail]\r\n[New]\r\nK=v\r\n");
    EXPECT_EQ(getPrivateProfileString(L"Graph", L"B", L"", file_), L"二");
}

// Lines the writer does not change keep the bytes they were read with: a
// user's UTF-8 comment and value, a line of UTF-16 bytes, a byte-order mark,
// bare LF line ends and a last line without one.
TEST_F(IniFileTest, LinesNotWrittenKeepTheirBytesWhateverTheirEncoding) {
    const std::string utf8Comment = "; \xE8\xAE\xB0\xE5\xBD\x95 \xE5\xA4\x87\xE6\xB3\xA8\r\n";  // ; 记录 备注
    const std::string utf8Value = "Note=\xE5\x80\xBC\r\n";                                         // Note=值
    const std::string wide = "\xFF\xFE[\x00x\x00]\x00\r\n";
    const struct Case {
        const char* name;
        std::string before;
        std::string after;
    } cases[] = {
        {"UTF-8 lines around the key", utf8Comment + "[WorkSpace]\r\n" + utf8Value + "Maximized=0\r\n" + wide,
         utf8Comment + "[WorkSpace]\r\n" + utf8Value + "Maximized=1\r\n" + wide},
        {"the key added after a UTF-8 value", "[WorkSpace]\r\n" + utf8Value + wide,
         "[WorkSpace]\r\n" + utf8Value + "Maximized=1\r\n" + wide},
        {"a byte-order mark and LF line ends", "\xEF\xBB\xBF[WorkSpace]\n" + std::string("Maximized=0\n# \xE5\xA4\x87\n"),
         "\xEF\xBB\xBF[WorkSpace]\n" + std::string("Maximized=1\n# \xE5\xA4\x87\n")},
        {"a last line without its end", "; \xE5\xA4\x87\r\n[Other]\r\nK=\xE5\x80\xBC",
         "; \xE5\xA4\x87\r\n[Other]\r\nK=\xE5\x80\xBC\r\n[WorkSpace]\r\nMaximized=1\r\n"},
    };
    // In the LF case the section is found behind the byte-order mark and the rewritten line keeps
    // its LF. In the last case the unended line first gets a CRLF, so that the new header starts
    // on its own line.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(c.before);
        ASSERT_TRUE(writePrivateProfileString(L"WorkSpace", L"Maximized", L"1", file_));
        EXPECT_EQ(bytes(), c.after);
    }
    // A removed key takes its line alone.
    writeBytes(utf8Comment + "[WorkSpace]\r\n" + utf8Value + "Maximized=0\r\n" + wide);
    ASSERT_TRUE(deletePrivateProfileKey(L"WorkSpace", L"Maximized", file_));
    EXPECT_EQ(bytes(), utf8Comment + "[WorkSpace]\r\n" + utf8Value + wide);
}

TEST_F(IniFileTest, WritingCreatesTheFileAndItsFolderAndLeavesNoTemporaryFile) {
    ASSERT_TRUE(writePrivateProfileString(L"S", L"K", L"V", file_));
    EXPECT_EQ(bytes(), "[S]\r\nK=V\r\n");
    int entries = 0;
    // A temporary file left beside the INI file would make the count 2.
    for (auto it = fs::directory_iterator(file_.parent_path()); it != fs::directory_iterator(); ++it) ++entries;
    EXPECT_EQ(entries, 1);
}

TEST_F(IniFileTest, WritesFromTwoThreadsLoseNothing) {
    auto writer = [&](const wchar_t* section) {
        // Both threads change the same file; if one stored a copy read before the other's write,
        // that key would vanish and a count below would fall short of 50.
        for (int i = 0; i < 50; ++i) writePrivateProfileString(section, L"K" + std::to_wstring(i), std::to_wstring(i), file_);
    };
    std::thread a(writer, L"A"), b(writer, L"B");
    a.join();
    b.join();
    EXPECT_EQ(getPrivateProfileKeys(L"A", file_).size(), 50u);
    EXPECT_EQ(getPrivateProfileKeys(L"B", file_).size(), 50u);
    EXPECT_EQ(getPrivateProfileInt(L"B", L"K49", -1, file_), 49);
}

}  // namespace
