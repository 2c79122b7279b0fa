// The time-share content over the stand-in data API: layout of the main
// block and the sub-charts, the sub-chart list, the tabs by commodity kind,
// the context menu, the day keys, the previous/next commodity keys, and the
// overlays through the picker's script with the saved layout.
#include "time_chart_content.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chart/drawtools/draw_line.h"
#include "chart/drawtools/draw_line_serialize.h"
#include "chart/drawtools/draw_line_tools.h"
#include "graph_setting.h"
#include "minute_fixture.h"
#include "minute_time_lua.h"
#include "owned_messages.h"
#include "panel_codes.h"
#include "panelmanager/qvserialize.h"
#include "quantcore/data/data_api.h"
#include "quantcore/store/formula_tree.h"
#include "qvutility.h"
#include "system/atomic_file.h"
#include "testkit/support/test_environment.h"
#include "testkit/support/ui_home.h"
#include "text/text.h"
#include "theme.h"
#include "time_line_hooks.h"
#include "timeshare_messages.h"
#include "ui/dialogs.h"
#include "ui/image.h"
#include "ui/input.h"
#include "ui/message_ids.h"
#include "ui/window.h"

namespace {

using tstest::walk;

using tstest::kDates;
using tstest::kDay;

// The page window: paints the content, records what is posted to it.
class PageHost : public plat::Window {
public:
    // Borrowed, not owned: the test holds the content. While it is null the window still records
    // messages but neither forwards commands nor paints.
    QvContent* content = nullptr;
    // An entry is the message id, then the goods or the wparam, then the lparam, which is kept
    // just for UM_CHANGESTOCKID and is 0 otherwise.
    std::vector<std::array<std::uintptr_t, 3>> posted;
    int paints = 0;
    plat::LResult handleMessage(plat::Message& m) override {
        if (m.id == UM_CHANGESTOCKID) {
            // The wparam stands for a stored record, not for the goods, so the goods must be read
            // from the record taken here. If no record comes back, the message is swallowed
            // without an entry.
            const auto request = qvpanel::OwnedRecords<qvpanel::StockChangeRecord>::Take(m.wparam);
            if (request) posted.push_back({m.id, request->goods, static_cast<std::uintptr_t>(m.lparam)});
            return 0;
        }
        // No return here: key and command messages are recorded and still reach the base class
        // below.
        if (m.id == plat::WM_KEYUP || m.id == plat::WM_COMMAND) posted.push_back({m.id, m.wparam, 0});
        if (m.id == plat::WM_COMMAND && content != nullptr) content->DealCommandMessage(static_cast<int>(m.wparam));
        if (m.id == plat::WM_PAINT && content != nullptr)
            if (plat::Canvas* dc = paintCanvas()) {
                // Without a canvas this is skipped, the base class handles the message and the
                // paint is not counted.
                content->Paint(dc, clientRect());
                ++paints;
                return 0;
            }
        return plat::Window::handleMessage(m);
    }
    bool repaint() {
        // The count is taken before invalidating, so a paint done earlier cannot satisfy the wait.
        // The result is false if the pumping ends without a new paint.
        const int before = paints;
        invalidate(true);
        return testkit::pumpUntil([&] { return paints > before; });
    }
    // The window is destroyed here because the override and the recorded list still exist at this
    // point. In the base destructor, messages would no longer reach this class.
    ~PageHost() override { destroy(); }
};

// The suite loads the shared formula tree once. A test then gets its own home folder, data answers
// and host window, and calls open() to build a content on that window.
class TimeContent : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        quantcore::data::setDataApi(quantcore::data::offlineDataApi());
        const auto file = testkit::testFolders().testBin / "Data" / "SysFml.fal";
        // The sub-charts are named formulas, so an empty tree would make the tests meaningless;
        // the suite stops here if nothing is loaded.
        ASSERT_GT(CFormulaTree::instance()->Load(plat::text::fromUtf8(file.string())), 0);
    }
    void SetUp() override {
        testkit::uiApp();
        namespace fs = std::filesystem;
        // The error-code overloads do not throw, so a failed copy does not stop the setup at this
        // point.
        std::error_code ec;
        const auto bin = testkit::testFolders().testBin / "sys";
        fs::copy_file(bin / "Inspect.xml", home_.root() / "sys" / "Inspect.xml", ec);
        fs::copy(bin / "pic", home_.root() / "sys" / "pic", fs::copy_options::recursive, ec);
        fs::copy(bin / "scripts", home_.root() / "sys" / "scripts", fs::copy_options::recursive, ec);
        api.exchange(1, kDay);
        const std::pair<std::uint32_t, std::u16string> goods[] = {
            {1, u"浦发银行"}, {2, u"招商银行"}, {3, u"工商银行"}, {4, u"中国平安"}, {5, u"贵州茅台"}};
        for (const auto& [id, name] : goods) {
            api.commodity(id, 1, 1, name);
            // The start value grows with the id, 1000 for goods 1 up to 5000 for goods 5, which
            // keeps the served prices of the shares apart.
            serve(id, 5, 1000 * static_cast<int>(id));
        }
        // These two are registered with 22 and 14 where the shares have 1, and no minutes are
        // served for them.
        api.commodity(9, 1, 22, u"沪铜主力");
        api.commodity(10, 1, 14, u"股指期货");
        ASSERT_TRUE(host.create(nullptr, plat::Rect::fromSize(0, 0, 1100, 640), plat::ws::Frameless | plat::ws::Visible));
    }
    void TearDown() override { plat::setMenuAnswerer(nullptr); }
    // Takes the last `days` entries among the first five of kDates, so `days` must not exceed 5 or
    // the index turns negative. With 2 days, i runs over 3 and 4.
    void serve(std::uint32_t id, int days, int start) {
        std::vector<stMinute_T> minutes;
        for (int i = 5 - days; i < 5; ++i) {
            // The start rises by one percent a day and the last argument differs by goods and day.
            // For goods 2, start 2000 and i = 3 this gives 2000 + 3 * 2000 / 100 = 2060 and 23.
            const auto d = walk(kDates[i], kDay, start + i * start / 100, id * 10 + static_cast<unsigned>(i));
            minutes.insert(minutes.end(), d.begin(), d.end());
        }
        for (int k = 0; k < 4; ++k) api.answer(id, minutes, start);
    }
    // Creates the content on the host, gives it the host's full size and then links it to the
    // goods, with 77 as the page's list. The caller owns the result; the host keeps a plain
    // pointer.
    std::unique_ptr<CTimeChartContent> open(std::uint32_t id = 1) {
        auto c = std::make_unique<CTimeChartContent>();
        EXPECT_TRUE(c->Create(&host));
        host.content = c.get();
        c->SetRect({0, 0, 1100, 640});
        c->RecvLinkInfo({id, 77});
        return c;
    }
    // Members are destroyed in reverse order: the host window goes first, then the data API, and
    // the home folder last.
    testkit::UiHome home_;
    tstest::MinuteApi api;
    PageHost host;
};

