// The main tab's controller over the shipped tab scripts: building the strip,
// opening tabs with their default and remembered commodities, following
// commodity changes, keys, the custom-stock and cloud categories, the
// history's requests, the broker channels and the page-name guard.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>
#include <soci/soci.h>

#include "lua_engine.h"
#include "maintab/main_tab_ctrl_evnet_handler.h"
#include "maintab/page_name.h"
#include "maintab_test_doubles.h"
#include "qvcontent.h"
#include "qvutility.h"
#include "specifically_edition.h"
#include "terminal/helpers/page_utils.h"
#include "terminal/helpers/tab_data_cache.h"
#include "terminal/lua/lua_scripts.h"
#include "testkit/support/recording_window.h"
#include "testkit/support/test_environment.h"
#include "testkit/support/ui_home.h"
#include "testkit/support/wait_for.h"
#include "ui/dialogs.h"
#include "ui/message_ids.h"

namespace {

namespace fs = std::filesystem;
using maintab_test::MaintabStripDouble;

using namespace maintab_test;

// The main window also notes its commands (the tool-box toggle).
class MaintabFrameWindow : public testkit::RecordingMainWindow {
public:
    plat::LResult handleMessage(plat::Message& m) override {
        if (m.id == plat::WM_COMMAND) commands.push_back(m.wparam);
        return RecordingMainWindow::handleMessage(m);
    }
    std::vector<plat::WParam> commands;
};

class MaintabControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        testkit::uiApp(true);
        ASSERT_TRUE(OpenLuaState());
        RegisterLuaBindings();
        scripts_ = testkit::testFolders().temp / "maintab_scripts";
        fs::remove_all(scripts_);
        fs::create_directories(scripts_);
        const fs::path shipped = fs::path(testkit::testFolders().testBin) / "sys" / "scripts";
        for (const char* name : {"main_tab.lua", "main_tab_qh.lua"}) fs::copy_file(shipped / name, scripts_ / name);
        LuaScripts::Instance().SetFolder(scripts_);
        TabDataCache::Connection() << "delete from example";
        QvContent::SetShare(QvShare{});
        ASSERT_TRUE(frame_.open());

    }
    void TearDown() override {
        controller_.reset();
        fs::remove_all(scripts_);
    }

    // A controller over the shipped script of an edition.
    void load(const std::string& script = "main_tab.lua", int product = 1) {
        auto strip = std::make_unique<MaintabStripDouble>();
        strip_ = strip.get();
        controller_ = std::make_unique<MainTabCtrlEvnetHandler>(std::move(strip), data_.services());
        strip_->handler = controller_.get();
        ShellPageHooks pages;
        pages.loadPage = [this](const std::wstring& page) { pages_.push_back(page); };
        controller_->SetMainWindow(&frame_, std::move(pages));
        controller_->Load(script, product);
    }
    void write(const std::string& name, const std::string& text) { std::ofstream(scripts_ / name) << text; }
    static int luaNumber(const char* expression) {
        lua_State* L = CLuaEngine::instance().get_state();
        CLuaEngine::instance().do_string(std::string("maintab_value = ") + expression);
        lua_getglobal(L, "maintab_value");
        const int v = static_cast<int>(lua_tonumber(L, -1));
        lua_pop(L, 1);
        return v;
    }
    std::wstring lastPage() const { return pages_.empty() ? L"" : pages_.back(); }
    static int sharedGoods() { return static_cast<int>(QvContent::GetShare().goods_id); }
    static int sharedBlock() { return static_cast<int>(QvContent::GetShare().block_id); }
    std::vector<testkit::RecordingMainWindow::Received> posted(std::uint32_t id) {
        plat::Application::processEvents();
        return frame_.received(id);
    }

    fs::path scripts_;
    MaintabFrameWindow frame_;
    maintab_test::MaintabDataDouble data_;
    std::map<std::wstring, std::vector<maintab::TabBlock>>& blocks_ = data_.blocks;
    std::function<void()>& notice_ = data_.notice;
    maintab::TradeChannelList& channels_ = data_.channels;
    std::vector<std::string>& launched_ = data_.launched;
    std::vector<std::wstring> pages_;
    MaintabStripDouble* strip_ = nullptr;
    std::unique_ptr<MainTabCtrlEvnetHandler> controller_;
};

