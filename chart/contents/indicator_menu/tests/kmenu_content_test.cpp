// The K-line content's indicators and index groups with its real indicator
// menu: formulas routed to the main block or a pane, a cloud index group
// from the web host applied, closed on a commodity switch and applied again
// by the automatic switching, the formula dialogs' notices, and the
// screenshot of the content with its menu rows.
#include <filesystem>
#include <memory>
#include <system_error>

#include <gtest/gtest.h>

#include "chart/kline/tests/kline_fixture.h"
#include "graph_setting.h"
#include "index_group_routes.h"
#include "k_content.h"
#include "menu_component.h"
#include "menu_node.h"
#include "quantcore/data/formula_settings.h"
#include "self_graph_data.h"
#include "testkit/httpd/http_server.h"
#include "text/text.h"
#include "theme.h"
#include "ui/message.h"
#include "ui/window.h"

namespace {

constexpr std::uint32_t kKmGoods = 600000;
constexpr std::uint32_t kKmOther = 600001;

// The page window: paints the content and records the messages posted to it.
class KmContentPage : public plat::Window {
public:
    CK_Content* content = nullptr;
    std::vector<std::uint32_t> posted;
    plat::LResult handleMessage(plat::Message& m) override {
        if (m.id == plat::WM_PAINT && content != nullptr)
            if (plat::Canvas* dc = paintCanvas()) {
                dc->fillRect(clientRect(), IGetColor(L"BeiJingYanSe"));
                content->Paint(dc, clientRect());
                return 0;
            }
        if (m.id >= 45300 && m.id < 47000) {
            posted.push_back(m.id);
            if (content != nullptr && m.id == 45435) content->DealCustomizedMessage(45435, {m.wparam, m.lparam});
            return 0;
        }
        return plat::Window::handleMessage(m);
    }
    ~KmContentPage() override { destroy(); }
};

class KmContentTest : public klinetest::ChartFixture {
protected:
    void SetUp() override {
        ChartFixture::SetUp();
        const auto bin = testkit::testFolders().testBin;
        std::error_code ec;
        std::filesystem::copy(bin / "sys" / "pic", home_.root() / "sys" / "pic",
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing, ec);
        std::filesystem::copy_file(bin / "sys" / "kmenu_component.xml", home_.root() / "sys" / "kmenu_component.xml", ec);
        CGraphSetting::instance().set_MenuTree({});
        CGraphSetting::instance().auto_change_group = true;
        std::map<std::uint32_t, testkit::IndexGroupsOfGoods> groups;
        groups[kKmGoods] = testkit::IndexGroupRoutes::fromIndicators(kKmGoods, {"趋势A", "波段B", "量能C"});
        routes_ = std::make_unique<testkit::IndexGroupRoutes>(groups);
        routes_->addRoutes(server_);
        ASSERT_TRUE(server_.start(0));
        quantcore::data::FormulaSettings settings;
        settings.index_service_address = server_.baseUrl();
        quantcore::data::setFormulaSettings(settings);
        ASSERT_TRUE(page.create(nullptr, plat::Rect::fromSize(0, 0, 1200, 760), plat::ws::Frameless | plat::ws::Visible));
    }
    void TearDown() override {
        page.content = nullptr;
        content.reset();
        page.destroy();
        server_.stop();
        quantcore::data::setFormulaSettings({});
        CGraphSetting::instance().set_MenuTree({});
        CGraphSetting::instance().auto_change_group = true;
        ChartFixture::TearDown();
    }
    CK_Content& open(const std::vector<std::wstring>& panes, const std::wstring& main = L"MA") {
        content = std::make_unique<CK_Content>(5);
        content->GetSerializaPtr()->Index_S = panes;
        content->GetSerializaPtr()->Index_M = main;
        content->GetSerializaPtr()->large_Graph = 1;
        EXPECT_TRUE(content->Create(&page));
        page.content = content.get();
        content->SetRect(page.clientRect());
        content->RecvLinkInfo({kKmGoods, 77});
        return *content;
    }
    bool groupsArrived() {
        return testkit::pumpUntil(
            [&] { return !content->index_Menu()->groups_Pending(); }, std::chrono::seconds(20));
    }
    int send(int code, const wchar_t* group, const wchar_t* name) {
        return content->DealCustomizedMessage(
            code, MSG_PARAM{reinterpret_cast<plat::WParam>(group), reinterpret_cast<plat::LParam>(name)});
    }
    void click(const CQvMenu_Node* node) {
        const plat::Rect r = node->node_Rect();
        content->index_Menu()->on_LButtonUp((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }

    testkit::HttpServer server_;
    std::unique_ptr<testkit::IndexGroupRoutes> routes_;
    KmContentPage page;
    std::unique_ptr<CK_Content> content;
};

TEST_F(KmContentTest, IndexGroupAppliesClosesOnASwitchAndReturnsAutomatically) {
    CK_Content& c = open({L"VOL"});
    CQvMenu_Component* menu = c.index_Menu();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(groupsArrived());
    ASSERT_EQ(menu->groups().size(), 4u);
    // The favourites tab is active: no best group yet, nothing applied.
    EXPECT_EQ(c.get_groupName(), L"");
    EXPECT_EQ(c.pane_Names(), (std::vector<std::wstring>{L"VOL"}));

    // The best tab lists the groups; choosing one applies it.
    click(menu->find_Node(L"最佳"));
    CQvMenu_Node* list = menu->find_ListNode();
    ASSERT_FALSE(list->items().empty());
    EXPECT_EQ(list->items()[0]->get_Caption(), L"最佳组合600000");
    const plat::Rect first = list->items()[0]->rect;
    menu->on_LButtonUp((first.left + first.right) / 2, (first.top + first.bottom) / 2);
    EXPECT_EQ(c.get_groupName(), L"最佳组合600000");
    // The members take the panes from the top; one more is appended.
    EXPECT_EQ(c.pane_Names(), (std::vector<std::wstring>{L"趋势A(云)", L"波段B(云)"}));
    // Applying it again changes nothing.
    EXPECT_EQ(send(45302, L"最佳组合600000", L""), 0);
    EXPECT_EQ(c.pane_Names().size(), 2u);

    // A commodity without groups: the group closes, its last pane becomes VOL.
    c.RecvLinkInfo({kKmOther, 77});
    EXPECT_EQ(c.get_groupName(), L"");
    EXPECT_EQ(c.pane_Names(), (std::vector<std::wstring>{L"VOL"}));
    ASSERT_TRUE(groupsArrived());
    EXPECT_TRUE(menu->groups().empty());

    // Back: the automatic switching applies the best group when it arrives.
    c.RecvLinkInfo({kKmGoods, 77});
    ASSERT_TRUE(testkit::pumpUntil([&] { return c.get_groupName() == L"最佳组合600000"; }, std::chrono::seconds(20)));
    EXPECT_EQ(c.pane_Names(), (std::vector<std::wstring>{L"趋势A(云)", L"波段B(云)"}));

    // Switching it off (45485) keeps the group away on the next return.
    c.DealCustomizedMessage(45485, {});
    EXPECT_FALSE(CGraphSetting::instance().auto_change_group);
    c.RecvLinkInfo({kKmOther, 77});
    ASSERT_TRUE(groupsArrived());
    c.RecvLinkInfo({kKmGoods, 77});
    ASSERT_TRUE(groupsArrived());
    EXPECT_EQ(c.get_groupName(), L"");
}

TEST_F(KmContentTest, FormulasGoToTheMainBlockOrAPane) {
    CK_Content& c = open({L"MACD", L"VOL"});
    // A main-chart indicator goes to the main block, whatever pane is selected.
    EXPECT_EQ(send(45302, L"", L"BOLL"), 0);
    EXPECT_NE(c.main_Block()->get_IndexM().find(L"BOLL,"), std::wstring::npos);
    EXPECT_EQ(c.pane_Names(), (std::vector<std::wstring>{L"MACD", L"VOL"}));
    // A pane formula without a selected pane replaces the last pane.
    EXPECT_EQ(send(45302, L"", L"KDJ"), 0);
    EXPECT_EQ(c.pane_Names(), (std::vector<std::wstring>{L"MACD", L"KDJ"}));
    EXPECT_EQ(c.GetSerializaPtr()->Index_S.back(), L"KDJ");
    // Unknown names change nothing; both texts empty answer -1.
    EXPECT_EQ(send(45302, L"", L"没有这个指标"), 0);
    EXPECT_EQ(c.pane_Names(), (std::vector<std::wstring>{L"MACD", L"KDJ"}));
    EXPECT_EQ(send(45302, L"", L""), -1);
    // "更多..." opens the formula manager from the main window.
    page.posted.clear();
    EXPECT_EQ(send(45302, L"", L"更多..."), 0);
    ASSERT_TRUE(testkit::pumpUntil([&] {
        return std::find(page.posted.begin(), page.posted.end(), 46105u) != page.posted.end();
    }));
    EXPECT_EQ(c.pane_Names(), (std::vector<std::wstring>{L"MACD", L"KDJ"}));
    // The indicator list messages take the menu's sub-chart entries.
    const auto entries = c.index_Menu()->get_IndexEntries();
    ASSERT_GT(entries.size(), 2u);
    EXPECT_EQ(c.DealCustomizedMessage(45321 + static_cast<int>(entries.size()), {}), -1);
}

TEST_F(KmContentTest, FormulaNoticesRenameRecomputeAndRemoveShownFormulas) {
    CK_Content& c = open({L"MACD", L"VOL"}, L"MA");
    ASSERT_NE(c.main_Block()->get_IndexM().find(L"MA,"), std::wstring::npos);
    struct Case {
        const char* label;
        int flags;
        const wchar_t* name;
        const wchar_t* other;
        std::vector<std::wstring> panes;
        bool main_has_ma;
    };
    const Case cases[] = {
        {"the favourites changed: only the list reloads", 0x800 | 0x200 | 0x4, L"MACD", L"KDJ", {L"MACD", L"VOL"}, true},
        {"renamed in the editor", 0x200 | 0x4, L"MACD", L"KDJ", {L"KDJ", L"VOL"}, true},
        {"applied while no pane shows it", 0x200 | 0x2, L"RSI", L"", {L"KDJ", L"RSI"}, true},
        {"applied while shown: recomputed in place", 0x200, L"RSI", L"", {L"KDJ", L"RSI"}, true},
        {"parameters changed", 0x2, L"KDJ", L"", {L"KDJ", L"RSI"}, true},
        {"removed from the tree", 0x100, L"MA", L"", {L"KDJ", L"RSI"}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        c.signalUpdateFormula(k.flags, k.name, k.other);
        EXPECT_EQ(c.pane_Names(), k.panes);
        EXPECT_EQ(c.main_Block()->get_IndexM().find(L"MA,") != std::wstring::npos, k.main_has_ma);
    }
    // Recomputed panes still draw their lines.
    for (const auto& pane : c.panes()) {
        auto* index = dynamic_cast<CIndex_Block*>(pane.get());
        ASSERT_NE(index, nullptr);
        EXPECT_FALSE(index->graph()->data()->lines().empty()) << plat::text::toUtf8(index->get_BlockName());
    }
}

TEST_F(KmContentTest, ScreenshotWithTheMenuRows) {
    CK_Content& c = open({L"VOL", L"MACD"});
    ASSERT_TRUE(groupsArrived());
    click(c.index_Menu()->find_Node(L"最佳"));
    page.show();
    page.invalidate(true);
    const auto file = testkit::testFolders().testBin.parent_path() / "kcontent_menu_rows.png";
    EXPECT_TRUE(page.grab().save(file.string()));
}

}  // namespace
