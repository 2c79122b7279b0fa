#include "feedgate/managers/quote_list.h"

#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

#include "feedgate/store/static_data_mgr.h"
#include "qdm_fixture.h"
#include "testkit/seed/schema.h"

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
        QuoteListServices& s = services_;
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
    // What SetUp installs; a fixture built on this one changes some and
    // installs them again.
    QuoteListServices services_;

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

// Sorting a custom group and a cloud pool by 量比 (volume ratio), a column
// whose value is an expression over the quote view and the stored
// volume_info table: the statement joins the members to both, each on the
// key that table really has.
constexpr auto kVolumeRatio = static_cast<eTitleID_T>(97);
constexpr std::uint32_t kRatioGroup = kUserBlockBase + 3;  // the user's third custom group
constexpr std::uint32_t kYxgPool = kYxgPoolBase + 1;
constexpr std::uint32_t kYjyPool = kYjyPoolBase + 1;

// Members with their projected volume and five days' average volume; the
// ratio's order is neither the ids' nor either figure's.
struct RatioMember {
    std::uint32_t id;
    std::int64_t projected;
    double average5;
};
const RatioMember kRatioMembers[] = {
    {3001, 300, 100}, {3002, 100, 100}, {3003, 500, 250},
    {3004, 900, 150}, {3005, 200, 400}, {3006, 400, 100},
};
// Ascending by ratio: 3005 (0.5), 3002 (1), 3003 (2), 3001 (3), 3006 (4), 3004 (6).
const std::vector<std::uint32_t> kByRatio = {3005, 3002, 3003, 3001, 3006, 3004};

const testkit::seed::schema::StoredStatement& storedStatement(const std::string& name) {
    const auto& rows = testkit::seed::schema::storedStatements();
    return *std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.name == name; });
}

class VolumeRatioSort : public QuoteList {
protected:
    void SetUp() override {
        QuoteList::SetUp();
        // The memory database as the data service builds it: t_quote and the
        // quote view from the stored statements, the static and cloud tables
        // with the columns they are stored with.
        db()->execScript(
            "drop table t_quote;"
            "attach ':memory:' as cloud;"
            "create table static.code_info(fld_ID integer primary key, fld_Code text, fld_Name text, "
            "fld_Market integer, fld_Secu_Ex integer, fld_Type integer, fld_Scale_Len integer, "
            "fld_Status integer, fld_Updated_Date text, fld_attr integer);"
            "create table static.volume_info(fld_ID integer primary key, fld_AvgVolume5 real, "
            "fld_TradeMins integer);"
            "create table cloud.stockid_tab(ss_stockid integer, ss_stockname text);");
        db()->execScript(storedStatement("t_quote").sql);
        db()->execScript(storedStatement("v_quote").sql);
        // One more share outside the group and the pools, with the highest ratio.
        db()->run("insert into t_quote(commodity_id, projected_volume) values(3007, 1000);");
        db()->run("insert into static.volume_info values(3007, 1, 240);");
        for (const RatioMember& m : kRatioMembers) {
            const auto id = static_cast<std::int64_t>(m.id);
            db()->run("insert into static.code_info(fld_ID, fld_Type, fld_Scale_Len) values(?, 1, 100);",
                      {id});
            db()->run("insert into t_quote(commodity_id, projected_volume) values(?, ?);", {id, m.projected});
            db()->run("insert into static.volume_info values(?, ?, 240);", {id, m.average5});
            db()->run("insert into client.block_code_info values(?, 3, 'o''brien', 0);", {id});
            db()->run("insert into cloud.stockid_tab values(?, 'trend(云)');", {id});
        }
        // The column as the seeded title table defines it.
        services_.fetchTitle = [](eTitleID_T id) {
            auto t = std::make_shared<stTitle>();
            for (const auto& row : testkit::seed::schema::titleRows()) {
                if (row.id != static_cast<int>(id)) continue;
                t->id = row.id;
                t->kind = row.source;
                std::strncpy(t->table, row.table.c_str(), sizeof t->table - 1);
                std::strncpy(t->col8, row.field.c_str(), sizeof t->col8 - 1);
                std::strncpy(t->sort_expr, row.sortExpr.c_str(), sizeof t->sort_expr - 1);
            }
            return t;
        };
        services_.cloudBlockName = [](std::uint32_t pool) {
            return pool == kYxgPool || pool == kYjyPool ? std::string("trend") : std::string();
        };
        SetQuoteListServices(services_);
    }
};

// Both directions list every member in the ratio's order, and nothing else.
TEST_F(VolumeRatioSort, ListsEveryMemberInTheRatiosOrder) {
    const std::pair<const char*, std::uint32_t> blocks[] = {
        {"custom group", kRatioGroup}, {"YXG cloud pool", kYxgPool}, {"YJY cloud pool", kYjyPool}};
    for (const auto& [what, block] : blocks) {
        for (const std::uint32_t direction : {0u, 1u}) {
            SCOPED_TRACE(std::string(what) + (direction == 0 ? " descending" : " ascending"));
            std::vector<std::uint32_t> expected = kByRatio;
            if (direction == 0) std::reverse(expected.begin(), expected.end());
            EXPECT_EQ(FetchTitleSortData(kRowNumber, block, kVolumeRatio, direction, 0, 0, 20, true)->ids,
                      expected);
        }
    }
}

}  // namespace