TEST_F(MaintabControllerTest, EditionScriptsBuildTheirCategories) {
    load();
    EXPECT_EQ(strip_->categoryTexts(), (std::vector<std::wstring>{L"沪深", L"个股", L"板块", L"期货", L"资讯", L"自选股",
                                                                 L"云指标", L"我的应用", L"现货"}));
    EXPECT_EQ(strip_->itemTexts(1), (std::vector<std::wstring>{L"沪深A股", L"上证A股", L"深证A股", L"-", L"基金", L"债券",
                                                              L"指数"}));
    ASSERT_NE(MaintabStripDouble::findItem(strip_->find(3), 1), nullptr);
    EXPECT_EQ(MaintabStripDouble::findItem(strip_->find(3), 1)->subs.size(), 12u);
    EXPECT_EQ(controller_->CustomCategory(), 6);
    EXPECT_EQ(controller_->CloudCategory(), 7);
    EXPECT_EQ(strip_->selfEditors, 6);
    EXPECT_EQ(strip_->cloudEditors, 7);

    load("main_tab_qh.lua", 3);
    const auto texts = strip_->categoryTexts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), L"期货");
    EXPECT_EQ(std::count(texts.begin(), texts.end(), L"现货"), 0);
    EXPECT_EQ(texts.size(), 8u);
}

TEST_F(MaintabControllerTest, CustomStockItemsAndCloudGroupsComeFromTheBlocks) {
    load();
    EXPECT_EQ(strip_->itemTexts(6), (std::vector<std::wstring>{L"自选A(3)", L"自选B(0)"}));
    EXPECT_EQ(MainTabCtrlEvnetHandler::TabBlock(6, 1, 65535), static_cast<int>(0xFFFD0001u));
    EXPECT_EQ(MainTabCtrlEvnetHandler::TabBlock(6, 2, 65535), static_cast<int>(0xFFFD0002u));
    // Loading selects the first custom-stock block's page in the graph mode.
    EXPECT_EQ(lastPage(), L"zxg-graph.pag");
    EXPECT_EQ(sharedBlock(), static_cast<int>(0xFFFD0001u));
    EXPECT_TRUE(strip_->checks[std::make_pair(6, 1)]);

    const std::vector<std::pair<int, std::wstring>> groups{
        {0, L"g2 (12)"}, {1, L"g4 (1)"}, {-1, L"-"}, {2, L"g1 (5)"}, {-1, L"-"}, {3, L"g3 (7)"}};
    EXPECT_EQ(strip_->cloudEntries, groups);
    EXPECT_EQ(MainTabCtrlEvnetHandler::TabBlock(7, 3004, 2), static_cast<int>(0xFFFE0001u));

    // A renamed block keeps its item; a new one is added; a removed one stays.
    blocks_[L"00"] = {{0xFFFD0001u, L"改名", 4, 0}, {0xFFFD0003u, L"自选C", 1, 0}};
    controller_->ReloadSelfBlockItems(static_cast<int>(0xFFFD0001u));
    EXPECT_EQ(strip_->itemTexts(6), (std::vector<std::wstring>{L"改名(4)", L"自选B(0)", L"自选C(1)"}));

    // Only kind-1 groups: their entries and two separators. The notice of
    // the data service rebuilds the list on the window thread.
    blocks_[L"YJY"] = {{0xFFFE0009u, L"only", 2, 1}};
    ASSERT_TRUE(notice_);
    std::thread([notice = notice_] { notice(); }).join();
    ASSERT_TRUE(testkit::pumpUntil([&] { return strip_->cloudEntries.size() == 3; }));
    EXPECT_EQ(strip_->cloudEntries, (std::vector<std::pair<int, std::wstring>>{{0, L"only (2)"}, {-1, L"-"}, {-1, L"-"}}));
}

