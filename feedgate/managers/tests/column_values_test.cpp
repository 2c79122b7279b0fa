/*
 * Checks how BuildQuoteListData turns a list of titles and commodity ids into a page of rows, and
 * which data sources it asks on the way. Most tests replace the sources with counting fakes
 * through SetColumnValueSources, build a page, and then compare both the cells and the call
 * counts. The sources are shared state outside the fixture, so they are put back after each of
 * those tests. The last test uses the default sources instead, over a commodity table loaded from
 * a test database.
 */
#include "feedgate/managers/column_values.h"

#include <gtest/gtest.h>

#include "feedgate/managers/commodity_data_mgr.h"
#include "feedgate/store/db_mgr.h"
#include "mgra_static_fixture.h"

namespace {

constexpr uint32_t kA = 11, kB = 22;

stTitle column(int32_t id, int32_t kind, int32_t attribute = 0) {
    stTitle t;
    t.id = id;
    t.kind = kind;
    t.attribute = attribute;
    return t;
}

// Sources that know the commodities A and B and record what they are asked.
class ColumnValuesTest : public ::testing::Test {
protected:
    // The fakes capture this, so they may stay installed only as long as the fixture lives. They
    // read known at call time, which lets a test change it after SetUp.
    void SetUp() override {
        ColumnValueSources s;
        s.fetchCommodities = [this](const std::vector<uint32_t>& ids) {
            auto list = std::make_shared<stCommodityFetchData>();
            for (uint32_t id : ids) {
                stCommodity c{};
                // An id that is not known leaves a record with id 0, which is how the builder
                // learns that the commodity is missing.
                if (known && (id == kA || id == kB)) c.id = id;
                list->items.push_back(c);
            }
            list->count = static_cast<int32_t>(list->items.size());
            return list;
        };
        s.fillCommodityCells = [this](auto titles, const stCommodity& c, auto row) {
            ++commodityCalls;
            // Cells of other kinds are left alone, so they keep the text they had before the call.
            for (size_t j = 0; j < titles->size(); ++j)
                if ((*titles)[j].kind == 1) (*row)[j].text = L"c" + std::to_wstring(c.id);
        };
        s.fillStaticCells = [this](auto, const stCommodity&, auto) { ++staticCalls; };
        s.fillQuoteCells = [this](const std::vector<stTitle>&, const std::vector<stCommodity>& cs,
                                  stQuoteListFetchData& list, const std::string& tag, bool passive) {
            ++quoteCalls;
            quoteTag = tag;
            quotePassive = passive;
            quoteRecords = cs.size();
            quoteRows = list.rows.size();
        };
        SetColumnValueSources(s);
    }
    // Without this, later tests would call lambdas that point to a destroyed fixture.
    void TearDown() override { SetColumnValueSources(defaultColumnValueSources()); }

    bool known = true;
    int commodityCalls = 0, staticCalls = 0, quoteCalls = 0;
    std::string quoteTag;
    bool quotePassive = false;
    size_t quoteRecords = 0, quoteRows = 0;
};

// The unknown id 0 sits between two known ones to show that it keeps its position: the page has
// three rows, and the middle one is empty.
TEST_F(ColumnValuesTest, UnknownIdGivesARowWithoutCells) {
    auto columns = std::make_shared<std::vector<stTitle>>(std::vector<stTitle>{column(6, 1, 5), column(1, 2)});
    auto page = BuildQuoteListData(columns, {kA, 0, kB}, "12", false);
    ASSERT_EQ(page->count, 3u);
    EXPECT_EQ(page->ids, (std::vector<uint32_t>{kA, 0, kB}));
    ASSERT_EQ(page->rows.size(), 3u);
    ASSERT_EQ(page->rows[0]->size(), 2u);
    EXPECT_TRUE(page->rows[1]->empty());
    ASSERT_EQ(page->rows[2]->size(), 2u);
    EXPECT_EQ((*page->rows[0])[0].text, L"c11");
    EXPECT_EQ((*page->rows[0])[0].attribute, 5);
    // A kind 2 cell belongs to the quote source, and the fake writes nothing, so the initial text
    // shows.
    EXPECT_EQ((*page->rows[0])[1].text, L"--");
    EXPECT_EQ((*page->rows[2])[0].text, L"c22");
    EXPECT_TRUE(page->extra_ids.empty());
    // The commodity source runs once per known row, so 2 for three ids; the quote source runs once
    // for the page and receives all three records and rows.
    EXPECT_EQ(commodityCalls, 2);
    EXPECT_EQ(staticCalls, 0);
    EXPECT_EQ(quoteCalls, 1);
    EXPECT_EQ(quoteTag, "12");
    EXPECT_FALSE(quotePassive);
    EXPECT_EQ(quoteRecords, 3u);
    EXPECT_EQ(quoteRows, 3u);
}

// Which sources run for which columns.
struct SourceCase {
    std::vector<stTitle> columns;
    // Expected calls for a page of two known ids: commodity and statics count once per row, quote
    // once per page. A kind 3 column therefore gives 2 for statics, and a kind 2 column gives 1
    // for quote.
    int commodity, statics, quote;
};

class ColumnSourcesTest : public ColumnValuesTest, public ::testing::WithParamInterface<SourceCase> {};

TEST_P(ColumnSourcesTest, AsksOnlyTheSourcesOfTheKinds) {
    const SourceCase& c = GetParam();
    auto page = BuildQuoteListData(c.columns, {kA, kB}, "", true);
    EXPECT_EQ(page->count, 2u);
    EXPECT_EQ(commodityCalls, c.commodity);
    EXPECT_EQ(staticCalls, c.statics);
    EXPECT_EQ(quoteCalls, c.quote);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ColumnSourcesTest,
    ::testing::Values(SourceCase{{column(50, 3), column(51, 3)}, 0, 2, 0},  // static only: no quote request
                      SourceCase{{column(0, 2)}, 0, 0, 0},                  // id 0 adds no kind
                      SourceCase{{column(5, 0)}, 0, 0, 0},                  // kind 0 adds no kind
                      SourceCase{{column(5, 4), column(60, 7)}, 0, 2, 1},
                      SourceCase{{column(5, 5), column(6, 6), column(7, 15)}, 0, 0, 0},  // kinds no source serves
                      SourceCase{{column(6, 1), column(1, 2), column(50, 3)}, 2, 2, 1}));

TEST_F(ColumnValuesTest, PassiveFlagReachesTheQuoteSource) {
    BuildQuoteListData(std::vector<stTitle>{column(1, 2)}, {kA}, "", true);
    EXPECT_EQ(quoteCalls, 1);
    EXPECT_TRUE(quotePassive);
}

// An empty id list still gives a page object, and the quote source is not asked although a kind 2
// column is present.
TEST_F(ColumnValuesTest, EmptyIdListGivesAnEmptyPage) {
    auto page = BuildQuoteListData(std::vector<stTitle>{column(1, 2)}, {}, "", false);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->count, 0u);
    EXPECT_TRUE(page->rows.empty());
    EXPECT_EQ(quoteCalls, 0);
}

