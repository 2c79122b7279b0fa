// The status bar's quote strip and market monitor in the main window over
// the real data path: the frame made offscreen with the panels' hooks, its
// status bar making the contents by class name, Feedport starting Feedhost
// over a seeded installation, which reaches the market simulator.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chart_data_api.h"
#include "data_api.h"
#include "feedgate/api/feedgate_api.h"
#include "market_monitor.h"
#include "minute_thumbnail_dlg.h"
#include "monitor/market_monitor_dlg.h"
#include "monitor/market_monitor_simple.h"
#include "quantcore/data/data_api.h"
#include "quantcore/store/formula_tree.h"
#include "quotation/first_rows_paint.h"
#include "quotestrip/quote_status.h"
#include "quotestrip/quote_status_item.h"
#include "qvnode.h"
#include "qvnodepanel.h"
#include "qvutility.h"
#include "service_fillers.h"
#include "terminal/shell/main_frame.h"
#include "testkit/marketsim/market_sim.h"
#include "testkit/support/feedhost_session.h"
#include "testkit/support/test_environment.h"
#include "testkit/support/ui_home.h"
#include "testkit/world/world.h"
#include "text/text.h"
#include "theme.h"
#include "ui/message.h"
#include "ui/message_ids.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
namespace world = testkit::world;

// The main tab as the status bar reaches it: it records the commodities it
// is asked to show and draws nothing.
class QuotestripRecordingTab : public shell::MainTabController {
public:
    bool Create(plat::Window*, const shell::MainTabHost&) override { return true; }
    void MoveBand(const plat::Rect&) override {}
    void SetActive(bool) override {}
    void OnFunctionKey(int, int) override {}
    void OnF12() override {}
    void LoadFirstPage() override {}
    void StepBack() override {}
    void ResetMainTab() override {}
    void ChangeStock(int goods, int block, int pageHint, int mode) override {
        changes.push_back({goods, block, pageHint, mode});
    }
    bool ChangeStockID(int, int, int) override { return true; }
    void SelectCategory(int, int) override {}
    void SelfBlocksChanged() override {}
    std::vector<std::vector<int>> changes;
};

class QuotestripStatusBarTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        world_ = new world::World(world::WorldConfig::small());
        // The thumbnail's chart computes formulas: offline, from the built ones.
        quantcore::data::setDataApi(quantcore::data::offlineDataApi());
        const auto file = testkit::testFolders().testBin / "Data" / "SysFml.fal";
        CFormulaTree::instance()->Load(plat::text::fromUtf8(file.string()));
    }
    static void TearDownTestSuite() {
        quantcore::data::setDataApi(quantcore::data::feedportDataApi());
        delete world_;
        world_ = nullptr;
    }
    void SetUp() override {
        testkit::uiApp(true);
        testkit::endFeedhostService();
        home_ = testkit::testFolders().home;
        ASSERT_TRUE(testkit::seedSmallHome(home_));
        std::error_code ec;
        const fs::path bin = testkit::testFolders().testBin;
        for (const char* item : {"sys/theme.ini", "sys/Inspect.xml", "sys/pic", "sys/scripts", "sys/Handle.cur",
                                 "sys/TitleDef.xml", "sys/TitleGrp.xml", "pixmaps"})
            fs::copy(bin / item, home_ / item, fs::copy_options::recursive | fs::copy_options::skip_existing, ec);
        testkit::marketsim::SimConfig config;
        config.speed = 60;  // a simulated minute per second: quotes and events keep coming
        // Late in the morning session, so the day already has its events.
        config.start_time = world::makeTime(world_->tradingDays().back(), 11 * 60);
        sim_ = std::make_unique<testkit::marketsim::MarketSim>(*world_, config);
        ASSERT_TRUE(sim_->start(0));
        std::ofstream(home_ / "wirelink.ini")
            << "servers=127.0.0.1:" << sim_->port() << "\nuser=demo\npassword=demo\nauth_type=1\n";
        oldRoot_ = CQvPathMgr::Instance().GetRootPath();
        CQvPathMgr::Instance().SetRootPath(home_.string());
        qvtheme::load(home_ / "sys" / "theme.ini");
        setChartDataApi(feedportChartDataApi());
        qvquote::setDataApi(qvquote::feedportDataApi());
        for (const auto& c : world_->commodities())
            if (c.kind == world::Kind::AShare && group_.size() < 4) group_.push_back(c.id);
        ASSERT_EQ(group_.size(), 4u);
    }
    void TearDown() override {
        frame_.reset();
        testkit::endFeedhostService();
        sim_.reset();
        CQvPathMgr::Instance().SetRootPath(oldRoot_);
        QvContent::SetShare(QvShare{});
    }

    // The default group holds the test's commodities; then the main window
    // with the panels' hooks.
    void open() {
        ASSERT_EQ(ModifyBlockCommodity(CQvQuote_Status::kBlock, {}, MODIFY_RESET_COMMODITY, 0xFFFFFFFFu),
                  MODIFY_RESULT_OK);
        ASSERT_EQ(ModifyBlockCommodity(CQvQuote_Status::kBlock, group_, MODIFY_ADD_COMMODITY, 0xFFFFFFFFu),
                  MODIFY_RESULT_OK);
        shell::CTalvorApp::Services services;
        mainpanels::fillServices(services);
        auto tab = std::make_unique<QuotestripRecordingTab>();
        tab_ = tab.get();
        frame_ = std::make_unique<shell::CMainFrame>();
        ASSERT_TRUE(frame_->Create(plat::Rect::fromSize(0, 0, 1280, 800), std::move(tab), services.frame));
        frame_->show();
        strip_ = content<CQvQuote_Status>();
        monitor_ = content<QvMarketMonitorSimple>();
        ASSERT_NE(strip_, nullptr);
        ASSERT_NE(monitor_, nullptr);
    }
    template <class Content>
    Content* content() const {
        for (QvNode* leaf : bar()->GetPage()->GetLeafNodes())
            if (auto* c = dynamic_cast<Content*>(leaf->GetContent())) return c;
        return nullptr;
    }
    shell::QvRibbonStatusBar* bar() const { return frame_->GetStatusBar(); }
    std::wstring nameOf(std::uint32_t id) const {
        for (const auto& c : world_->commodities())
            if (c.id == id) return plat::text::fromUtf8(c.name);
        return {};
    }
    // Every cell shows its commodity's name and a price from the service.
    bool stripShowsQuotes() const {
        for (const auto& item : strip_->Items()) {
            const std::wstring price = item->cells.at(CQuoteStatusItem::kPriceTitle).text;
            if (item->cells.at(CQuoteStatusItem::kNameTitle).text != nameOf(item->commodity)) return false;
            if (price == L"--" || price == L"12895.56" || std::wcstod(price.c_str(), nullptr) <= 0) return false;
        }
        return true;
    }
    std::vector<std::wstring> prices() const {
        std::vector<std::wstring> out;
        for (const auto& item : strip_->Items()) out.push_back(item->cells.at(CQuoteStatusItem::kPriceTitle).text);
        return out;
    }
    int monitorEvents(CMarketMonitor* m) const {
        const auto shown = m->GetDataSource()->Shown();
        return shown ? static_cast<int>(shown->events.size()) : 0;
    }
    void mouse(std::uint32_t id, plat::Point p) { bar()->dispatch(id, id == plat::WM_LBUTTONDOWN ? plat::MK_LBUTTON : 0, plat::pointToLParam(p)); }

    static world::World* world_;
    fs::path home_;
    std::string oldRoot_;
    std::unique_ptr<testkit::marketsim::MarketSim> sim_;
    std::vector<std::uint32_t> group_;
    std::unique_ptr<shell::CMainFrame> frame_;
    QuotestripRecordingTab* tab_ = nullptr;
    CQvQuote_Status* strip_ = nullptr;
    QvMarketMonitorSimple* monitor_ = nullptr;
};

world::World* QuotestripStatusBarTest::world_ = nullptr;

// While the program waits for its first board, the strip does not hold it
// up with its asks to the data service: it fills once the board is painted.
TEST_F(QuotestripStatusBarTest, QuoteStripFillsAfterTheFirstBoardWhileOneIsAwaited) {
    qvquote::SetFirstRowsPaintedHandler([] {});
    open();
    EXPECT_TRUE(strip_->Items().empty()) << "filled before the first board";
    qvquote::NoteRowsPainted();
    ASSERT_TRUE(testkit::pumpUntil([&] { return !strip_->Items().empty(); }));
    std::vector<std::uint32_t> shown;
    for (const auto& item : strip_->Items()) shown.push_back(item->commodity);
    EXPECT_EQ(shown, group_);
    EXPECT_FALSE(strip_->Items().front()->cell.isEmpty()) << "laid out in the strip";
    EXPECT_TRUE(testkit::pumpUntil([&] { return stripShowsQuotes(); }, 60s)) << "names and prices arrive";
    qvquote::SetFirstRowsPaintedHandler(nullptr);
}

