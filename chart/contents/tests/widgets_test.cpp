// The header widgets of the chart contents: the tab strip's selection and
// hover, the button row's overflow into its pop-up list, the pop-up list's
// size and hits, and the title line.
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "button_group.h"
#include "button_strip.h"
#include "button_unit.h"
#include "chart_data_api.h"
#include "qv_topic.h"
#include "testkit/support/test_environment.h"
#include "testkit/support/ui_home.h"
#include "theme.h"
#include "ui/window.h"
#include "widget_support.h"

namespace {

// home_ is declared before host_, so the host window is destroyed first and the folders outlive
// it.
class Widgets : public ::testing::Test {
protected:
    void SetUp() override {
        testkit::uiApp();
        std::error_code ec;
        // The error code keeps a failed copy from throwing here; the picture-width check in the
        // overflow test would then fail instead.
        std::filesystem::copy(testkit::testFolders().testBin / "sys" / "pic", home_.root() / "sys" / "pic",
                              std::filesystem::copy_options::recursive, ec);
        ASSERT_TRUE(host_.create(nullptr, plat::Rect::fromSize(0, 0, 600, 300), plat::ws::Frameless));
    }
    struct Host : plat::Window {
        ~Host() override { destroy(); }
    };
    testkit::UiHome home_;
    Host host_;
};

// Follows one selection through clicks, hover, renaming and reset. A click returns the id of a
// newly selected entry and 0 when nothing changes.
TEST_F(Widgets, TabStripSelectsByClickAndOnlyHoverIsUndone) {
    CQvButton_Component strip;
    strip.init_Buttons(&host_, {make_ComponentButton(1, L"指标", 2, 0, 2), make_ComponentButton(0, L"|", 0, 0, 0),
                                make_ComponentButton(1, L"量比", 0, 0, 3), make_ComponentButton(1, L"快照", 0, 0, 4)});
    strip.set_Rect({500, 100, 590, 250}, STRIP_BOTTOM);
    const auto& e = strip.entries();
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[3].rect.bottom, 250);  // stacked from the bottom
    EXPECT_LT(e[2].rect.bottom, e[3].rect.top);
    // Four entries with three gaps of 7: at a height of 20 that is 80 + 21 = 101.
    EXPECT_EQ(strip.get_Height(), 4 * (e[3].rect.height()) + 7 * 3);

    const auto centre = [](const plat::Rect& r) { return plat::Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; };
    EXPECT_EQ(strip.on_LButtonDown(centre(e[0].rect)), 0);  // already selected
    EXPECT_EQ(strip.on_LButtonDown(centre(e[1].rect)), 0);  // a separator
    EXPECT_EQ(strip.on_LButtonDown({10, 10}), 0);           // a gap
    EXPECT_EQ(strip.on_LButtonDown(centre(e[2].rect)), 3);
    // Selecting one entry clears the previous one, so state 2 moves from the first to the third.
    EXPECT_EQ(e[0].state, 0);
    EXPECT_EQ(e[2].state, 2);

    EXPECT_EQ(strip.on_MouseMove(centre(e[3].rect)), 0);
    EXPECT_EQ(e[3].state, 1);
    strip.on_MouseLeave();
    EXPECT_EQ(e[3].state, 0);
    EXPECT_EQ(e[2].state, 2);
    // A handle of 0 means no window holds the mouse capture after the leave.
    EXPECT_EQ(plat::Window::capture(), 0u);

    strip.rename_Button(L"量比", L"持仓");
    // The 4 matches the id of the last entry, at index 3; the replacement brings its own id, 6.
    strip.set_Button(4, make_ComponentButton(1, L"机构", 0, 0, 6));
    EXPECT_EQ(e[2].caption, L"持仓");
    EXPECT_EQ(e[3].caption, L"机构");
    EXPECT_EQ(e[3].id, 6);
    EXPECT_EQ(strip.reset_State(2), 2);
    EXPECT_EQ(e[2].state, 0);
}