TEST_F(TimeContent, SubChartsShareTheHeightAndTheNewestTakesTheLowestPlace) {
    auto c = open();
    ASSERT_EQ(c->sub_Charts().size(), 2u);  // VOL1 and, for a share, "机构筹码"
    EXPECT_EQ(c->sub_Charts()[0]->get_Name(), L"机构筹码");
    // Removing this one leaves VOL1 alone, which is the case for the one-third split checked
    // below.
    c->deleteSubChart(L"机构筹码");
    ASSERT_EQ(c->sub_Charts().size(), 1u);
    // The axis height is not shared out. It is taken off first, and the panes divide what remains.
    const int axis = c->time_Axis()->axis_rect.bottom - c->time_Axis()->axis_rect.top;
    const auto* block = c->get_ptrTimeChartBlock();
    const int top = block->block_rect.top;
    // The layout is expected to leave 5 pixels free below the lowest pane, so it ends at 635.
    const int bottom = 640 - 5;
    const int h = bottom - top - axis;
    EXPECT_EQ(c->sub_Charts()[0]->block_rect.height(), h / 3);
    // The main block receives the rounding remainder. With h = 601 the sub-chart gets 200 and the
    // main block 401.
    EXPECT_EQ(block->block_rect.height(), h - h / 3);

    c->addSubChart(L"MACD");
    c->addSubChart(L"VOLRATE");
    // Two adds to one existing chart still give two: VOLRATE is in, MACD is not, and VOL1 keeps
    // its place. Index 0 is the lowest pane.
    ASSERT_EQ(c->sub_Charts().size(), 2u);
    EXPECT_EQ(c->sub_Charts()[0]->get_Name(), L"VOLRATE");
    EXPECT_EQ(c->sub_Charts()[1]->get_Name(), L"VOL1");
    // With two sub-charts the share drops from a third to a fifth. With h = 602 both get 120 and
    // the main block 362.
    EXPECT_EQ(c->sub_Charts()[0]->block_rect.height(), h / 5);
    EXPECT_EQ(block->block_rect.height(), h - 2 * (h / 5));
    ASSERT_FALSE(c->sub_Charts()[0]->data()->lines().empty());

    // Closing by the close button: never VOL1.
    const plat::Rect close = c->sub_Charts()[0]->close_rect;
    // The rectangle was copied beforehand because a successful close removes the chart that holds
    // it. The point lies 3 pixels inside the corner.
    EXPECT_TRUE(c->close_Block({close.left + 3, close.top + 3}));
    ASSERT_EQ(c->sub_Charts().size(), 1u);
    EXPECT_FALSE(c->close_Block({c->sub_Charts()[0]->close_rect.left + 3, c->sub_Charts()[0]->close_rect.top + 3}));
}