TEST_F(QuotestripStatusBarTest, QuoteStripFollowsTheDefaultGroupAndShowsTheThumbnail) {
    open();
    std::vector<std::uint32_t> shown;
    for (const auto& item : strip_->Items()) shown.push_back(item->commodity);
    ASSERT_EQ(shown, group_) << "the default group's commodities, in its order";
    ASSERT_TRUE(testkit::pumpUntil([&] { return stripShowsQuotes(); }, 60s)) << "names and prices arrive";
    const std::vector<std::wstring> first = prices();
    EXPECT_TRUE(testkit::pumpUntil([&] { return prices() != first; }, 60s)) << "prices follow the market";

    // The pointer rests on the second cell: its thumbnail shows above it.
    const CQuoteStatusItem& item = *strip_->Items()[1];
    ASSERT_FALSE(item.cell.isEmpty());
    const plat::Point over{item.cell.left + 4, item.cell.top + item.cell.height() / 2};
    mouse(plat::WM_MOUSEMOVE, over);
    CQvMinuteTimeThumbnailDlg* thumb = strip_->Thumbnail();
    ASSERT_NE(thumb, nullptr);
    ASSERT_TRUE(testkit::pumpUntil([&] { return thumb->isVisible(); }));
    EXPECT_EQ(strip_->HoveredCommodity(), group_[1]);
    EXPECT_EQ(thumb->windowRect().bottom, bar()->clientToScreen(plat::Point{0, item.cell.top}).y);
    EXPECT_EQ(thumb->windowRect().left, bar()->clientToScreen(plat::Point{item.cell.left, 0}).x - 10);
    ASSERT_FALSE(thumb->title_Data().empty());
    EXPECT_EQ(thumb->title_Data()[0].text, nameOf(group_[1])) << "the thumbnail shows the hovered commodity";

    // A click makes it the main tab's commodity.
    mouse(plat::WM_LBUTTONDOWN, over);
    mouse(plat::WM_LBUTTONUP, over);
    ASSERT_EQ(tab_->changes.size(), 1u);
    EXPECT_EQ(tab_->changes[0], (std::vector<int>{static_cast<int>(group_[1]), -1, -1, -1}));

    // Down into the gap below the cells: the thumbnail goes.
    mouse(plat::WM_MOUSEMOVE, plat::Point{over.x, strip_->StripRect().bottom - 2});
    EXPECT_FALSE(thumb->isVisible());
    EXPECT_FALSE(strip_->Captured());
    EXPECT_EQ(plat::Window::capture(), 0u);
}

