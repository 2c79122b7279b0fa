// The 资金流向 content over the real data path: Feedport starts Feedhost over
// a seeded installation (market simulator for the goods), Feedhost fetches
// the fund-flow answers from the local HTTP host, the day file comes over
// HTTP into the cache folder, and the K-line pane "机构筹码" gets its data;
// the time-share's "机构筹码" pane follows a market that trades on.
#include <algorithm>
#include <cmath>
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
#include "quantcore/store/formula_tree.h"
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
#include "time_chart_content.h"
#include "time_sub_block.h"
#include "ui/image.h"
#include "ui/window.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
namespace world = testkit::world;

// A value axis's labels stand on whole steps: each is a multiple of the
// step between two of them.
void expectRoundTicks(const std::vector<stAxisTick>& ticks) {
    std::vector<double> values;
    for (const stAxisTick& t : ticks) values.push_back(std::stod(t.text));
    ASSERT_GE(values.size(), 2u) << "too few ticks to tell a step";
    std::sort(values.begin(), values.end());
    const double step = values[1] - values[0];
    ASSERT_GT(step, 0);
    for (const double v : values)
        EXPECT_NEAR(v / step, std::round(v / step), 1e-6) << v << " is not a multiple of the step " << step;
}

// The institution pane's axis over a range above zero, as its figures
// often span (buying and selling, a net inflow all day): the labels are
// round, not the low plus whole steps.
TEST(InstitutionAxis, LabelsWholeStepsOverARangeAboveZero) {
    struct Range {
        double high, low;
        int digits;
    };
    for (const Range& r : {Range{896672, 96672, 0}, Range{12.37, 3.41, 2}, Range{5000, 0, 0}}) {
        SCOPED_TRACE(std::to_string(r.low) + " .. " + std::to_string(r.high));
        std::vector<stAxisTick> ticks;
        ASSERT_TRUE(calc_GeneralTicks(20, 220, r.high, r.low, r.low, r.digits, ticks));
        expectRoundTicks(ticks);
        for (const stAxisTick& t : ticks) {
            EXPECT_LE(std::stod(t.text), r.high + 1e-9) << "a tick above the range";
            EXPECT_GE(t.y, 20);
            EXPECT_LE(t.y, 220);
        }
    }
}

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

// The time-share page over a market that trades on (a simulated minute a
// second from 10:00 of the world's last day) and a fund-flow service that
// answers the minutes ended at the market's clock, as the demo's does.
class FundFlowTimeShare : public FundFlowFeedhost {
protected:
    // The page window: relays the data service's arrivals to the content as
    // the main view does, and paints it.
    class Page : public plat::Window {
    public:
        CTimeChartContent* content = nullptr;
        plat::LResult handleMessage(plat::Message& m) override {
            if (content != nullptr && m.id >= 45421 && m.id <= 45441) {
                content->DealCustomizedMessage(static_cast<int>(m.id), {m.wparam, m.lparam});
                return 0;
            }
            return plat::Window::handleMessage(m);
        }
        ~Page() override { destroy(); }
    };

    void SetUp() override {
        FundFlowFeedhost::SetUp();
        if (HasFatalFailure()) return;
        sim_.reset();
        testkit::marketsim::SimConfig config;
        config.start_time =
            static_cast<std::uint64_t>(world_->tradingDays().back()) * 1000000000ULL + 100000000ULL;
        config.speed = 60;
        sim_ = std::make_unique<testkit::marketsim::MarketSim>(*world_, config);
        ASSERT_TRUE(sim_->start(0));
        std::ofstream(home_ / "wirelink.ini")
            << "servers=127.0.0.1:" << sim_->port() << "\nuser=demo\npassword=demo\nauth_type=1\n";
        testkit::FundFlowServiceConfig flows;
        flows.days = [this](const std::string& code) {
            return share_ != nullptr && code == share_->code ? world_->tradingDays() : std::vector<int>{};
        };
        flows.day_amount = [this](const std::string&, int date) {
            const world::Quote now = world_->quoteAt(share_->id, sim_->now());
            return date == now.tradingDay ? now.amount : 0.0;
        };
        flows.minutes = [this](const std::string&, int date) {
            std::vector<testkit::FundFlowMinute> minutes;
            const std::uint64_t now = sim_->now();
            for (const world::Minute& m : world_->minutes(share_->id, date)) {
                // A minute is known once it has ended; the service labels it by its start.
                if (m.time > now) break;
                const int end = static_cast<int>(m.time / 10000000ULL % 100) * 60 +
                                static_cast<int>(m.time / 100000ULL % 100);
                const int start = (end + 1439) % 1440;
                minutes.push_back({start / 60 * 100 + start % 60, m.amount});
            }
            return minutes;
        };
        timed_routes_ = std::make_unique<testkit::FundFlowRoutes>(flows);
        timed_routes_->addRoutes(timed_server_);
        ASSERT_TRUE(timed_server_.start());
        const std::wstring base = plat::text::fromUtf8(timed_server_.baseUrl());
        for (const wchar_t* key : {L"order_url", L"fundflow_url", L"file_url"})
            plat::sys::writePrivateProfileString(L"FundFlow", key, base, home_ / "sys" / "talvor.ini");
        reloadFundFlowServices();
        std::error_code ec;
        const fs::path bin = testkit::testFolders().testBin / "sys";
        for (const char* item : {"Inspect.xml", "pic", "scripts"})
            fs::copy(bin / item, home_ / "sys" / item,
                     fs::copy_options::recursive | fs::copy_options::skip_existing, ec);
        quantcore::data::setDataApi(quantcore::data::offlineDataApi());
        const auto fml = testkit::testFolders().testBin / "Data" / "SysFml.fal";
        ASSERT_GT(CFormulaTree::instance()->Load(plat::text::fromUtf8(fml.string())), 0);
        // As the program's composition root installs it.
        register_FundFlowIndicatorSource();
        ASSERT_TRUE(page_.create(nullptr, plat::Rect::fromSize(0, 0, 1000, 600),
                                 plat::ws::Frameless | plat::ws::Visible));
    }
    void TearDown() override {
        page_.content = nullptr;
        content_.reset();
        // The factory stays installed, as the program's registrations keep
        // it for the life of the process and the other fund-flow tests use it.
        // The service reads the market's clock: it stops before the market.
        testkit::endFeedhostService();
        timed_server_.stop();
        FundFlowFeedhost::TearDown();
    }
    // Requests of today's minute flows so far.
    int minuteRequests() const {
        int n = 0;
        for (const auto& r : timed_server_.requests()) n += r.path == "/kmr/stockmins.ashx" ? 1 : 0;
        return n;
    }

