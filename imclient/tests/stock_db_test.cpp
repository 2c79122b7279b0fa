// The stock look-ups of the chat windows over a static database on disk.
#include "core/stock_db.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "core/app_options.h"
#include "temp_folder.h"
#include "text/text.h"
#include "ui/conversation_window.h"
#include "ui/desktop.h"
#include "ui_app.h"

namespace imtest {
namespace {

// Builds a small SQLite file in a temporary folder for each test and opens it through
// CStockDBImpl. Most tests query the fixture's own stocks_, but counting mentions and clicking
// chat links go through the shared CStockDBImpl::Instance(), so those tests open it on the same
// file first and send it to another path at the end. The last look-up test uses no fixture and
// sets only the folder option.
class StockDb : public ::testing::Test {
protected:
    void SetUp() override {
        const auto file = folder_.path() / "Data" / "talvor_static.dat";
        // SQLite creates a missing database file but not its folders, so Data must exist before
        // the open.
        std::filesystem::create_directories(file.parent_path());
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        // Only id, code and name are filled; the other columns stay NULL. Rows 4 and 5 carry the
        // characters that need care in a query or in the output: an underscore, a percent sign, a
        // quote and a backslash.
        const char* sql =
            "create table code_info(fld_ID integer primary key, fld_Code text, fld_Name text, fld_Market integer,"
            " fld_Secu_Ex integer, fld_Type integer, fld_Scale_Len integer, fld_Status integer,"
            " fld_Updated_Date text, fld_attr integer);"
            "insert into code_info(fld_ID, fld_Code, fld_Name) values"
            " (1, '600000', '浦发银行'), (2, '600036', '招商银行'), (3, '000001', '平安银行'),"
            " (4, 'AB_1', 'O''Neil'), (5, 'AB%2', 'back\\slash'), (6, 'X1', '短码');";
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        ASSERT_TRUE(stocks_.Open(file));
    }

    // Members are destroyed in reverse order, so stocks_ goes before the folder that holds its
    // database is deleted.
    TempFolder folder_;
    CStockDBImpl stocks_;
};

TEST_F(StockDb, MatchListTakesCodesContainingTheTextLiterally) {
    // The list is an unfinished script array: an opening bracket, then each entry followed by a
    // comma and a blank, with no closing bracket, so no match gives just the bracket. Quotes and
    // backslashes in names come out escaped. As LIKE wildcards, the underscore and percent sign
    // would match every row; here each finds only the code that contains it.
    const struct {
        const wchar_t* text;
        const wchar_t* list;
    } cases[] = {
        {L"6000", L"[{code:'600000',name:'浦发银行',id:'1'}, {code:'600036',name:'招商银行',id:'2'}, "},
        {L"0001", L"[{code:'000001',name:'平安银行',id:'3'}, "},
        {L"_", L"[{code:'AB_1',name:'O\\'Neil',id:'4'}, "},
        {L"%", L"[{code:'AB%2',name:'back\\\\slash',id:'5'}, "},
        {L"' or 1=1 --", L"["},
        {L"999", L"["},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stocks_.GetStockMatchList(c.text), c.list) << plat::text::toUtf8(c.text);
}

TEST_F(StockDb, FindsIdsByExactCode) {
    EXPECT_EQ(stocks_.FindStockId(L"600036"), 2);
    // The first five digits of 600036 are not enough, though the match list would accept them; -1
    // means no such code.
    EXPECT_EQ(stocks_.FindStockId(L"60003"), -1);
    EXPECT_EQ(stocks_.FindStockId(L"AB%2"), 5);
    EXPECT_EQ(stocks_.FindStockId(L"' or ''='"), -1);
}

TEST_F(StockDb, MentionsAreCodesOfFourToEightCharactersAndNames) {
    const auto& words = stocks_.MentionWords();
    EXPECT_NE(std::find(words.begin(), words.end(), L"600000"), words.end());
    EXPECT_NE(std::find(words.begin(), words.end(), L"招商银行"), words.end());
    // The length limit applies to codes only: X1 is too short, yet its two-character name is a
    // mention.
    EXPECT_EQ(std::find(words.begin(), words.end(), L"X1"), words.end());
    EXPECT_NE(std::find(words.begin(), words.end(), L"短码"), words.end());
}

TEST_F(StockDb, MentionsAreCountedWithTheirRanges) {
    ASSERT_TRUE(CStockDBImpl::Instance().Open(folder_.path() / "Data" / "talvor_static.dat"));
    // The entry already present shows that found ranges are added behind it.
    std::vector<TextRange> ranges{{99, 99}};
    EXPECT_EQ(CountStockMentions(L"买600036招商银行，X1不算", ranges), 2);
    // Range ends are inclusive: 600036 fills positions 1 to 6 and 招商银行 positions 7 to 10.
    EXPECT_EQ(ranges, (std::vector<TextRange>{{99, 99}, {1, 6}, {7, 10}}));
    ranges.clear();
    EXPECT_EQ(CountStockMentions(L"600000600000", ranges), 2);
    // The result counts this call's finds, not the size of ranges, which still holds the two from
    // the line before.
    EXPECT_EQ(CountStockMentions(L"nothing here", ranges), 0);
    // The shared instance outlives this test but the folder doesn't, so it is sent to a path with
    // no database.
    CStockDBImpl::Instance().Open(folder_.path() / "missing.dat");
}

TEST(StockDbOption, OpensTheStaticDatabaseUnderTheTerminalFolder) {
    TempFolder folder;
    GetAppOptionTable()->entries[L"talvor_path"] = plat::text::fromUtf8(folder.path().string());
    // Open is not called and the folder is empty, so both look-ups must give their no-match
    // results.
    CStockDBImpl missing;
    EXPECT_EQ(missing.FindStockId(L"600000"), -1);
    EXPECT_EQ(missing.GetStockMatchList(L"6"), L"[");
    FreeAppOptionTable(GetAppOptionTable());
}

}  // namespace
}  // namespace imtest

