// The main tab in the program's frame: the strip built by the shipped tab
// script, clicks on categories, items and sub-items opening their pages,
// each tab's commodity, back and forward, function keys, the edition menu
// rebuilding the strip and its logo, and the picture of the custom-stock
// category.
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <soci/soci.h>

#include "maintab/main_tab_shell_controller.h"
#include "maintab/main_tab_strip.h"
#include "maintab_test_doubles.h"
#include "menu/menu.h"
#include "panel_codes.h"
#include "qvcontent.h"
#include "qvnodepanel.h"
#include "qvserialize.h"
#include "qvutility.h"
#include "specifically_edition.h"
#include "tabstrip/main_tab_ctrl.h"
#include "terminal/helpers/tab_data_cache.h"
#include "terminal/lua/lua_scripts.h"
#include "terminal/shell/main_frame.h"
#include "terminal/shell/shell_ids.h"
#include "testkit/support/test_environment.h"
#include "testkit/support/ui_home.h"
#include "ui/application.h"
#include "ui/canvas.h"
#include "ui/image.h"
#include "ui/message.h"
#include "ui/message_ids.h"
#include "view_messages.h"

namespace {

namespace fs = std::filesystem;
using namespace maintab_test;

class MaintabFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        testkit::uiApp(true);
        home_ = std::make_unique<testkit::UiHome>();
        const fs::path root = home_->root();
        for (const char* part : {"pixmaps", "sys/scripts/main_tab.lua", "sys/scripts/main_tab_qh.lua", "sys/product.xml"})
            ASSERT_TRUE(testkit::copyFromTestBin(part, root)) << part;
        // The shipped pages' names, each a page of one empty pane: the tab
        // is under test, not the contents (which would ask the data service).
        const fs::path pages = root / "QvPage" / "1280";
        fs::create_directories(pages);
        for (const auto& entry : fs::directory_iterator(fs::path(testkit::testFolders().testBin) / "QvPage" / "1280")) {
            QvNodePanel scratch(nullptr, false);
            scratch.SetRect(plat::Rect{0, 0, 1000, 600});
            QvSerialize archive((pages / entry.path().filename()).string(), 1);
            ASSERT_TRUE(scratch.Serialize(archive));
        }
        ASSERT_TRUE(OpenLuaState());
        RegisterLuaBindings();
        LuaScripts::Instance().SetFolder(root / "sys" / "scripts");
        TabDataCache::Connection() << "delete from example";
        QvContent::SetShare(QvShare{});
        SpecificallyEdition::GetInstance().Reset();

        auto tab = std::make_unique<maintab::MainTabShellController>(data_.services());
        tab_ = tab.get();
        frame_ = std::make_unique<shell::CMainFrame>();
        shell::CMainFrame::Hooks hooks;
        hooks.explorationDialog = [this]() -> std::optional<std::pair<bool, std::wstring>> { return exploration_; };
        hooks.showHistoryDownload = [this] { ++downloadsShown_; };
        ASSERT_TRUE(frame_->Create(plat::Rect{0, 0, 1280, 800}, std::move(tab), std::move(hooks)));
        frame_->GetView()->SetPageFolder(root / "QvPage" / "1280");
        frame_->show();
        // The program's start: the view opens the first tab.
        frame_->GetView()->OnInitialUpdate();
        testkit::pumpUntil([&] { return strip().exists() && strip().clientRect().right > 0; });
    }
    void TearDown() override {
        frame_.reset();
        EXPECT_EQ(maintab::ActiveMainTabController(), nullptr);
        SpecificallyEdition::GetInstance().Reset();
        home_.reset();
    }

    ui::CTalvorMainTabCtrl& strip() { return tab_->Strip().Window(); }
    MainTabCtrlEvnetHandler& controller() { return tab_->Controller(); }
    static std::wstring page() { return QvContent::GetShare().text1; }
    static int goods() { return static_cast<int>(QvContent::GetShare().goods_id); }
    static int block() { return static_cast<int>(QvContent::GetShare().block_id); }

    std::vector<std::wstring> categoryTexts() {
        std::vector<std::wstring> out;
        for (const auto& c : strip().Categories()) out.push_back(c->text);
        return out;
    }
    // A press and a release in the middle of a control of the strip.
    void click(const ui::CTalvorControlBase* control) {
        ASSERT_NE(control, nullptr);
        const plat::Point p{(control->rect.left + control->rect.right) / 2, (control->rect.top + control->rect.bottom) / 2};
        strip().dispatch(plat::WM_MOUSEMOVE, 0, plat::pointToLParam(p));
        strip().dispatch(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, plat::pointToLParam(p));
        strip().dispatch(plat::WM_LBUTTONUP, 0, plat::pointToLParam(p));
        plat::Application::processEvents();
    }
    void clickCategory(int id) { click(strip().FindCategory(id)); }
    void clickItem(int category, int item) {
        // The category's items are laid out once it shows.
        if (strip().GetCurrentCategory() != strip().FindCategory(category)) clickCategory(category);
        click(strip().FindItem(category, item));
    }

    MaintabDataDouble data_;
    std::optional<std::pair<bool, std::wstring>> exploration_;
    int downloadsShown_ = 0;
    std::unique_ptr<testkit::UiHome> home_;
    std::unique_ptr<shell::CMainFrame> frame_;
    maintab::MainTabShellController* tab_ = nullptr;
};

