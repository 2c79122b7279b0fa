// The formula engine's data access through the real data path: Feedport
// starts Feedhost (Feedgate), which reaches the market simulator, over an
// install folder the seed wrote; the seed's HTTP routes and the indicator
// web service run on a local testkit host.
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <set>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "datahelpers/qvtime.h"
#include "feedgate/api/feedgate_api.h"
#include "feedport.h"
#include "platform/system/system.h"
#include "quantcore/data/cloud/cloud_index_mgr.h"
#include "quantcore/data/cloud/index_cloud_data_mgr.h"
#include "quantcore/data/commodity_mgr.h"
#include "quantcore/data/data_api.h"
#include "quantcore/data/exchange_mgr.h"
#include "quantcore/data/formula_settings.h"
#include "quantcore/data/kdata_mgr.h"
#include "quantcore/data/stk_data.h"
#include "quantcore/data/stock_block_mgr.h"
#include "quantcore/language/compile.h"
#include "quantcore/language/data_array.h"
#include "quantcore/language/result_item.h"
#include "quantcore/store/favorite_formula.h"
#include "quantcore/store/formula.h"
#include "quantcore/store/formula_executer.h"
#include "quantcore/store/formula_tree.h"
#include "qvutility.h"
#include "testkit/cloudindex/cloud_index_service.h"
#include "testkit/httpd/http_server.h"
#include "testkit/indexsvc/formula_routes.h"
#include "testkit/indexsvc/index_service.h"
#include "testkit/seed/seed.h"
#include "testkit/seed/update_archive.h"
#include "testkit/support/announced_port.h"
#include "testkit/support/processes.h"
#include "testkit/support/wait_for.h"
#include "testkit/world/world.h"
#include "text/text.h"

namespace qdata_e2e {
namespace {

// Fixture for the whole suite. The world is built once and shared between tests, while each test
// gets its own install folder, HTTP host, seeded data and market server process. Tests can
// therefore change what the services publish without affecting one another.
class FormulaDataEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() { world_ = new testkit::world::World(testkit::world::WorldConfig::small()); }
    static void TearDownTestSuite() {
        delete world_;
        world_ = nullptr;
    }

