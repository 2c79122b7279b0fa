/*
 * Checks the commodity manager against a small static database, and the formatting of commodity
 * names and cells without one. The database tests insert rows, call reload() to bring them into
 * the manager, and then look them up by id, by list or by market. The manager is a single instance
 * that outlives each test, so a test has to reload before it relies on the contents. The custom
 * flag lives only in the loaded records and is lost with the next load.
 */
#include "feedgate/managers/commodity_data_mgr.h"

#include <gtest/gtest.h>

#include "feedgate/netio/data_service.h"
#include "feedgate/store/db_mgr.h"
#include "feedgate/store/static_services.h"
#include "mgra_static_fixture.h"

namespace {

// Reads a fixed field up to its first zero, so that a failed comparison prints text rather than an
// address.
std::u16string text(const char16_t* field) { return std::u16string(field); }

class CommodityDataMgrTest : public MgraStaticDbTest {
protected:
    // The base fixture has to be set up before the tables are created in its database.
    void SetUp() override {
        MgraStaticDbTest::SetUp();
        createCommodityTables();
    }
    // Loads what the static database holds now.
    CCommodityDataMgr& reload() {
        // The open databases are closed first so that the load opens them anew and sees the rows
        // just inserted.
        g_dbmgr.CloseAllDB();
        auto& mgr = CCommodityDataMgr::Instance();
        mgr.LoadCommodityData();
        return mgr;
    }
    // The ids go in as 7, 5, 9, out of order, so that a sorted result proves sorting. Id 9 has a
    // NULL scale, and only id 5 has a row in code_future_info.
    void seedThree() {
        execStatic(
            "insert into code_info values(7, '600007', '浦发银行', 1, 1, 1, 100, 1, null, 0);"
            "insert into code_info values(5, 'IF2401', 'IF 2401', 3, 4, 22, 1000, 1, null, 0);"
            "insert into code_info values(9, '000009', 'Z', 2, 2, 1, null, 0, null, 0);"
            "insert into code_future_info values(5, 2);");
    }
};

// Record 5 has different values in neighbouring fields (market 3, exchange 4, type 22), so reading
// a column from the wrong position would show. The money sign 2 comes from the second table.
TEST_F(CommodityDataMgrTest, LoadsEveryFieldByPosition) {
    seedThree();
    auto& mgr = reload();
    auto c = mgr.FetchCommodityData(5);
    EXPECT_EQ(c->id, 5u);
    EXPECT_EQ(text(c->code), u"IF2401");
    EXPECT_EQ(text(c->name), u"IF 2401");
    EXPECT_EQ(c->market, 3);
    EXPECT_EQ(c->exchange, 4);
    EXPECT_EQ(c->type, 22);
    EXPECT_EQ(c->scale, 1000u);
    EXPECT_EQ(c->status, 1);
    EXPECT_EQ(c->custom, 0);
    EXPECT_EQ(c->moneysign, 2);
    EXPECT_EQ(text(mgr.FetchCommodityData(7)->name), u"浦发银行");
    EXPECT_EQ(mgr.FetchCommodityData(7)->moneysign, 0);  // no code_future_info row
    EXPECT_EQ(mgr.FetchCommodityData(9)->scale, 0u);     // a NULL scale reads 0
}

// A lookup that finds nothing returns a record with id 0 and scale 100, both before and after rows
// are loaded. Callers must test the id, not the pointer. The default scale of 100 also differs
// from the 0 that a NULL scale gives.
TEST_F(CommodityDataMgrTest, UnknownIdAndEmptyTableGiveTheDefaultRecord) {
    auto& mgr = reload();
    auto empty = mgr.FetchCommodityData(42);
    EXPECT_EQ(empty->id, 0u);
    EXPECT_EQ(empty->scale, 100u);
    // An empty id list asks for every held record, so an empty table gives 0.
    EXPECT_EQ(mgr.FetchCommodityData(std::vector<uint32_t>{})->count, 0);
    auto both = mgr.FetchCommodityData(std::vector<uint32_t>{1, 2});
    ASSERT_EQ(both->count, 2);
    EXPECT_EQ(both->items[1].scale, 100u);

    seedThree();
    reload();
    auto unknown = mgr.FetchCommodityData(42);
    EXPECT_EQ(unknown->id, 0u);
    EXPECT_EQ(text(unknown->code), u"");
    EXPECT_EQ(unknown->scale, 100u);
}

TEST_F(CommodityDataMgrTest, ListsInIdOrderAndInTheOrderAsked) {
    seedThree();
    auto& mgr = reload();
    auto all = mgr.FetchCommodityData(std::vector<uint32_t>{});
    ASSERT_EQ(all->count, 3);
    EXPECT_EQ(all->items[0].id, 5u);
    EXPECT_EQ(all->items[1].id, 7u);
    EXPECT_EQ(all->items[2].id, 9u);

    // A list keeps its order and its duplicates, and the unknown 77 still takes a place, with id
    // 0.
    auto asked = mgr.FetchCommodityData(std::vector<uint32_t>{5, 5, 77});
    ASSERT_EQ(asked->count, 3);
    EXPECT_EQ(asked->items[0].id, 5u);
    EXPECT_EQ(asked->items[1].id, 5u);
    EXPECT_EQ(asked->items[2].id, 0u);

    // Market 0 selects all markets.
    auto market0 = mgr.FetchCommodityDataByMarketID(0);
    ASSERT_EQ(market0->count, 3);
    EXPECT_EQ(market0->items[2].id, 9u);
    auto market1 = mgr.FetchCommodityDataByMarketID(1);
    ASSERT_EQ(market1->count, 1);
    EXPECT_EQ(market1->items[0].id, 7u);
    // Cut to 16 bits, 65537 would become 1 and wrongly match id 7; the full number has to be
    // compared.
    EXPECT_EQ(mgr.FetchCommodityDataByMarketID(65536 + 1)->count, 0);
}

// Of 40 characters the first 31 are kept, and the zero at index 31 ends the text.
TEST_F(CommodityDataMgrTest, LongCodeKeepsThirtyOneCharacters) {
    std::string sql = "insert into code_info values(1, '";
    sql.append(40, 'X');
    sql += "', 'n', 1, 1, 1, 100, 1, null, 0);";
    execStatic(sql);
    auto c = reload().FetchCommodityData(1);
    EXPECT_EQ(text(c->code), std::u16string(31, u'X'));
    EXPECT_EQ(c->code[31], 0);
}

// Setting the flag on unknown ids must not create records: the size stays 0 for the empty table
// and 3 when 100 is passed beside 5.
TEST_F(CommodityDataMgrTest, CustomFlagIsSetOnlyOnHeldRecords) {
    auto& mgr = reload();  // empty table
    mgr.SetCustomCommodity(1, {1, 2});
    EXPECT_EQ(mgr.Size(), 0u);

    seedThree();
    reload();
    mgr.SetCustomCommodity(1, {5, 100});
    EXPECT_EQ(mgr.FetchCommodityData(5)->custom, 1);
    EXPECT_EQ(mgr.FetchCommodityData(7)->custom, 0);
    EXPECT_EQ(mgr.Size(), 3u);
    reload();
    EXPECT_EQ(mgr.FetchCommodityData(5)->custom, 0);  // a load starts from 0
}

TEST_F(CommodityDataMgrTest, CodeInfoWithTooFewColumnsLeavesAnEmptyTable) {
    seedThree();
    // Three records are loaded first, so the final size of 0 shows that a load from an unusable
    // table drops the old contents instead of keeping them.
    auto& mgr = reload();
    ASSERT_EQ(mgr.Size(), 3u);
    execStatic(
        "drop table code_info; create table code_info(fld_ID integer, fld_Code text);"
        "insert into code_info values(1, 'a');");
    reload();
    EXPECT_EQ(mgr.Size(), 0u);
}

// Ids that are not in the table give market 0, including values at the top of the 32-bit range.
TEST_F(CommodityDataMgrTest, MarketOfIds) {
    seedThree();
    reload();
    EXPECT_EQ(GetMarketID(5), 3);
    EXPECT_EQ(GetMarketID(77), 0);
    EXPECT_EQ(GetMarketID(0xFFFD0000u), 0);
    EXPECT_EQ(GetMarketID(0xFFFFFFFFu), 0);
}

// Checks both directions through the installed services: a lookup reads the manager's record, and
// a flag set through the service is then seen in the manager, with true stored as 1.
TEST_F(CommodityDataMgrTest, InstalledServicesReachTheManager) {
    seedThree();
    reload();
    WireStoreServices(fgstore::storeServices());
    EXPECT_EQ(CCommodityDataMgr::Instance().GetDataType(), 256);
    auto& services = fgstore::storeServices();
    EXPECT_EQ(services.fetchCommodityData(7)->market, 1);
    services.setCustomFlag(true, {7});
    EXPECT_EQ(CCommodityDataMgr::Instance().FetchCommodityData(7)->custom, 1);
}

struct NameCase {
    const wchar_t* name;
    const wchar_t* expected;
};

class CommodityNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(CommodityNameTest, Aligns) { EXPECT_EQ(FormatCommodityName(GetParam().name), GetParam().expected); }

// Spaces are dropped before the length is counted, so "AB 12" counts as four characters. Two
// characters are set four spaces apart, three get one space between them, and four get none. In
// these lengths capitals and digits turn full-width while lowercase letters stay; one or five
// characters stay narrow.
INSTANTIATE_TEST_SUITE_P(Names, CommodityNameTest,
                         ::testing::Values(NameCase{L"A  B", L"\xFF21    \xFF22"}, NameCase{L"abc", L"a b c"},
                                           NameCase{L"A1c", L"\xFF21 \xFF11 c"}, NameCase{L"浦发银行", L"浦发银行"},
                                           NameCase{L"AB 12", L"\xFF21\xFF22\xFF11\xFF12"},
                                           NameCase{L"ABCDE", L"ABCDE"}, NameCase{L"A B C D E", L"ABCDE"},
                                           NameCase{L"X", L"X"}, NameCase{L"", L""}));

TEST(CommodityTitle, FieldTextsAndCells) {
    stCommodity c{};
    // Above the signed 32-bit range, so the id must be printed as unsigned; the type of -1 must
    // keep its sign.
    c.id = 4000000000u;
    c.market = 2;
    c.exchange = 7;
    c.type = -1;
    c.scale = 1000;
    c.status = 3;
    std::u16string code = u"600000", name = u"AB";
    std::copy(code.begin(), code.end(), c.code);
    std::copy(name.begin(), name.end(), c.name);
    // Pairs of title id and expected text; ids 2, 4 and 5 give an empty text.
    const std::pair<int, std::wstring> rows[] = {{1, L"2"},      {3, L"7"},  {6, L"4000000000"}, {7, L"600000"},
                                                 {8, L"\xFF21    \xFF22"}, {9, L"-1"}, {10, L"1000"}, {11, L"3"},
                                                 {2, L""},       {4, L""},   {5, L""}};
    for (const auto& [title, expected] : rows) EXPECT_EQ(FormatCommodityTitle(c, title), expected) << title;

    auto titles = std::make_shared<std::vector<stTitle>>(4);
    (*titles)[0].kind = 1, (*titles)[0].id = 6, (*titles)[0].equal_colour = 10;
    (*titles)[1].kind = 2, (*titles)[1].id = 6;
    (*titles)[2].kind = 1, (*titles)[2].id = 1, (*titles)[2].up_colour = 20;
    (*titles)[3].kind = 1, (*titles)[3].id = 9, (*titles)[3].down_colour = 30;
    // The direction is set beforehand because it picks the colour: 2 takes the title's up colour,
    // 1 the down colour and 0 the equal colour.
    auto cells = std::make_shared<std::vector<stTitleFetchData>>(4);
    (*cells)[2].direction = 2;
    (*cells)[3].direction = 1;
    FetchCommodityTitleData(titles, c, cells);
    EXPECT_EQ((*cells)[0].text, L"4000000000");
    EXPECT_EQ((*cells)[0].colour, 10);
    // This title has id 6 like the first one, but its kind is 2, so the cell keeps its initial
    // text and colour.
    EXPECT_EQ((*cells)[1].text, L"--");
    EXPECT_EQ((*cells)[1].colour, 3);
    EXPECT_EQ((*cells)[2].colour, 20);
    EXPECT_EQ((*cells)[3].colour, 30);

    cells->resize(1);  // fewer cells than titles: the rest are skipped
    FetchCommodityTitleData(titles, c, cells);
    EXPECT_EQ(cells->size(), 1u);
}

}  // namespace