TEST_F(MaintabFrameTest, ClicksOpenTheTabsPagesWithTheirCommodities) {
    EXPECT_EQ(maintab::ActiveMainTabController(), &controller());
    EXPECT_EQ(categoryTexts(), (std::vector<std::wstring>{L"沪深", L"个股", L"板块", L"期货", L"资讯", L"自选股", L"云指标",
                                                         L"我的应用", L"现货"}));
    // The view's start opened the first tab.
    EXPECT_EQ(controller().CurrentCategory(), 1);
    EXPECT_EQ(page(), L"hq.pag");

    clickCategory(2);
    EXPECT_EQ(page(), L"kline.pag");
    EXPECT_EQ(goods(), kMaintabShIndex);
    clickItem(2, 2);
    EXPECT_EQ(page(), L"minute.pag");
    EXPECT_EQ(controller().CurrentItem(), 2);

    // A sub-item: the block list of the industry's plate.
    clickItem(3, 1);
    EXPECT_EQ(page(), L"list.pag");
    EXPECT_EQ(block(), static_cast<int>(kMaintabPlate + 100));

    // The chart tab keeps the commodity it was given.
    clickCategory(2);
    frame_->GetTab()->ChangeStock(kMaintabStockA, -1, -1, -1);
    EXPECT_EQ(goods(), kMaintabStockA);
    clickCategory(1);
    EXPECT_EQ(page(), L"hq.pag");
    clickCategory(2);
    EXPECT_EQ(page(), L"minute.pag");
    EXPECT_EQ(goods(), kMaintabStockA);

    // F5 switches the chart tab between time-share and K-line.
    frame_->GetTab()->OnFunctionKey(plat::VK_F1 + 4, 1);
    EXPECT_EQ(page(), L"kline.pag");
    EXPECT_EQ(goods(), kMaintabStockA);
}

// A stock opened from the board shows on the chart tab, which shows it
// again when the user comes back to it from the board.
TEST_F(MaintabFrameTest, TheChartTabReopensOnTheStockOpenedFromTheBoard) {
    ASSERT_EQ(controller().CurrentCategory(), 1);
    frame_->GetTab()->ChangeStock(kMaintabStockA, -1, -1, -1);
    EXPECT_EQ(controller().CurrentCategory(), 2);
    EXPECT_EQ(page(), L"kline.pag");
    EXPECT_EQ(goods(), kMaintabStockA);
    clickCategory(1);
    EXPECT_EQ(page(), L"hq.pag");
    clickCategory(2);
    EXPECT_EQ(page(), L"kline.pag");
    EXPECT_EQ(goods(), kMaintabStockA);
    clickItem(2, 2);
    EXPECT_EQ(goods(), kMaintabStockA);
    clickCategory(1);
    clickCategory(2);
    EXPECT_EQ(page(), L"minute.pag");
    EXPECT_EQ(goods(), kMaintabStockA);
}

