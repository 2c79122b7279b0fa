// The back-test engines over world stocks whose daily bars come through the
// real data path: Feedport starts Feedhost, which reaches the market
// simulator, over an install folder the seed wrote; the bar data manager
// fetches the bars into the bar cache.
#include <cfloat>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <set>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "feedgate/api/api_constants.h"
#include "feedgate/api/feedgate_api.h"
#include "feedport.h"
#include "platform/system/system.h"
#include "quantcore/data/commodity_mgr.h"
#include "quantcore/data/data_api.h"
#include "quantcore/data/exchange_mgr.h"
#include "quantcore/data/formula_settings.h"
#include "quantcore/data/kdata_mgr.h"
#include "quantcore/data/stk_data.h"
#include "quantcore/store/archive_io.h"
#include "quantcore/store/backtest/index_evaluate.h"
#include "quantcore/store/backtest/success_rate_test.h"
#include "quantcore/store/formula.h"
#include "quantcore/store/formula_library.h"
#include "quantcore/store/formula_tree.h"
#include "quantcore/store/select_condition.h"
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

namespace backtest_e2e {
namespace {

// Fills the process-wide formula tree from the library sources. The flag makes this happen once
// for all tests; a failed assertion returns before setting it, so the next test tries again.
void loadSystemLibrary() {
    static bool loaded = false;
    if (loaded) return;
    // Collects the messages of every file, so the single check after the loop covers both parsing
    // and building.
    std::vector<std::string> errors;
    for (const auto& entry : std::filesystem::directory_iterator(TALVOR_FORMULA_SOURCES)) {
        if (entry.path().extension() != ".fml") continue;
        std::vector<uint8_t> bytes;
        quantcore::readWholeFile(entry.path().string(), bytes);
        auto parsed = quantcore::parse_formula_library(std::string(bytes.begin(), bytes.end()), "", errors);
        quantcore::build_formula_library(std::move(parsed), *CFormulaTree::instance(), "", errors);
    }
    ASSERT_TRUE(errors.empty());
    loaded = true;
}

// Brings up the whole data chain for each test and takes it down again. The engines read
// process-wide singletons, so whatever SetUp changes there has to be undone in TearDown.
class BacktestEndToEnd : public ::testing::Test {
protected:
    // The world is built once for the suite and shared by its tests, while servers, folders and
    // caches are made anew for each one.
    static void SetUpTestSuite() { world_ = new testkit::world::World(testkit::world::WorldConfig::small()); }
    static void TearDownTestSuite() {
        delete world_;
        world_ = nullptr;
    }