// Shrinks a row of three buttons until one moves to the pop-up list, checks both sides, then
// deletes buttons until the rest fits again.
TEST_F(Widgets, ButtonRowOverflowsIntoItsPopUpList) {
    CQvButtonGroup group;
    group.Create(&host_);
    group.show_Buttons(true);
    group.set_Rect({10, 10, 400, 30});
    for (int id : {11, 12, 13}) group.add_Button(make_GroupButton(L"招商银行", 2, 0, 1, 0, id));
    EXPECT_FALSE(group.overflow());
    EXPECT_FALSE(group.more_Button().visible);
    // Measured instead of fixed, since the width depends on the font and picture; the later
    // rectangles are built from it.
    const int w = group.buttons()[0]->get_Width();
    EXPECT_GT(group.buttons()[0]->get_ImageSize().cx, 0);  // the close picture loaded
    EXPECT_EQ(group.get_Width(), 3 * w + 10);

    // Room for two buttons and the more button only.
    group.set_Rect({10, 10, 10 + 2 * w + 5 + w / 2, 30});
    // With w = 80 the row is 160 + 5 + 40 = 205 wide, short of the 250 all three need, so the last
    // button gives way.
    ASSERT_TRUE(group.overflow());
    EXPECT_TRUE(group.buttons()[0]->visible);
    EXPECT_TRUE(group.buttons()[1]->visible);
    EXPECT_FALSE(group.buttons()[2]->visible);
    EXPECT_EQ(group.more_Button().rect().left, group.buttons()[1]->rect().right + 3);
    const auto& items = group.menu()->group().items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->button.id, 13);
    // The button was made with align 1; add_Item turns it into 0 for the list.
    EXPECT_EQ(items[0]->button.align, 0);

    // A menu of one item: that item's width + 10, its text height + 3 + 10.
    const int h = widgets::text_Size(qvtheme::font(L"CMD-WenBenZiTi"), L"高").cy;
    EXPECT_EQ(group.menu()->group().get_Height(), h + 3 + 10);
    EXPECT_EQ(group.menu()->group().get_Width(), items[0]->get_Width() + 10);

    // Clicks: caption, close mark, more button, nothing.
    const auto& b = *group.buttons()[0];
    int part = -1;
    EXPECT_EQ(group.on_LButtonDown({b.rect().left + 3, 20}, part), 11);
    EXPECT_EQ(part, PART_CAPTION);
    // Six pixels from the right edge lies inside the close part, which ends 2 pixels before that
    // edge.
    EXPECT_EQ(group.on_LButtonDown({b.rect().right - 6, 20}, part), 11);
    EXPECT_EQ(part, PART_CLOSE);
    // The more button answers 0, distinct from -1 for a miss and from the button ids.
    EXPECT_EQ(group.on_LButtonDown({group.more_Button().rect().left + 2, 20}, part), 0);
    EXPECT_EQ(group.on_LButtonDown({5, 200}, part), -1);

    // The list stays within the row's right edge.
    group.show_MoreMenu();
    ASSERT_TRUE(testkit::pumpUntil([&] { return group.menu()->isVisible(); }));
    const plat::Rect shown = group.menu()->windowRect();
    // windowRect is in screen coordinates, so the row's rectangle is converted before comparing.
    EXPECT_LE(shown.right, host_.clientToScreen(group.rect()).right);

    // The menu reports the clicked item and its part.
    std::vector<std::pair<int, int>> clicks;
    group.menu()->signalItemClick.connect([&](int id, int p) { clicks.push_back({id, p}); });
    const plat::Rect item = items[0]->rect();
    // The position packs y into the high 16 bits and x into the low ones, in the menu's client
    // coordinates. An item with top 5 and right 91 gives y = 8 and x = 85.
    plat::post(group.menu()->handle(), plat::WM_LBUTTONDOWN, 0,
               static_cast<plat::LParam>(((item.top + 3) << 16) | (item.right - 6)));
    // The click is posted, not sent, so the slot runs only once messages are pumped.
    ASSERT_TRUE(testkit::pumpUntil([&] { return !clicks.empty(); }));
    EXPECT_EQ(clicks[0], (std::pair<int, int>{13, PART_CLOSE}));

    group.delete_Button(11);
    group.delete_Button(12);
    // One button is left and fits, so the one that had been in the list shows in the row again.
    EXPECT_FALSE(group.overflow());
    EXPECT_TRUE(group.buttons()[0]->visible);
}

TEST_F(Widgets, CommandButtonsTipLongCaptionsAndFireOncePerPress) {
    struct Case {
        const wchar_t* caption;
        bool tip;
    };
    // The two captions sit on either side of the limit: five characters bring a tip, four do not.
    for (const Case& c : {Case{L"五个字按钮", true}, Case{L"四个字的", false}}) {
        CCmdButtonUnitDraw unit(7, c.caption, &host_);
        // A bottom of -1 asks the unit to use its own height.
        EXPECT_EQ(unit.set_Rect({10, 10, 110, -1}).bottom, 10 + unit.get_Height());
        EXPECT_TRUE(unit.on_MouseMove(20, 15));
        EXPECT_EQ(unit.has_Tip(), c.tip) << unit.caption.size();
        EXPECT_FALSE(unit.on_MouseMove(300, 200));
        EXPECT_FALSE(unit.has_Tip());
    }
    CCmdButtonUnitDraw unit(7, L"买入", &host_);
    unit.set_Rect({10, 10, 110, 30});
    EXPECT_FALSE(unit.on_LButtonUp(20, 15));  // no press yet
    EXPECT_TRUE(unit.on_LButtonDown(20, 15));
    // A release outside does not fire but keeps the press, so the next release inside still does.
    EXPECT_FALSE(unit.on_LButtonUp(300, 200));  // released outside
    EXPECT_TRUE(unit.on_LButtonUp(20, 15));
    EXPECT_FALSE(unit.on_LButtonUp(20, 15));  // a second release without a press
    // A press outside arms nothing, and active stays false.
    EXPECT_FALSE(unit.on_LButtonDown(300, 200));
    EXPECT_FALSE(unit.active);
    EXPECT_TRUE(unit.on_LButtonDown(20, 15));
    EXPECT_TRUE(unit.on_LButtonUp(20, 15));
}

TEST_F(Widgets, TitleLineShowsTheCommodityName) {
    ChartDataApi api;
    // Stands in for the data source: id 1 gives one name, any other id the second.
    api.fetchCommodity = [](std::uint32_t id) {
        auto c = std::make_shared<stCommodity>();
        const std::u16string name = id == 1 ? u"浦发银行" : u"招商银行";
        std::copy(name.begin(), name.end(), c->name);
        return c;
    };
    setChartDataApi(api);
    CQvTopic topic(&host_);
    EXPECT_EQ(topic.title(), L"分时走势图");
    topic.set_Commodity(1);
    EXPECT_EQ(topic.name(), L"浦发银行");
    // Id 0 is ignored, so the commodity set before stays.
    topic.set_Commodity(0);
    EXPECT_EQ(topic.commodity(), 1u);
    topic.set_Commodity(2);
    EXPECT_EQ(topic.name(), L"招商银行");
    // 20 is the spacing above and below alone, so a greater height shows that the text was
    // measured.
    EXPECT_GT(topic.get_Height(), 20);
    // The API is shared state; putting an empty one back keeps this stub from reaching later
    // tests.
    setChartDataApi(ChartDataApi{});
}

}  // namespace
