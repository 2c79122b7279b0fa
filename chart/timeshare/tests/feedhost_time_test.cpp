// The time-share content over the real data path: Feedport starts Feedhost
// over a seeded installation, which reaches the market simulator; arrivals
// come to an offscreen page window as UM_TIMEDATACOMING and are relayed to
// the content as the panel does.
#include <filesystem>
#include <fstream>
#include <memory>
#include <signal.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chart_data_api.h"
#include "datahelpers/qvtime.h"
#include "feedport.h"
#include "quantcore/data/data_api.h"
#include "quantcore/store/formula_tree.h"
#include "qvutility.h"
#include "system/system.h"
#include "testkit/marketsim/market_sim.h"
#include "testkit/support/feedhost_session.h"
#include "testkit/support/processes.h"
#include "testkit/support/test_environment.h"
#include "testkit/support/ui_home.h"
#include "testkit/support/wait_for.h"
#include "testkit/world/world.h"
#include "text/text.h"
#include "theme.h"
#include "time_chart_content.h"
#include "timeshare_messages.h"
#include "ui/image.h"
#include "ui/window.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
namespace world = testkit::world;

// The page window: relays the minute messages to the content and paints it.
class Page : public plat::Window {
public:
    CTimeChartContent* content = nullptr;
    int arrivals = 0;
    int clears = 0;
    int paints = 0;
    plat::LResult handleMessage(plat::Message& m) override {
        if (content != nullptr && (m.id == UM_TIMEDATACOMING || m.id == UM_TIMECLEARCOMING)) {
            (m.id == UM_TIMEDATACOMING ? arrivals : clears)++;
            content->DealCustomizedMessage(static_cast<int>(m.id), {m.wparam, m.lparam});
            return 0;
        }
        if (m.id == plat::WM_PAINT && content != nullptr)
            if (plat::Canvas* dc = paintCanvas()) {
                content->Paint(dc, clientRect());
                ++paints;
                return 0;
            }
        return plat::Window::handleMessage(m);
    }
    ~Page() override { destroy(); }
};

class FeedhostTimeShare : public ::testing::Test {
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
        const fs::path bin = testkit::testFolders().testBin / "sys";
        for (const char* item : {"theme.ini", "Inspect.xml", "pic", "scripts"})
            fs::copy(bin / item, home_ / "sys" / item, fs::copy_options::recursive | fs::copy_options::skip_existing, ec);
        testkit::marketsim::SimConfig config;
        config.speed = 60;  // a simulated minute per second: minutes are pushed as they form
        sim_ = std::make_unique<testkit::marketsim::MarketSim>(*world_, config);
        ASSERT_TRUE(sim_->start(0));
        std::ofstream(home_ / "wirelink.ini")
            << "servers=127.0.0.1:" << sim_->port() << "\nuser=demo\npassword=demo\nauth_type=1\n";
        oldRoot_ = CQvPathMgr::Instance().GetRootPath();
        CQvPathMgr::Instance().SetRootPath(home_.string());
        setChartDataApi(feedportChartDataApi());
        quantcore::data::setDataApi(quantcore::data::offlineDataApi());
        const auto fml = testkit::testFolders().testBin / "Data" / "SysFml.fal";
        ASSERT_GT(CFormulaTree::instance()->Load(plat::text::fromUtf8(fml.string())), 0);
        ASSERT_TRUE(page_.create(nullptr, plat::Rect::fromSize(0, 0, 1000, 600), plat::ws::Frameless | plat::ws::Visible));
        for (const auto& c : world_->commodities())
            if (c.kind == world::Kind::AShare && share_ == nullptr) share_ = &c;
        ASSERT_NE(share_, nullptr);
    }
    void TearDown() override {
        page_.content = nullptr;
        content_.reset();
        testkit::endFeedhostService();
        setChartDataApi(ChartDataApi{});
        sim_.reset();
        CQvPathMgr::Instance().SetRootPath(oldRoot_);
    }
    // The content showing the goods; the first load is made again while the
    // data service signs in (an unanswered request is asked anew on arrival).
    bool show(std::uint32_t id) {
        content_ = std::make_unique<CTimeChartContent>();
        if (!content_->Create(&page_)) return false;
        page_.content = content_.get();
        content_->SetRect({0, 0, 1000, 600});
        content_->RecvLinkInfo({id, 0});
        auto* data = content_->get_ptrTimeChartBlock()->main_Data();
        return testkit::pumpUntil(
            [&] {
                if (data->chart_Records().empty()) content_->get_data();
                return !data->chart_Records().empty();
            },
            60s);
    }
    bool repaint() {
        const int before = page_.paints;
        page_.invalidate(true);
        return testkit::pumpUntil([&] { return page_.paints > before; });
    }

    static world::World* world_;
    fs::path home_;
    std::string oldRoot_;
    std::unique_ptr<testkit::marketsim::MarketSim> sim_;
    Page page_;
    std::unique_ptr<CTimeChartContent> content_;
    const world::Commodity* share_ = nullptr;
};

world::World* FeedhostTimeShare::world_ = nullptr;

TEST_F(FeedhostTimeShare, ShowsTheDayAndMergesPushedMinutes) {
    ASSERT_TRUE(show(share_->id));
    auto* block = content_->get_ptrTimeChartBlock();
    auto* data = block->main_Data();
    EXPECT_EQ(data->minutes_PerDay(), 240);
    EXPECT_EQ(data->day_RangeCount(), 1u);
    EXPECT_GT(data->get_PrevClose(), 0);
    const auto first = data->chart_Records().front();
    EXPECT_GE(first.hhmm, 930);  // the first minute, stamped at its start or its end
    EXPECT_LE(first.hhmm, 931);
    ASSERT_TRUE(repaint());
    page_.grab().save(std::string(TIMESHARE_SHOT_DIR) + "timeshare_feedhost_day.png");

    // Minutes go on forming: pushed ones merge, the last one replaced.
    const std::size_t held = data->chart_Records().size();
    const auto last_time = data->held_Answer()->items.back().time;
    const bool grew = testkit::pumpUntil([&] { return data->chart_Records().size() > held + 1; }, 60s);
    ASSERT_TRUE(grew);
    const auto& items = data->held_Answer()->items;
    for (std::size_t i = 1; i < items.size(); ++i) ASSERT_LT(items[i - 1].time, items[i].time) << i;
    EXPECT_GT(items.back().time, last_time);
    EXPECT_GT(page_.arrivals, 0);
}

TEST_F(FeedhostTimeShare, FiveDaysGatherTheEarlierDaysFromTheServer) {
    ASSERT_TRUE(show(share_->id));
    auto* data = content_->get_ptrTimeChartBlock()->main_Data();
    data->set_RequestedDays(5);
    data->clear_Data();
    // The earlier days come from a history request that the service sends
    // once it misses them; each arrival is fetched again.
    const bool five = testkit::pumpUntil(
        [&] {
            if (data->day_RangeCount() < 5) content_->get_data();
            return data->day_RangeCount() == 5;
        },
        60s);
    ASSERT_TRUE(five) << data->day_RangeCount();
    const auto& records = data->chart_Records();
    for (std::size_t i = 1; i < records.size(); ++i)
        ASSERT_LE(records[i - 1].day, records[i].day) << "the days stand oldest first: " << i;
    EXPECT_EQ(records.front().day, 0);
    EXPECT_EQ(records.back().day, 4);
    EXPECT_GE(records.size(), 4u * 240u);
}

}  // namespace
