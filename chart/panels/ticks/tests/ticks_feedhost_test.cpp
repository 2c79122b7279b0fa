// The tick and price container over the real data path: Feedport starts
// Feedhost over a seeded installation, which reaches the market simulator;
// arrivals come to an offscreen page window and go to the container as the
// panel relays them.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numeric>
#include <signal.h>
#include <string>

#include <gtest/gtest.h>

#include "button_unit.h"
#include "chart_data_api.h"
#include "feedport.h"
#include "panel_codes.h"
#include "panel_content_data.h"
#include "panelmanager/qvnode.h"
#include "panelmanager/qvnodepanel.h"
#include "panelmanager/qvserialize.h"
#include "pri_by_time.h"
#include "pri_trade.h"
#include "pri_trade_data.h"
#include "qvutility.h"
#include "system/system.h"
#include "testkit/marketsim/market_sim.h"
#include "testkit/marketsim/sim_time.h"
#include "testkit/support/feedhost_session.h"
#include "testkit/support/page_window.h"
#include "testkit/support/processes.h"
#include "testkit/support/test_environment.h"
#include "testkit/world/world.h"
#include "ticks_fixture.h"
#include "time_trade.h"
#include "time_trade_data.h"
#include "ui/image.h"

namespace tickstest {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
namespace world = testkit::world;

// A page window holding one page, as the main view does: the arrivals of
// the data service go to every content of the page, the price statistics'
// noted.
class LayoutPage : public testkit::PageWindow {
public:
    plat::LResult handleMessage(plat::Message& m) override {
        if (m.id == UM_PRICESTATCOMING) price_arrivals.push_back(m.wparam);
        return PageWindow::handleMessage(m);
    }
    std::vector<plat::WParam> price_arrivals;
};

class TicksOverFeedhost : public ::testing::Test {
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
        std::error_code ec;
        fs::copy(testkit::testFolders().testBin / "sys" / "theme.ini", home_ / "sys" / "theme.ini",
                 fs::copy_options::skip_existing, ec);
        testkit::marketsim::SimConfig config;
        // Late in the morning of the last day, so the day already holds
        // pages of ticks; a simulated minute per second brings new ones.
        config.start_time = static_cast<std::uint64_t>(world_->tradingDays().back()) * 1000000000ULL + 110000000ULL;
        config.speed = 60;
        sim_ = std::make_unique<testkit::marketsim::MarketSim>(*world_, config);
        ASSERT_TRUE(sim_->start(0));
        std::ofstream(home_ / "wirelink.ini")
            << "servers=127.0.0.1:" << sim_->port() << "\nuser=demo\npassword=demo\nauth_type=1\n";
        oldRoot_ = CQvPathMgr::Instance().GetRootPath();
        CQvPathMgr::Instance().SetRootPath(home_.string());
        setChartDataApi(feedportChartDataApi());
        setTickDataApi(feedportTickDataApi());
        ASSERT_TRUE(page_.open(198, 700));
        for (const auto& c : world_->commodities())
            if (c.kind == world::Kind::AShare && share_ == nullptr) share_ = &c;
        ASSERT_NE(share_, nullptr);
    }
    void TearDown() override {
        page_.content = nullptr;
        panel_.reset();
        testkit::endFeedhostService();
        setChartDataApi(ChartDataApi{});
        setTickDataApi(TickDataApi{});
        sim_.reset();
        CQvPathMgr::Instance().SetRootPath(oldRoot_);
    }
    // Pumps until `done`; while the data service signs in, a first request
    // may go unanswered, so `again` asks anew every few seconds.
    static bool pumpAsking(const std::function<bool()>& done, const std::function<void()>& again) {
        for (int i = 0; i < 30; ++i) {
            if (testkit::pumpUntil(done, 3s)) return true;
            again();
        }
        return done();
    }
    CTimeTrade* tickList() const { return dynamic_cast<CTimeTrade*>(panel_->sub_Content()); }
    int tickCount() const {
        int c = 0;
        tickList()->data()->get_Result(c);
        return c;
    }
    std::int64_t tickTime(bool newest) const {
        int c = 0;
        const auto w = tickList()->data()->get_Result(c);
        if (c == 0) return 0;
        return newest ? w->items.back().time : w->items.front().time;
    }
    void shoot(const char* name) {
        const plat::Image img = page_.picture();
        ASSERT_FALSE(img.isNull());
        EXPECT_TRUE(img.save(shot_Folder() / name));
    }