TEST_F(TimeContent, DividerDragMovesTheDivider) {
    auto c = open();
    const auto* block = c->get_ptrTimeChartBlock();
    // The list runs from the lowest pane upwards, so the last entry borders the main block. The
    // reference stays usable because this test adds and removes no charts.
    const auto& top_sub = *c->sub_Charts().back();  // the pane right under the main block
    const int divider = block->block_rect.bottom;
    const int sub_bottom = top_sub.block_rect.bottom;
    WINDOWS_MSG m;
    m.x = 500;
    m.y = divider;
    // The codes go straight into the content without a window message: 45001 is the press, 45007 a
    // move and 45002 the release.
    EXPECT_EQ(c->DealStandardMessage(45001, m), 1);  // the press starts the drag
    m.y = divider - 40;
    EXPECT_EQ(c->DealStandardMessage(45007, m), 0);  // moves are taken
    EXPECT_EQ(block->block_rect.bottom, divider - 40);
    EXPECT_EQ(top_sub.block_rect.top, divider - 40);
    // Just the shared edge moves: the main block loses 40 pixels, the pane gains them, and its
    // lower edge stays, so whatever lies below is not shifted.
    EXPECT_EQ(top_sub.block_rect.bottom, sub_bottom);
    m.y = sub_bottom + 100;  // past the pane: it would vanish, so the divider stays
    c->DealStandardMessage(45007, m);
    EXPECT_EQ(block->block_rect.bottom, divider - 40);
    // The pointer is still outside the pane at this moment, so the release must end the drag
    // without applying its position.
    c->DealStandardMessage(45002, m);  // the release ends the drag
    m.y = divider;
    // This move aims at the starting position. If the drag were still active, the divider would
    // jump back by 40 pixels and the next check would fail.
    c->DealStandardMessage(45007, m);
    EXPECT_EQ(block->block_rect.bottom, divider - 40);
}

TEST_F(TimeContent, TabsAndSubChartsFollowTheCommodityKind) {
    auto c = open(9);
    const auto caption = [&](int i) { return c->tabs()->entries()[static_cast<std::size_t>(i)].caption; };
    EXPECT_EQ(caption(1), L"持仓");
    EXPECT_EQ(caption(2), L"快照");
    ASSERT_EQ(c->sub_Charts().size(), 2u);
    EXPECT_EQ(c->sub_Charts()[0]->get_Name(), L"OPEN_INTEREST");
    // The same content object is linked to a share, so tabs and sub-charts have to be exchanged in
    // place: OPEN_INTEREST gives way and the count stays two.
    c->RecvLinkInfo({1, 77});
    EXPECT_EQ(caption(1), L"量比");
    EXPECT_EQ(caption(2), L"机构");
    // A tab's id is separate from its position: the entry at index 2 carries id 6.
    EXPECT_EQ(c->tabs()->entries()[2].id, 6);
    ASSERT_EQ(c->sub_Charts().size(), 2u);
    EXPECT_EQ(c->sub_Charts()[0]->get_Name(), L"机构筹码");
    EXPECT_EQ(c->topic()->name(), L"浦发银行");

    // Same goods again: nothing while shown, shown again after clearData.
    c->clearData();
    EXPECT_FALSE(c->data_Shown());
    c->RecvLinkInfo({1, 77});
    EXPECT_TRUE(c->data_Shown());
}