// Differs from an empty id list: the ids asked for are kept and counted, but their rows have no
// cells and the commodity source is never called.
TEST_F(ColumnValuesTest, EmptyCommodityTableGivesRowsWithoutCells) {
    known = false;
    auto page = BuildQuoteListData(std::vector<stTitle>{column(6, 1)}, {kA, kB}, "", false);
    ASSERT_EQ(page->count, 2u);
    EXPECT_EQ(page->ids, (std::vector<uint32_t>{kA, kB}));
    EXPECT_TRUE(page->rows[0]->empty());
    EXPECT_TRUE(page->rows[1]->empty());
    EXPECT_EQ(commodityCalls, 0);
}

// One bad kind rejects the whole page, even though the first column is valid. Kind 15 passes in
// the cases above without any source, while 16, 200 and -1 fail.
TEST_F(ColumnValuesTest, UnknownColumnKindFailsTheCallWithoutThrowing) {
    for (int32_t kind : {16, 200, -1}) {
        std::shared_ptr<stQuoteListFetchData> page;
        EXPECT_NO_THROW(page = BuildQuoteListData(std::vector<stTitle>{column(6, 1), column(9, kind)}, {kA}, "", false));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->count, 0u);
        EXPECT_TRUE(page->rows.empty());
    }
    // The counters only grow and are not reset between kinds, so a sum of 0 proves that no source
    // ran in any of the three rounds.
    EXPECT_EQ(commodityCalls + staticCalls + quoteCalls, 0);
}

// The running commodity manager as the source of kind-1 cells.
class ColumnValuesStoreTest : public MgraStaticDbTest {};

TEST_F(ColumnValuesStoreTest, CommodityCellsFromTheStaticDatabase) {
    createCommodityTables();
    execStatic("insert into code_info values(7, '600007', 'AB', 1, 1, 1, 100, 1, null, 0);");
    g_dbmgr.CloseAllDB();
    CCommodityDataMgr::Instance().LoadCommodityData();
    SetColumnValueSources(defaultColumnValueSources());
    // Id 7 was inserted and 8 was not, so one call covers both a filled and an empty row.
    auto page = BuildQuoteListData(std::vector<stTitle>{column(7, 1), column(8, 1), column(1, 1)}, {7, 8}, "", true);
    ASSERT_EQ(page->count, 2u);
    ASSERT_EQ(page->rows[0]->size(), 3u);
    EXPECT_EQ((*page->rows[0])[0].text, L"600007");
    // The name AB comes out as two full-width letters with four spaces between them, so the cell
    // holds the aligned name and not the stored one.
    EXPECT_EQ((*page->rows[0])[1].text, L"\xFF21    \xFF22");
    EXPECT_EQ((*page->rows[0])[2].text, L"1");
    EXPECT_TRUE(page->rows[1]->empty());
}

}  // namespace
