// The page plug-in in a host window, with pages of recording contents: which
// page loads when, what reaches the contents, and what is saved.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chart/drawtools/draw_line_serialize.h"
#include "content_factory.h"
#include "czorb_plugin.h"
#include "quantcore/data/data_api.h"
#include "quantcore/store/favorite_formula.h"
#include "qvcontent.h"
#include "qvnodepanel.h"
#include "qvutility.h"
#include "system/system.h"
#include "testkit/support/test_environment.h"
#include "testkit/support/ui_home.h"
#include "text/text.h"
#include "ui/window.h"

namespace {

namespace fs = std::filesystem;

// A pane content that records what the page hands it.
class PluginProbeContent : public QvContent {
public:
    DECLARE_QV_CONTENT(PluginProbeContent)
    struct Received {
        int code;
        MSG_PARAM param;
    };
    // Serials start at 1 and are not reused, unlike addresses, so equal serial lists prove that a
    // page was not rebuilt. living() keeps the order of creation.
    PluginProbeContent() : serial(++made()) { living().push_back(this); }
    ~PluginProbeContent() override { std::erase(living(), this); }
    static std::vector<PluginProbeContent*>& living() {
        static std::vector<PluginProbeContent*> all;
        return all;
    }
    static int& made() {
        static int count = 0;
        return count;
    }
    // Keeps the raw parameters of each message. For 45302, the code ChangeFormula's message
    // arrives under, both parameters are pointers to text that is gone after the call, so the text
    // is copied here.
    int DealCustomizedMessage(int code, MSG_PARAM param) override {
        received.push_back({code, param});
        if (code == 45302) {
            formulaFirst = reinterpret_cast<const wchar_t*>(param.wParam);
            formula = reinterpret_cast<const wchar_t*>(param.lParam);
        }
        return 0;
    }
    // Notes the goods of the share at the moment of the fetch, so a page told before the share was
    // set would record the old goods.
    void fetchgoodsdata(link_message_info) override { goods.push_back(GetShare().goods_id); }
    const int serial;
    std::vector<Received> received;
    std::vector<std::uint32_t> goods;
    std::wstring formula, formulaFirst;
};
IMPLEMENT_QV_CONTENT(PluginProbeContent, QvContent)

// Two probe panes side by side; `active` is the selected one.
std::string probePage(int active) {
    // The root covers 800 by 600 and has one cut line from (400,0) to (400,600), giving two panes
    // 400 wide. A node with CutLineNumber 0 is a leaf and carries a class name; selectNode 0 picks
    // the first pane and 1 the second.
    return "<?xml version=\"1.0\" encoding=\"gb2312\" ?>\n<QvNodePanel><selectNode>" + std::to_string(active) +
           "</selectNode><QvNode0><show>0</show><RectLeft>0</RectLeft><RectTop>0</RectTop><RectRight>800</RectRight>"
           "<RectBottom>600</RectBottom><CutLineNumber>1</CutLineNumber><CutLine01x>400</CutLine01x><CutLine01y>0"
           "</CutLine01y><CutLine02x>400</CutLine02x><CutLine02y>600</CutLine02y><QvNode0><CutLineNumber>0</CutLineNumber>"
           "<ClassName>PluginProbeContent</ClassName></QvNode0><QvNode1><CutLineNumber>0</CutLineNumber><ClassName>"
           "PluginProbeContent</ClassName></QvNode1></QvNode0></QvNodePanel>\n";
}

// Gives each test fresh page and data folders with two pages, k.pag with the first pane active and
// two.pag with the second. The root path is set before a test makes the plug-in, since the
// constructor reads the page folder and data files from it, and the plug-ins, being locals of the
// tests, are gone before TearDown puts it back.
class PagePluginHost : public ::testing::Test {
protected:
    void SetUp() override {
        testkit::uiApp();
        home_ = testkit::testFolders().home;
        oldRoot_ = CQvPathMgr::Instance().GetRootPath();
        CQvPathMgr::Instance().SetRootPath(home_.string());
        quantcore::data::setDataApi(quantcore::data::offlineDataApi());
        std::error_code ec;
        fs::remove_all(home_ / "QvPage", ec);
        fs::remove_all(home_ / "Data", ec);
        fs::create_directories(home_ / "QvPage");
        ASSERT_TRUE(testkit::copyFromTestBin("Data/SysFml.fal"));
        std::ofstream(home_ / "QvPage" / "k.pag") << probePage(0);
        std::ofstream(home_ / "QvPage" / "two.pag") << probePage(1);
        ASSERT_TRUE(host_.create(nullptr, plat::Rect::fromSize(0, 0, 800, 600), plat::ws::Frameless | plat::ws::Visible));
        PluginProbeContent::living().clear();
    }
    void TearDown() override {
        host_.destroy();
        CQvPathMgr::Instance().SetRootPath(oldRoot_);
    }
    static std::vector<PluginProbeContent*> probes() { return PluginProbeContent::living(); }
    static std::vector<int> probeSerials() {
        std::vector<int> serials;
        for (PluginProbeContent* p : probes()) serials.push_back(p->serial);
        return serials;
    }