// Replaces the data calls behind the menu with local answers, then checks the built menu, the
// results of its commands and the neighbour requests against them.
TEST_F(TimeContent, MenuDaysGroupsAndOverlays) {
    auto c = open();
    std::vector<stBlock> groups(12);
    // Twelve groups with ids 500 to 511 are offered, one more than the menu's id range can hold,
    // so the last one has to be dropped.
    for (std::size_t i = 0; i < groups.size(); ++i) {
        groups[i].id = 500 + static_cast<std::uint32_t>(i);
        plat::text::writeField(groups[i].name, L"自选" + std::to_wstring(i + 1));
    }
    // Starts from a copy of the current table, so the entries not replaced below keep their
    // behaviour.
    ChartDataApi table = chartDataApi();
    std::vector<std::uint32_t> added;
    table.fetchSubBlock = [&](const wchar_t*) { return std::make_shared<std::vector<stBlock>>(groups); };
    table.fetchBlockCommodity = [](std::vector<std::uint32_t> blocks) {
        // Group 501 already holds the goods; block 77 is the page's list.
        if (blocks.front() == 501) return std::make_shared<std::vector<std::uint32_t>>(std::vector<std::uint32_t>{1});
        if (blocks.front() == 77) return std::make_shared<std::vector<std::uint32_t>>(std::vector<std::uint32_t>{5, 3, 1});
        return std::make_shared<std::vector<std::uint32_t>>();
    };
    table.fetchCommodityState = [](std::vector<std::uint32_t>) {
        return std::make_shared<std::vector<stCommodityState>>();
    };
    table.modifyBlockCommodity = [&](std::uint32_t group, std::vector<std::uint32_t>, int, unsigned) {
        // The group is recorded before the result is chosen, so a refused add is listed too.
        // Result 4 is the one reported as a full group; 0 is success.
        added.push_back(group);
        return group == 502 ? 4 : 0;
    };
    setChartDataApi(table);

    plat::Menu menu = c->build_Menu();
    const auto& items = menu.items();
    ASSERT_GE(items.size(), 4u);
    EXPECT_EQ(items[1].text, L"公司资料(F10)");
    EXPECT_EQ(items[2].text, L"加入自选股");
    ASSERT_TRUE(items[2].submenu);
    const auto& group_items = items[2].submenu->items();
    ASSERT_EQ(group_items.size(), 11u);  // only the ids of its range
    EXPECT_EQ(group_items.back().id, ID_ADD_SELFBLOCK_LAST);
    // Entry 1 is group 501, whose answer contains the shown goods 1. A group that already holds
    // the goods is greyed out.
    EXPECT_TRUE(group_items[1].flags & plat::MF_GRAYED);
    EXPECT_EQ(items[3].text, L"多日分时图");
    // Entry n stands for n + 1 days, so a fresh content with one day has entry 0 checked.
    EXPECT_TRUE(items[3].submenu->items()[0].flags & plat::MF_CHECKED);

    EXPECT_EQ(c->processmenu(ID_TIME_DAYS_FIRST + 4), -1);  // five days
    EXPECT_EQ(c->get_ptrTimeChartBlock()->main_Data()->get_ShowDays(), 5);
    // The check marks are set while the menu is built, so a new menu is needed to see the changed
    // day count.
    menu = c->build_Menu();
    EXPECT_TRUE(menu.items()[3].submenu->items()[4].flags & plat::MF_CHECKED);
    EXPECT_FALSE(menu.items()[3].submenu->items()[0].flags & plat::MF_CHECKED);

    // Group commands return 0, the day command above -1. Offset 0 maps to group 500, and offset 2
    // below to group 502. The full group also returns 0 and shows just in the tip.
    EXPECT_EQ(c->processmenu(ID_ADD_SELFBLOCK_FIRST), 0);
    EXPECT_EQ(added, std::vector<std::uint32_t>{500});
    EXPECT_EQ(c->last_Tip(), L"已添加   浦发银行   至   [ 自选1 ]   分组");
    EXPECT_EQ(c->processmenu(ID_ADD_SELFBLOCK_FIRST + 2), 0);
    EXPECT_EQ(c->last_Tip(), L"自选3  分组已满，添加失败！");

    // PageDown and PageUp request the neighbours in the page's list, wrapping.
    WINDOWS_MSG key;
    // The list is 5, 3, 1 and the shown goods 1 stand last, so PageDown wraps to 5 and PageUp goes
    // to 3.
    key.nChar = plat::VK_NEXT;
    c->DealStandardMessage(45010, key);
    key.nChar = plat::VK_PRIOR;
    c->DealStandardMessage(45010, key);
    // The requests arrive through the message queue, so the loop has to run until both are
    // recorded.
    ASSERT_TRUE(testkit::pumpUntil([&] {
        return std::count_if(host.posted.begin(), host.posted.end(),
                             [](const auto& p) { return p[0] == UM_CHANGESTOCKID; }) == 2;
    }));
    std::vector<std::uintptr_t> requested;
    for (const auto& p : host.posted)
        if (p[0] == UM_CHANGESTOCKID) requested.push_back(p[1]);
    // Both steps start from goods 1, because the host records the request without linking the
    // content to the new goods. Otherwise PageUp would start from 5.
    EXPECT_EQ(requested, (std::vector<std::uintptr_t>{5, 3}));
}

