// The plug-in's own page over the real data path: Feedport starts Feedhost
// over a seeded installation, which reaches the market simulator. The page
// "k.pag" shows a world share in its K-line and time-share panes.
#include <filesystem>
#include <fstream>
#include <memory>
#include <signal.h>
#include <string>

#include <gtest/gtest.h>

#include "chart_data_api.h"
#include "czorb_plugin.h"
#include "feedport.h"
#include "k_content.h"
#include "k_data.h"
#include "kline_block.h"
#include "quantcore/data/data_api.h"
#include "qvnodepanel.h"
#include "qvutility.h"
#include "system/system.h"
#include "testkit/marketsim/market_sim.h"
#include "testkit/support/feedhost_session.h"
#include "testkit/support/processes.h"
#include "testkit/support/test_environment.h"
#include "testkit/support/ui_home.h"
#include "testkit/support/wait_for.h"
#include "testkit/world/world.h"
#include "theme.h"
#include "time_chart_block.h"
#include "time_chart_content.h"
#include "ui/window.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
namespace ppworld = testkit::world;

// Builds the chain from the far end: the simulator has to listen before its port can go into
// wirelink.ini, and the root path and data API have to be set before a test makes the plug-in,
// whose constructor already reads files under that root.
class PagePluginFeed : public ::testing::Test {
protected:
    void SetUp() override {
        testkit::uiApp();
        testkit::endFeedhostService();
        world_ = std::make_unique<ppworld::World>(ppworld::WorldConfig::small());
        home_ = testkit::testFolders().home;
        ASSERT_TRUE(testkit::seedSmallHome(home_));
        for (const char* item : {"sys/theme.ini", "sys/Inspect.xml", "sys/pic", "sys/kmenu_component.xml", "QvPage/k.pag",
                                 "Data/SysFml.fal"})
            testkit::copyFromTestBin(item);
        qvtheme::load(home_ / "sys" / "theme.ini");
        testkit::marketsim::SimConfig config;
        config.speed = 60;
        sim_ = std::make_unique<testkit::marketsim::MarketSim>(*world_, config);
        // Port 0 lets the system pick a free port; port() gives the chosen one for the settings
        // below.
        ASSERT_TRUE(sim_->start(0));
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a service can read it.
        std::ofstream(home_ / "wirelink.ini")
            << "servers=127.0.0.1:" << sim_->port() << "\nuser=demo\npassword=demo\nauth_type=1\n";
        oldRoot_ = CQvPathMgr::Instance().GetRootPath();
        CQvPathMgr::Instance().SetRootPath(home_.string());
        setChartDataApi(feedportChartDataApi());
        quantcore::data::setDataApi(quantcore::data::offlineDataApi());
        ASSERT_TRUE(host_.create(nullptr, plat::Rect::fromSize(0, 0, 1920, 1080), plat::ws::Frameless | plat::ws::Visible));
        // Keeps the first A share and skips the later ones; share_ is a pointer, not a copy, into
        // the list of world_.
        for (const auto& c : world_->commodities())
            if (c.kind == ppworld::Kind::AShare && share_ == nullptr) share_ = &c;
        ASSERT_NE(share_, nullptr);
    }
    void TearDown() override {
        // The plug-in goes first: its destructor saves the favourites under the current root path,
        // which is put back last. The service ends before the simulator, so it does not lose its
        // server while running.
        plugin_.reset();
        host_.destroy();
        testkit::endFeedhostService();
        setChartDataApi(ChartDataApi{});
        sim_.reset();
        CQvPathMgr::Instance().SetRootPath(oldRoot_);
    }

    std::unique_ptr<ppworld::World> world_;
    fs::path home_;
    std::string oldRoot_;
    std::unique_ptr<testkit::marketsim::MarketSim> sim_;
    plat::Window host_;
    std::unique_ptr<CZorbPlugin> plugin_;
    const ppworld::Commodity* share_ = nullptr;
};

TEST_F(PagePluginFeed, ThePageShowsAWorldShareInBothCharts) {
    plugin_ = std::make_unique<CZorbPlugin>();
    plugin_->SetPluginWindow(host_.handle());
    ASSERT_NE(plugin_->page(), nullptr);
    CK_Content* kline = nullptr;
    CTimeChartContent* timeshare = nullptr;
    for (QvNode* leaf : plugin_->page()->GetLeafNodes()) {
        // The cast gives null for a content of another class, so each pane sets only the pointer
        // of its own kind.
        if (auto* k = dynamic_cast<CK_Content*>(leaf->GetContent())) kline = k;
        if (auto* t = dynamic_cast<CTimeChartContent*>(leaf->GetContent())) timeshare = t;
    }
    ASSERT_NE(kline, nullptr) << "k.pag holds a K-line pane";
    ASSERT_NE(timeshare, nullptr) << "and a time-share pane";

    // The first request may go out while the data service still signs in:
    // the host switches the goods again until the bars are there.
    plugin_->ChangeGoodsId(share_->id);
    // Arrivals are posted to the plug-in window, so messages have to be pumped while waiting. Bars
    // and minutes must be there in the same check; if either is missing the goods are given again,
    // which starts a new fetch, until 90 seconds are over.
    ASSERT_TRUE(testkit::pumpUntil(
        [&] {
            CK_Data* data = kline->main_Data();
            const bool bars = data != nullptr && data->get_Count() > 0;
            const auto* minuteData = timeshare->get_ptrTimeChartBlock()->main_Data();
            const bool minutes = minuteData != nullptr && !minuteData->chart_Records().empty();
            if (bars && minutes) return true;
            plugin_->ChangeGoodsId(share_->id);
            return false;
        },
        90s));
    EXPECT_EQ(QvContent::GetShare().goods_id, share_->id);
    EXPECT_GT(kline->main_Data()->get_Count(), 20) << "days of the world's history";

    // The formula goes to the active pane, the K-line.
    plugin_->ChangeFormula("BOLL");
    // Searched for and not compared, as the indicator text may hold more than the bare name.
    EXPECT_NE(kline->main_Block()->get_IndexM().find(L"BOLL"), std::wstring::npos) << kline->main_Block()->get_IndexM();
    plugin_->invalidate(true);
    // The picture is for looking at; no check depends on it.
    host_.grab().save(std::string(PAGEPLUGIN_SHOT_DIR) + "pageplugin_page.png");
}

}  // namespace
