// Sorting a custom group and a cloud pool by 量比 (volume ratio), a column
// whose value is an expression over the quote view and the stored
// volume_info table: the statement joins the members to both, each on the
// key the table really has.

#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

#include "feedgate/managers/quote_list.h"
#include "feedgate/store/static_data_mgr.h"
#include "qdm_fixture.h"
#include "testkit/seed/schema.h"

namespace {

using namespace quotelist;

constexpr auto kVolumeRatioColumn = static_cast<eTitleID_T>(97);
constexpr std::uint32_t kRatioGroup = kUserBlockBase + 3;  // the user's third custom group
constexpr std::uint32_t kRatioYxgPool = kYxgPoolBase + 1;
constexpr std::uint32_t kRatioYjyPool = kYjyPoolBase + 1;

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
const std::vector<std::uint32_t> kRatioAscending = {3005, 3002, 3003, 3001, 3006, 3004};

const testkit::seed::schema::StoredStatement& storedStatement(const std::string& name) {
    const auto& rows = testkit::seed::schema::storedStatements();
    return *std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.name == name; });
}

class VolumeRatioSort : public QdmTest {
protected:
    void SetUp() override {
        QdmTest::SetUp();
        // The memory database as the data service builds it: t_quote and the
        // quote view from the stored statements, the static, client and cloud
        // databases attached with the columns they are stored with.
        db()->execScript(
            "drop table t_quote;"
            "attach ':memory:' as static;"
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
            db()->run("insert into client.block_code_info values(?, 3, 'u');", {id});
            db()->run("insert into cloud.stockid_tab values(?, 'trend(云)');", {id});
        }

        QuoteListServices s;
        s.fetchTitle = [](eTitleID_T id) {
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
        s.userName = [] { return std::string("u"); };
        s.blockMembers = [](std::uint32_t) { return std::vector<std::uint32_t>{}; };
        s.cloudBlockName = [](std::uint32_t pool) {
            return pool == kRatioYxgPool || pool == kRatioYjyPool ? std::string("trend") : std::string();
        };
        s.dynamicDb = [this] { return db(); };
        s.memoryDb = [this] { return db(); };
        s.debugLog = [] { return false; };
        SetQuoteListServices(s);
    }
    void TearDown() override {
        SetQuoteListServices(defaultQuoteListServices());
        QdmTest::TearDown();
    }
};

// Both directions list every member in the ratio's order, and nothing else.
TEST_F(VolumeRatioSort, ListsEveryMemberInTheRatiosOrder) {
    const std::vector<stTitleDesc> rowNumber = {{119, 0}};
    const std::pair<const char*, std::uint32_t> blocks[] = {
        {"custom group", kRatioGroup}, {"YXG cloud pool", kRatioYxgPool}, {"YJY cloud pool", kRatioYjyPool}};
    for (const auto& [what, block] : blocks) {
        for (const std::uint32_t direction : {0u, 1u}) {
            SCOPED_TRACE(std::string(what) + (direction == 0 ? " descending" : " ascending"));
            std::vector<std::uint32_t> expected = kRatioAscending;
            if (direction == 0) std::reverse(expected.begin(), expected.end());
            EXPECT_EQ(
                FetchTitleSortData(rowNumber, block, kVolumeRatioColumn, direction, 0, 0, 20, true)->ids,
                expected);
        }
    }
}

}  // namespace