// Shown days and requested days are two values: the request may exceed what the held data can
// show, and the step depends on both.
TEST_F(TimeContent, ArrowKeysStepTheDays) {
    auto c = open();
    auto* data = c->get_ptrTimeChartBlock()->main_Data();
    WINDOWS_MSG key;
    key.nChar = plat::VK_DOWN;
    c->DealStandardMessage(45009, key);
    EXPECT_EQ(data->get_ShowDays(), 2);
    key.nChar = '5';  // a digit without Alt changes nothing
    c->DealStandardMessage(45009, key);
    EXPECT_EQ(data->get_ShowDays(), 2);
    key.nChar = plat::VK_UP;
    c->DealStandardMessage(45009, key);
    EXPECT_EQ(data->get_RequestedDays(), 1);
    c->processmenu(ID_TIME_DAYS_LAST);
    ASSERT_EQ(data->get_ShowDays(), 5);  // five days held: the request stays 10
    EXPECT_EQ(data->get_RequestedDays(), 10);
    key.nChar = plat::VK_DOWN;  // shown below requested: asks 10 again
    c->DealStandardMessage(45009, key);
    // Five days are shown of ten requested, so the key repeats the request instead of counting on
    // to 6 or 11.
    EXPECT_EQ(data->get_RequestedDays(), 10);
}