TEST_F(MaintabControllerTest, TabsOpenTheirPagesAndRememberTheirCommodity) {
    load();
    controller_->LoadFirstPage();
    EXPECT_EQ(controller_->CurrentCategory(), 1);
    EXPECT_EQ(lastPage(), L"hq.pag");
    // The block of every A share of both exchanges.
    EXPECT_EQ(sharedBlock(), static_cast<int>(kMaintabPlate + 0xFC));

    // A chart tab never opened shows the script's default commodity.
    strip_->SetCurrent(2, 1, -1, true);
    EXPECT_EQ(lastPage(), L"kline.pag");
    EXPECT_EQ(sharedGoods(), kMaintabShIndex);

    // A commodity of the category's type reloads the tab for it.
    const std::size_t before = pages_.size();
    controller_->ChangeStock(kMaintabStockA, -1, -1, -1);
    EXPECT_EQ(pages_.size(), before + 1);
    EXPECT_EQ(sharedGoods(), kMaintabStockA);
    EXPECT_EQ(sharedBlock(), static_cast<int>(kMaintabPlate + 10));
    EXPECT_EQ(MainTabCtrlEvnetHandler::TabCommodity(2, 1, 65535), kMaintabStockA);

    // Another item of the same chart category carries the commodity over.
    strip_->SetCurrent(2, 2, -1, true);
    EXPECT_EQ(lastPage(), L"minute.pag");
    EXPECT_EQ(sharedGoods(), kMaintabStockA);
    EXPECT_EQ(MainTabCtrlEvnetHandler::TabCommodity(2, 2, 65535), kMaintabStockA);

    // Re-selecting the shown tab opens nothing.
    const std::size_t shown = pages_.size();
    strip_->SetCurrent(2, 2, -1, true);
    EXPECT_EQ(pages_.size(), shown);

    // Coming back from another category, the tab shows its own commodity.
    controller_->SetTabData(2, 1, 65535, kMaintabStockB, -1);
    strip_->SetCurrent(1, 2, -1, true);
    strip_->SetCurrent(2, 1, -1, true);
    EXPECT_EQ(sharedGoods(), kMaintabStockB);

    // The futures tab without a default commodity gets plate 0.
    strip_->SetCurrent(4, 1, -1, true);
    EXPECT_EQ(MainTabCtrlEvnetHandler::TabBlock(4, 1, 65535), static_cast<int>(kMaintabPlate));
}

// The futures tabs' goods in the script names a product through one of its
// contracts; the tabs open the month nearest among those the market lists,
// whatever month the script's contract is.
TEST_F(MaintabControllerTest, FuturesTabsOpenTheNearestMonthTheMarketLists) {
    load();
    const auto script = static_cast<std::uint32_t>(luaNumber("getgoods(4, 1, 65535)"));
    ASSERT_NE(script, 0u);
    const std::uint32_t nearest = script + 50;
    const std::uint16_t market = 3;
    data_.futures = {
        {script, L"IF2703", 10, market, true},
        {nearest, L"IF2701", 10, market, true},
        {script + 51, L"IF2702", 10, market, true},
        {script + 52, L"IF2612", 10, market, false},  // expired, no longer listed
        {script + 53, L"IC2612", 10, market, true},   // another product
        {script + 54, L"IF26123", 10, market, true},  // no month of the product
    };
    for (const int item : {1, 2}) {
        strip_->SetCurrent(4, item, -1, true);
        EXPECT_EQ(sharedGoods(), static_cast<int>(nearest)) << "item " << item;
    }
    // The shares' tabs keep the script's goods as they are.
    strip_->SetCurrent(2, 1, -1, true);
    EXPECT_EQ(sharedGoods(), kMaintabShIndex);
}