    // The order of the steps matters. Routes go in before the host starts, the host runs before
    // the seeder because the seeder is given its URL, and the market server must have a port
    // before the connection file can name it. The root path moves only once the folder is
    // complete. A failed ASSERT here skips the test body, but TearDown still runs.
    void SetUp() override {
        // The process id keeps test binaries running side by side apart. Tests within one process
        // reuse the same folder, which is why TearDown removes it.
        const auto base = std::filesystem::temp_directory_path() / ("qdata-e2e-" + std::to_string(::getpid()));
        home_ = base / "home";
        run_ = base / "run";
        std::filesystem::create_directories(home_);
        std::filesystem::create_directories(run_);
        ::chmod(run_.c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", run_.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (base / "config").c_str(), 1);
        ::setenv("TALVOR_HOME", home_.c_str(), 1);
        // All four route sets share one server, so a single base URL serves the seeder, the
        // formula routes, the indicator lists and the cloud catalogue.
        testkit::seed::installUpdateRoutes(http_, *world_);
        routes_.install(http_);
        indexsvc_.install(http_);
        cloud_.install(http_);
        ASSERT_TRUE(http_.start(0));
        const auto seeded = plat::sys::runAndWait(
            {(testkit::testBinFolder() / "talvor-seed").string(), home_.string(), "--small", "--url", http_.baseUrl()},
            std::chrono::seconds(60));
        ASSERT_EQ(seeded.exitCode, 0);
        port_ = testkit::startMarketServer(market_, testkit::testBinFolder(), {}, home_ / "marketsim.out");
        ASSERT_NE(port_, 0) << "the market server did not come up";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before anything reads it.
        std::ofstream(home_ / "wirelink.ini")
            << "servers=127.0.0.1:" << port_ << "\nuser=demo\npassword=demo\nauth_type=1\n";
        // The old root is kept before it is replaced so that TearDown can put it back. The formula
        // settings are reloaded after each change of root.
        oldRoot_ = CQvPathMgr::Instance().GetRootPath();
        CQvPathMgr::Instance().SetRootPath(home_.string());
        quantcore::data::reloadFormulaSettings();
        quantcore::data::setDataApi(quantcore::data::feedportDataApi());
        exchange_mgr::instance().update_exchange();  // the world's exchanges, not an earlier test's
        for (const auto& c : world_->commodities())
            if (c.kind == testkit::world::Kind::AShare && shares_.size() < 3) shares_.push_back(c.id);
        // The tests index shares_[0] and shares_[1] without a check of their own and rely on this
        // one.
        ASSERT_EQ(shares_.size(), 3u);
    }

    // Takes things down from the user to the provider: first the manager that may hold
    // subscriptions, then the data API and Feedport, then the Feedhost processes, and after them
    // the market and HTTP servers they talk to. The folder goes last, when its users have ended.
    void TearDown() override {
        kdata_.reset();
        quantcore::data::setDataApi(quantcore::data::offlineDataApi());
        FeedportFini();
        for (int pid : testkit::livingChildren("Feedhost")) ::kill(pid, SIGTERM);
        // The result of the wait can be ignored. If every Feedhost has ended, the loop below finds
        // nothing to kill; after ten seconds, it kills whatever remains.
        testkit::waitFor([] { return testkit::livingChildren("Feedhost").empty(); }, std::chrono::seconds(10));
        for (int pid : testkit::livingChildren("Feedhost")) ::kill(pid, SIGKILL);
        market_.terminate();
        market_.wait(std::chrono::seconds(5));
        http_.stop();
        // This object is process-wide and outlives the fixture, so it is cleaned here before the
        // next test brings its own installation.
        CStkData::instance().clean();
        CQvPathMgr::Instance().SetRootPath(oldRoot_);
        quantcore::data::reloadFormulaSettings();
        std::error_code ec;
        // The parent of home_ is the per-process base, so home, run and config go together. With
        // the error code overload, a failed removal does not throw out of TearDown.
        std::filesystem::remove_all(home_.parent_path(), ec);
    }

    // The id must come from the world, as those in shares_ do: the search result is dereferenced
    // directly.
    const testkit::world::Commodity& worldCommodity(uint32_t id) const {
        return *std::find_if(world_->commodities().begin(), world_->commodities().end(),
                             [&](const auto& c) { return c.id == id; });
    }

    static inline testkit::world::World* world_ = nullptr;
    std::filesystem::path home_, run_;
    std::string oldRoot_;
    testkit::HttpServer http_;
    testkit::indexsvc::FormulaRoutes routes_{testkit::seed::kSigningConstant};
    testkit::indexsvc::IndexService indexsvc_;
    testkit::cloudindex::CloudIndexService cloud_{testkit::seed::kCloudIndexSite, testkit::seed::kCloudDataSite};
    plat::sys::Process market_;
    int port_ = 0;
    std::vector<uint32_t> shares_;
    // Set only by the test of the ready flag. It is a member so that TearDown can release it while
    // the real data API is still installed.
    std::unique_ptr<CKDataMgr> kdata_;
};

// Compares the commodity, exchange and block tables with the world they were seeded from. The
// commodity and block managers are local objects, so their contents come from the updates made
// here and not from an earlier test.
TEST_F(FormulaDataEndToEnd, TablesHoldTheWorld) {
    CCommodityMgr table;
    ASSERT_TRUE(table.update_commodity(false));
    // The table may be one commodity short of the world; a larger count passes too.
    EXPECT_GE(table.get_count(), static_cast<int>(world_->commodities().size()) - 1);
    for (uint32_t id : shares_) {
        const auto& c = worldCommodity(id);
        EXPECT_EQ(table.get_commodity_id(static_cast<unsigned short>(c.exchange), c.code), id) << c.code;
        EXPECT_EQ(table.get_commodity_id_by_name(plat::text::fromUtf8(c.name)), id) << c.code;
        EXPECT_EQ(table.get_sharesPerHand(id), 100);
        CStk* stock = CStkData::instance().get_stock_by_id(static_cast<int>(id));
        ASSERT_NE(stock, nullptr);
        EXPECT_EQ(stock->GetMarketLabel(), exchange_mgr::label_of(c.exchange)) << "exchange " << c.exchange;
    }
    // No update_exchange call is made on this manager, so get_exchange alone has to deliver each
    // record.
    exchange_mgr exchanges;
    exchange_info info;
    for (const auto& x : world_->exchanges()) {
        exchanges.get_exchange(x.number, info);
        EXPECT_EQ(info.info.code, x.number) << x.code;
        EXPECT_GT(info.info.interval_count, 0) << x.code;
    }

    stock_block_mgr blocks;
    blocks.update_system_block();
    int checked = 0;
    for (const auto& b : world_->blocks()) {
        // An empty block has no front() member to look up below, and it does not count towards the
        // five that are checked.
        if (b.members.empty()) continue;
        // The id of a system block is this base plus its row, so row 3 becomes 0xFFFC0003.
        const unsigned id = 0xFFFC0000u + b.row;
        EXPECT_EQ(blocks.get_block_stocks_count(id), static_cast<int>(b.members.size())) << b.name;
        EXPECT_EQ(blocks.get_id_by_name(plat::text::fromUtf8(b.name)), id) << b.name;
        EXPECT_TRUE(blocks.is_exist_stock(b.members.front(), plat::text::fromUtf8(b.name))) << b.name;
        if (++checked == 5) break;
    }
    // Without this the test would pass even if every block were empty and the loop compared
    // nothing.
    EXPECT_GT(checked, 0);
}

// The same table is updated twice. After the plain update the new code is unknown, which
// get_commodity_id answers with 0; after the update with true it must be found both by code and by
// name.
TEST_F(FormulaDataEndToEnd, DownloadedArchiveBringsTheNewListing) {
    CCommodityMgr table;
    ASSERT_TRUE(table.update_commodity(false));
    EXPECT_EQ(table.get_commodity_id("605999"), 0u);
    ASSERT_TRUE(table.update_commodity(true));
    // The archive lies under the root path set in SetUp, so the download stays inside the test's
    // own folder.
    EXPECT_EQ(CCommodityMgr::archive_path(), (home_ / "QvTemp" / "temp.zip").string());
    EXPECT_EQ(table.get_commodity_id("605999"), 1605999u);
    EXPECT_EQ(table.get_commodity_id_by_name(L"新上市股份"), 1605999u);
}

TEST_F(FormulaDataEndToEnd, ReadyFlagFollowsPulledBars) {
    ASSERT_EQ(FetchCommodityData(shares_[0])->id, shares_[0]);  // the host is up
    kdata_ = std::make_unique<CKDataMgr>();
    kdata_->update_data(shares_[0], PERIOD_DAY, DIVIDED_FORWARD, kLatestDataTime, -200);
    // Nothing has been requested for the second share, so readiness must be kept per stock and not
    // for the manager as a whole.
    EXPECT_FALSE(kdata_->is_data_ready(shares_[1], PERIOD_DAY, DIVIDED_FORWARD));
    // The bars arrive asynchronously after update_data, so the flag is polled for up to twenty
    // seconds.
    ASSERT_TRUE(testkit::waitFor([&] { return kdata_->is_data_ready(shares_[0], PERIOD_DAY, DIVIDED_FORWARD); },
                                 std::chrono::seconds(20)));
    auto bars = kdata_->get_k_data(shares_[0], PERIOD_DAY, DIVIDED_FORWARD, kLatestDataTime, 200, false);
    EXPECT_FALSE(bars->items.empty());
    kdata_->destroy();
    // Asks Feedport itself and not the manager: destroy() must have given back the subscription
    // taken for the first share.
    EXPECT_FALSE(AttendDataCheckRef(shares_[0], DATATYPE_HISTORY, PERIOD_DAY));
}

// An executer that keeps a formula's output lines as plain vectors, so tests can compare them bar
// by bar after the run.
class Collector : public CFormulaExecuter {
public:
    // The stock selection overload has to be defined too, but these tests work only with the
    // output lines.
    bool cal_excute_result(int, const select_stock_combine_condition&, const select_stock_condition_group&, int,
                           const select_stock_condition&, int, CFormula*,
                           const std::vector<CFormulaResultItem*>&) override {
        return false;
    }
    bool cal_excute_result(int, CFormula*, const std::vector<CFormulaResultItem*>& lines) override {
        last.clear();
        for (const CFormulaResultItem* item : lines) {
            const CDataArray* d = item->m_pData;
            std::vector<float> values;
            // Bars before m_nBegin hold no result and are stored as 0. With m_nBegin 2 and size 5,
            // the vector is 0, 0 and then the values of bars 2 to 4. A line without data or with a
            // negative m_nBegin gives an empty vector.
            if (d && d->m_nBegin >= 0)
                for (int i = 0; i < d->m_nSize; ++i) values.push_back(i >= d->m_nBegin ? d->m_pData[i] : 0.0f);
            // Pushed even when empty, so that last[i] stays the i-th output line of the formula.
            last.push_back(values);
        }
        return true;
    }
    std::vector<std::vector<float>> last;
};

// Compiles a source text into a new formula owned by the caller. The check is an EXPECT because
// ASSERT cannot be used in a function that returns a value, so a formula that failed to compile is
// still returned, with the test marked as failed.
std::unique_ptr<CFormula> compiled(const std::wstring& source, int kind = 0) {
    std::unique_ptr<CFormula> f(new_formula_of_kind(kind));
    f->m_strSource = source;
    f->set_name(L"E2E");
    int a = 0, b = 0, c = 0;
    EXPECT_EQ(complieFormula(f.get(), a, b, c), 0);
    return f;
}

TEST_F(FormulaDataEndToEnd, ExecuterGivesTheWorldsValues) {
    // The executer receives only a stock id and a formula, so the process-wide managers are filled
    // here and not local ones.
    ASSERT_TRUE(CCommodityMgr::instance().update_commodity(false));
    stock_block_mgr::instance().update_system_block();
    const uint32_t id = shares_[0];
    const testkit::world::Block* holder = nullptr;
    for (const auto& b : world_->blocks())
        if (std::binary_search(b.members.begin(), b.members.end(), id)) {
            // The first block holding the share will do. The binary search relies on the world
            // keeping each member list in ascending order.
            holder = &b;
            break;
        }
    ASSERT_NE(holder, nullptr);
    // The bars and the quote reach the data service on first request.
    ASSERT_TRUE(testkit::waitFor([&] {
        return !CKDataMgr::instance().get_k_data(id, PERIOD_DAY, DIVIDED_FORWARD, kLatestDataTime, 300, false)
                    ->items.empty();
    }, std::chrono::seconds(20)));
    FetchTitleListData({stTitleDesc{TITLE_LAST, 0}}, {id}, false);
    std::shared_ptr<stQuoteExt> quote;
    ASSERT_TRUE(testkit::waitFor([&] {
        quote = FetchQuoteData(id);
        // A reply may come before the quote is filled. Waiting for the right id and a real last
        // close keeps the comparison below from being made against kNoPrice.
        return quote->quote.cid == id && quote->quote.last_close != kNoPrice;
    }, std::chrono::seconds(20)));

    // Called only after the bars have arrived, so that the stock's history is prepared from a
    // filled series.
    CStkData::instance().prepare_hisdata(id, PERIOD_DAY, DIVIDED_FORWARD, kLatestDataTime, 300, false);
    const std::wstring name = plat::text::fromUtf8(holder->name);
    // The four outputs arrive in this order as last[0] to last[3]. The last one names a block that
    // does not exist, and INBLOCK must answer 0 for it.
    auto formula = compiled(L"FA: FINANCE(7); DY: DYNAINFO(3); IB: INBLOCK('" + name + L"'); NB: INBLOCK('无此板块');");
    Collector run;
    ASSERT_EQ(run.execute_formula(static_cast<int>(id), formula.get()), 0);
    ASSERT_EQ(run.last.size(), 4u);
    ASSERT_FALSE(run.last[0].empty());
    const float scale = static_cast<float>(worldCommodity(id).scale);
    EXPECT_FLOAT_EQ(run.last[0].back(), static_cast<float>(worldCommodity(id).floatShares));  // circulating shares
    // The quote holds prices as scaled numbers while the formula gives real ones: at scale 100, a
    // last close of 1234 must appear as 12.34.
    EXPECT_FLOAT_EQ(run.last[1].back(), static_cast<float>(quote->quote.last_close) / scale);
    EXPECT_EQ(run.last[2].back(), 1.0f);
    EXPECT_EQ(run.last[3].back(), 0.0f);
}

TEST_F(FormulaDataEndToEnd, CloudFormulaMarksTheServedSigns) {
    ASSERT_TRUE(CCommodityMgr::instance().update_commodity(false));
    const uint32_t id = shares_[1];
    std::shared_ptr<stKchartFetchData> fetched;
    ASSERT_TRUE(testkit::waitFor([&] {
        fetched = CKDataMgr::instance().get_k_data(id, PERIOD_DAY, DIVIDED_FORWARD, kLatestDataTime, 100, false);
        // More than ten bars are needed because the signs are placed at n - 3 and n - 8.
        return fetched->items.size() > 10;
    }, std::chrono::seconds(20)));
    CStkData::instance().prepare_hisdata(id, PERIOD_DAY, DIVIDED_FORWARD, kLatestDataTime, 100, false);
    const CStkHisData* bars = CStkData::instance().get_hisdata(id, PERIOD_DAY);
    ASSERT_NE(bars, nullptr);
    const int n = bars->get_hisdata_count();
    ASSERT_GT(n, 10);
    const auto stamp = [&](int i) { return static_cast<int64_t>(time_t_to_qvtime(bars->get_data(i).time)); };
    // Signs are matched to bars by time stamp, so the stamps are taken from the prepared bars
    // themselves. With 100 bars the marked ones are 97 and 92.
    routes_.setSigns(id, 77, {{stamp(n - 3), 0}, {stamp(n - 8), 0}});
    // The formula's own source yields 0 on every bar, so any 1 in the result must come from the
    // served signs. The id set below has to equal the one given to setSigns.
    auto formula = compiled(L"X: 0;");
    formula->m_nIndexClass = 10;
    formula->m_nID = 77;
    Collector run;
    ASSERT_EQ(run.execute_formula(static_cast<int>(id), formula.get()), 0);
    ASSERT_EQ(run.last.size(), 1u);
    ASSERT_EQ(static_cast<int>(run.last[0].size()), n);
    for (int i = 0; i < n; ++i) EXPECT_EQ(run.last[0][i], (i == n - 3 || i == n - 8) ? 1.0f : 0.0f) << i;
}

// Follows one user formula through its life: published on the service, listed, loaded into the
// formula tree, marked as a favourite, then withdrawn. It must leave both the tree and the
// favourites.
TEST_F(FormulaDataEndToEnd, UserCloudFormulasFollowTheIndicatorLists) {
    // The formula file the user keeps on the service.
    CFormulaTree published;
    CFormula* f = new_formula_of_kind(0);
    f->set_name(L"ANY");
    f->m_strSource = L"M: MA(CLOSE, 5);";
    published.AddFormula(f);
    const auto archive = home_ / "published.fal";
    published.Export(archive.wstring());
    std::ifstream in(archive, std::ios::binary);
    indexsvc_.setFile("mine.fal", std::string(std::istreambuf_iterator<char>(in), {}));
    const std::string name = plat::text::toGbk(L"我的云指标");
    // Publishes the list in both cases, with no entries when the formula is not listed, so
    // withdrawal shows up as an empty list and not as a missing document.
    auto publish = [&](bool listed) {
        testkit::indexsvc::IndexList list{"1", {}};
        if (listed)
            list.entries.push_back({"31", name, http_.baseUrl() + testkit::indexsvc::IndexService::filePath("mine.fal"),
                                    "10", "2024-01-02 10:00:00"});
        indexsvc_.setIndexDocument("demo", testkit::indexsvc::indexListDocument({list}));
    };
    publish(true);
    stUserInfo user{};
    std::snprintf(user.username, sizeof user.username, "demo");
    SetUserInfo(&user, false);
    ASSERT_EQ(UpdateUserIndex(), 0);
    ASSERT_EQ(GetUserIndexFile(1)->items.size(), 1u);

    CIndexCloudDataMgr cloud;
    int changes = 0;
    auto c = cloud.register_cloud_index_callBack([&] { ++changes; });
    cloud.update_cloud_formula();
    // The name comes from the list entry plus the cloud suffix, not from the name "ANY" inside the
    // file. The id 31 and class 10 checked below are from the entry too.
    CFormula* mine = CFormulaTree::instance()->GetFoumulaByName(L"我的云指标(云)");
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->m_nID, 31);
    EXPECT_EQ(mine->m_nIndexClass, 10);
    EXPECT_EQ(mine->cloud_index_type(), 1);
    EXPECT_TRUE(mine->is_cloud());
    EXPECT_EQ(changes, 1);
    CFavoriteFormulaMgr::instance().favorite(L"我的云指标(云)");