TEST_F(TimeContent, PickerScriptOverlaysAndTheSavedLayout) {
    auto c = open();
    auto* lua = c->lua();
    ASSERT_NE(lua, nullptr);
    // A refused overlay is reported through the tip, so the tip is read straight after the call,
    // before the next one can replace it.
    lua->add_stock(1, "");  // the shown goods
    EXPECT_EQ(c->last_Tip(), L"不能叠加当前显示的品种");
    lua->add_stock(9, "");  // futures
    EXPECT_EQ(c->last_Tip(), L"只能叠加个股、指数、基金、债券");
    for (std::uint32_t id : {2u, 3u, 4u}) lua->add_stock(id, "");
    // Three overlays are already held here, yet the tip names the duplicate. The duplicate test
    // therefore has to come before the limit test.
    lua->add_stock(3, "");
    EXPECT_EQ(c->last_Tip(), L"该品种已经叠加");
    lua->add_stock(5, "");
    EXPECT_EQ(c->last_Tip(), L"最多叠加3个品种");
    // A reference to the live list: the same name is used below to see the button disappear.
    const auto& buttons = c->overlay_Row()->buttons();
    ASSERT_EQ(buttons.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        // The colour belongs to the position, not to the goods: button i uses the colour numbered
        // i + 1.
        EXPECT_EQ(buttons[i]->text[0], IGetColor(L"DieJiaShangPinYanSe" + std::to_wstring(i + 1)));
        EXPECT_EQ(buttons[i]->button.kind, 2);
    }
    EXPECT_EQ(buttons[0]->button.caption, L"招商银行");

    // The close mark of the first button: the others move up a colour.
    const plat::Rect first = buttons[0]->rect();
    WINDOWS_MSG click;
    // Six pixels from the right edge falls on the close mark. The release alone triggers it; no
    // press is sent before.
    click.x = first.right - 6;
    click.y = (first.top + first.bottom) / 2;
    c->DealStandardMessage(45002, click);
    ASSERT_EQ(buttons.size(), 2u);
    // Goods 2 is gone, so goods 3 and 4 move to positions 0 and 1 and take over colours 1 and 2.
    EXPECT_EQ(buttons[0]->button.id, 3);
    EXPECT_EQ(buttons[0]->text[0], IGetColor(L"DieJiaShangPinYanSe1"));
    EXPECT_EQ(buttons[1]->text[0], IGetColor(L"DieJiaShangPinYanSe2"));
    ASSERT_TRUE(host.repaint());
    // The path is joined without a separator, so the configured folder has to end with one.
    host.grab().save(std::string(TIMESHARE_SHOT_DIR) + "timeshare_content.png");

    // Saved with the layout as shown (the page's save asks the script for
    // the overlay list), reopened with the same overlays.
    const auto file = (home_.root() / "page.xml").string();
    {
        QvSerialize out(file, 1);
        {
            // The inner block ends the page wrapper before the file is saved.
            QvSerializeWrapper page(out, "Page", 0);
            c->Serialize(out);
        }
        out.Save();
    }
    // The list is refreshed while saving and must not contain goods 2, whose button was closed.
    EXPECT_EQ(c->GetSerializaPtr()->add_Commodity, (std::vector<std::uint32_t>{3, 4}));
    // Cleared before the content is deleted, otherwise a later paint or command would reach a dead
    // object.
    host.content = nullptr;
    c.reset();
    auto reopened = std::make_unique<CTimeChartContent>();
    {
        QvSerialize in(file, 0);
        QvSerializeWrapper page(in, "Page", 0);
        // Loading comes before Create, because Create builds the overlays from the loaded list. No
        // goods are linked here, so the overlays can come from nowhere else.
        reopened->Serialize(in);
    }
    EXPECT_EQ(reopened->GetSerializaPtr()->add_Commodity, (std::vector<std::uint32_t>{3, 4}));
    ASSERT_TRUE(reopened->Create(&host));
    std::vector<int> ids;
    reopened->get_ptrTimeChartBlock()->get_ModalStockIds(ids);
    EXPECT_EQ(ids, (std::vector<int>{3, 4}));
    EXPECT_EQ(reopened->overlay_Row()->buttons().size(), 2u);
}

