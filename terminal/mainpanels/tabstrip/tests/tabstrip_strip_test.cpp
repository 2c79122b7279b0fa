// The main category tab alone: building, layout widths and overflow,
// selection by clicks, drop-downs and their menus, tool buttons, the
// cloud-indicator drop-down, the window buttons and the trade menu.
#include <filesystem>

#include "tabstrip/tab_strip_layout.h"
#include "tabstrip/tests/tabstrip_fixture.h"
#include "testkit/support/wait_for.h"

namespace tabstrip_test {
namespace {

// Menu lines without their commands.
Lines Texts(const Lines& lines) {
    // The command follows the first '='. A line without one, such as the separator "-", passes
    // through whole, because find returns npos and substr then takes everything. Indentation and
    // the '*' of a checked entry are kept.
    Lines out;
    for (const std::string& l : lines) out.push_back(l.substr(0, l.find('=')));
    return out;
}

// The cap applies only when the measured widths together exceed the room, and it shortens only the
// buttons above it. In both cut cases the row still takes the full room: in the last one the
// buttons add up to 50 + 201 + 40 = 291, yet the row stays 614 wide.
TEST(TabstripLayout, CategoryRowCapsEachButtonAndPlacesTheNavigationPanel) {
    struct Row {
        std::vector<int> measured;
        int width;
        int rowWidth;
        // In each case this is 127 + rowWidth + 20: the row starts at x = 127 and a gap of 20
        // follows it, so 240 gives 387, 814 gives 961 and 614 gives 761.
        int navigationLeft;
        std::vector<int> widths;
    };
    const Row rows[] = {
        // Room 1200 - 386 = 814: everything fits.
        {{60, 80, 100}, 1200, 240, 387, {60, 80, 100}},
        // Twelve long captions: cap (814 - 10) / 12 = 67, row = room.
        {std::vector<int>(12, 120), 1200, 814, 961, std::vector<int>(12, 67)},
        // Room 1000 - 386 = 614, cap (614 - 10) / 3 = 201: only the long one is cut.
        {{50, 700, 40}, 1000, 614, 761, {50, 201, 40}},
    };
    for (const Row& r : rows) {
        const ui::TabCategoryRowLayout out = ui::LayoutTabCategoryRow(r.measured, r.width);
        EXPECT_EQ(out.rowWidth, r.rowWidth) << r.width;
        EXPECT_EQ(out.navigationLeft, r.navigationLeft) << r.width;
        EXPECT_EQ(out.widths, r.widths) << r.width;
    }
    // With no categories there is no count to share the room among, so the layout has to cope with
    // an empty list before working out a cap.
    EXPECT_TRUE(ui::LayoutTabCategoryRow({}, 1200).widths.empty());
}

// Each shown item costs its width plus a gap of 2, and ">>" costs 36 + 2 once something has to go.
// With four items of 50 in a room of 150, three and the button need 156 + 38 = 194, while two and
// the button need 104 + 38 = 142, so the first hidden index is 2.
TEST(TabstripLayout, ItemsThatDoNotFitLeaveRoomForTheOverflowButton) {
    struct Row {
        std::vector<int> widths;
        std::vector<bool> shown;
        int room;
        // Index of the first item that is left out. It equals the number of items when there is no
        // overflow, and it counts positions in the whole list, items switched off included.
        int firstHidden;
        bool overflow;
    };
    const Row rows[] = {
        {{50, 50, 50}, {true, true, true}, 156, 3, false},  // 3 * 52 = 156 fits exactly
        {{50, 50, 50}, {true, true, true}, 155, 2, true},   // one dropped: 156 - 50 + 36 = 142 fits
        {{50, 50, 50, 50}, {true, true, true, true}, 150, 2, true},
        {{50, 50, 50}, {true, false, true}, 104, 3, false},  // a hidden item takes no room
        {{100, 100}, {true, true}, 40, 0, true},             // nothing fits beside ">>"
    };
    for (const Row& r : rows) {
        const ui::TabItemFit fit = ui::FitTabItems(r.widths, r.shown, r.room);
        EXPECT_EQ(fit.firstHidden, r.firstHidden) << r.room;
        EXPECT_EQ(fit.overflow, r.overflow) << r.room;
    }
}

using TabstripStrip = TabstripFixture;

// Ids must be unique within their parent, and a parent must exist before anything is added to it.
// A refused call leaves the lists as they were, which the counts of categories and items confirm.
TEST_F(TabstripStrip, BuildingRefusesDuplicatesAndMissingParents) {
    BuildSample();
    EXPECT_FALSE(strip.AddCategory(2, L"重复", 0));
    EXPECT_EQ(strip.Categories().size(), 3u);
    EXPECT_FALSE(strip.AddItem(1, 1, L"重复"));
    EXPECT_FALSE(strip.AddItem(1, 9, L"无类"));
    EXPECT_FALSE(strip.AddItemSeparater(9));
    EXPECT_FALSE(strip.AddSubItem(2, 7, 1, L"无项"));
    EXPECT_FALSE(strip.AddSubItem(9, 1, 1, L"无类"));
    EXPECT_FALSE(strip.AddToolButton(1, 1, L"", L"", L"", L"", L"", {1, 4, 36, 22})) << "no tool panel";
    // This call hands back the new button, so it signals refusal with a null pointer where the
    // other adding calls return false.
    EXPECT_EQ(strip.AddDropDownButton(4, 1, L"", L"", L"", L"", L"", L"", {1, 4, 36, 22}), nullptr);

    ui::CTabCategory* hs = strip.FindCategory(2);
    ASSERT_NE(hs, nullptr);
    // The separator is stored in the same list as the items, so it counts towards the four.
    EXPECT_EQ(hs->items.size(), 4u);
    EXPECT_EQ(hs->currentItem, strip.FindItem(2, 0)) << "the first item added becomes current";
    ui::CTabItem* quotes = strip.FindItem(2, 1);
    // The menu title follows the first sub-item while the caption stays the item's own text.
    // Setting the text later replaces the caption and empties the menu title.
    EXPECT_EQ(quotes->menuTitle, L"上证A股");
    EXPECT_EQ(quotes->caption, L"分类报价");
    ASSERT_NE(quotes->currentSubItem, nullptr);
    EXPECT_EQ(quotes->currentSubItem->id, 10);
    strip.SetItemText(2, 1, L"行情报价");
    EXPECT_EQ(quotes->menuTitle, L"");
    EXPECT_EQ(quotes->caption, L"行情报价");
}

// Categories and items can be added before Create, but their widths cannot be known then:
// MeasureText answers -1 until a window exists. Creation therefore has to attach them to their
// panels and fetch their pictures, so that the layout can then measure them.
TEST_F(TabstripStrip, WhatIsAddedBeforeTheWindowExistsJoinsItWhenItIsMade) {
    TabstripTestStrip early;
    early.SetEventHandler(&handler);
    ASSERT_TRUE(early.AddCategory(1, L"自选股", 0));
    ASSERT_TRUE(early.AddItem(1, 1, L"自选股(12)"));
    EXPECT_EQ(early.MeasureText(L"自选股"), -1) << "no measurer yet";
    ASSERT_TRUE(early.Create(&frame, plat::Rect::fromSize(0, 100, kWidth, ui::kTabStripHeight)));
    early.SetCurrent(1, 1, -1, 0);
    const ui::CTabCategory* c = early.FindCategory(1);
    EXPECT_EQ(c->parent, early.categoryRow);
    EXPECT_EQ(c->rect.width(), early.MeasureText(L"自选股") + 20);
    const ui::CTabItem* item = early.FindItem(1, 1);
    EXPECT_EQ(item->rect.width(), early.MeasureText(L"自选股(12)") + 20);
    EXPECT_NE(item->imageDown, nullptr) << "the item took its pictures although the window came later";
    // This strip is a local object with the fixture's frame as its parent, so its window is ended
    // here, before the object goes out of scope.
    early.destroy();
}

// Positions are accumulated in the loops exactly as the layout has to place them, so a wrong width
// or gap in one button shows up in every later one.
TEST_F(TabstripStrip, CategoriesAndItemsAreLaidOutByTheirTextWidths) {
    BuildSample();
    strip.SetCurrent(2, 0, -1, 0);
    ui::CTabCategory* hs = strip.FindCategory(2);
    ASSERT_EQ(strip.GetCurrentCategory(), hs);
    // Category buttons follow each other in the row from x = 127.
    int x = ui::kTabRowLeft;
    for (const auto& c : strip.Categories()) {
        EXPECT_EQ(c->rect.left, x);
        EXPECT_EQ(c->rect.width(), strip.MeasureText(c->text) + 20);
        EXPECT_EQ(c->rect.bottom, ui::kTabStripHeight - ui::kTabRowBottom);
        x += c->rect.width();
    }
    EXPECT_EQ(strip.navigationPanel->rect.left, x + 20);
    EXPECT_TRUE(strip.navigationPanel->IsVisible());
    // Items from x = 1 + 101 with a 2-pixel gap; the separator is 5 wide.
    int left = 1 + ui::kTabItemsLeft;
    for (const auto& i : hs->items) {
        EXPECT_EQ(i->rect.left, left);
        EXPECT_EQ(i->rect.top, ui::kTabStripHeight - ui::kTabSubBarHeight + 3);
        EXPECT_EQ(i->rect.width(), i->separator ? 5 : strip.MeasureText(i->text) + 20);
        left += i->rect.width() + 2;
    }
    EXPECT_FALSE(hs->overflowButton);
}

// Thirty captions are more than the sub-bar can hold, so the tail of the list moves behind ">>".
// The test follows that one button through selection, resizing and its menu.
TEST_F(TabstripStrip, ItemsBeyondTheSubBarGoBehindOneOverflowButton) {
    ASSERT_TRUE(strip.AddCategory(5, L"板块", 0));
    for (int i = 0; i < 30; ++i) strip.AddItem(i, 5, L"行业板块" + std::to_wstring(i));
    strip.SetCurrent(5, 0, -1, 0);
    ui::CTabCategory* c = strip.FindCategory(5);
    // The overflow button exists only while items are left out, so this must hold before the
    // pointer is taken from it.
    ASSERT_TRUE(c->overflowButton);
    ui::CTabItem* more = c->overflowButton.get();
    // The sub-bar ends one pixel before the strip's right edge, and 100 of it is not available to
    // the items. For the 640 wide strip below this gives 639 - 100 = 539.
    const int room = (kWidth - 1) - 100;
    EXPECT_LE(more->rect.right - (1 + ui::kTabItemsLeft), room);
    EXPECT_EQ(more->rect.width(), 36);
    EXPECT_EQ(more->caption, L">>");
    EXPECT_FALSE(more->IsPushed());
    // All items before firstHidden are shown here, so the one just before it is the last in the
    // bar. The index is valid only because at least one item fits.
    const ui::CTabItem* lastShown = c->items[static_cast<std::size_t>(c->firstHidden - 1)].get();
    EXPECT_EQ(more->rect.left, lastShown->rect.right + 2);
    // An item that is left out stays in the category's list but is detached from the panel, so it
    // has no parent.
    EXPECT_EQ(c->items[static_cast<std::size_t>(c->firstHidden)]->parent, nullptr);

    // The ">>" button is pushed while a hidden item is current.
    strip.SetCurrent(5, 29, -1, 0);
    EXPECT_TRUE(more->IsPushed());
    strip.SetCurrent(5, 0, -1, 0);
    EXPECT_FALSE(more->IsPushed());

    // Resizing, narrower and wider again, keeps one ">>" per category.
    for (int w : {700, 900, 1200, 640, 1200}) {
        strip.move(plat::Rect::fromSize(0, 0, w, ui::kTabStripHeight));
        // The new layout arrives through the message loop after the move. Without waiting for the
        // sub-bar's new right edge, the checks below would measure the previous layout.
        ASSERT_TRUE(testkit::pumpUntil([&] { return strip.subBar->rect.right == w - 1; })) << w;
        int overflowButtons = 0;
        // Children are compared with the pointer taken before the first resize, so the count is 1
        // only if the same button is kept and attached once. A second attachment would give 2 and
        // a replaced button 0.
        for (auto* child : c->itemsPanel->children.children) overflowButtons += child == more ? 1 : 0;
        EXPECT_EQ(overflowButtons, 1) << w;
        EXPECT_LE(more->rect.right - (1 + ui::kTabItemsLeft), (w - 1) - 100) << w;
    }

    // Its menu lists the hidden items from the first hidden one, the
    // current one checked; a choice selects it.
    strip.SetCurrent(5, 28, -1, 0);
    // Take returns what the handler has recorded and empties the record, so the comparison further
    // down sees only what the menu choice causes.
    handler.Take();
    // The answer function stands in for the user: it gets the finished menu and returns the
    // command to be chosen, here that of the last entry, item 29.
    strip.menuAnswer = [](menu::CTalvorMenu& m) { return m.RootPanel()->items.back()->command; };
    Release(more->rect.center());
    ASSERT_EQ(strip.shownMenus.size(), 1u);
    // This refers to an element of shownMenus, so no further menu may be shown while it is in use.
    const Lines& menuLines = strip.shownMenus[0];
    ASSERT_EQ(menuLines.size(), static_cast<std::size_t>(30 - c->firstHidden));
    // A search from position 0 that returns 0 means "starts with". The number after '=' is left
    // open because only the order and the captions matter here.
    EXPECT_EQ(menuLines.front().rfind("行业板块" + std::to_string(c->firstHidden) + "=", 0), 0u) << menuLines.front();
    EXPECT_EQ(menuLines[menuLines.size() - 2].rfind("*行业板块28=", 0), 0u);
    // The numbers are category, item and sub-item, and -1 stands for no sub-item.
    EXPECT_EQ(handler.Take(), (Lines{"select 5 29 -1"}));
    EXPECT_EQ(c->currentItem, strip.FindItem(5, 29));
}

TEST_F(TabstripStrip, OverflowMenuOffersSubItemsUnderTheItemsMenuTitle) {
    ASSERT_TRUE(strip.AddCategory(6, L"期货", 0));
    for (int i = 1; i <= 24; ++i) strip.AddItem(i, 6, L"期货合约" + std::to_wstring(i));
    // Item 0 is added after the twenty-four others so that it ends up behind ">>". Its id is 0 on
    // purpose, since that value is easily mistaken for "no item" when a command is turned back
    // into ids.
    strip.AddItem(0, 6, L"主力合约");
    strip.AddSubItem(6, 0, 5, L"上期所");
    strip.FindItem(6, 0)->AddSubItemSeparator();
    strip.AddSubItem(6, 0, 6, L"大商所");
    strip.SetCurrent(6, 1, -1, 0);
    ui::CTabCategory* c = strip.FindCategory(6);
    ASSERT_TRUE(c->overflowButton);
    // Separators count as menu entries: index 0 is the first sub-item, 1 the separator and 2 the
    // second sub-item.
    strip.menuAnswer = [](menu::CTalvorMenu& m) {
        // The last root entry is item 0's sub-menu; its third entry is 大商所.
        return m.RootPanel()->items.back()->subMenu->items[2]->command;
    };
    handler.Take();
    strip.ShowOverflowMenu(c);
    ASSERT_EQ(strip.shownMenus.size(), 1u);
    const Lines lines = Texts(strip.shownMenus[0]);
    // The comparison below steps back four lines from the end, which would leave the list if it
    // were shorter.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(Lines(lines.end() - 4, lines.end()), (Lines{"上期所", "  *上期所", "  -", "  大商所"}))
        << "the sub-menu is titled with the item's first sub-item";
    // Item 0 with sub-item 6: its own ids reach the handler (an item id of 0
    // does not turn the sub-item's number into an item number).
    EXPECT_EQ(handler.Take(), (Lines{"select 6 0 6"}));
    EXPECT_EQ(c->currentItem, strip.FindItem(6, 0));
    EXPECT_EQ(c->currentItem->currentSubItem->id, 6);
}

// A click on a category asks for that category together with the item it remembers as current.
// Category 2 was never selected before, so it still holds the first item added to it, id 0.
TEST_F(TabstripStrip, ClicksSelectThroughTheHandlerAndPushedButtonsIgnoreThem) {
    BuildSample();
    strip.SetCurrent(1, 1, -1, 0);
    handler.Take();
    // Another category: its current item and that item's current sub-item.
    Click(strip.FindCategory(2));
    EXPECT_EQ(handler.Take(), (Lines{"select 2 0 -1"}));
    EXPECT_EQ(strip.GetCurrentCategory(), strip.FindCategory(2));
    EXPECT_TRUE(strip.FindCategory(2)->IsPushed());
    EXPECT_FALSE(strip.FindCategory(1)->IsPushed());
    EXPECT_FALSE(strip.FindCategory(1)->itemsPanel->IsVisible());
    // The pushed category and the pushed item do nothing.
    Click(strip.FindCategory(2));
    Click(strip.FindItem(2, 0));
    EXPECT_TRUE(handler.Take().empty());
    // A plain item.
    Click(strip.FindItem(2, 2));
    EXPECT_EQ(handler.Take(), (Lines{"select 2 2 -1"}));
    EXPECT_TRUE(strip.FindItem(2, 2)->IsPushed());
    EXPECT_FALSE(strip.FindItem(2, 0)->IsPushed());
    // The separator is not a target.
    const ui::CTabItem* sep = strip.FindCategory(2)->items[1].get();
    Click(sep->rect.center());
    EXPECT_TRUE(handler.Take().empty());
}

// The last argument of 1 in the refused calls matters: a selection made with 0 leaves no history
// entry, so the unchanged count would prove nothing about the refusal.
TEST_F(TabstripStrip, TheBaseStripKeepsItsSelectionWhenTheHandlerRefusesTheMainStripDoesNot) {
    BuildSample();
    strip.SetCurrent(2, 0, -1, 0);
    handler.accept = 0;
    // The main strip's own clicks apply the selection whatever the answer.
    Click(strip.FindItem(2, 2));
    EXPECT_EQ(strip.FindCategory(2)->currentItem, strip.FindItem(2, 2));
    // Counted after the click, so that whatever the click itself recorded is not mistaken for an
    // entry from the refused calls.
    const std::size_t recorded = strip.History().size();
    // SetCurrent (both strips) and the base strip's Select keep it.
    strip.SetCurrent(2, 0, -1, 1);
    EXPECT_EQ(strip.FindCategory(2)->currentItem, strip.FindItem(2, 2));
    // The qualified name calls the base class's Select directly and passes by the main strip's own
    // version, which would apply the selection even when refused.
    strip.ui::CTalvorMainTabCtrlBase::Select(1, 2, -1, 1);
    EXPECT_EQ(strip.GetCurrentCategory(), strip.FindCategory(2));
    EXPECT_EQ(strip.History().size(), recorded) << "a refused selection is not recorded";
}

// One button has two targets, told apart by where the mouse is released: near the right edge it
// opens the menu, elsewhere it selects the current sub-item again. That is why the press alone has
// to stay without effect.
TEST_F(TabstripStrip, ReleasingOnTheMarkerOpensTheSubItemMenuElsewhereReselects) {
    BuildSample();
    strip.SetCurrent(2, 1, 11, 0);
    ui::CTabItem* quotes = strip.FindItem(2, 1);
    ASSERT_EQ(quotes->currentSubItem->id, 11);
    handler.Take();
    // Within the marker width + 10 of the right edge: the menu, current checked.
    strip.menuAnswer = [](menu::CTalvorMenu&) { return 10; };
    const plat::Point marker{quotes->rect.right - 3, quotes->rect.center().y};
    Release(marker);
    ASSERT_EQ(strip.shownMenus.size(), 1u);
    // The commands in this menu are the sub-item ids themselves, so the answer 10 selects sub-item
    // 10.
    EXPECT_EQ(strip.shownMenus[0], (Lines{"上证A股=10", "*深证A股=11"}));
    EXPECT_EQ(handler.Take(), (Lines{"select 2 1 10"}));
    EXPECT_EQ(quotes->currentSubItem->id, 10);
    // Elsewhere on it: the current sub-item again, recorded in the history.
    Release({quotes->rect.left + 3, quotes->rect.center().y});
    // The menu would still answer 10 and produce the same event as a plain reselection, so only
    // the unchanged number of shown menus proves that none was opened.
    EXPECT_EQ(strip.shownMenus.size(), 1u);
    EXPECT_EQ(handler.Take(), (Lines{"select 2 1 10"}));
    ASSERT_FALSE(strip.History().empty());
    // The newest entry is at the front, and its text joins the category with the sub-item, not
    // with the item's caption.
    EXPECT_EQ(strip.History().front().text, L"沪深-上证A股");
    // A press on an item with sub-items selects nothing by itself.
    strip.SetCurrent(2, 0, -1, 0);
    handler.Take();
    Press(quotes->rect.center());
    EXPECT_TRUE(handler.Take().empty());
}

// The menu call blocks until the menu closes, so the key presses have to be queued beforehand and
// are carried out from inside its loop.
TEST_F(TabstripStrip, TheRealSubItemMenuRunsAtTheCursorAndReturnsTheChoice) {
    BuildSample();
    strip.SetCurrent(2, 0, -1, 0);
    handler.Take();
    strip.menuAnswer = nullptr;  // the skinned menu's own loop
    // Inside the loop: Down, Down, Enter picks the second entry.
    bool stuck = false;
    for (int vk : {plat::VK_DOWN, plat::VK_DOWN, plat::VK_RETURN}) {
        // The key is captured by value because the step runs long after this iteration has ended.
        // Current is asked anew in each step, since the menu does not exist yet when the steps are
        // queued.
        stepper.Add([vk] {
            if (menu::CTalvorMenu* m = menu::CTalvorMenu::Current())
                m->RootPanel()->Window()->dispatch(plat::WM_KEYDOWN, vk, 0);
        });
    }
    // If the keys did not close the menu, this last step ends it. The test then fails on the flag
    // and does not hang in the menu's loop.
    stepper.Add([&stuck] {
        menu::CTalvorMenu* m = menu::CTalvorMenu::Current();
        if (m && m->tracking) {
            stuck = true;
            m->RootPanel()->EndMenu();
        }
    });
    // The first Down marks the first entry and the second Down the next one, so Enter chooses
    // sub-item 11.
    stepper.Start();
    strip.ShowSubItemMenu(strip.FindItem(2, 1));
    EXPECT_FALSE(stuck);
    EXPECT_EQ(handler.Take(), (Lines{"select 2 1 11"}));
}

// The table holds pointers to members, so that one loop can press each button of the fixture's own
// strip and compare the single event it raises.
TEST_F(TabstripStrip, WindowButtonsRaiseTheirEvents) {
    struct Row {
        ui::CTalvorButtonEx* TabstripTestStrip::*button;
        const char* event;
    };
    const Row rows[] = {
        {&TabstripTestStrip::closeButton, "close"},   {&TabstripTestStrip::restoreButton, "maximize"},
        {&TabstripTestStrip::minButton, "minimize"},  {&TabstripTestStrip::logoButton, "logo"},
        {&TabstripTestStrip::helpButton, "help"},     {&TabstripTestStrip::suggestButton, "suggest"},
    };
    for (const Row& r : rows) {
        Click(strip.*r.button);
        EXPECT_EQ(handler.Take(), (Lines{r.event})) << r.event;
    }
    // Anchored to the right edge as laid out for the strip's width.
    EXPECT_EQ(strip.closeButton->rect, plat::Rect::fromSize(kWidth - 4 - 34, 0, 34, 22));
    EXPECT_EQ(strip.suggestButton->rect, plat::Rect::fromSize(kWidth - 225 - 51, 4, 51, 16));
    EXPECT_EQ(strip.logoButton->rect, plat::Rect::fromSize(0, 0, 126, 50));
    // The restore button shows the maximise pictures while not maximised.
    auto sameAs = [](const ui::Picture& shown, const wchar_t* skinId) {
        const plat::Image* want = ui::FindSkinImage(skinId);
        if (!shown || !want || shown->width() != want->width() || shown->height() != want->height()) return false;
        for (int y = 0; y < want->height(); ++y)
            for (int x = 0; x < want->width(); ++x)
                if (shown->pixel(x, y) != want->pixel(x, y)) return false;
        return true;
    };
    EXPECT_TRUE(sameAs(strip.restoreButton->imageNormal, L"TabCtl_RestoreNormal"));
    strip.SetMaximized(false);
    EXPECT_TRUE(sameAs(strip.restoreButton->imageNormal, L"TabCtl_MaxNormal"));
    EXPECT_TRUE(sameAs(strip.restoreButton->imageHover, L"TabCtl_MaxHover"));
    // This would fail if the skin held the same picture under both names, in which case the checks
    // above could not tell the two states apart.
    EXPECT_FALSE(sameAs(strip.restoreButton->imageNormal, L"TabCtl_RestoreNormal"));
    strip.SetMaximized(true);
    EXPECT_TRUE(sameAs(strip.restoreButton->imageDown, L"TabCtl_RestoreDown"));
}

// Channel commands are 10 plus the channel id, so channel 1 becomes 11 and stays clear of the
// fixed entries 0 to 3.
TEST_F(TabstripStrip, TradeMenuListsChannelsAboveTheFixedEntries) {
    EXPECT_TRUE(strip.AddTradeChannel(0, L"长河证券"));
    EXPECT_TRUE(strip.AddTradeChannel(1, L"北辰证券"));
    EXPECT_FALSE(strip.AddTradeChannel(1, L"重复"));
    strip.SelectTradeChannel(1);
    EXPECT_EQ(strip.tradeButton->caption, L"北辰证券");
    std::wstring name;
    EXPECT_EQ(strip.GetTradeChannelName(1, name), 1);
    EXPECT_EQ(name, L"北辰证券");
    EXPECT_EQ(strip.GetTradeChannelName(0, name), 0);
    EXPECT_EQ(strip.GetTradeChannelName(7, name), 0);

    struct Row {
        int command;
        const char* event;
    };
    const Row rows[] = {{10, "trade-channel 0 长河证券"}, {11, "trade-channel 1 北辰证券"}, {0, "trade-setup"},
                        {1, "trade-options"},            {2, "trade-help"},              {3, "spot-trade"}};
    // The mark stays on channel 1 in every round, even after the first one chose channel 0.
    // Choosing from the menu only tells the handler, and the current channel changes through
    // SelectTradeChannel alone.
    for (const Row& r : rows) {
        strip.shownMenus.clear();
        strip.menuAnswer = [&r](menu::CTalvorMenu&) { return r.command; };
        Click(strip.tradeButton);
        ASSERT_EQ(strip.shownMenus.size(), 1u);
        EXPECT_EQ(strip.shownMenus[0],
                  (Lines{"长河证券=10", "*北辰证券=11", "-", "现货交易=3", "设置委托=0", "修改委托=1", "帮助=2"}));
        EXPECT_EQ(handler.Take(), (Lines{r.event}));
    }
    // Another channel chosen: the caption follows; an unknown id falls back.
    strip.SelectTradeChannel(0);
    EXPECT_EQ(strip.tradeButton->caption, L"长河证券");
    strip.SelectTradeChannel(42);
    EXPECT_EQ(strip.tradeButton->caption, L"委托");
    // Without channels the separator goes as well, since it only divides them from the fixed
    // entries.
    strip.ClearTradeChannels();
    strip.shownMenus.clear();
    // The answer -1 matches no entry and stands for a menu closed without a choice, which must
    // raise no event.
    strip.menuAnswer = [](menu::CTalvorMenu&) { return -1; };
    strip.ShowTradeMenu();
    ASSERT_EQ(strip.shownMenus.size(), 1u);
    EXPECT_EQ(strip.shownMenus[0], (Lines{"现货交易=3", "设置委托=0", "修改委托=1", "帮助=2"}));
    EXPECT_TRUE(handler.Take().empty());
}

// The six tool buttons are laid out from the right edge of the panel, id 1 outermost. The next
// offset usually follows from the one before: 1 + 36 = 37 and 37 + 36 = 73.
TEST_F(TabstripStrip, CustomStockToolButtonsReportTheirEdgesAndShowChecks) {
    ASSERT_TRUE(strip.AddCategory(1, L"自选股", 200));
    strip.AddItem(1, 1, L"自选股(3)");
    strip.CreateSelfBlockEditors(1);
    ui::CTabCategory* c = strip.FindCategory(1);
    ASSERT_EQ(c->tools.size(), 6u);
    EXPECT_EQ(c->editorWidth, 580);
    EXPECT_FALSE(strip.AddToolButton(3, 1, L"", L"", L"", L"", L"", {1, 4, 36, 22})) << "duplicate id";
    strip.SetCurrent(1, 1, -1, 0);
    EXPECT_EQ(c->toolPanel->rect.width(), 580);
    EXPECT_EQ(c->toolPanel->rect.right, kWidth - 1);
    handler.Take();
    // Right offsets from the panel's right edge: 1, 37, 73, 137, 215, 273.
    const struct {
        int id;
        int rightOffset;
        int width;
    } tools[] = {{1, 1, 36}, {2, 37, 36}, {3, 73, 36}, {4, 137, 76}, {5, 215, 57}, {6, 273, 57}};
    for (const auto& t : tools) {
        ui::CTabItem* b = c->FindTool(t.id);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->rect.right, kWidth - 1 - t.rightOffset) << t.id;
        EXPECT_EQ(b->rect.width(), t.width) << t.id;
        Click(b);
        // The event carries the category, the button's id and then its left and bottom edges in
        // the strip's coordinates, all read here from the button's own rectangle.
        EXPECT_EQ(handler.Take(), (Lines{"tool 1 " + std::to_string(t.id) + " " + std::to_string(b->rect.left) + " " +
                                        std::to_string(b->rect.bottom)}));
    }
    strip.SetItemCheck(1, 2, true);
    EXPECT_TRUE(c->FindTool(2)->IsPushed());
    Click(c->FindTool(2));
    EXPECT_TRUE(handler.Take().empty()) << "a pushed tool button ignores presses";
    strip.SetItemCheck(1, 2, false);
    EXPECT_FALSE(c->FindTool(2)->IsPushed());
    // Only the current category's buttons change.
    ASSERT_TRUE(strip.AddCategory(2, L"沪深", 0));
    strip.AddItem(0, 2, L"综合排名");
    // The other category has to become current before the check is set, because for the current
    // category the same call would push the button.
    strip.SetCurrent(2, 0, -1, 0);
    strip.SetItemCheck(1, 1, true);
    EXPECT_FALSE(c->FindTool(1)->IsPushed());
}

// A cloud group and a plain item exclude each other as the category's choice: opening a group
// leaves the category without a current item, and choosing an item drops the group.
TEST_F(TabstripStrip, CloudDropDownListsGroupsAndReopensTheLastOne) {
    ASSERT_TRUE(strip.AddCategory(7, L"云指标", 100));
    strip.AddItem(1, 7, L"指标排行");
    strip.AddItem(2, 7, L"指标广场");
    ASSERT_TRUE(strip.AddCategory(8, L"资讯", 0));
    strip.AddItem(0, 8, L"要闻");
    strip.CreateCloudEditors(7);
    ui::CTabItemEx* drop = strip.GetCloudDropDown();
    ASSERT_NE(drop, nullptr);
    EXPECT_EQ(strip.GetCloudCategory(), strip.FindCategory(7));
    EXPECT_EQ(strip.FindCategory(7)->editorWidth, 392);
    drop->AddSubItem(0, L"趋势组 (12)");
    drop->AddSubItemSeparator();
    drop->AddSubItem(1, L"反转组 (3)");
    strip.SetCurrent(7, 1, -1, 0);
    handler.Take();

    // Choosing the second group: the category's item is released, the
    // view buttons shown, the handler told.
    strip.menuAnswer = [](menu::CTalvorMenu&) { return 1 << 16; };
    Release(drop->rect.center());
    ASSERT_EQ(strip.shownMenus.size(), 1u);
    EXPECT_EQ(strip.shownMenus[0], (Lines{"趋势组 (12)=0", "-", "反转组 (3)=65536", "关闭菜单=1"}));
    // The handler is asked before the menu opens and told of the group after the choice, in that
    // order.
    EXPECT_EQ(handler.Take(), (Lines{"menu-opening", "cloud 1 反转组 (3)"}));
    EXPECT_EQ(strip.FindCategory(7)->currentItem, nullptr);
    EXPECT_FALSE(strip.FindItem(7, 1)->IsPushed());
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(strip.GetCloudViewButton(k)->IsVisible()) << k;
    ui::SetDropDownCurrent(drop, 1);  // as the controller does when the page opened
    strip.menuAnswer = [](menu::CTalvorMenu&) { return 1; };
    strip.ShowDropDownMenu(drop);
    // Index 2 is the second group, because the separator between the groups takes index 1.
    EXPECT_EQ(strip.shownMenus.back()[2], "*反转组 (3)=65536");
    EXPECT_EQ(handler.Take(), (Lines{"menu-opening"})) << "关闭菜单 only closes the menu";

    // Leaving the category and coming back reopens the group.
    Click(strip.FindCategory(8));
    handler.Take();
    Click(strip.FindCategory(7));
    // The first event has -1 for the item because the category has no current item while a group
    // is chosen. The group remembered by the drop-down then follows as a second event.
    EXPECT_EQ(handler.Take(), (Lines{"select 7 -1 -1", "cloud 1 反转组 (3)"}));

    // A plain item hides the view buttons and clears the drop-down's choice.
    Click(strip.FindItem(7, 2));
    EXPECT_EQ(handler.Take(), (Lines{"select 7 2 -1"}));
    for (int k = 0; k < 3; ++k) EXPECT_FALSE(strip.GetCloudViewButton(k)->IsVisible()) << k;
    EXPECT_EQ(drop->currentSubItem, nullptr);

    // A handler that refuses the menu: nothing shown.
    handler.allowMenus = 0;
    strip.shownMenus.clear();
    Release(drop->rect.center());
    EXPECT_TRUE(strip.shownMenus.empty());
    // The helpers on drop-down entries.
    strip.DispatchDropDownChoice(nullptr, 0);
    ui::SetDropDownCurrent(drop, 99);
    EXPECT_EQ(drop->currentSubItem, nullptr);
    ui::ClearDropDownItems(drop);
    EXPECT_FALSE(drop->HasSubItems());
    // The record is emptied first, so that anything noted while the menu was refused does not
    // count against the check below.
    handler.Take();
    // Command 0 would mean group 0, but the entries have just been cleared, so the choice finds
    // nothing and has to be dropped silently.
    strip.DispatchDropDownChoice(drop, 0);
    EXPECT_TRUE(handler.Take().empty()) << "no such group";
}

// Hiding the current item must not leave the category pointing at something that is no longer
// shown, so another item is selected through the handler. Showing it again puts it back in its old
// place, before item 2.
TEST_F(TabstripStrip, HidingTheCurrentItemSelectsTheFirstOther) {
    BuildSample();
    strip.SetCurrent(1, 1, -1, 0);
    handler.Take();
    strip.SetItemVisible(1, 1, false);
    EXPECT_EQ(handler.Take(), (Lines{"select 1 2 -1"}));
    ui::CTabCategory* c = strip.FindCategory(1);
    EXPECT_EQ(c->currentItem, strip.FindItem(1, 2));
    EXPECT_EQ(strip.FindItem(1, 1)->parent, nullptr) << "a hidden item takes no room";
    EXPECT_EQ(strip.FindItem(1, 2)->rect.left, 1 + ui::kTabItemsLeft);
    strip.SetItemVisible(1, 1, true);
    EXPECT_EQ(strip.FindItem(1, 2)->rect.left, strip.FindItem(1, 1)->rect.right + 2);
}

// While the label is shown there is no current category, so a click on any category counts as a
// new selection, even on the one that was current before.
TEST_F(TabstripStrip, UncategorisedLabelReplacesTheCategoryUntilTheNextSelection) {
    BuildSample();
    strip.SetCurrent(2, 0, -1, 0);
    EXPECT_EQ(strip.ShowUncategorcialItem(9, 1, L"我的应用中心→行情", L""), 1);
    EXPECT_EQ(strip.GetCurrentCategory(), nullptr);
    EXPECT_FALSE(strip.FindCategory(2)->itemsPanel->IsVisible());
    ui::CTabItem* label = strip.GetUncategorisedItem();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->rect.left, 1 + ui::kTabItemsLeft);
    EXPECT_EQ(label->rect.width(), strip.MeasureText(L"我的应用中心→行情") + 20);
    EXPECT_EQ(label->hitTestable, 0);
    // The selection above was made without a history entry, so the single one here belongs to the
    // label.
    ASSERT_EQ(strip.History().size(), 1u);
    EXPECT_EQ(strip.History().front().uncategorised, 1);
    // A second label replaces the first; a selection removes it.
    strip.ShowUncategorcialItem(9, 2, L"我的应用中心→资讯", L"");
    EXPECT_NE(strip.GetUncategorisedItem(), nullptr);
    // A first label left behind by the second call would make this six.
    EXPECT_EQ(strip.subBar->children.children.size(), 1u + 3u + 1u) << "picture, three item panels, one label";
    Click(strip.FindCategory(1));
    EXPECT_EQ(strip.GetUncategorisedItem(), nullptr);
    EXPECT_EQ(strip.GetCurrentCategory(), strip.FindCategory(1));
}