    static world::World* world_;
    fs::path home_;
    std::string oldRoot_;
    std::unique_ptr<testkit::marketsim::MarketSim> sim_;
    TicksPage page_;
    std::unique_ptr<CPriByTime> panel_;
    const world::Commodity* share_ = nullptr;
};

world::World* TicksOverFeedhost::world_ = nullptr;

TEST_F(TicksOverFeedhost, TickListPagesBackAndFollowsPriceTableShowsTheDay) {
    panel_ = std::make_unique<CPriByTime>();
    ASSERT_TRUE(panel_->Create(&page_));
    page_.content = panel_.get();
    panel_->SetRect({0, 0, 198, 700});
    panel_->RecvLinkInfo({share_->id, 0});
    ASSERT_NE(tickList(), nullptr);
    const int page = tickList()->page();
    ASSERT_GT(page, 10);

    // The newest page of the day's ticks.
    ASSERT_TRUE(pumpAsking([&] { return tickCount() == page; }, [&] { tickList()->data()->fetch_Data(false); }))
        << tickCount() << " of " << page;
    EXPECT_TRUE(tickList()->data()->following());

    // New ticks of the running day arrive and the list follows them.
    const std::int64_t newest = tickTime(true);
    ASSERT_TRUE(testkit::pumpUntil([&] { return tickTime(true) > newest; }, 60s));
    EXPECT_TRUE(std::any_of(page_.arrivals.begin(), page_.arrivals.end(),
                            [](const TicksPage::Arrival& a) { return a.id == UM_DEALDATACOMING; }));
    shoot("ticks_feedhost_ticks.png");

    // Page Up: a full page of older ticks, no longer following.
    const std::int64_t first = tickTime(false);
    EXPECT_EQ(tickList()->keydown(plat::VK_PRIOR), 0);
    EXPECT_FALSE(tickList()->data()->following());
    ASSERT_TRUE(testkit::pumpUntil([&] { return tickCount() == page && tickTime(true) <= first; }, 30s))
        << tickCount();
    EXPECT_LT(tickTime(false), first);
    // Page Down back to the newest and once more: following again.
    for (int i = 0; i < 20 && !tickList()->data()->following(); ++i) {
        const std::int64_t shown = tickTime(false);
        tickList()->keydown(plat::VK_NEXT);
        testkit::pumpUntil([&] { return tickList()->data()->following() || tickTime(false) != shown; }, 10s);
    }
    EXPECT_TRUE(tickList()->data()->following());

    // The price table tab: the day's price statistics, every traded volume
    // split into its sell and buy sides.
    const plat::Point price_tab = panel_->tab_Buttons()[1]->rect.center();
    WINDOWS_MSG click;
    click.x = price_tab.x;
    click.y = price_tab.y;
    panel_->DealStandardMessage(UM_LBUTTONDOWN, click);
    auto* table = dynamic_cast<CPriTrade*>(panel_->sub_Content());
    ASSERT_NE(table, nullptr);
    int count = 0;
    ASSERT_TRUE(pumpAsking([&] { return table->data()->get_Records(count) != nullptr; },
                           [&] { table->data()->fetch_Data(false); }));
    const stPriceLevel* levels = table->data()->get_Records(count);
    ASSERT_GT(count, 1);
    std::int64_t sum = 0;
    bool both_sides = false;
    for (int i = 0; i < count; ++i) {
        sum += levels[i].volume();
        both_sides = both_sides || (levels[i].sell > 0 && levels[i].buy > 0);
        if (i > 0) { EXPECT_GT(levels[i].price, levels[i - 1].price); }
    }
    EXPECT_EQ(sum, table->data()->total_Volume());
    EXPECT_TRUE(both_sides);
    shoot("ticks_feedhost_prices.png");
}