TEST_F(MaintabControllerTest, CommodityChangesFollowTheirCategoryType) {
    load();
    strip_->SetCurrent(2, 1, -1, true);
    struct Case {
        int commodity;
        int alternate;
        int category;  // current category afterwards
    };
    // A future switches to the futures category through the script, also
    // asked as its alternate type; a commodity of no type changes nothing.
    for (const Case c : {Case{kMaintabFuture, -1, 4}, Case{kMaintabStockA, -1, 2}, Case{kMaintabFuture, 1, 4},
                         Case{12345, -1, 4}}) {
        controller_->ChangeStock(c.commodity, -1, -1, c.alternate);
        EXPECT_EQ(controller_->CurrentCategory(), c.category) << c.commodity << " " << c.alternate;
    }
    EXPECT_EQ(sharedGoods(), kMaintabFuture);

    // Stepping inside a chart: same type stays (and with keep, is stored);
    // another type switches through the script; a list tab refuses.
    strip_->SetCurrent(2, 1, -1, true);
    EXPECT_FALSE(controller_->OnStockIdChanged(kMaintabStockB, static_cast<int>(kMaintabPlate + 11), true));
    EXPECT_EQ(sharedGoods(), kMaintabStockB);
    EXPECT_EQ(MainTabCtrlEvnetHandler::TabCommodity(2, 1, 65535), kMaintabStockB);
    EXPECT_TRUE(controller_->OnStockIdChanged(kMaintabFuture, -1, true));
    EXPECT_EQ(controller_->CurrentCategory(), 4);
    strip_->SetCurrent(1, 1, -1, true);
    EXPECT_FALSE(controller_->OnStockIdChanged(kMaintabStockA, -1, true));
    EXPECT_EQ(controller_->CurrentCategory(), 1);
}

TEST_F(MaintabControllerTest, HistoryRequestsReplayTheirTab) {
    load();
    strip_->SetCurrent(2, 1, -1, true);
    ASSERT_FALSE(strip_->history.empty());
    TabRequest* kline = strip_->history.back();
    EXPECT_EQ(kline->kind, 0);
    EXPECT_EQ(kline->commodity, kMaintabShIndex);
    EXPECT_EQ(controller_->PendingRequest(), nullptr);

    strip_->SetCurrent(1, 1, -1, true);
    controller_->SetTabData(2, 1, 65535, kMaintabStockB, -1);
    controller_->ReplayRequest(2, 1, 65535, 0, kline);
    EXPECT_EQ(controller_->CurrentCategory(), 2);
    EXPECT_EQ(sharedGoods(), kMaintabShIndex);
    EXPECT_EQ(lastPage(), L"kline.pag");

    // A tool-box page: the uncategorised item, the request keeps its texts.
    EXPECT_EQ(controller_->OpenToolBoxItem(L"我的应用中心→行情", L"行情", L"http://127.0.0.1/app"), 0);
    EXPECT_EQ(lastPage(), L"apps.pag");
    ASSERT_EQ(strip_->uncategorised.size(), 1u);
    EXPECT_EQ(strip_->history.back()->kind, 1);
    EXPECT_EQ(strip_->history.back()->address, L"http://127.0.0.1/app");
    EXPECT_EQ(QvContent::GetShare().text3, L"http://127.0.0.1/app");
}