namespace imtest {
namespace {

// A link clicked in a chat window's output: addresses go to the browser,
// anything else to the terminal as a stock (-1 when none matches).
TEST_F(StockDb, AChatLinkOpensTheAddressOrAsksTheTerminalForTheStock) {
    uiApp();
    ASSERT_TRUE(CStockDBImpl::Instance().Open(folder_.path() / "Data" / "talvor_static.dat"));
    std::vector<std::wstring> opened;
    // The opener captures a local vector by reference, so it has to be reset before this test
    // returns.
    plat::desktop::setUrlOpener([&opened](const std::wstring& url) {
        opened.push_back(url);
        return true;
    });
    CConversationDlg chat(false, nullptr);
    ASSERT_TRUE(chat.Create());
    std::vector<int> stocks;
    chat.openStock = [&stocks](int id) { stocks.push_back(id); };
    chat.Output().typeText(L"看看600036和www.example.com");
    // Here the end is exclusive, unlike in TextRange: after 看看, 600036 covers 2 up to 8, and the
    // address covers 9 up to 24. The link text is passed separately and may differ from what is
    // displayed.
    const struct {
        const wchar_t* text;
        int first, end;
    } clicks[] = {{L"600036", 2, 8}, {L"https://www.example.com/", 9, 24}, {L"不是股票", 0, 2}};
    chat.OnOutputLinkClicked(clicks[0].text, clicks[0].first, clicks[0].end);
    // Checked before the loop, because the later clicks pass other positions.
    EXPECT_EQ(chat.Output().getSel(), (std::pair<int, int>{2, 8})) << "the stock is selected";
    for (const auto& c : clicks) chat.OnOutputLinkClicked(c.text, c.first, c.end);
    // The stock was clicked twice, once above and once in the loop. The address adds nothing here,
    // and the text that is no stock arrives as -1.
    EXPECT_EQ(stocks, (std::vector<int>{2, 2, -1}));
    EXPECT_EQ(opened, std::vector<std::wstring>{L"https://www.example.com/"});
    plat::desktop::setUrlOpener(nullptr);
    chat.destroy();
    CStockDBImpl::Instance().Open(folder_.path() / "missing.dat");
}

}  // namespace
}  // namespace imtest