// Home depends on where the strip stands: from another category it selects the first category with
// the item it remembers, and within the first category it goes to the first item. A label also
// counts as a place to leave, although no category is current then.
TEST_F(TabstripStrip, HomeGoesToTheFirstItemOfTheFirstCategory) {
    BuildSample();
    // Without a current category and without a label: nothing.
    strip.GoHome();
    EXPECT_TRUE(handler.Take().empty());
    strip.SetCurrent(2, 2, -1, 0);
    handler.Take();
    Click(strip.homeButton);
    EXPECT_EQ(handler.Take(), (Lines{"select 1 1 -1"})) << "the category with its current item, which is the first";
    strip.SetCurrent(1, 3, -1, 0);
    handler.Take();
    Click(strip.homeButton);
    EXPECT_EQ(handler.Take(), (Lines{"select 1 1 -1"}));
    EXPECT_EQ(strip.FindCategory(1)->currentItem, strip.FindItem(1, 1));
    strip.ShowUncategorcialItem(9, 1, L"工具箱", L"");
    handler.Take();
    strip.GoHome();
    EXPECT_EQ(handler.Take(), (Lines{"select 1 1 -1"}));
}

// A path that leads to no picture file, such as a missing file or a folder, must leave the present
// logo untouched.
TEST_F(TabstripStrip, LogoComesFromAnExistingPictureFileOnly) {
    // A width of 0 stands for no picture, so the comparison also works when the button starts
    // without one.
    const int before = strip.logoButton->imageNormal ? strip.logoButton->imageNormal->width() : 0;
    const std::filesystem::path folder = testkit::testFolders().temp / "tabstrip_logo";
    std::filesystem::create_directories(folder);
    strip.LoadLogoImage((folder / "missing.png").wstring());
    strip.LoadLogoImage(folder.wstring());
    strip.LoadLogoImage(L"");
    EXPECT_EQ(strip.logoButton->imageNormal ? strip.logoButton->imageNormal->width() : 0, before);
    plat::Image logo(90, 40);
    logo.fill(plat::rgb(200, 30, 30));
    ASSERT_TRUE(logo.save(folder / "edition.png", "PNG"));
    strip.LoadLogoImage((folder / "edition.png").wstring());
    ASSERT_NE(strip.logoButton->imageNormal, nullptr);
    // The picture keeps its own width of 90 and is not stretched to the button's 126. The same
    // file also serves the pressed state.
    EXPECT_EQ(strip.logoButton->imageNormal->width(), 90);
    EXPECT_EQ(strip.logoButton->imageDown->width(), 90);
    std::filesystem::remove_all(folder);
}