// Back, forward and home (the strip's buttons, and Escape through the main
// window) replay the tabs, and the strip shows the tab whose page is shown.
TEST_F(MaintabFrameTest, BackForwardAndHomeReplayTheTabsAndTheStripFollows) {
    clickCategory(2);  // K-line
    clickItem(2, 2);   // time-share
    clickCategory(5);  // news
    EXPECT_EQ(page(), L"news.pag");
    const auto shownTab = [&] {
        const ui::CTabCategory* c = strip().GetCurrentCategory();
        return std::make_pair(c ? static_cast<int>(c->id) : -1,
                              c && c->currentItem ? static_cast<int>(c->currentItem->id) : -1);
    };
    const struct Step {
        const char* what;
        std::function<void()> go;
        const wchar_t* page;
        std::pair<int, int> tab;
    } steps[] = {
        {"Escape", [&] { frame_->GetTab()->StepBack(); }, L"minute.pag", {2, 2}},
        {"back", [&] { click(strip().backButton); }, L"kline.pag", {2, 1}},
        {"forward", [&] { click(strip().forwardButton); }, L"minute.pag", {2, 2}},
        {"forward", [&] { click(strip().forwardButton); }, L"news.pag", {5, 1}},
        {"home", [&] { click(strip().homeButton); }, L"hq.pag", {1, 1}},
        {"back", [&] { click(strip().backButton); }, L"news.pag", {5, 1}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.go();
        EXPECT_EQ(page(), step.page);
        EXPECT_EQ(shownTab(), step.tab);
    }
}

TEST_F(MaintabFrameTest, ToolButtonsAndSelectionsReachTheMainWindow) {
    // The delete button asks the custom-stock script, whose changed block
    // comes back to the tab as 46102: the block's item is renamed.
    std::ofstream(home_->root() / "sys" / "scripts" / "self_commodity.lua")
        << "function DelFromSelfBlock() return " << 0xFFFD0001u << " end\n";
    data_.blocks[L"00"].front().count = 2;
    clickCategory(6);
    click(strip().FindCategory(6)->FindTool(5));
    ASSERT_TRUE(testkit::pumpUntil([&] { return strip().FindItem(6, 1)->text == L"自选A(2)"; }));

    // 46104: a cloud selection shows the first cloud group; a local one,
    // the history-data download window; the cloud button 6 the latter too.
    exploration_ = std::make_pair(true, std::wstring(L"选股"));
    plat::post(frame_->handle(), UM_SHOWEXPLORATION, 0, 0);
    ASSERT_TRUE(testkit::pumpUntil([&] { return controller().CurrentItem() == 3004; }));
    EXPECT_EQ(controller().CurrentCategory(), 7);
    EXPECT_EQ(page(), L"cloudgroup-graph.pag");
    // Named after the first group the data service lists.
    EXPECT_EQ(QvContent::GetShare().text5, L"g1(云)");
    exploration_ = std::make_pair(false, std::wstring());
    plat::post(frame_->handle(), UM_SHOWEXPLORATION, 0, 0);
    ASSERT_TRUE(testkit::pumpUntil([&] { return downloadsShown_ == 1; }));
}

// The keyboard spirit's commands and the tool box's pages reach the tab
// through the frame's controller interface, their texts in GBK.
TEST_F(MaintabFrameTest, SpiritCommandsAndToolBoxPagesReachTheTabThroughTheFrame) {
    clickCategory(2);
    ASSERT_EQ(controller().CurrentCategory(), 2);
    frame_->GetTab()->OnKeyBordCommand(60, "60");
    EXPECT_EQ(controller().CurrentCategory(), 1);
    EXPECT_EQ(page(), L"hq.pag");

    EXPECT_EQ(frame_->GetTab()->OpenToolBoxItem(wstring2string(L"我的应用中心→行情"), wstring2string(L"行情"),
                                                 "http://127.0.0.1/app"),
              0);
}

// The trade menu's spot entry opens the spot-trading page, its tab current,
// from whatever page is shown; the view shows that page's panes.
TEST_F(MaintabFrameTest, TradeMenusSpotEntryOpensTheSpotTradingPage) {
    // The spot page of two panes, told apart from the one-pane pages.
    {
        QvNodePanel scratch(nullptr, false);
        scratch.SetRect(plat::Rect{0, 0, 1000, 600});
        scratch.SetContent(new QvContent);
        const QVAPPMODE mode = QvNodePanel::GetAppMode();
        QvNodePanel::SetAppMode(APPMODE_OPERATE);
        scratch.CutActiveNode(UM_CUT2COLS);
        QvNodePanel::SetAppMode(mode);
        QvSerialize archive((home_->root() / "QvPage" / "1280" / "trade.pag").string(), 1);
        ASSERT_TRUE(scratch.Serialize(archive));
    }
    for (int from : {2, 1}) {
        clickCategory(from);
        ASSERT_NE(page(), L"trade.pag");
        ASSERT_EQ(frame_->GetView()->GetPage()->GetLeafNodes().size(), 1u) << "from " << from;
        strip().OnTradeMenuCommand(ui::kTabTradeSpot);
        plat::Application::processEvents();
        EXPECT_EQ(page(), L"trade.pag") << "from " << from;
        EXPECT_EQ(controller().CurrentCategory(), 12) << "from " << from;
        EXPECT_EQ(strip().GetCurrentCategory(), strip().FindCategory(12)) << "from " << from;
        EXPECT_EQ(frame_->GetView()->GetPage()->GetLeafNodes().size(), 2u) << "from " << from;
    }
}

TEST_F(MaintabFrameTest, AnotherEditionRebuildsTheStripAndItsLogo) {
    // The tray's edition entries carry the commands from 32855 on, in
    // title order; the futures edition is not the first.
    SpecificallyEdition& table = SpecificallyEdition::GetInstance();
    int futures = -1;
    for (int i = 0; i < table.GetCount(); ++i) {
        table.SetCommandId(i, shell::ID_EDITION_FIRST + i);
        if (table.GetTitle(i) != table.GetCurrent()) futures = shell::ID_EDITION_FIRST + i;
    }
    ASSERT_NE(futures, -1);
    frame_->dispatch(plat::WM_COMMAND, static_cast<plat::WParam>(futures), 0);
    const auto texts = categoryTexts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), L"期货");
    EXPECT_EQ(std::count(texts.begin(), texts.end(), L"现货"), 0);
    // The new edition's first page is open.
    EXPECT_EQ(controller().CurrentCategory(), 4);
    EXPECT_EQ(controller().Script(), "main_tab_qh.lua");
}

}  // namespace

