// The commodity and exchange tables against a recording data service.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "fake_data_api.h"
#include "quantcore/data/commodity_mgr.h"
#include "quantcore/data/exchange_mgr.h"
#include "quantcore/data/formula_settings.h"
#include "quantcore/data/stk_data.h"
#include "qvutility.h"
#include "testkit/httpd/http_server.h"

namespace qdata_test {
namespace {

// Supplies six commodities chosen to separate the table's filters by exchange, type and listing.
// The table starts empty, and each test decides when to refill it.
class CommodityTable : public ::testing::Test {
protected:
    void SetUp() override {
        // 11 and 12 share the code 000001 on exchanges 1 and 2, so a lookup by code alone is
        // ambiguous while one with the exchange is not.
        service.commodities = {commodity(11, L"000001", L"平安银行", 1, 1), commodity(12, L"000001", L"上证指数", 2, 3),
                               commodity(13, L"IF2401", L"沪深主连", 6, 14, 1), commodity(14, L"510050", L"50ETF", 2, 8),
                               commodity(15, L"600000", L"浦发银行", 2, 1, 0), commodity(16, L"900901", L"B股", 2, 2)};
    }
    // A refill also creates stock objects in the shared CStkData instance, which would otherwise
    // carry over into later tests.
    void TearDown() override { CStkData::instance().clean(); }
    FakeDataService service;
    ScopedDataService scope{service};
    CCommodityMgr table;
};

TEST_F(CommodityTable, LookupsAfterRefill) {
    // Asked before any refill: an unknown id yields a default record with id 0 and scale 100, so
    // callers can detect the miss by the id.
    const stCommodity& missing = table.get_commodity(99);
    EXPECT_EQ(missing.scale, 100u);
    EXPECT_EQ(missing.id, 0u);
    ASSERT_TRUE(table.update_commodity(false));
    EXPECT_EQ(table.get_count(), 6);
    EXPECT_EQ(table.get_commodity_id("000001"), 11u);  // the one fetched first
    EXPECT_EQ(table.get_commodity_id(2, "000001"), 12u);
    // The code exists, but only on exchanges 1 and 2.
    EXPECT_EQ(table.get_commodity_id(3, "000001"), 0u);
    EXPECT_EQ(table.get_commodity_id_by_name(L"浦发银行"), 15u);
    EXPECT_EQ(table.get_commodity_id("nothing"), 0u);

    // The lot size varies with the commodity: 1 for type 14, 10 for type 8, 100 for type 1, and 0
    // for an id the table does not hold.
    const std::pair<unsigned, int> lots[] = {{13, 1}, {14, 10}, {11, 100}, {99, 0}};
    for (auto [id, lot] : lots) EXPECT_EQ(table.get_sharesPerHand(id), lot) << id;

    std::vector<unsigned> all, select;
    table.get_all_stocks(all);
    table.get_select_stocks(select);
    EXPECT_EQ(all, (std::vector<unsigned>{11, 12, 16}));  // 15 is not listed, 13 not on 1 or 2, 14 type 8
    // Of the three above, 12 has type 3 and 16 has type 2, which leaves only the type 1 stock.
    EXPECT_EQ(select, (std::vector<unsigned>{11}));

    std::vector<stCommodity> out;
    // An unknown id still takes its place in the result as a default record, so the output lines
    // up with the ids asked for.
    table.get_commodity({14, 99}, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].id, 14u);
    EXPECT_EQ(out[1].scale, 100u);
    // The stock objects follow the table.
    ASSERT_NE(CStkData::instance().get_stock_by_id(11), nullptr);
    EXPECT_EQ(CStkData::instance().get_stock_by_id(11)->GetLabel(), "000001");
}

TEST_F(CommodityTable, RefillReplacesNamesAndEmptyAnswerKeepsTable) {
    ASSERT_TRUE(table.update_commodity(false));
    service.commodities[0] = commodity(11, L"000001", L"平安新名", 1, 1);
    ASSERT_TRUE(table.update_commodity(false));
    // The old name must stop resolving, so a refill has to rebuild the name index and not merely
    // add to it.
    EXPECT_EQ(table.get_commodity_id_by_name(L"平安银行"), 0u);
    EXPECT_EQ(table.get_commodity_id_by_name(L"平安新名"), 11u);
    service.commodities.clear();
    // An empty answer counts as success, yet the six rows stay.
    EXPECT_TRUE(table.update_commodity(false));
    EXPECT_EQ(table.get_count(), 6);
}

// Runs the download path against a local HTTP server, with a temporary root folder and a settings
// file that points the update host at that server.
class ArchiveDownload : public CommodityTable {
protected:
    void SetUp() override {
        CommodityTable::SetUp();
        // The process id keeps test processes running at the same time out of each other's
        // folders.
        root_ = std::filesystem::temp_directory_path() / ("qdata-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root_ / "sys");
        CQvPathMgr::Instance().SetRootPath(root_.string());
        ASSERT_TRUE(server_.start());
        // The handler reads status_ on each request, so a test can change the answer after the
        // route is set.
        server_.route("GET", "/data/data.zip", [this](const testkit::HttpRequest&) {
            testkit::HttpResponse r;
            r.status = status_;
            r.body = "PK-archive";
            return r;
        });
        // The stream is a temporary, closed and flushed at the end of this statement, so the
        // reload below reads a complete file.
        std::ofstream(root_ / "sys" / "formula_engine.ini")
            << "[services]\nupdate_host=127.0.0.1\nupdate_port=" << server_.port() << "\n";
        quantcore::data::reloadFormulaSettings();
    }
    void TearDown() override {
        server_.stop();
        // The file goes before the reload, so the settings no longer take the stopped server's
        // address from it.
        std::filesystem::remove(root_ / "sys" / "formula_engine.ini");
        quantcore::data::reloadFormulaSettings();
        std::filesystem::remove_all(root_);
        CommodityTable::TearDown();
    }
    std::string archive() const {
        // A file that cannot be opened reads as an empty string, just like an empty one.
        std::ifstream in(CCommodityMgr::archive_path(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::filesystem::path root_;
    testkit::HttpServer server_;
    int status_ = 200;
};

TEST_F(ArchiveDownload, StoredInDownloadFolderAndApplied) {
    ASSERT_TRUE(table.update_commodity(true));
    EXPECT_EQ(CCommodityMgr::archive_path(), root_.string() + "/QvTemp/temp.zip");
    EXPECT_EQ(archive(), "PK-archive");
    ASSERT_EQ(service.static_updates.size(), 1u);
    // The service is given the bare file name, not the full path of the archive.
    EXPECT_EQ(service.static_updates[0], "temp.zip");
    EXPECT_EQ(table.get_count(), 6);
}

TEST_F(ArchiveDownload, FailureLeavesTableUntouched) {
    // A reply other than success must stop the update before the archive is applied and before the
    // table is refilled.
    status_ = 404;
    EXPECT_FALSE(table.update_commodity(true));
    EXPECT_EQ(table.get_count(), 0);
    EXPECT_EQ(service.count("UpdateStaticData"), 0);
    // The second failure is of another kind: no reply at all instead of an error status.
    server_.stop();
    EXPECT_FALSE(table.update_commodity(true));
    EXPECT_EQ(archive(), "");  // the unreachable server leaves an empty file
}

TEST(ExchangeTable, FetchedOnFirstUseWithLabels) {
    FakeDataService service;
    for (int code : {1, 2, 9}) {
        stExchangeInfo x;
        x.code = code;
        // Code 9 is filed under key 8, so one record disagrees with the id it is fetched by.
        service.exchanges[static_cast<uint16_t>(code == 9 ? 8 : code)] = x;
    }
    ScopedDataService scope(service);
    exchange_mgr table;
    // Lookups by label or for the main index do not fetch: they answer 0 until the exchange itself
    // has been asked for.
    EXPECT_EQ(table.get_exchange_id("sh"), 0);
    EXPECT_EQ(table.get_main_index_id(1), 0u);
    exchange_info out;
    table.get_exchange(2, out);
    EXPECT_EQ(out.label, "SH");
    EXPECT_EQ(table.get_exchange_id("sh"), 2);
    table.get_exchange(1, out);
    EXPECT_EQ(table.get_main_index_id(1), 2185u);
    EXPECT_EQ(table.get_main_index_id(2), 2318u);
    table.get_exchange(8, out);  // its record names exchange 9
    EXPECT_EQ(out.label, "");
    EXPECT_EQ(table.get_exchange(8).info.code, 9);
    const int fetches = service.count("FetchExchangeInfo");
    table.get_exchange(2, out);
    EXPECT_EQ(service.count("FetchExchangeInfo"), fetches);  // held, not fetched again
    table.update_exchange();
    // A refresh fetches seven exchanges again, including those already held.
    EXPECT_EQ(service.count("FetchExchangeInfo"), fetches + 7);
    EXPECT_EQ(table.get_exchange_id("SZ"), 1);
}

}  // namespace
}  // namespace qdata_test