TEST_F(MaintabControllerTest, FunctionKeysAndCommandsReachTheirGlobals) {
    // A probe script records which global ran with which category type.
    write("maintab_probe.lua",
          "calls = calls or {}\n"
          "local function note(s) calls[#calls + 1] = s end\n"
          "function customchoiceid() return 6 end\n"
          "function GetIndicatorsCloudCategoryID() return 7 end\n"
          "function loadtab(p) MainTabCtrlEvnetHandler:AddCategory(1, 'a', 0) "
          "MainTabCtrlEvnetHandler:AddItem(1, 1, 'b', 0, 0) return 0 end\n"
          "function getcategorytype(c) return 4 end\n"
          "function commoditytype2categorytype(t) return 1 end\n"
          "function changestock(g, b, t, p) note('changestock ' .. t .. ' ' .. p) end\n"
          "for _, k in ipairs({'F1','F2','F3','F4','F5','F6','F7','F8','F10'}) do\n"
          "  _G['FKey_' .. k] = function(c, i, g, b, t, f) note(k .. ' ' .. f) end\n"
          "end\n");
    load("maintab_probe.lua", 1);
    lua_State* L = CLuaEngine::instance().get_state();
    auto calls = [&] {
        std::vector<std::string> out;
        lua_getglobal(L, "calls");
        for (int i = 1; lua_istable(L, -1); ++i) {
            lua_rawgeti(L, -1, i);
            if (lua_isnil(L, -1)) {
                lua_pop(L, 1);
                break;
            }
            out.emplace_back(lua_tostring(L, -1));
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        CLuaEngine::instance().do_string("calls = {}");
        return out;
    };
    calls();
    struct KeyCase {
        int key;
        int flag;
        std::string call;
    };
    for (const KeyCase& c : {KeyCase{0x70, 1, "F1 1"}, KeyCase{0x71, 1, "F2 1"}, KeyCase{0x74, 0, "F5 0"},
                             KeyCase{0x75, 1, "F6 1"}, KeyCase{0x77, 257, "F8 1"}, KeyCase{0x79, 1, "F10 1"},
                             KeyCase{0x78, 1, "changestock 4 101"}}) {
        controller_->OnFunctionKey(c.key, c.flag);
        EXPECT_EQ(calls(), std::vector<std::string>{c.call}) << c.key;
    }
    EXPECT_TRUE(QvContent::sm_bF6);
    QvContent::sm_bF6 = false;
    controller_->OnFunctionKey(0x7A, 1);
    EXPECT_TRUE(testkit::pumpUntil([&] { return frame_.commands == std::vector<plat::WParam>{307}; }));

    struct CodeCase {
        int code;
        std::vector<std::string> calls;
    };
    for (const CodeCase& c :
         {CodeCase{60, {"changestock 4 101"}}, CodeCase{80, {"changestock 4 101"}}, CodeCase{613, {"changestock 4 209"}},
          CodeCase{812, {"changestock 4 501"}}, CodeCase{70, {}}, CodeCase{3, {"F3 1"}}, CodeCase{30, {"F7 1"}},
          CodeCase{10, {"F10 1"}}}) {
        controller_->OnKeyBordCommand(c.code, L"");
        EXPECT_EQ(calls(), c.calls) << c.code;
    }

    EXPECT_EQ(luaNumber("MainTabCtrlEvnetHandler:isMatching_Product(13, 5) and 1 or 0"), 1);
    EXPECT_EQ(luaNumber("MainTabCtrlEvnetHandler:isMatching_Product(13, 2) and 1 or 0"), 0);
}

TEST_F(MaintabControllerTest, CustomStockButtonsSwitchPagesAndAskTheMainWindow) {
    load();
    const std::size_t history = strip_->history.size();
    controller_->OnToolButton(6, 2, 300, 70);
    EXPECT_EQ(lastPage(), L"zxg-mult.pag");
    EXPECT_FALSE(strip_->checks[std::make_pair(6, 1)]);
    EXPECT_TRUE(strip_->checks[std::make_pair(6, 2)]);
    EXPECT_EQ(controller_->CustomViewMode(), 2);
    controller_->OnToolButton(6, 3, 300, 70);
    EXPECT_EQ(lastPage(), L"zxg-list.pag");
    EXPECT_EQ(strip_->history.size(), history);

    controller_->OnToolButton(6, 4, 400, 70);
    controller_->OnToolButton(6, 5, 420, 71);
    controller_->OnToolButton(6, 6, 440, 72);
    controller_->OnToolButton(7, 6, 460, 73);
    ASSERT_TRUE(testkit::pumpUntil([&] { return !frame_.received(46104).empty(); }));
    ASSERT_EQ(posted(46101).size(), 1u);
    EXPECT_EQ(posted(46101)[0].wparam, 400u);
    ASSERT_EQ(posted(46108).size(), 1u);
    EXPECT_EQ(posted(46108)[0].wparam, 420u);
    EXPECT_EQ(posted(46108)[0].lparam, 71);
    ASSERT_EQ(posted(46107).size(), 1u);
    EXPECT_EQ(posted(46107)[0].lparam, 72);
    EXPECT_EQ(posted(46104)[0].wparam, 2u);

    // A block id among the custom-stock blocks selects its item; another
    // changes nothing.
    strip_->SetCurrent(1, 1, -1, true);
    controller_->SelectSelfBlock(0x12345);
    EXPECT_EQ(controller_->CurrentCategory(), 1);
    controller_->SelectSelfBlock(static_cast<int>(0xFFFD0002u));
    EXPECT_EQ(controller_->CurrentCategory(), 6);
    EXPECT_EQ(controller_->CurrentItem(), 2);
}

TEST_F(MaintabControllerTest, CloudGroupsOpenTheirPage) {
    load();
    controller_->OnCloudGroupItem(1, L"g4 (1)");
    EXPECT_EQ(lastPage(), L"cloudgroup-graph.pag");
    EXPECT_EQ(QvContent::GetShare().text5, L"g4 (1)");
    EXPECT_EQ(sharedBlock(), static_cast<int>(0xFFFE0004u));
    EXPECT_EQ(controller_->CurrentItem(), 3004);
    EXPECT_EQ(controller_->CurrentSubItem(), 1);
    EXPECT_EQ(strip_->cloudCurrent, 1);

    controller_->ShowExplorationResult("ignored");
    EXPECT_EQ(controller_->CurrentCategory(), 7);
    EXPECT_EQ(controller_->CurrentItem(), 3004);
    EXPECT_EQ(controller_->CurrentSubItem(), 0);
    EXPECT_EQ(QvContent::GetShare().text5, L"g1(云)");

    // Without groups the category's first item is shown.
    blocks_[L"YJY"].clear();
    controller_->ReloadCloudGroups();
    EXPECT_TRUE(strip_->cloudEntries.empty());
    strip_->SetCurrent(1, 1, -1, true);
    controller_->ShowExplorationResult("x");
    EXPECT_EQ(controller_->CurrentCategory(), 7);
    EXPECT_EQ(controller_->CurrentItem(), 1);
    EXPECT_EQ(lastPage(), L"cloud.pag");
}

// 云指标's first page lists the first cloud pool by its id, which the data
// service resolves through the pools it listed last: the page lists them
// afresh as it opens (a data service started again holds none, and lists
// that came without a notice are not yet listed).
TEST_F(MaintabControllerTest, TheCloudCategorysFirstPageListsThePoolsAfreshAsItOpens) {
    load();
    controller_->LoadFirstPage();
    blocks_[L"YJY"] = {{0xFFFE1001u, L"MACD", 66, 1}, {0xFFFE1002u, L"KDJ", 12, 2}};
    strip_->SetCurrent(7, 1, -1, true);
    EXPECT_EQ(lastPage(), L"cloud.pag");
    EXPECT_EQ(sharedBlock(), static_cast<int>(0xFFFE1001u));
    EXPECT_EQ(strip_->cloudEntries,
              (std::vector<std::pair<int, std::wstring>>{{0, L"MACD (66)"}, {-1, L"-"}, {1, L"KDJ (12)"}, {-1, L"-"}}));
}

TEST_F(MaintabControllerTest, PagesOutsideThePagesFolderAreNotOpened) {
    write("maintab_escape.lua",
          "function customchoiceid() return 6 end\n"
          "function GetIndicatorsCloudCategoryID() return 7 end\n"
          "function loadtab(p) MainTabCtrlEvnetHandler:AddCategory(1, 'a', 0) "
          "MainTabCtrlEvnetHandler:AddItem(1, 1, 'b', 0, 0) MainTabCtrlEvnetHandler:AddItem(1, 2, 'c', 0, 0) return 0 end\n"
          "function getcategorytype(c) return 4 end\n"
          "function getgoods() return -1 end\n"
          "function getplate() return 0 end\n"
          "function getpage(c, i) if i == 1 then return '../../sys/talvor.ini' end return 'sub/ok.pag' end\n");
    load("maintab_escape.lua", 1);
    EXPECT_EQ(controller_->OnSelect(1, 1, -1), 0);
    EXPECT_TRUE(pages_.empty());
    EXPECT_EQ(controller_->OnSelect(1, 2, -1), 1);
    EXPECT_EQ(lastPage(), L"sub/ok.pag");

    struct NameCase {
        std::wstring name;
        std::optional<std::wstring> safe;
    };
    for (const NameCase& c : {NameCase{L"hq.pag", L"hq.pag"}, NameCase{L"a\\b.pag", L"a/b.pag"},
                              NameCase{L"/etc/passwd", std::nullopt}, NameCase{L"a/../../b", std::nullopt},
                              NameCase{L"..", std::nullopt}, NameCase{L"C:\\x.pag", std::nullopt},
                              NameCase{L"a//b", std::nullopt}, NameCase{L"", std::nullopt}})
        EXPECT_EQ(maintab::SafePageName(c.name), c.safe) << std::string(c.name.begin(), c.name.end());
}

TEST_F(MaintabControllerTest, TradeChannelsListAndStartTheSelectedOne) {
    const std::string first = wstring2string(L"甲证券");
    const std::string second = wstring2string(L"乙证券");
    channels_ = {{first, second}, second};
    load();
    controller_->ReloadTradeChannels();
    EXPECT_EQ(strip_->channels, (std::vector<std::wstring>{L"甲证券", L"乙证券"}));
    EXPECT_EQ(strip_->selectedChannel, 1);
    EXPECT_EQ(channels_.selected, second);

    // Choosing a channel stores it as the selected one and starts it.
    controller_->OnTradeChannel(0, L"甲证券");
    EXPECT_EQ(channels_.selected, first);
    EXPECT_EQ(strip_->selectedChannel, 0);
    EXPECT_EQ(launched_, std::vector<std::string>{first});
}

}  // namespace