    publish(false);  // the user removed it on the service
    // Both steps are needed again: the first fetches the changed list, the second applies it to
    // the tree. The pointer in mine is not used after this.
    ASSERT_EQ(UpdateUserIndex(), 0);
    cloud.update_cloud_formula();
    EXPECT_EQ(CFormulaTree::instance()->GetFoumulaByName(L"我的云指标(云)"), nullptr);
    EXPECT_FALSE(CFavoriteFormulaMgr::instance().is_favorite(L"我的云指标(云)"));
    EXPECT_EQ(changes, 2);
}

// Two batches are offered, but only the later one may be taken, because the seeded catalogue
// already starts after the earlier one.
TEST_F(FormulaDataEndToEnd, SeededCatalogueStartsFromItsDate) {
    cloud_.setCatalogue({"2013-02-20", "2013-03-05"});
    cloud_.setBatch("2013-02-20", {{"1", "OLD", "10", cloud_.fileUrl(http_.baseUrl(), "old.fal")}});
    cloud_.setBatch("2013-03-05", {{"2", "NEW", "10", cloud_.fileUrl(http_.baseUrl(), "new.fal")}});
    cloud_.setFile("old.fal", "old bytes");
    cloud_.setFile("new.fal", "new bytes");
    // The seeded installation keeps its catalogue where the terminal reads it.
    const std::filesystem::path saved = home_ / "Data" / "cloud_index";
    CloudIndexMgr catalogue;
    // The path must be set before init(), and init() must precede update(), so that the update
    // continues from the seeded catalogue.
    catalogue.set_save_path(saved.string());
    catalogue.init();
    catalogue.update();
    // Downloads run from a queue after update() returns; the entries and the file are checked once
    // it is empty.
    ASSERT_TRUE(testkit::waitFor([&] { return catalogue.queued() == 0; }, std::chrono::seconds(10)));
    const auto entries = catalogue.catalogue();
    EXPECT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.count("NEW" + plat::text::toGbk(L"(云)")), 1u);
    EXPECT_TRUE(std::filesystem::exists(saved / "new.fal"));
    EXPECT_EQ(cloud_.refused(), 0);
}

}  // namespace
}  // namespace qdata_e2e