    std::unique_ptr<testkit::FundFlowRoutes> timed_routes_;
    testkit::HttpServer timed_server_;
    Page page_;
    std::unique_ptr<CTimeChartContent> content_;
};

// The pane asks for the figures again as the time-share gets new minutes,
// at most once a minute: the minutes that ended since get their figures,
// and a minute without a figure (the one still forming) shows none, not 0.
TEST_F(FundFlowTimeShare, InstitutionPaneGetsTheFiguresOfEachNewMinute) {
    content_ = std::make_unique<CTimeChartContent>();
    ASSERT_TRUE(content_->Create(&page_));
    page_.content = content_.get();
    content_->SetRect({0, 0, 1000, 600});
    content_->RecvLinkInfo({share_->id, 0});
    CTimeChartData* minutes = content_->get_ptrTimeChartBlock()->main_Data();
    // The first load is asked again while the data service signs in.
    ASSERT_TRUE(testkit::pumpUntil(
        [&] {
            if (minutes->chart_Records().empty()) content_->get_data();
            return !minutes->chart_Records().empty();
        },
        60s));
    CTimeSubBlock* pane = nullptr;
    for (const auto& sub : content_->sub_Charts())
        if (sub->get_Name() == kFundFlowPaneName) pane = sub.get();
    ASSERT_NE(pane, nullptr);
    CSelfGraph_Data* data = pane->data();
    // The hhmm of the newest minute with figures; 0 before any.
    const auto newest_figured = [&] {
        const auto& flow = data->institution_Flow();
        return flow.empty() ? std::int64_t{0} : flow.back().time / 100000;
    };
    // Minutes that were asked while the service signed in are asked again
    // with the next minute; the first figures come with some minute.
    ASSERT_TRUE(testkit::pumpUntil([&] { return newest_figured() != 0; }, 60s));
    const std::int64_t first = newest_figured();
    const std::size_t held = minutes->chart_Records().size();
    const int requests = minuteRequests();
    // Three more minutes end and their figures come.
    ASSERT_TRUE(testkit::pumpUntil(
        [&] {
            const std::int64_t now = newest_figured();
            return now / 100 * 60 + now % 100 >= first / 100 * 60 + first % 100 + 3;
        },
        60s))
        << "newest figures at " << newest_figured() << ", first at " << first;
    // The time-share holds the forming minute, which has no figures yet, and
    // may have held one more while the first figures were on their way: it
    // grew by two minutes at least.
    const std::size_t grown = minutes->chart_Records().size() - held;
    EXPECT_GE(grown, 2u);
    // One request a minute at most (the one answering now, and one asked for
    // a minute the time-share held before the first figures, may be more).
    EXPECT_LE(minuteRequests() - requests, static_cast<int>(grown) + 2);

    // Every minute of the time-share reads its own record's figures; the
    // minutes with none (the forming one) read the empty value, not 0.
    const auto& flow = data->institution_Flow();
    const auto& records = minutes->chart_Records();
    int figured = 0, empty = 0;
    for (std::size_t bar = 0; bar < records.size(); ++bar) {
        const std::int64_t hhmm = records[bar].hhmm;
        const auto at = std::find_if(flow.begin(), flow.end(),
                                     [&](const stInstitutionFlow& f) { return f.time / 100000 == hhmm; });
        const int i = static_cast<int>(bar);
        if (at == flow.end()) {
            ++empty;
            for (int line = 0; line < 3; ++line)
                EXPECT_EQ(data->get_Value(line, i, L""), static_cast<double>(kEmptyFloat)) << hhmm;
            continue;
        }
        ++figured;
        EXPECT_EQ(data->get_Value(0, i, L""), static_cast<double>(static_cast<float>(at->buy))) << hhmm;
        EXPECT_EQ(data->get_Value(1, i, L""), static_cast<double>(static_cast<float>(at->sell))) << hhmm;
    }
    EXPECT_GT(figured, 3);
    EXPECT_LE(empty, 2);
    // The pane's scale is its figures' own.
    EXPECT_NE(pane->high(), kEmptyDouble);
    plat::Image picture(1000, 600, plat::Image::Format::Rgb32);
    {
        plat::Canvas dc(picture);
        content_->Paint(&dc, {0, 0, 1000, 600});
    }
    EXPECT_TRUE(picture.save(std::string(PANELS_SHOT_DIR) + "fundflow_timeshare_institution.png"));
    // Its value axis labels whole steps.
    expectRoundTicks(pane->axis_Ticks());
}

}  // namespace