namespace {

// The band of the frame on the custom-stock category, with more groups than
// fit: the overflow menu open below its ">>" button.
TEST_F(MaintabFrameTest, PictureOfTheCustomStockCategory) {
    const wchar_t* names[] = {L"自选股", L"持仓", L"关注", L"短线", L"波段", L"中长线", L"新能源", L"医药",
                              L"半导体", L"红利", L"打新", L"观察"};
    std::vector<maintab::TabBlock> groups;
    for (int i = 0; i < 12; ++i)
        groups.push_back({0xFFFD0001u + static_cast<std::uint32_t>(i), names[i], 3 + (i * 7) % 19, 0});
    data_.blocks[L"00"] = groups;
    data_.channels = {{wstring2string(L"长河证券"), wstring2string(L"东港证券")}, wstring2string(L"长河证券")};
    frame_->GetTab()->SetBrokerFile("brokerages.xml");
    frame_->GetTab()->ReloadSelfBlockItems(-1);
    clickCategory(6);
    clickItem(6, 3);
    ui::CTabCategory* custom = strip().FindCategory(6);
    ASSERT_NE(custom, nullptr);
    ASSERT_NE(custom->overflowButton, nullptr);
    ASSERT_LT(custom->firstHidden, static_cast<int>(custom->items.size()));

    // The band and the menu's own window are pictured while it runs, then
    // put together with the menu below the ">>" button (where the user's
    // pointer opens it).
    const plat::Rect overflow = custom->overflowButton->rect;
    const plat::Point menuAt{overflow.left, overflow.bottom + 2};
    plat::Window::setCursorPos(strip().clientToScreen(menuAt));
    plat::Image band, menuPicture;
    int tries = 0;
    std::function<void()> step = [&] {
        menu::CTalvorMenu* m = menu::CTalvorMenu::Current();
        if (!m) {
            if (++tries < 5000) plat::Application::postTask(step);
            return;
        }
        band = frame_->grab();
        menuPicture = m->RootPanel()->Window()->grab();
        m->RootPanel()->EndMenu();
    };
    plat::Application::postTask(step);
    strip().ShowOverflowMenu(custom);
    ASSERT_FALSE(band.isNull());
    ASSERT_FALSE(menuPicture.isNull());
    const int height = std::max(79 + 40, menuAt.y + menuPicture.height() + 8);
    plat::Image shot(band.width(), height);
    shot.fill(plat::rgb(24, 28, 35));
    {
        plat::Canvas c(shot);
        c.drawImage(band, 0, 0);
        c.drawImage(menuPicture, menuAt.x, menuAt.y);
    }
    EXPECT_TRUE(shot.save(MAINPANELS_SHOT_DIR "maintab_custom_stock.png", "PNG"));
}

}  // namespace
