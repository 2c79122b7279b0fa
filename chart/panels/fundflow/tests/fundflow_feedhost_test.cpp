// The 资金流向 content over the real data path: Feedport starts Feedhost over
// a seeded installation (market simulator for the goods), Feedhost fetches
// the fund-flow answers from the local HTTP host, the day file comes over
// HTTP into the cache folder, and the K-line pane "机构筹码" gets its data.
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <signal.h>

#include <gtest/gtest.h>

#include "breakeven_content.h"
#include "breakeven_graph.h"
#include "breakeven_view.h"
#include "chart_data_api.h"
#include "feedport.h"
#include "fund_flow_hooks.h"
#include "fund_flow_services.h"
#include "fundflow_routes.h"
#include "fundflow_view.h"
#include "http_server.h"
#include "index_block.h"
#include "k_data.h"
#include "quantcore/data/data_api.h"
#include "qvutility.h"
#include "system/ini_file.h"
#include "system/system.h"
#include "testkit/marketsim/market_sim.h"
#include "testkit/support/feedhost_session.h"
#include "testkit/support/processes.h"
#include "testkit/support/test_environment.h"
#include "testkit/support/ui_home.h"
#include "testkit/support/wait_for.h"
#include "testkit/world/world.h"
#include "theme.h"
#include "ui/window.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
namespace world = testkit::world;

class FundFlowPageHost : public plat::Window {
public:
    std::vector<plat::WParam> arrivals;
    plat::LResult handleMessage(plat::Message& m) override {
        if (m.id == 45432) arrivals.push_back(m.wparam);
        return plat::Window::handleMessage(m);
    }
    ~FundFlowPageHost() override { destroy(); }
};

class FundFlowFeedhost : public ::testing::Test {
protected:
    static void SetUpTestSuite() { world_ = new world::World(world::WorldConfig::small()); }
    static void TearDownTestSuite() {
        delete world_;
        world_ = nullptr;
    }


    void SetUp() override {
        testkit::uiApp();
        testkit::endFeedhostService();
        home_ = testkit::testFolders().home;
        ASSERT_TRUE(testkit::seedSmallHome(home_));
        for (const char* picture : {"FundFlow_I.png", "FundFlow_O.png", "BEarn.png", "BEarn_S.png", "BLoss.png", "BLoss_S.png"})
            testkit::copyFromTestBin(fs::path("sys/pic") / picture);
        testkit::copyFromTestBin("sys/theme.ini");
        qvtheme::load(home_ / "sys" / "theme.ini");
        sim_ = std::make_unique<testkit::marketsim::MarketSim>(*world_, testkit::marketsim::SimConfig{});
        ASSERT_TRUE(sim_->start(0));
        std::ofstream(home_ / "wirelink.ini")
            << "servers=127.0.0.1:" << sim_->port() << "\nuser=demo\npassword=demo\nauth_type=1\n";
        routes_.addRoutes(server_);
        ASSERT_TRUE(server_.start());
        const std::wstring base = plat::text::fromUtf8(server_.baseUrl());
        for (const wchar_t* key : {L"order_url", L"fundflow_url", L"file_url"})
            plat::sys::writePrivateProfileString(L"FundFlow", key, base, home_ / "sys" / "talvor.ini");
        old_root_ = CQvPathMgr::Instance().GetRootPath();
        CQvPathMgr::Instance().SetRootPath(home_.string());
        reloadFundFlowServices();
        setChartDataApi(feedportChartDataApi());
        ASSERT_TRUE(host_.create(nullptr, plat::Rect::fromSize(0, 0, 400, 420), plat::ws::Frameless));
        for (const auto& c : world_->commodities())
            if (c.kind == world::Kind::AShare) {
                share_ = &c;
                break;
            }
        ASSERT_NE(share_, nullptr);
    }

    void TearDown() override {
        testkit::endFeedhostService();
        setChartDataApi(ChartDataApi{});
        quantcore::data::setDataApi(quantcore::data::offlineDataApi());
        server_.stop();
        sim_.reset();
        CQvPathMgr::Instance().SetRootPath(old_root_);
        reloadFundFlowServices();
    }

