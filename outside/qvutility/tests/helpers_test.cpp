/*
 * Tests the pinyin initials, the text table, the small helpers and the login information of the
 * utility library. The tables live as long as the process and are not reset between tests, so
 * these tests use keys of their own. The login tests run on a fixture that points the root and log
 * paths at a temporary folder and restores them afterwards. They expect a changed flag on disk
 * once the scope of its LoginInfoMgr has closed, which is why those objects sit in blocks of their
 * own.
 */
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdlib.h>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "qvutility.h"

namespace {

namespace fs = std::filesystem;

// Latin letters come back in upper case while digits and signs stay: the x after the emoji becomes
// X, and abcXYZ019* becomes ABCXYZ019*.
TEST(Hz2PyTest, InitialsOfCommonCharactersAndEverythingElseUnchanged) {
    struct Case {
        const wchar_t* text;
        const wchar_t* initials;
    } cases[] = {
        {L"平安银行", L"PAYX"},      // each character by its first reading
        {L"浦发银行", L"PFYX"},
        {L"中国石油", L"ZGSY"},
        {L"啊", L"A"},               // the first code of the first level
        {L"座", L"Z"},               // the last code of the first level
        {L"万科Ａ", L"WKＡ"},        // a full-width letter passes
        {L"abcXYZ019*", L"ABCXYZ019*"},
        {L"沪深300", L"HS300"},
        {L"", L""},
        {L"\U0001F600x", L"\U0001F600X"},  // not in GBK: passes
        {L"\u00E9", L"\u00E9"},            // not a Chinese character
    };
    for (const auto& c : cases) EXPECT_EQ(Hz2Py(c.text), c.initials) << static_cast<int>(std::wstring(c.text).size());
}

TEST(StringCollectionTest, ATextKeepsItsNumberAndUnknownNumbersGiveNothing) {
    auto& table = string_collection::instance();
    const int a = table.add_string(L"均线");
    const int b = table.add_string(L"成交量");
    EXPECT_NE(a, b);
    EXPECT_EQ(table.add_string(L"均线"), a);
    EXPECT_EQ(table.get_string(a), L"均线");
    EXPECT_EQ(table.get_string(b), L"成交量");
    // The two sides of the valid range: a negative number, and one far above the count of stored
    // texts.
    EXPECT_EQ(table.get_string(-1), L"");
    EXPECT_EQ(table.get_string(1 << 30), L"");
    // From several threads the same texts still map to one number each.
    std::vector<std::thread> threads;
    // One slot per thread, so the threads write without a lock; the values are read only after
    // every join.
    std::vector<int> seen(8);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] { seen[static_cast<std::size_t>(t)] = table.add_string(L"共享文本"); });
    for (auto& th : threads) th.join();
    for (int n : seen) EXPECT_EQ(n, seen[0]);
}

TEST(SmallHelpersTest, CommodityMemoryProductTableAndRounding) {
    std::uint32_t id = 0;
    // Holds only while nothing else in this process has saved a commodity for this block.
    EXPECT_FALSE(get_saveCommodityId(0xDEAD, id));
    save_CommodityId(7, 1001);
    save_CommodityId(7, 1002);
    ASSERT_TRUE(get_saveCommodityId(7, id));
    EXPECT_EQ(id, 1002u);

    // The current product number stays 4 for the rest of the process, as nothing here sets it
    // back.
    add_tableProduct(4, L"pro");
    EXPECT_EQ(get_numProduct(), 4u);

    // The halves are exact in binary, so they are true ties: 1250 / 100 is 12.5 and gives 13, -2.5
    // gives -3, while 1234 / 100 is 12.34 and gives 12.
    struct Case {
        double value;
        int divisor;
        std::int64_t rounded;
    } cases[] = {{2.5, 1, 3}, {-2.5, 1, -3}, {2.49, 1, 2}, {1234.0, 100, 12}, {1250.0, 100, 13}, {5.0, 0, 0}};
    for (const auto& c : cases) EXPECT_EQ(roudned_off(c.value, c.divisor), c.rounded) << c.value << "/" << c.divisor;
}

class LoginInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp fills in the six X's in place, so it needs a writable string, and the real
        // folder name is known only after the call.
        std::string pattern = (fs::temp_directory_path() / "talvor-login-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        // Must be read before the next line replaces it, or TearDown would restore the temporary
        // folder.
        saved_ = CQvPathMgr::Instance().GetRootPath();
        CQvPathMgr::Instance().SetRootPath(dir_.string());
        g_set_log_path((dir_ / "Log").string() + "/");
        // Only the folder is made; each test writes login.xml itself, so the case without a list
        // can be tested too.
        fs::create_directories(dir_ / "sys" / "login");
    }
    void TearDown() override {
        g_set_log_path("");
        CQvPathMgr::Instance().SetRootPath(saved_);
        // With an error code the removal does not throw on a file system error, so cleaning up
        // cannot fail the test.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path list() const { return dir_ / "sys" / "login" / "login.xml"; }
    std::string read(const fs::path& f) const {
        std::ifstream in(f, std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        return all.str();
    }
    fs::path dir_;
    std::string saved_;
};

TEST_F(LoginInfoTest, UserFieldsComeFromTheTokenFile) {
    // The unnamed stream is destroyed at the end of the statement, so the file is complete and
    // closed before it is read.
    std::ofstream(dir_ / "token.dat") << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<wapuser><code>1</code>"
                                         "<username>张三</username><autologincookie>A1</autologincookie>"
                                         "<snapcookie>S2</snapcookie></wapuser>\r\n";
    // One object serves all three states of the file, which shows that getcurrentinfo reads it
    // anew on each call.
    LoginInfoMgr info;
    EXPECT_EQ(info.getcurrentinfo(), (std::vector<std::string>{"张三", "A1", "S2"}));
    fs::remove(dir_ / "token.dat");
    EXPECT_EQ(info.getcurrentinfo(), (std::vector<std::string>{"", "", ""}));
    std::ofstream(dir_ / "token.dat") << "<wapuser><username>x";  // broken
    EXPECT_EQ(info.getcurrentinfo(), (std::vector<std::string>{"", "", ""}));
}

TEST_F(LoginInfoTest, TheAutoLoginFlagChangesOnlyItsElement) {
    const std::string before =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<logininfolist><logininfo><users><username>u</username>"
        "<password>p&amp;q</password></users></logininfo><currentuser>u</currentuser>"
        "<currentconfigver>7</currentconfigver><autologin>1</autologin></logininfolist>";
    // Binary mode on writing and reading keeps the comparison exact to the byte, including the
    // line break and the &amp; entity.
    std::ofstream(list(), std::ios::binary) << before;
    {
        LoginInfoMgr info;
        EXPECT_TRUE(info.m_bautologin);
    }
    EXPECT_EQ(read(list()), before);  // unchanged flag: untouched file
    {
        LoginInfoMgr info;
        info.m_bautologin = !info.m_bautologin;
    }
    std::string after = before;
    // The 12 characters are the opening tag, 11 long, and the digit, so the expected text differs
    // from the old one in a single byte.
    after.replace(after.find("<autologin>1"), 12, "<autologin>0");
    EXPECT_EQ(read(list()), after);

    // A list without the element gets it at the end of the root.
    std::ofstream(list(), std::ios::binary) << "<logininfolist><currentuser>u</currentuser></logininfolist>";
    {
        LoginInfoMgr info;
        // A missing element reads as false; setting the flag to true is then a change that has to
        // add the element.
        EXPECT_FALSE(info.m_bautologin);
        info.m_bautologin = true;
    }
    EXPECT_EQ(read(list()), "<logininfolist><currentuser>u</currentuser><autologin>1</autologin></logininfolist>");
    // Without a login list nothing is written.
    fs::remove(list());
    {
        LoginInfoMgr info;
        info.m_bautologin = true;
    }
    EXPECT_FALSE(fs::exists(list()));
}

}  // namespace
