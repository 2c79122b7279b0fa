#include "feedgate/managers/quote_list.h"

#include <cstring>

#include <gtest/gtest.h>

#include "qdm_fixture.h"

namespace {

using namespace quotelist;

// Ten members 3001..3010 of the market block and of user block kUserBlock
// (for user "o'brien"); sorted ascending by value, member 3001 + k is at place k.
constexpr std::uint32_t kFirst = 3001;
constexpr int kMembers = 10;

class QuoteList : public QdmTest {
protected:
    void SetUp() override {
        QdmTest::SetUp();
        db()->execScript(
            "attach ':memory:' as static;"
            "delete from client.block_code_info;"
            "create table static.block_code_info(fld_ID integer, fld_blockid integer);"
            "create table t_val(fld_ID integer, commodity_id integer, val integer);"
            "alter table client.block_code_info add column fld_Usersort integer;");
        for (int k = 0; k < kMembers; ++k) {
            const std::int64_t id = kFirst + k;
            db()->run("insert into static.block_code_info values(?, ?);",
                      {id, static_cast<std::int64_t>(static_cast<std::uint32_t>(kMarketBlock + 0x40000u))});
            db()->run("insert into t_val values(?, ?, ?);", {id, id, id});
            db()->run("insert into client.block_code_info values(?, 2, 'o''brien', ?);", {id, kMembers - k});
        }
        QuoteListServices s;
        s.fetchTitle = [](eTitleID_T id) {
            auto t = std::make_shared<stTitle>();
            const bool quote_column = id == 501 || id == 91 || id == 92 || id == 93 || id == 97;
            if (id == 500 || id == 4096 || quote_column) {
                t->id = id;
                t->kind = quote_column ? 2 : 3;
                std::strcpy(t->table, "t_val");
                std::strcpy(t->col8, "b.val");
                std::strcpy(t->sort_expr, "val");
            } else if (id == 502) {  // no table: cannot be sorted locally
                t->id = id;
                t->kind = 3;
            }
            return t;
        };
        s.userName = [] { return std::string("o'brien"); };
        s.blockMembers = [](std::uint32_t) { return std::vector<std::uint32_t>{}; };
        s.cloudBlockName = [](std::uint32_t) { return std::string(); };
        s.dynamicDb = [this] { return db(); };
        s.memoryDb = [this] { return db(); };
        s.debugLog = [] { return false; };
        SetQuoteListServices(s);
    }
    void TearDown() override {
        SetQuoteListServices(defaultQuoteListServices());
        QdmTest::TearDown();
    }
    static std::vector<std::uint32_t> places(std::initializer_list<int> ps) {
        std::vector<std::uint32_t> ids;
        for (int p : ps) ids.push_back(kFirst + p);
        return ids;
    }
};

const std::vector<stTitleDesc> kRowNumber = {{119, 0}};

TEST_F(QuoteList, MarketBlockPagesByStaticColumn) {
    struct Case {
        std::uint32_t direction;
        std::uint32_t start;
        std::int32_t rows;
        std::vector<int> places;  // ascending places, or descending order when direction 0
        std::wstring first_number;
    };
    const Case cases[] = {
        {1, 0, 3, {0, 1, 2}, L"1"},
        {1, 4, 3, {4, 5, 6}, L"5"},
        {1, 4, -3, {2, 3, 4}, L"3"},   // the rows that end at the start position
        {1, 1, -3, {0, 1}, L"1"},      // cut at the start of the list
        {0, 0, 2, {9, 8}, L"1"},       // descending
        {1, 9, 5, {9}, L"10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + "/" + std::to_string(c.rows));
        auto list = FetchTitleSortData(kRowNumber, kMarketBlock, eTitleID_T(500), c.direction, 0, c.start, c.rows, true);
        std::vector<std::uint32_t> expected;
        for (int p : c.places) expected.push_back(kFirst + p);
        EXPECT_EQ(list->ids, expected);
        ASSERT_FALSE(list->rows.empty());
        ASSERT_EQ(list->rows[0]->size(), 2u) << "the extra membership cell";
        EXPECT_EQ((*list->rows[0])[0].text, c.first_number);
    }
}

TEST_F(QuoteList, LocatingGivesTheAlignedPageThatHoldsTheCommodity) {
    auto list = FetchTitleSortData(kRowNumber, kMarketBlock, eTitleID_T(500), 1, kFirst + 5, 0, 4, true);
    EXPECT_EQ(list->ids, places({4, 5, 6, 7}));
    ASSERT_FALSE(list->rows.empty());
    EXPECT_EQ((*list->rows[0])[0].text, L"5");
    EXPECT_TRUE(FetchTitleSortData(kRowNumber, kMarketBlock, eTitleID_T(500), 1, kUnknown, 0, 4, true)->ids.empty());
}

TEST_F(QuoteList, UserBlockInTheUsersOwnOrder) {
    // fld_Usersort runs backwards; the user name with a quote is bound, not spliced.
    auto list = FetchTitleSortData(kRowNumber, kUserBlock, eTitleID_T(4096), 1, 0, 0, 3, true);
    EXPECT_EQ(list->ids, places({9, 8, 7}));
    list = FetchTitleSortData(kRowNumber, kUserBlock, eTitleID_T(500), 0, 0, 0, 2, true);
    EXPECT_EQ(list->ids, places({9, 8}));
}

TEST_F(QuoteList, ColumnsThatCannotBeSortedGiveEmptyLists) {
    EXPECT_TRUE(FetchTitleSortData(kRowNumber, kMarketBlock, eTitleID_T(999), 1, 0, 0, 3, true)->ids.empty());
    EXPECT_TRUE(FetchTitleSortData(kRowNumber, kMarketBlock, eTitleID_T(502), 1, 0, 0, 3, true)->ids.empty());
    EXPECT_TRUE(FetchTitleSortData(kRowNumber, kUserBlock, eTitleID_T(502), 1, 0, 0, 3, true)->ids.empty());
}

TEST_F(QuoteList, QuoteColumnOfAMarketBlockComesFromTheServersPage) {
    auto list = FetchTitleSortData(kRowNumber, kMarketBlock, eTitleID_T(501), 1, 0, 0, 3, false);
    EXPECT_TRUE(list->ids.empty()) << "empty until the first answer";
    ASSERT_EQ(sortRequests.size(), 1u);
    const auto blockId = sortRequests[0].key.block_id;  // a copy: the packed key's fields may be misaligned
    EXPECT_EQ(blockId, kMarketBlock);
}

TEST_F(QuoteList, FetchSortDataPagesAndLocates) {
    const std::uint32_t block = kMarketBlock + 0x40000u;  // as stored
    struct Case {
        std::uint32_t commodity;
        std::uint32_t start;
        std::int32_t rows;
        std::vector<int> places;
    };
    const Case cases[] = {
        {kFirst + 7, 0, 5, {4, 5, 6, 7, 8}},  // one row after the commodity
        {kFirst + 1, 0, 5, {0, 1, 2, 3, 4}},  // among the first rows
        {kFirst + 9, 0, 5, {5, 6, 7, 8, 9}},  // the list ends first
        {kUnknown, 0, 5, {}},
        {0, 2, 3, {2, 3, 4}},
        {0, 5, -3, {2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.commodity) + "/" + std::to_string(c.start));
        auto quotes = FetchSortData(block, eTitleID_T(501), 1, c.commodity, c.start, c.rows);
        ASSERT_EQ(quotes->size(), c.places.size());
        for (std::size_t i = 0; i < c.places.size(); ++i) {
            EXPECT_EQ((*quotes)[i].cid, kFirst + c.places[i]);
            EXPECT_EQ((*quotes)[i].rank, c.places[i]);
        }
    }
    EXPECT_TRUE(FetchSortData(block, eTitleID_T(500), 1, 0, 0, 3)->empty()) << "only quote columns";
}

TEST_F(QuoteList, FullSortRecordsHoldTheEntriesThatExist) {
    // A block of four members: four entries per ranking, in each ranking's order.
    for (int k = 0; k < 4; ++k)
        db()->run("insert into static.block_code_info values(?, 77);", {static_cast<std::int64_t>(kFirst + k)});
    auto records = mgr().FetchFullSortRecords(77);
    ASSERT_EQ(records->size(), 24u);
    EXPECT_EQ((*records)[0].cid, kFirst + 3) << "ranking 1 descending";
    EXPECT_EQ((*records)[12].cid, kFirst) << "ranking 4 ascending";
    EXPECT_EQ(mgr().FetchFullSortRecords(kMarketBlock + 0x40000u)->size(), 36u);
    EXPECT_TRUE(mgr().FetchFullSortRecords(78)->empty());
}

}  // namespace