    // The world's trading days up to today for the share's code.
    std::vector<int> daysOf(const std::string& code) const {
        if (share_ == nullptr || code != share_->code) return {};
        const std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        const int today = (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
        std::vector<int> days;
        for (int d : world_->tradingDays())
            if (d <= today) days.push_back(d);
        return days;
    }

    // Waits for the content's arrival and hands it over as the page does;
    // requests made while the service still signs in go unanswered, so the
    // graph is asked again.
    bool arrivedAt(CBreakeven_Content& content) {
        for (int attempt = 0; attempt < 4; ++attempt) {
            const std::size_t before = host_.arrivals.size();
            if (testkit::pumpUntil([&] { return host_.arrivals.size() > before; }, 20s)) {
                content.DealCustomizedMessage(45432, {host_.arrivals.back(), 0});
                return true;
            }
            content.graph()->on_Timer();
        }
        return false;
    }

    static world::World* world_;
    fs::path home_;
    std::string old_root_;
    std::unique_ptr<testkit::marketsim::MarketSim> sim_;
    // The share's turnover of a day, as the world trades it.
    double amountOf(const std::string& code, int date) const {
        const auto bar = share_ != nullptr && code == share_->code ? world_->dailyBar(share_->id, date) : std::nullopt;
        return bar ? bar->amount : 0.0;
    }

    testkit::FundFlowRoutes routes_{[this] {
        testkit::FundFlowServiceConfig config;
        config.days = [this](const std::string& code) { return daysOf(code); };
        config.day_amount = [this](const std::string& code, int date) { return amountOf(code, date); };
        return config;
    }()};
    testkit::HttpServer server_;
    FundFlowPageHost host_;
    const world::Commodity* share_ = nullptr;
};

world::World* FundFlowFeedhost::world_ = nullptr;

TEST_F(FundFlowFeedhost, ContentShowsAWorldSharesFundFlowAndBreakeven) {
    CBreakeven_Content content;
    ASSERT_TRUE(content.Create(&host_));
    content.SetRect({0, 0, 340, 420});
    content.RecvLinkInfo({share_->id, 0});
    ASSERT_TRUE(arrivedAt(content));
    auto* flow = dynamic_cast<CFundFlow_View*>(content.graph()->view());
    ASSERT_NE(flow, nullptr);
    ASSERT_TRUE(testkit::pumpUntil([&] { return !flow->flow_Rows().empty() || !arrivedAt(content); }, 60s));
    ASSERT_EQ(flow->flow_Rows().size(), 12u);
    const auto days = daysOf(share_->code);
    ASSERT_FALSE(days.empty());
    const auto figures = routes_.servedDay(share_->code, days.back());
    EXPECT_EQ(flow->flow_Rows()[3][2].value,
              figures.super_in + figures.big_in + figures.small_in + figures.tiny_in);
    EXPECT_EQ(flow->flow_Rows()[5][2].value, figures.netInflow());

    content.change_Graph(11);
    ASSERT_TRUE(arrivedAt(content));
    auto* breakeven = dynamic_cast<CBreakeven_View*>(content.graph()->view());
    ASSERT_NE(breakeven, nullptr);
    ASSERT_EQ(breakeven->groups().size(), 2u);
    EXPECT_EQ(breakeven->rows().size(), 5u);
    EXPECT_EQ(breakeven->rows().back()[1].text, L"合计");

    // A withheld answer reaches the view as a failed transfer.
    routes_.withhold("/other/client/order_1.ashx", true);
    content.graph()->on_Timer();
    ASSERT_TRUE(arrivedAt(content));
    EXPECT_EQ(breakeven->status_Text(), L"网络异常！");
}

TEST_F(FundFlowFeedhost, KLinePaneOfFundFlowDownloadsTheDayFileOnceAndReloadsOnArrival) {
    CK_Data source(&host_);
    source.set_Period(PERIOD_DAY);
    CIndex_Block pane;
    pane.create_Graph(&host_, &source, L"机构筹码");
    pane.set_StockId(static_cast<int>(share_->id));
    ASSERT_NE(pane.fund_Flow(), nullptr);
    EXPECT_EQ(pane.fund_Flow()->goods_Id(), share_->id);
    const fs::path cache = home_ / "fundflow_temp" / (share_->code + ".bin");
    ASSERT_TRUE(fs::exists(cache));
    EXPECT_EQ(fs::file_size(cache), daysOf(share_->code).size() * 1208);
    auto* fund_flow = dynamic_cast<CFundFlowIndicatorSource*>(pane.fund_Flow());
    ASSERT_NE(fund_flow, nullptr);
    int updates = 0;
    fund_flow->data().connect_Update([&updates] { ++updates; });
    ASSERT_TRUE(testkit::pumpUntil([&] { return !host_.arrivals.empty(); }, 60s));
    // The posted arrival, handed on as the page does, is the pane's answer.
    EXPECT_EQ(pane.DealCustomizedMessage(45432, static_cast<std::intptr_t>(host_.arrivals.back()), 0), -1);
    EXPECT_EQ(updates, 1);
    // The indicator data holds the goods' days as institutional-flow
    // records: main-force (super and big order) buying and selling.
    const auto days = daysOf(share_->code);
    ASSERT_FALSE(days.empty());
    const auto& flow = pane.get_Data()->institution_Flow();
    ASSERT_EQ(flow.size(), fund_flow->data().records().size());
    ASSERT_FALSE(flow.empty());
    for (std::size_t i = 0; i < flow.size(); ++i) {
        const auto& record = fund_flow->data().records()[i];
        EXPECT_FALSE(flow[i].minute);
        EXPECT_EQ(flow[i].time, record.key * 1000000000LL);
        EXPECT_EQ(flow[i].buy, static_cast<double>(record.main_in));
        EXPECT_EQ(flow[i].sell, static_cast<double>(record.main_out));
    }
    const auto figures = routes_.servedDay(share_->code, days.back());
    EXPECT_EQ(flow.back().time, days.back() * 1000000000LL);
    EXPECT_EQ(flow.back().buy, static_cast<double>(figures.super_in + figures.big_in));
    EXPECT_EQ(flow.back().sell, static_cast<double>(figures.super_out + figures.big_out));

    // Another pane of the same goods the same day reads the cache.
    CIndex_Block second;
    second.create_Graph(&host_, &source, L"MACD");
    second.set_StockId(static_cast<int>(share_->id));
    EXPECT_EQ(second.fund_Flow(), nullptr);
    second.change_Indicator(L"机构筹码");
    ASSERT_NE(second.fund_Flow(), nullptr);
    int downloads = 0;
    for (const auto& r : server_.requests()) downloads += r.path == "/kmrdata/" + share_->code + ".bin" ? 1 : 0;
    EXPECT_EQ(downloads, 1);
    second.change_Indicator(L"MACD");
    EXPECT_EQ(second.fund_Flow(), nullptr);
}

// Today's minute flows, labelled by the service with the minute's start
// (09:30 for the first), lie over the time-share's minutes, which carry
// their end (09:31): each record takes the label of the minute it is.
TEST_F(FundFlowFeedhost, MinuteFlowsTakeTheTimeSharesLabelOfTheirMinute) {
    CFundFlowIndicatorSource source(&host_, share_->id, 2, 12);
    std::vector<stInstitutionFlow> flow;
    for (int attempt = 0; attempt < 4 && flow.empty(); ++attempt) {
        const std::size_t before = host_.arrivals.size();
        ASSERT_TRUE(testkit::pumpUntil([&] { return host_.arrivals.size() > before; }, 20s));
        if (source.on_DataComing(host_.arrivals.back())) flow = source.institution_Flow();
        else source.data().fetch_Data(2, 12);
    }
    const auto& records = source.data().records();
    ASSERT_EQ(flow.size(), records.size());
    ASSERT_EQ(flow.size(), 240u);
    struct Label {
        std::int64_t start, end;
    };
    for (const Label& l : {Label{930, 931}, Label{959, 1000}, Label{1129, 1130}, Label{1300, 1301}, Label{1459, 1500}}) {
        const auto at = std::find_if(records.begin(), records.end(), [&](const stFundFlowItem& r) { return r.key == l.start; });
        ASSERT_NE(at, records.end()) << l.start;
        const stInstitutionFlow& f = flow[static_cast<std::size_t>(at - records.begin())];
        EXPECT_TRUE(f.minute);
        EXPECT_EQ(f.time, l.end * 100000) << l.start;
        EXPECT_EQ(f.buy, static_cast<double>(at->main_in));
    }
}

}  // namespace