    fs::path home_;
    std::string oldRoot_;
    plat::Window host_;
};

TEST_F(PagePluginHost, TheLibraryIsLoadedByNameAndItsClassMadeByName) {
    // The library object is declared before the made object and so destroyed after it: the code of
    // the class must stay loaded until its destructor has run.
    plat::sys::Library lib(testkit::testFolders().testBin / "libQvPagePlugin.so");
    ASSERT_TRUE(lib.loaded());
    std::unique_ptr<plat::Object> made = plat::createByName<plat::Object>("CZorbPlugin");
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<CZorbPlugin*>(made.get()), nullptr);
    EXPECT_EQ(CZorbPlugin::sm_instance, made.get());
    made.reset();
    EXPECT_EQ(CZorbPlugin::sm_instance, nullptr);
}

TEST_F(PagePluginHost, OperationsBeforeTheWindowDoNothing) {
    CZorbPlugin plugin;
    EXPECT_EQ(plugin.pageFolder(), (home_ / "QvPage").string());
    plugin.ChangePage("two.pag");
    plugin.ChangeGoodsId(600000);
    plugin.ChangeFormula("KDJ");
    EXPECT_EQ(plugin.page(), nullptr);
    // ChangePage returns before it stores the name, so the later first page is not taken for one
    // already shown.
    EXPECT_TRUE(plugin.currentPageName().empty());
    EXPECT_TRUE(probes().empty());
}

TEST_F(PagePluginHost, TheWindowShowsTheFirstPageOnItsFirstGoods) {
    CZorbPlugin plugin;
    EXPECT_TRUE(plugin.SetPluginWindow(host_.handle()));
    ASSERT_TRUE(plugin.exists());
    EXPECT_TRUE(plugin.isVisible());
    EXPECT_EQ(plugin.geometryInParent(), host_.clientRect());
    EXPECT_EQ(plugin.currentPageName(), "k.pag");
    ASSERT_NE(plugin.page(), nullptr);
    EXPECT_EQ(plugin.page()->GetRect(), host_.clientRect());
    ASSERT_EQ(probes().size(), 2u);
    for (PluginProbeContent* p : probes()) {
        ASSERT_FALSE(p->goods.empty());
        EXPECT_EQ(p->goods.back(), CZorbPlugin::kFirstGoods);
    }
    // Given the window again: shown, not made again.
    plugin.hide();
    // Taken while hidden; the same serials afterwards show that the call took the branch for an
    // existing window and built no page.
    const std::vector<int> before = probeSerials();
    EXPECT_TRUE(plugin.SetPluginWindow(host_.handle()));
    EXPECT_TRUE(plugin.isVisible());
    EXPECT_EQ(probeSerials(), before);
}

TEST_F(PagePluginHost, PagesChangeOnlyForANewName) {
    CZorbPlugin plugin;
    plugin.SetPluginWindow(host_.handle());
    const std::vector<int> first = probeSerials();
    plugin.ChangePage("k.pag");
    EXPECT_EQ(probeSerials(), first) << "the page shown is not loaded again";

    plugin.ChangePage("two.pag");
    EXPECT_EQ(plugin.currentPageName(), "two.pag");
    ASSERT_EQ(probes().size(), 2u);
    // No serial of the old page may come back: both panes are new objects, even though the two
    // pages use the same class.
    for (int serial : probeSerials()) EXPECT_TRUE(std::find(first.begin(), first.end(), serial) == first.end());
    EXPECT_EQ(plugin.page()->GetRect(), host_.clientRect());

    // A missing page still gives a page, with nothing in it.
    plugin.ChangePage("missing.pag");
    EXPECT_NE(plugin.page(), nullptr);
    EXPECT_TRUE(probes().empty());
}

TEST_F(PagePluginHost, GoodsReachEveryContentAndTheFormulaOnlyTheActiveOne) {
    CZorbPlugin plugin;
    plugin.SetPluginWindow(host_.handle());
    plugin.ChangePage("two.pag");  // the second pane is the active one
    // Uses more than 16 bits, so an id cut short on the way would show, as 0x5678 for example.
    plugin.ChangeGoodsId(0x12345678);
    EXPECT_EQ(QvContent::GetShare().goods_id, 0x12345678u);
    EXPECT_EQ(QvContent::GetShare().block_id, 0u);
    for (PluginProbeContent* p : probes()) EXPECT_EQ(p->goods.back(), 0x12345678u);

    plugin.ChangeFormula("资金流向");
    QvContent* active = plugin.page()->GetActiveContent();
    ASSERT_NE(active, nullptr);
    // The second pane is active by the selectNode of two.pag. The other has to stay without a
    // message of any code, not just without the formula; goods do not count, as they arrive
    // through fetchgoodsdata.
    for (PluginProbeContent* p : probes()) {
        if (p == active) {
            EXPECT_EQ(p->formula, L"资金流向");
            EXPECT_EQ(p->formulaFirst, L"");
        } else {
            EXPECT_TRUE(p->received.empty()) << "only the active content takes the formula";
        }
    }
}