    void SetUp() override {
        loadSystemLibrary();
        // The process id keeps parallel test processes apart. Tests within one process reuse the
        // same path, which is why TearDown removes it.
        const auto base = std::filesystem::temp_directory_path() / ("backtest-e2e-" + std::to_string(::getpid()));
        home_ = base / "home";
        run_ = base / "run";
        std::filesystem::create_directories(home_);
        std::filesystem::create_directories(run_);
        ::chmod(run_.c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", run_.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (base / "config").c_str(), 1);
        ::setenv("TALVOR_HOME", home_.c_str(), 1);
        // All routes are installed and the server started before the seed program runs, because
        // that program is handed the server's URL.
        testkit::seed::installUpdateRoutes(http_, *world_);
        routes_.install(http_);
        indexsvc_.install(http_);
        cloud_.install(http_);
        ASSERT_TRUE(http_.start(0));
        const auto seeded = plat::sys::runAndWait(
            {(testkit::testBinFolder() / "talvor-seed").string(), home_.string(), "--small", "--url", http_.baseUrl()},
            std::chrono::seconds(60));
        ASSERT_EQ(seeded.exitCode, 0);
        // The market server's port is known only once it is running, so the settings file that
        // names it is written afterwards.
        port_ = testkit::startMarketServer(market_, testkit::testBinFolder(), {}, home_ / "marketsim.out");
        ASSERT_NE(port_, 0) << "the market server did not come up";
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // file is complete before anything reads it.
        std::ofstream(home_ / "wirelink.ini")
            << "servers=127.0.0.1:" << port_ << "\nuser=demo\npassword=demo\nauth_type=1\n";
        // Remembered for TearDown, since the path manager is shared by the process. The settings
        // are reloaded after each change of root so that they follow the folder.
        oldRoot_ = CQvPathMgr::Instance().GetRootPath();
        CQvPathMgr::Instance().SetRootPath(home_.string());
        quantcore::data::reloadFormulaSettings();
        quantcore::data::setDataApi(quantcore::data::feedportDataApi());
        exchange_mgr::instance().update_exchange();
        // Takes the first four A shares of the world; the fixture object is new for each test, so
        // the list starts empty.
        for (const auto& c : world_->commodities())
            if (c.kind == testkit::world::Kind::AShare && shares_.size() < 4) shares_.push_back(c.id);
        ASSERT_EQ(shares_.size(), 4u);
        ASSERT_TRUE(CCommodityMgr::instance().update_commodity(false));
        // Daily bars through the bar data manager into the bar cache.
        for (uint32_t id : shares_) {
            // Bars may not be there on the first request, so the same request is repeated for up
            // to 30 seconds until more than 300 have come in.
            ASSERT_TRUE(testkit::waitFor(
                [&] {
                    return CKDataMgr::instance()
                               .get_k_data(id, PERIOD_DAY, DIVIDED_FORWARD, kLatestDataTime, 1000, false)
                               ->items.size() > 300;
                },
                std::chrono::seconds(30)));
            // The engines read from this cache and not from the manager polled above, so the bars
            // have to be brought over before a test runs.
            CStkData::instance().prepare_hisdata(id, PERIOD_DAY, DIVIDED_FORWARD, kLatestDataTime, 1000, false);
            const CStkHisData* bars = CStkData::instance().get_hisdata(id, PERIOD_DAY);
            ASSERT_NE(bars, nullptr);
            ASSERT_GT(bars->get_hisdata_count(), 300);
            // Sets the tests' "now" to one hour after the newest bar of all four shares, so the
            // test ranges depend on the data and not on the day the test is run.
            now_ = std::max(now_, bars->get_data().back().time + 3600);
        }
    }

    // Takes things down from the consumer to the source: first the data interface is swapped, then
    // the feed and its child processes end, and only then the servers they talk to.
    void TearDown() override {
        quantcore::data::setDataApi(quantcore::data::offlineDataApi());
        FeedportFini();
        // Children are asked to end and get ten seconds to do so; whichever still live are then
        // killed, so that none carries over into the next test.
        for (int pid : testkit::livingChildren("Feedhost")) ::kill(pid, SIGTERM);
        testkit::waitFor([] { return testkit::livingChildren("Feedhost").empty(); }, std::chrono::seconds(10));
        for (int pid : testkit::livingChildren("Feedhost")) ::kill(pid, SIGKILL);
        market_.terminate();
        market_.wait(std::chrono::seconds(5));
        http_.stop();
        // Drops the cached bars, which would otherwise outlive this test in the process-wide
        // cache.
        CStkData::instance().clean();
        CQvPathMgr::Instance().SetRootPath(oldRoot_);
        quantcore::data::reloadFormulaSettings();
        // With an error code remove_all reports a failure instead of throwing, so a leftover file
        // cannot fail the test. The parent of home_ is the base folder, so the run and config
        // folders go too.
        std::error_code ec;
        std::filesystem::remove_all(home_.parent_path(), ec);
    }

    // The library's trading systems, a condition formula and MACD with a stored crossing condition.
    std::vector<CFormula*> formulas() {
        // The returned pointers are not owned by the caller: most belong to the formula tree, the
        // last one to indicator_.
        std::vector<CFormula*> all, out;
        CFormulaTree::instance()->get_formula(all);
        for (CFormula* f : all)
            if (f->m_bSystem && f->type() == FORMULA_TRADE_SYSTEM) out.push_back(f);
        // EXPECT is used because the ASSERT macros cannot return from a function with a result;
        // the explicit check below stops null pointers from being used.
        EXPECT_GE(out.size(), 3u);
        out.push_back(CFormulaTree::instance()->GetFoumulaByName(L"MACD金叉"));
        CFormula* macd = CFormulaTree::instance()->GetFoumulaByName(L"MACD");
        EXPECT_NE(out.back(), nullptr);
        EXPECT_NE(macd, nullptr);
        if (!out.back() || !macd) return {};
        // Works on a clone so that the condition set below does not alter the shared library
        // formula. The fixture holds it, keeping the pointer valid until the test ends or
        // formulas() is called again.
        indicator_.reset(macd->clone());
        auto* indicator = dynamic_cast<CIndicator*>(indicator_.get());
        indicator->m_bHasCondition = 1;
        indicator->m_pCondition = std::make_unique<st_conditon_param>();
        indicator->m_pCondition->line_index = 0;        // DIF
        indicator->m_pCondition->compare_type = 4;      // crosses above
        indicator->m_pCondition->value1_is_line = true;
        indicator->m_pCondition->value1 = 1;            // DEA
        out.push_back(indicator_.get());
        return out;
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
    int64_t now_ = 0;
    std::vector<uint32_t> shares_;
    std::unique_ptr<CFormula> indicator_;
};

// Runs two independent evaluators on the same input and demands identical output, then checks the
// summary against the trades it was built from.
TEST_F(BacktestEndToEnd, FormulasOverWorldStocksRepeatExactly) {
    _stEvaluate_Option option;
    option.test_days = 730;
    option.stops.push_back({STOP_MAX_LOSS, 0, 0.08f, 1});
    int totalTrades = 0;
    for (CFormula* f : formulas()) {
        const std::string name = plat::text::toUtf8(f->m_strName);
        for (uint32_t id : shares_) {
            CIndexEvaluate first, second;
            for (CIndexEvaluate* e : {&first, &second}) {
                // Both runs get the same fixed time; with the wall clock the test range could
                // shift between them. The capture copies now_, so the function does not depend on
                // the fixture.
                e->set_now_source([now = now_] { return now; });
                e->set_EvaluateOption(option);
                ASSERT_EQ(e->execute_formula(static_cast<int>(id), f), 0) << name;
            }
            const stTradeTestResult& r = first.get_EvaluateResult();
            // Comparing bytes is stricter than comparing fields with a tolerance: every
            // floating-point value must match to the last bit.
            EXPECT_EQ(std::memcmp(&r, &second.get_EvaluateResult(), sizeof r), 0) << name;
            const auto& trades = first.get_TradeDetail();
            // Has to stop the test on a mismatch, because the comparison below reads trades.size()
            // records from both lists.
            ASSERT_EQ(trades.size(), second.get_TradeDetail().size()) << name;
            EXPECT_EQ(std::memcmp(trades.data(), second.get_TradeDetail().data(),
                                  trades.size() * sizeof(stTradeTestResultDetail)),
                      0)
                << name;
            EXPECT_EQ(r.commodity_id, id);
            EXPECT_GT(r.test_periods, 400) << name;
            double sum = 0;
            int exits = 0;
            for (const auto& t : trades) {
                // Entries, long or short, are left out: the profit and the trade count of the
                // summary are checked against the closing records alone.
                if (t.kind == TRADE_ENTER || t.kind == TRADE_SHORT + TRADE_ENTER) continue;
                ++exits;
                sum += t.profit;
            }
            EXPECT_DOUBLE_EQ(r.net_profit, sum) << name;
            EXPECT_EQ(r.trades, exits) << name;
            totalTrades += r.trades;
        }
    }
    // Keeps the test from passing on empty results, for which all the checks above would hold as
    // well.
    EXPECT_GT(totalTrades, 20);
}

// Same approach for the success-rate test: two fresh objects must agree on each formula and share.
TEST_F(BacktestEndToEnd, SuccessRateOverWorldStocks) {
    _stParam param;
    // Only the range is set; the other parameters keep their defaults, so signals are judged as
    // long positions with a 10 percent target within 20 bars over the whole range.
    param.begin_time = now_ - 730 * 86400LL;
    param.end_time = now_;
    int signals = 0;
    for (CFormula* f : formulas()) {
        for (uint32_t id : shares_) {
            CSuccessRateTest first, second;
            for (CSuccessRateTest* t : {&first, &second}) {
                t->set_param(param);
                ASSERT_EQ(t->execute_formula(static_cast<int>(id), f), 0);
            }
            const tagEXPL_RESULT& r = first.get_test_reslult();
            // The record's fields fill its 80 bytes without padding, so comparing raw memory
            // compares nothing but values.
            EXPECT_EQ(std::memcmp(&r, &second.get_test_reslult(), sizeof r), 0);
            // Each signal must fall into exactly one of the three outcomes, including those too
            // recent to have a record.
            EXPECT_EQ(r.signal_count, r.success_count + r.fail_count + r.open_count);
            signals += r.signal_count;
        }
    }
    // Without a minimum, formulas that never signal would satisfy the checks with zeros.
    EXPECT_GT(signals, 20);
}

}  // namespace
}  // namespace backtest_e2e
