// The K-line content over the real data path: Feedport starts Feedhost over
// a seeded installation, which reaches the market simulator; bars arrive at
// an offscreen page window as UM_KDATACOMING and are relayed to the content
// as the panel does.
#include <filesystem>
#include <fstream>
#include <memory>
#include <signal.h>
#include <string>

#include <gtest/gtest.h>

#include "chart_data_api.h"
#include "chart_messages.h"
#include "feedport.h"
#include "graphs.h"
#include "index_block.h"
#include "k_content.h"
#include "k_data.h"
#include "legend.h"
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
#include "ui/window.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
namespace kcworld = testkit::world;

// The page window: relays the data-arrival messages to the content and paints it.
class KcFeedPage : public plat::Window {
public:
    CK_Content* content = nullptr;
    int arrivals = 0;
    int paints = 0;
    plat::LResult handleMessage(plat::Message& m) override {
        if (content != nullptr && m.id >= 45421 && m.id <= 45441) {
            if (m.id == UM_KDATACOMING) ++arrivals;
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
    ~KcFeedPage() override { destroy(); }
};

class FeedhostKLine : public ::testing::Test {
protected:
    void SetUp() override {
        testkit::uiApp();
        testkit::endFeedhostService();
        world_ = std::make_unique<kcworld::World>(kcworld::WorldConfig::small());
        home_ = testkit::testFolders().home;
        ASSERT_TRUE(testkit::seedSmallHome(home_));
        std::error_code ec;
        const fs::path bin = testkit::testFolders().testBin / "sys";
        for (const char* item : {"theme.ini", "Inspect.xml", "pic", "kmenu_component.xml"})
            fs::copy(bin / item, home_ / "sys" / item, fs::copy_options::recursive | fs::copy_options::skip_existing, ec);
        qvtheme::load(home_ / "sys" / "theme.ini");
        testkit::marketsim::SimConfig config;
        config.speed = 60;  // a simulated minute per second: today's bar moves as it forms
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
        ASSERT_TRUE(page_.create(nullptr, plat::Rect::fromSize(0, 0, 1200, 760), plat::ws::Frameless | plat::ws::Visible));
        for (const auto& c : world_->commodities())
            if (c.kind == kcworld::Kind::AShare && share_ == nullptr) share_ = &c;
        ASSERT_NE(share_, nullptr);
    }
    // Makes the content on the page, shows the share in it and waits for its
    // bars. The first request may go out while the data service still signs
    // in: it is asked again until bars arrive.
    void showShareUntilItsBarsArrive() {
        content_ = std::make_unique<CK_Content>(5);
        ASSERT_TRUE(content_->Create(&page_));
        page_.content = content_.get();
        content_->SetRect({0, 0, 1200, 760});
        content_->RecvLinkInfo({share_->id, 0});
        ASSERT_TRUE(testkit::pumpUntil(
            [&] {
                CK_Data* data = content_->main_Data();
                if (data != nullptr && data->get_Count() > 0) return true;
                content_->RecvLinkInfo({share_->id, 0});
                return false;
            },
            60s));
    }
    void TearDown() override {
        page_.content = nullptr;
        content_.reset();
        testkit::endFeedhostService();
        setChartDataApi(ChartDataApi{});
        sim_.reset();
        CQvPathMgr::Instance().SetRootPath(oldRoot_);
    }

    std::unique_ptr<kcworld::World> world_;
    fs::path home_;
    std::string oldRoot_;
    std::unique_ptr<testkit::marketsim::MarketSim> sim_;
    KcFeedPage page_;
    std::unique_ptr<CK_Content> content_;
    const kcworld::Commodity* share_ = nullptr;
};

TEST_F(FeedhostKLine, ShowsAWorldShareAndFollowsItsBars) {
    ASSERT_NO_FATAL_FAILURE(showShareUntilItsBarsArrive());
    CK_Data* data = content_->main_Data();
    EXPECT_GT(data->get_Count(), 20) << "days of the world's history";
    const int before = page_.paints;
    page_.invalidate(true);
    ASSERT_TRUE(testkit::pumpUntil([&] { return page_.paints > before; }));
    page_.grab().save(std::string(KCONTENT_SHOT_DIR) + "kcontent_feedhost_kline.png");

    // Today's bar keeps forming: its arrivals reach the content, and the
    // volume pane's legend follows the bar's volume as it grows.
    ASSERT_FALSE(content_->panes().empty());
    auto* volume = dynamic_cast<CIndex_Block*>(content_->panes().front().get());
    ASSERT_NE(volume, nullptr);
    const auto volumeLegend = [&] {
        CLegend_View* view = volume->graph() && volume->graph()->legend() ? volume->graph()->legend()->shown_View()
                                                                           : nullptr;
        return view != nullptr && !view->cells.empty() ? view->cells.front().text : std::wstring();
    };
    const auto newestVolume = [&] {
        const auto bars = content_->main_Data()->get_FetchData();
        return bars && !bars->items.empty() ? bars->items.back().volume : -1;
    };
    const std::wstring firstLegend = volumeLegend();
    const auto firstVolume = newestVolume();
    ASSERT_TRUE(testkit::pumpUntil([&] { return page_.arrivals > 0 && newestVolume() != firstVolume; }, 60s))
        << "today's bar did not grow: " << page_.arrivals << " arrivals, volume " << newestVolume() << " from "
        << firstVolume;
    EXPECT_TRUE(testkit::pumpUntil([&] { return volumeLegend() != firstLegend; }, 30s))
        << "the volume legend stays at " << plat::text::toUtf8(firstLegend);
}

// The pointer rests on a bar of a live chart: as pushes come, the date tag
// stays on the bar under the pointer, never jumping to the newest bar.
TEST_F(FeedhostKLine, PointerDateStaysOnTheBarUnderThePointerThroughPushes) {
    ASSERT_NO_FATAL_FAILURE(showShareUntilItsBarsArrive());
    const int painted = page_.paints;
    page_.invalidate(true);
    ASSERT_TRUE(testkit::pumpUntil([&] { return page_.paints > painted; }));
    // The pointer a third of the way into the bars. The offscreen platform
    // moves no pointer: the page goes under it instead.
    const plat::Rect part = content_->k_Part();
    WINDOWS_MSG move;
    move.x = part.left + part.width() / 3;
    move.y = part.top + part.height() / 2;
    const plat::Point pointer = plat::Window::cursorPos();
    const plat::Point origin = page_.clientToScreen(plat::Point{0, 0});
    const plat::Rect frame = page_.windowRect();
    page_.move(frame.offset(pointer.x - move.x - origin.x, pointer.y - move.y - origin.y));
    ASSERT_EQ(page_.screenToClient(plat::Window::cursorPos()), (plat::Point{move.x, move.y}));
    content_->DealStandardMessage(UM_MOUSEMOVE, move);
    auto* axis = content_->date_Axis();
    ASSERT_NE(axis, nullptr);
    const std::int64_t pointed = axis->get_TimeAt(move.x);
    CK_Data* data = content_->main_Data();
    ASSERT_NE(pointed, data->get_Int64Value(data->get_LastIndex(), L"ShiJian")) << "the pointer is not on the newest bar";
    const int first = data->get_FirstIndex();
    const int arrived = page_.arrivals;
    ASSERT_TRUE(testkit::pumpUntil([&] { return page_.arrivals >= arrived + 3; }, 60s));
    // Today's bar kept forming, so the shown bars stayed where they were.
    ASSERT_EQ(data->get_FirstIndex(), first);
    EXPECT_EQ(axis->get_TimeAt(move.x), pointed);
    EXPECT_EQ(axis->cursor_point.x, move.x);
}

}  // namespace