// Replaces the share dialog, the file chooser and the message box with answers, so that Photograph
// runs to its end without a user.
TEST_F(TimeContent, PictureIsSavedOnlyAsJpegAndTheTemporaryFileGoes) {
    namespace fs = std::filesystem;
    auto c = open();
    ASSERT_TRUE(host.repaint());
    const fs::path temp = fs::path(CQvPathMgr::Instance().GetPath(0)) / "Qvtemp";
    std::vector<std::string> offered;
    struct Case {
        const char* name;
        bool ok;
        bool written;
    };
    // `ok` is the answer of the share step and `written` the expected outcome. The ending is
    // matched without regard to case, and a cancelled step writes nothing even for a .jpg name.
    const Case cases[] = {{"upper.JPG", true, true}, {"lower.jpeg", true, true}, {"other.png", true, false},
                          {"cancelled.jpg", false, false}};
    for (const auto& k : cases) {
        CTimeChartContent::set_ShareStep([&](const std::string& picture) {
            offered.push_back(picture);
            // The temporary picture must already exist when the share step is asked, since the
            // step receives its path.
            EXPECT_TRUE(fs::exists(picture));
            return stShareChoice{k.ok, false, ""};
        });
        const fs::path target = home_.root() / k.name;
        plat::setFileChooserAnswerer([&](const plat::FileChooserInfo&) { return std::vector<fs::path>{target}; });
        c->Photograph();
        EXPECT_EQ(fs::exists(target), k.written) << k.name;
        if (k.written) { EXPECT_EQ(plat::Image::load(target).width(), 545); }
    }
    // A chosen file that cannot be written is told with its reason.
    std::ofstream(home_.root() / "plain") << "x";
    // "plain" is an ordinary file used as if it were a folder, so opening anything below it fails
    // with ENOTDIR, whatever the user's rights.
    const fs::path blocked = home_.root() / "plain" / "shot.jpg";
    std::vector<std::wstring> boxes;
    plat::setMessageBoxAnswerer([&](const plat::MessageBoxInfo& box) {
        boxes.push_back(box.text);
        return plat::IDOK;
    });
    plat::setFileChooserAnswerer([&](const plat::FileChooserInfo&) { return std::vector<fs::path>{blocked}; });
    CTimeChartContent::set_ShareStep([&](const std::string& picture) {
        offered.push_back(picture);
        return stShareChoice{true, false, ""};
    });
    c->Photograph();
    plat::setMessageBoxAnswerer(nullptr);
    EXPECT_EQ(boxes, std::vector<std::wstring>{plat::sys::saveFailureText(blocked, ENOTDIR)});
    // Four cases and the blocked one: the picture is offered before the outcome is known, even
    // when the step is then cancelled.
    ASSERT_EQ(offered.size(), 5u);
    for (const auto& picture : offered) EXPECT_FALSE(fs::exists(picture));
    std::error_code ec;
    // This overload returns false on an error, so a temporary folder that does not exist would
    // fail the check as well.
    EXPECT_TRUE(fs::is_empty(temp, ec));

    // Sharing shows the share page of the uploaded picture, its address escaped.
    CTimeChartContent::set_ShareStep(
        [](const std::string&) { return stShareChoice{true, true, "D:/upload/pic 1&2.jpg"}; });
    std::wstring page;
    CTimeChartContent::set_SharePageStep([&](const std::wstring& url) { page = url; });
    c->Photograph();
    EXPECT_EQ(page, c->last_Share_Url());
    const std::wstring url = c->last_Share_Url();
    EXPECT_NE(url.find(L"/msg/share/ShareZBYPic.aspx?imgurl="), std::wstring::npos);
    // The slash becomes %2F, the space %20 and the ampersand %26. An unescaped ampersand would end
    // the imgurl parameter, and the address would be cut after "pic 1".
    EXPECT_NE(url.find(L"upload%2Fpic%201%262.jpg&zbylists="), std::wstring::npos) << url;
    // These hooks outlive the test while the page step refers to a local string, so they are taken
    // out before that string goes.
    CTimeChartContent::set_ShareStep(nullptr);
    CTimeChartContent::set_SharePageStep(nullptr);
    plat::setFileChooserAnswerer(nullptr);
}