// A share's tick list follows the market's clock on either exchange: it
// shows newer ticks as the market trades on, whether the data host pulls a
// market's ticks (Shanghai) or has them only pushed (Shenzhen).
TEST_F(TicksOverFeedhost, TickListGainsNewerTicksOnEitherExchange) {
    for (const std::uint16_t market : {std::uint16_t{2}, std::uint16_t{1}}) {
        SCOPED_TRACE(market == 1 ? "Shanghai" : "Shenzhen");
        const world::Commodity* share = nullptr;
        for (const auto& c : world_->commodities())
            if (c.kind == world::Kind::AShare && c.market == market && share == nullptr) share = &c;
        ASSERT_NE(share, nullptr);
        page_.content = nullptr;
        panel_ = std::make_unique<CPriByTime>();
        ASSERT_TRUE(panel_->Create(&page_));
        page_.content = panel_.get();
        panel_->SetRect({0, 0, 198, 700});
        panel_->RecvLinkInfo({share->id, 0});
        ASSERT_NE(tickList(), nullptr);
        ASSERT_TRUE(testkit::pumpUntil([&] { return tickCount() > 0; }, 60s)) << share->code;
        // Minute after minute of the market's trading reaches the list
        // without its being asked.
        for (int minute = 0; minute < 3; ++minute) {
            const std::int64_t newest = tickTime(true);
            sim_->setTime(testkit::marketsim::fromSeconds(testkit::marketsim::toSeconds(sim_->now()) + 60));
            EXPECT_TRUE(testkit::pumpUntil([&] { return tickTime(true) > newest; }, 30s))
                << share->code << " still at " << newest << " at " << sim_->now();
        }
    }
}

// 个股资料's page names the price table alone beside the single-stock
// block: told of the shared goods as every pane of the page is (an empty
// record), it shows the goods' day and follows the pushes.
TEST_F(TicksOverFeedhost, PriceTableAloneOnTheSingleStockPageShowsTheSharedGoods) {
    // The single-stock block's form and the names of its cells.
    std::error_code ec;
    for (const char* item : {"PinZhongXinXi.dat", "TitleDef.xml", "TitleGrp.xml", "pic"})
        fs::copy(testkit::testFolders().testBin / "sys" / item, home_ / "sys" / item,
                 fs::copy_options::recursive | fs::copy_options::skip_existing, ec);
    LayoutPage page;
    ASSERT_TRUE(page.open(1920, 944));
    page.panel->SetRect({0, 0, 1920, 944});
    QvSerialize archive((testkit::testFolders().testBin / "QvPage" / "1280" / "single.pag").string(), 0);
    ASSERT_TRUE(page.panel->Serialize(archive));
    page.panel->SetRect({0, 0, 1920, 944});
    CPriTrade* table = nullptr;
    for (QvNode* leaf : page.panel->GetLeafNodes())
        if (auto* c = dynamic_cast<CPriTrade*>(leaf->GetContent())) table = c;
    ASSERT_NE(table, nullptr);

    QvShare share;
    share.goods_id = share_->id;
    QvContent::SetShare(share);
    struct ShareReset {
        ~ShareReset() { QvContent::SetShare(QvShare{}); }
    } share_reset;
    page.panel->QvShareChanged();
    EXPECT_EQ(table->data()->goods_Id(), share_->id);
    EXPECT_EQ(table->get_goods_info().goods_id, share_->id);
    // The statistics come with the data service's arrival, which the page
    // hands to every pane; while the service signs in the table asks again.
    int count = 0;
    ASSERT_TRUE(pumpAsking([&] { return table->data()->get_Records(count) != nullptr; },
                           [&] { table->data()->fetch_Data(false); }));
    const stPriceLevel* levels = table->data()->get_Records(count);
    ASSERT_GT(count, 1);
    std::int64_t sum = 0;
    for (int i = 0; i < count; ++i) sum += levels[i].volume();
    EXPECT_EQ(sum, table->data()->total_Volume());
    EXPECT_FALSE(page.price_arrivals.empty());

    // The market trades on: a push brings the grown day.
    const std::int64_t before = table->data()->total_Volume();
    ASSERT_TRUE(testkit::pumpUntil([&] { return table->data()->total_Volume() > before; }, 60s));
    EXPECT_NE(std::find(page.price_arrivals.begin(), page.price_arrivals.end(), plat::WParam{1}),
              page.price_arrivals.end());
    EXPECT_TRUE(page.picture().save(shot_Folder() / "ticks_feedhost_single_page.png"));
}

}  // namespace
}  // namespace tickstest