// Fills the strip with enough categories, items and buttons to show its usual states, then joins
// the band and an open menu into one picture for viewing by eye.
TEST_F(TabstripStrip, ScreenshotOfTheTopBand) {
    const wchar_t* categories[] = {L"自选股", L"沪深", L"板块", L"期货", L"港股", L"资讯", L"云指标", L"我的应用"};
    for (int i = 0; i < 8; ++i) strip.AddCategory(i + 1, categories[i], i == 0 ? 100 : 0);
    strip.CreateSelfBlockEditors(1);
    const wchar_t* groups[] = {L"自选股(12)", L"持仓(5)", L"关注(8)", L"短线(3)"};
    for (int i = 0; i < 4; ++i) strip.AddItem(i + 1, 1, groups[i]);
    const wchar_t* quoteItems[] = {L"综合排名", L"分类报价", L"沪深指数", L"创业板", L"科创板", L"涨跌排行", L"资金流向"};
    for (int i = 0; i < 7; ++i) strip.AddItem(i, 2, quoteItems[i]);
    strip.AddSubItem(2, 1, 0, L"上证A股");
    strip.AddSubItem(2, 1, 1, L"深证A股");
    strip.AddSubItem(2, 1, 2, L"沪深A股");
    strip.AddTradeChannel(0, L"长河证券");
    strip.SelectTradeChannel(0);
    strip.SetCurrent(1, 2, -1, 1);
    // The check is set while category 1 is current, since the buttons of any other category would
    // not change.
    strip.SetItemCheck(1, 1, true);
    strip.SetCurrent(2, 3, -1, 1);
    strip.SetCurrent(2, 1, 1, 1);
    // The sub-item menu of 分类报价 open below it: the band and the menu's
    // own window are pictured while the menu runs, then put together.
    ui::CTabItem* quotes = strip.FindItem(2, 1);
    // The menu is placed in screen coordinates, two pixels below the item, so the point is
    // converted from the strip's own coordinates.
    strip.menuAt = strip.clientToScreen(plat::Point{quotes->rect.left, quotes->rect.bottom + 2});
    plat::Image band, menuPicture;
    plat::Point menuAt;
    strip.menuAnswer = nullptr;
    // The step works on the locals by reference, which holds because the menu call below returns
    // before they go out of scope. Without a menu it leaves both pictures empty, and the
    // assertions after the call report that.
    stepper.Add([&] {
        menu::CTalvorMenu* m = menu::CTalvorMenu::Current();
        if (!m) return;
        band = strip.grab();
        menuPicture = m->RootPanel()->Window()->grab();
        menuAt = strip.screenToClient(plat::Point{m->RootPanel()->x, m->RootPanel()->y});
        // Ending the menu comes last, after its window has been pictured and its position read,
        // and it lets the blocked menu call return.
        m->RootPanel()->EndMenu();
    });
    stepper.Start();
    strip.ShowSubItemMenu(quotes);
    ASSERT_FALSE(band.isNull());
    ASSERT_FALSE(menuPicture.isNull());
    EXPECT_GE(menuAt.y, quotes->rect.bottom);
    // 79 rows hold the band and 120 more the menu below it, 199 in all. Whatever of the menu
    // reaches further down is cut off.
    plat::Image shot(kWidth, 79 + 120);
    shot.fill(plat::rgb(24, 28, 35));
    {
        // The canvas lives in its own block, so that drawing is finished before the picture is
        // saved.
        plat::Canvas c(shot);
        c.drawImage(band, 0, 0);
        c.drawImage(menuPicture, menuAt.x, menuAt.y);
    }
    // The two literals are joined by the compiler, so the folder macro has to be a string literal
    // that ends with a path separator.
    EXPECT_TRUE(shot.save(MAINPANELS_SHOT_DIR "tabstrip_strip.png", "PNG"));
}

}  // namespace
}  // namespace tabstrip_test