TEST_F(TimeContent, HidingDrawnLinesIsKeptPerCommodity) {
    auto& store = CDrawLineSerialize::instance();
    auto& bar = CDrawLineTools::instance();
    // The store and the tool bar are shared by the whole process. Both goods are set back to no
    // lines and lines shown, so neither an earlier nor a later test sees this one's state.
    const auto reset = [&] {
        for (std::uint32_t id : {1u, 2u}) {
            store.set_serialize_data(id, PERIOD_TIMESHARE, kTimeGraphLinesName, {});
            store.show_hide(id, PERIOD_TIMESHARE, true);
        }
        bar.set_Mode(false);
    };
    reset();
    struct Cleanup {
        std::function<void()> run;
        // Runs from a destructor because a failed ASSERT leaves the test early. It is declared
        // before the content, so the content is gone by the time the reset runs.
        ~Cleanup() { run(); }
    } cleanup{reset};
    auto c = open(1);
    auto* block = c->get_ptrTimeChartBlock();
    CLineData line;
    line.type = 1;
    line.points = {{10, 1, 0, 0}, {0, 2, 0, 0}};
    // The reference takes the time of index 0 from the data now loaded, so the line is tied to a
    // minute that exists there.
    line.anchor_ref = {0, 0, static_cast<double>(block->main_Data()->get_TimeOfIndex(0)), 0};
    line.draw_state = 2;
    ASSERT_NE(block->line_Manager().add_Line(line), nullptr);

    // One command has to change three places together: the stored state of the goods, the flag of
    // the tool bar and the visibility of the lines already loaded.
    c->DealCommandMessage(chart::kCmdHideLinesCell);
    EXPECT_FALSE(store.is_show(1, PERIOD_TIMESHARE));
    EXPECT_TRUE(bar.lines_hidden);
    EXPECT_FALSE(block->line_Manager().lines()[0]->record.visible);

    // Another commodity shows its own state; the first keeps its hidden lines.
    c->RecvLinkInfo({2, 77});
    // The flag in the shared bar follows the goods being shown, so it must be refreshed on a link
    // change and not just by the command.
    EXPECT_FALSE(bar.lines_hidden);
    EXPECT_TRUE(store.is_show(2, PERIOD_TIMESHARE));
    c->RecvLinkInfo({1, 77});
    EXPECT_TRUE(bar.lines_hidden);
    // The line has to survive the trip to goods 2 and back and must return hidden, not with a
    // default visibility.
    ASSERT_EQ(block->line_Manager().lines().size(), 1u);
    EXPECT_FALSE(block->line_Manager().lines()[0]->record.visible);

    // The same command toggles: sent a second time, it turns all three places back.
    c->DealCommandMessage(chart::kCmdHideLinesCell);
    EXPECT_TRUE(store.is_show(1, PERIOD_TIMESHARE));
    EXPECT_FALSE(bar.lines_hidden);
    EXPECT_TRUE(block->line_Manager().lines()[0]->record.visible);
}

TEST_F(TimeContent, DrawingButtonShowsTheToolBarBesideIt) {
    auto& bar = CDrawLineTools::instance();
    // The bar outlives contents: it is made for this page and goes with it.
    struct Cleanup {
        CDrawLineTools& bar;
        ~Cleanup() { bar.destroy_Tools(); }
    } cleanup{bar};
    // A bar left over from an earlier test would belong to another page, so it is removed before
    // this content is opened.
    bar.destroy_Tools();
    auto c = open();
    ASSERT_TRUE(c->drawing_Button().visible);
    const plat::Rect b = c->drawing_Button().rect();
    WINDOWS_MSG m;
    m.x = (b.left + b.right) / 2;
    m.y = (b.top + b.bottom) / 2;
    // Press and release go to the centre of the button, and both are sent because the action
    // follows on the release.
    c->DealStandardMessage(45001, m);
    EXPECT_EQ(c->DealStandardMessage(45002, m), 1);  // the release on the button acts
    ASSERT_NE(bar.window(), nullptr);
    // The bar may become visible later than the click returns, so messages are pumped until it
    // does.
    ASSERT_TRUE(testkit::pumpUntil([&] { return bar.is_Visible(); }));
    const auto shown = bar.bar_ScreenRect();
    ASSERT_TRUE(shown.has_value());
    // The bar's rectangle is in screen coordinates and the button's in those of the page, so the
    // button's corner is converted before comparing.
    EXPECT_LE(shown->right, host.clientToScreen(plat::Point{b.left, b.top}).x) << "left of the button";
    // The tool bar lists the time-share tools.
    ASSERT_FALSE(bar.items().empty());
    const auto wanted = CDrawLineTools::tool_List(0, kToolHostTimeShare);
    // Equal sizes are required first, since the loop indexes both lists by the same number. The
    // order of the tools has to match too.
    ASSERT_EQ(bar.items().size(), wanted.size());
    for (std::size_t i = 0; i < wanted.size(); ++i) EXPECT_EQ(bar.items()[i].command, wanted[i].command) << i;
}

}  // namespace