TEST_F(QuotestripStatusBarTest, MonitorStripShowsEventsAndItsButtonOpensTheList) {
    open();
    // The strip watches its own default block, the world's "沪深A股": the
    // events it shows are those of its members.
    CMarketMonitor* strip = monitor_->Monitor();
    ASSERT_TRUE(testkit::pumpUntil([&] { return monitorEvents(strip) > 0; }, 60s)) << "the market's events arrive";
    const world::Block* all = world_->block(world::kAllSharesBlockRow);
    ASSERT_NE(all, nullptr);
    for (const auto& e : strip->GetDataSource()->Shown()->events)
        EXPECT_TRUE(std::binary_search(all->members.begin(), all->members.end(), e.cid)) << e.cid;
    EXPECT_FALSE(strip->GetGridCtrl(0)->GetItemText(0, 1).empty()) << "the newest event's commodity shows";
    // The market goes on: its newer events follow into the strip.
    const std::uint64_t seen = strip->GetDataSource()->Shown()->events.back().time;
    ASSERT_TRUE(testkit::pumpUntil([&] {
        const auto shown = strip->GetDataSource()->Shown();
        return shown && !shown->events.empty() && shown->events.back().time > seen;
    }, 60s)) << "no newer event followed";
    ASSERT_NE(monitor_->Button(), nullptr);
    EXPECT_EQ(monitor_->Button()->text(), L"市场监控");
    EXPECT_EQ(monitor_->Button()->geometryInParent().right + 2, strip->get_Rect().left);
    EXPECT_EQ(monitor_->GetFixedWidth(), strip->GetVirtualSize().cx + monitor_->Button()->geometryInParent().width() + 2);
    // A frame of another width places the strip and its line anew.
    const plat::Rect placed = strip->get_Rect();
    frame_->move(plat::Rect::fromSize(0, 0, 1600, 800));
    ASSERT_TRUE(testkit::pumpUntil([&] { return strip->get_Rect() != placed; }));
    EXPECT_EQ(monitor_->Button()->geometryInParent().right + 2, strip->get_Rect().left);
    EXPECT_EQ(strip->GetGridCtrl(0)->geometryInParent().left, strip->get_Rect().left);
    EXPECT_EQ(strip->GetGridCtrl(0)->geometryInParent().width(), strip->get_Rect().width());

    // The button's command reaches the view, which opens the dialog at the
    // bottom-right corner of the window's view area.
    EXPECT_EQ(monitor_->Dialog(), nullptr);
    monitor_->Button()->click();
    CMarketMonitorDlg* dialog = monitor_->Dialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(testkit::pumpUntil([&] { return dialog->isVisible(); }));
    const plat::Rect view = frame_->GetView()->windowRect();
    EXPECT_EQ(dialog->windowRect().right, frame_->clientToScreen(plat::Point{frame_->clientRect().right, 0}).x);
    EXPECT_EQ(dialog->windowRect().bottom, view.bottom);
    EXPECT_EQ(dialog->caption(), L"市场监控");

    // Only the height can change, in whole rows: the top edge gives way.
    CMarketMonitor* list = dialog->Monitor();
    list->fetchgoodsdata({});
    const int row = list->GetRowHeigh();
    const int listWidth = list->GetVirtualSize().cx;
    ASSERT_GT(row, 0);
    EXPECT_EQ(dialog->clientRect().width(), listWidth + 40);
    EXPECT_EQ((dialog->clientRect().height() - 55) % row, 0);
    const plat::Rect before = dialog->windowRect();
    dialog->move(plat::Rect{before.left, before.top, before.right + 30, before.top + 55 + 10 * row + 3});
    ASSERT_TRUE(testkit::pumpUntil([&] { return dialog->clientRect().height() == 55 + 10 * row; }))
        << dialog->clientRect().height();
    EXPECT_EQ(dialog->windowRect().top, before.top + 3);
    EXPECT_EQ(dialog->clientRect().width(), listWidth + 40);
    EXPECT_EQ(list->get_Rect(), (plat::Rect{20, 35, listWidth + 20, 35 + 10 * row}));
    dialog->move(before);
    ASSERT_TRUE(testkit::pumpUntil([&] { return dialog->windowRect() == before; }));

    ASSERT_TRUE(testkit::pumpUntil([&] { return monitorEvents(list) == list->RowsPerList(); }, 30s))
        << "a full list of the day's events: " << monitorEvents(list) << " of " << list->RowsPerList();
    EXPECT_GT(list->RowsPerList(), 5);
    EXPECT_FALSE(list->GetGridCtrl(0)->GetItemText(0, 1).empty());

    // Enter in the list leaves the dialog open; the close button hides it
    // and the next click shows the same dialog again.
    CGridCtrlEx* grid = list->GetGridCtrl(0);
    grid->SelectRowAt(0, 0);
    grid->dispatch(plat::WM_KEYDOWN, plat::VK_RETURN, 1);
    grid->dispatch(plat::WM_KEYUP, plat::VK_RETURN, 1);
    plat::Application::processEvents();
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_NE(dialog->btnClose, nullptr);
    const plat::Rect close = dialog->btnClose->rect;
    const plat::Point onClose{(close.left + close.right) / 2, (close.top + close.bottom) / 2};
    dialog->dispatch(plat::WM_MOUSEMOVE, 0, plat::pointToLParam(onClose));
    dialog->dispatch(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, plat::pointToLParam(onClose));
    dialog->dispatch(plat::WM_LBUTTONUP, 0, plat::pointToLParam(onClose));
    ASSERT_TRUE(testkit::pumpUntil([&] { return !dialog->isVisible(); }));
    // The pointer is no longer over the close button of the hidden dialog.
    dialog->dispatch(plat::WM_MOUSEMOVE, 0, plat::pointToLParam({5, dialog->clientRect().bottom - 5}));
    dialog->move(dialog->windowRect().offset(-200, -100));
    monitor_->Button()->click();
    EXPECT_EQ(monitor_->Dialog(), dialog);
    ASSERT_TRUE(testkit::pumpUntil([&] { return dialog->isVisible(); }));
    EXPECT_EQ(dialog->windowRect().bottom, view.bottom) << "shown again at the corner";
    EXPECT_EQ(dialog->windowRect().right, frame_->clientToScreen(plat::Point{frame_->clientRect().right, 0}).x);

    // Both contents have their data: the pictures of the finished bar and dialog.
    ASSERT_TRUE(testkit::pumpUntil([&] { return stripShowsQuotes(); }, 60s));
    bar()->invalidate(true);
    EXPECT_TRUE(bar()->grab().save(std::string(MAINPANELS_SHOT_DIR) + "quotestrip_status.png"));
    dialog->invalidate(true);
    EXPECT_TRUE(dialog->grab().save(std::string(MAINPANELS_SHOT_DIR) + "monitor_dialog.png"));
}

}  // namespace