namespace {

// The shipped edition table names an existing tab script and logo for each
// edition, and each script builds its strip.
TEST_F(MaintabControllerTest, ShippedEditionsNameTheirScriptsAndLogos) {
    // The table reads the installation's system folder: a scratch one here,
    // whatever root an earlier test left behind.
    const std::string oldRoot = CQvPathMgr::Instance().GetRootPath();
    const fs::path root = testkit::testFolders().temp / "maintab_editions";
    fs::remove_all(root);
    CQvPathMgr::Instance().SetRootPath(root.string());
    const fs::path sys = fs::path(CQvPathMgr::Instance().GetSysDataPath());
    fs::create_directories(sys);
    fs::copy_file(fs::path(testkit::testFolders().testBin) / "sys" / "product.xml", sys / "product.xml",
                  fs::copy_options::overwrite_existing);
    SpecificallyEdition& table = SpecificallyEdition::GetInstance();
    table.Reset();
    ASSERT_EQ(table.Load("product.xml"), 2);
    EXPECT_EQ(string2wstring(table.GetCurrent()), L"标准版");
    for (int i = 0; i < table.GetCount(); ++i) {
        table.SetCommandId(i, 32855 + i);
        ASSERT_TRUE(table.SelectByCommandId(32855 + i));
        EXPECT_TRUE(fs::exists(scripts_ / table.GetTab())) << table.GetTab();
        EXPECT_TRUE(fs::exists(fs::path(testkit::testFolders().testBin) / "pixmaps" / "maintab" / table.GetLogo()))
            << table.GetLogo();
        load(table.GetTab(), table.GetProductId(table.GetCurrent()));
        EXPECT_GE(strip_->categories.size(), 8u);
        EXPECT_EQ(controller_->CustomCategory(), 6);
    }
    table.Reset();
    CQvPathMgr::Instance().SetRootPath(oldRoot);
    fs::remove_all(root);
}

}  // namespace