TEST_F(PagePluginHost, OnlyTheTwoDataArrivalsAreRelayed) {
    CZorbPlugin plugin;
    plugin.SetPluginWindow(host_.handle());
    struct Case {
        std::uint32_t id;
        bool relayed;
    };
    // 45421 and 45424 lie directly on either side of the relayed pair, so a range one too wide
    // would fail.
    const Case cases[] = {{45422, true}, {45423, true}, {45421, false}, {45424, false},
                          {45430, false}, {45441, false}, {45300, false}, {45420, false}};
    for (const Case& c : cases) {
        for (PluginProbeContent* p : probes()) p->received.clear();
        const plat::WParam wp = 1;
        // Makes 0x00070916, with both 16-bit halves in use, so a parameter losing one half would
        // be noticed.
        const plat::LParam lp = (7 << 16) | 0x0916;
        // send returns after the message was handled, so the probes can be checked right away; a
        // posted message would need pumping first.
        plat::send(plugin.handle(), c.id, wp, lp);
        for (PluginProbeContent* p : probes()) {
            if (!c.relayed) {
                EXPECT_TRUE(p->received.empty()) << c.id;
                continue;
            }
            ASSERT_EQ(p->received.size(), 1u) << c.id;
            EXPECT_EQ(p->received[0].code, static_cast<int>(c.id));
            EXPECT_EQ(p->received[0].param.wParam, wp);
            EXPECT_EQ(p->received[0].param.lParam, lp);
        }
    }
}

TEST_F(PagePluginHost, ClosingSavesDrawnLinesAndAWindowMadeAgainShowsTheFirstPage) {
    auto plugin = std::make_unique<CZorbPlugin>();
    plugin->SetPluginWindow(host_.handle());
    const std::uint32_t goods = 0x00F10001;
    CLineData line;
    line.pixel_points = {{10, 10}, {50, 40}};
    CDrawLineSerialize::instance().set_serialize_data(goods, PERIOD_DAY, "main", {line});
    const fs::path file = CDrawLineSerialize::instance().file_Of(goods);
    std::error_code ec;
    // The line is only in memory so far. With an older file out of the way, the file found below
    // can come only from the save in onDestroy.
    fs::remove(file, ec);

    plugin->SetPluginWindow(0);
    EXPECT_FALSE(plugin->exists());
    EXPECT_EQ(plugin->page(), nullptr);
    EXPECT_EQ(CZorbPlugin::sm_instance, nullptr);
    EXPECT_TRUE(fs::exists(file)) << "drawn lines are saved when the window goes";
    // The name outlives the page, so SetPluginWindow has to clear it; otherwise ChangePage would
    // take k.pag for the page shown and load nothing.
    EXPECT_EQ(plugin->currentPageName(), "k.pag");

    plugin->SetPluginWindow(host_.handle());
    ASSERT_NE(plugin->page(), nullptr) << "a window made again shows its first page again";
    ASSERT_EQ(probes().size(), 2u);
    EXPECT_EQ(probes()[0]->goods.back(), CZorbPlugin::kFirstGoods);

    // A dead parent handle also takes the window down.
    plugin->SetPluginWindow(plat::makeHandle(plat::currentProcessId(), 0x7FFFFFF0));
    EXPECT_FALSE(plugin->exists());
    plugin.reset();
    fs::remove(file, ec);
    // The line store is shared by the whole process and is emptied, so that a later test's window
    // does not save this line again.
    CDrawLineSerialize::instance().set_serialize_data(goods, PERIOD_DAY, "main", {});
}

TEST_F(PagePluginHost, FavouriteFormulasAreSavedWhenThePlugInGoes) {
    const fs::path favourites = home_ / "Data" / "favorite.fal";
    {
        // The inner block ends the plug-in before the file is read, as its destructor does the
        // saving.
        CZorbPlugin plugin;
        CFavoriteFormulaMgr::instance().replace_favorite_list({});
        ASSERT_TRUE(CFavoriteFormulaMgr::instance().favorite(L"插件收藏"));
    }
    std::ifstream in(favourites, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The file holds GBK text, so the search is for the GBK bytes; the binary open keeps them
    // unchanged.
    EXPECT_NE(text.find(plat::text::toGbk(L"插件收藏")), std::string::npos);
    CFavoriteFormulaMgr::instance().unfavorite(L"插件收藏");
}

}  // namespace
