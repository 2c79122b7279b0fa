// The skinned pop-up menu: measuring, placement, and the loop driven by
// keys and clicks. The loop blocks in TrackPopupMenu, so each test posts
// its input to an owner window whose handler runs it inside the loop.
#include "menu/menu.h"

#include <deque>
#include <functional>

#include <gtest/gtest.h>

#include "test_env.h"
#include "ui_messages.h"

namespace menu {
namespace {

// Builds small menus and checks their measurements directly, or runs them and checks the command
// that TrackPopupMenu returns. Track queues the steps in Owner and posts kRunStep before it enters
// the blocking call; the menu's own loop then delivers that message, and Owner runs one step each
// time. Steps find the running menu through CTalvorMenu::Current() and send keys and mouse
// messages to its root window. A showing uses up the item tree, so panels and items are read from
// inside a step, not after Track returns.
constexpr std::uint32_t kRunStep = plat::WM_APP + 7;

// Runs one step per message and posts the next message only after the step is done, so messages
// the step itself posted are handled before the next step.
class Owner : public plat::Window {
public:
    Owner() { create(nullptr, plat::Rect::fromSize(0, 0, 300, 200), plat::ws::Frameless); }
    ~Owner() override { destroy(); }
    plat::LResult handleMessage(plat::Message& m) override {
        if (m.id == kRunStep && !steps.empty()) {
            // Taken out of the queue before it runs, so a message handled during the step cannot
            // start the same step twice.
            auto step = std::move(steps.front());
            steps.pop_front();
            step();
            if (!steps.empty()) plat::post(handle(), kRunStep);
            return 0;
        }
        return plat::Window::handleMessage(m);
    }
    std::deque<std::function<void()>> steps;
};

// The owner, the menu and the item pointers are made anew for each test; the skin is loaded once.
struct Menus : ::testing::Test {
    static void SetUpTestSuite() { ui::test::LoadTestSkin(); }

    // Root: 买入(B) 101, 卖出 102, separator, 画线工具 > {趋势线 201, 水平线 202}, 刷新 1
    void Build() {
        // A null parent puts an item in the root panel; naming an item as parent puts the new one
        // in that item's sub-menu.
        m.Create(&owner);
        buy = m.AppendItem(nullptr, 101, L"买入");
        buy->shortcut = L'B';
        sell = m.AppendItem(nullptr, 102, L"卖出");
        m.AppendItem(nullptr, 0, L"", true);
        tools = m.AppendItem(nullptr, 0, L"画线工具");
        trend = m.AppendItem(tools, 201, L"趋势线");
        // Command 1 matters: the test for Enter on a sub-menu command of one picks this item.
        level = m.AppendItem(tools, 1, L"水平线");
        level->checked = true;
        refresh = m.AppendItem(nullptr, 103, L"刷新");
    }
    // Runs the menu at (100, 100) with the steps; a last step ends a menu
    // that is still open, so a failing test does not hang.
    int Track(std::vector<std::function<void()>> steps) {
        for (auto& s : steps) owner.steps.push_back(std::move(s));
        owner.steps.push_back([this] {
            // Does nothing if the menu has already ended, since this step may then run with no
            // menu being tracked, or not at all.
            if (CTalvorMenu::Current() && CTalvorMenu::Current()->tracking) {
                stuck = true;
                CTalvorMenu::Current()->RootPanel()->EndMenu();
            }
        });
        // Has to be posted before tracking starts, because the next call returns only when the
        // menu ends.
        plat::post(owner.handle(), kRunStep);
        return m.TrackPopupMenu(100, 100);
    }
    static std::function<void()> Key(int vk) {
        // The root window is looked up when the step runs, as there is no menu being tracked when
        // the list of steps is built. Keys go to the root even while a sub-menu is open, and the
        // root passes them on.
        return [vk] { CTalvorMenu::Current()->RootPanel()->Window()->dispatch(plat::WM_KEYDOWN, vk, 0); };
    }
    // A mouse message at a screen point, as the root window (holding the
    // capture) receives it.
    static std::function<void()> Mouse(std::uint32_t id, std::function<plat::Point()> screen) {
        // The point comes from a function, not a value, because items get their positions only
        // once the menu is laid out and shown.
        return [id, screen] {
            plat::Window* w = CTalvorMenu::Current()->RootPanel()->Window();
            w->dispatch(id, 0, plat::pointToLParam(w->screenToClient(screen())));
        };
    }
    static plat::Point CentreOf(const CTalvorMenuItem* item) {
        // Item rectangles are relative to their panel, so the panel's screen position is added.
        const CTalvorMenuPanel* p = item->ownerPanel;
        const plat::Point c = item->rect.center();
        return {p->x + c.x, p->y + c.y};
    }

    // Declared before the menu and so destroyed after it: the menu never outlives the owner window
    // it was created with.
    Owner owner;
    CTalvorMenu m;
    CTalvorMenuItem *buy = nullptr, *sell = nullptr, *tools = nullptr, *trend = nullptr, *level = nullptr,
                    *refresh = nullptr;
    bool stuck = false;
};

TEST_F(Menus, MeasureCountsItemsSeparatorsAndCharacterWidths) {
    m.Create(&owner);
    m.AppendItem(nullptr, 1, L"ABCDEFGHIJ");
    m.AppendItem(nullptr, 0, L"", true);
    m.AppendItem(nullptr, 2, L"五个中文字");
    CTalvorMenuPanel* root = m.RootPanel();
    const int e = root->frameEdge;
    EXPECT_EQ(e, 3);
    root->Measure();
    EXPECT_EQ(root->height, 22 + 3 + 22 + 2 * e);
    // Both texts are 60 wide: ten narrow characters of 6 or five wide ones of 12. With two edges
    // of 3 and the fixed 72 the panel is 138 wide.
    EXPECT_EQ(root->width, 60 + 2 * e + 72);
    root->OnCreated();  // lays out without a window
    EXPECT_EQ(root->items[0]->rect, (plat::Rect{e, e, root->width - e, e + 22}));
    // The two 25s are unrelated: here it is the separator's indent from the left, on the next line
    // it is the 22 of the first item plus the 3 of the separator.
    EXPECT_EQ(root->items[1]->rect.left, e + 25);
    EXPECT_EQ(root->items[2]->rect.top, e + 25);
}

TEST_F(Menus, ShortcutsWidenTheText) {
    Build();
    // 买入(B) takes 2 * 12 + 3 * 6 = 42, still less than the 48 of 画线工具, so the shortcut does not
    // change this panel's width.
    m.RootPanel()->Measure();
    // "买入(B)": two wide characters and three narrow ones; widest is 画线工具 (48).
    EXPECT_EQ(buy->DisplayText(), L"买入(B)");
    EXPECT_EQ(m.RootPanel()->width, 48 + 2 * 3 + 72);
}

TEST_F(Menus, PanelsMoveToFitTheWorkArea) {
    Build();
    const plat::Rect area = plat::Window::screens().front().workArea;
    CTalvorMenuPanel* root = m.RootPanel();
    root->x = area.right - 10;
    root->y = area.bottom - 10;
    // Measure comes first because FitOnScreen needs the panel's size.
    root->Measure();
    root->FitOnScreen();
    EXPECT_EQ(root->x, area.right - root->width);
    EXPECT_EQ(root->y, area.bottom - root->height);

    CTalvorMenuPanel* sub = tools->subMenu.get();
    sub->x = area.right - 5;
    sub->y = area.bottom - 5;
    sub->Measure();
    sub->FitOnScreen();
    // A sub-menu flips to the other side of its parent and is not just pushed to the edge. Its
    // right edge lands at area.right - root->width + 3, so it overlaps the root panel's left edge
    // by 3 pixels.
    EXPECT_EQ(sub->x, area.right - 5 + 2 * 3 - sub->width - root->width + 2);
    EXPECT_EQ(sub->y, area.bottom - 5 + 2 * 3 - sub->height + 22);
    EXPECT_EQ(sub->depth, 1);
}

TEST_F(Menus, KeyboardSelectionReturnsTheCommand) {
    Build();
    // With nothing highlighted, the first Down picks 买入 and the second 卖出.
    EXPECT_EQ(Track({Key(plat::VK_DOWN), Key(plat::VK_DOWN), Key(plat::VK_RETURN)}), 102);
    EXPECT_FALSE(stuck);
    EXPECT_EQ(m.RootPanel(), nullptr);  // the tree goes with the showing
}

TEST_F(Menus, UpWrapsSkipsDisabledItemsAndOpensTheSubMenuItLandsOn) {
    Build();
    refresh->enabled = false;
    // Up from nothing wraps to the last selectable item, 画线工具; its
    // sub-menu opens and takes the keys, so the next Up picks 水平线 there.
    CTalvorMenuItem* hot = nullptr;
    bool subHasKeys = false;
    const int r = Track({Key(plat::VK_UP),
                         [&] {
                             // Copied out while the menu is open; after Track only the pointer
                             // values are compared, because the items are gone.
                             hot = m.RootPanel()->hotItem;
                             subHasKeys = m.RootPanel()->FindKeyboardPanel() == tools->subMenu.get();
                         },
                         Key(plat::VK_UP), [&] { EXPECT_EQ(tools->subMenu->hotItem, level); }, Key(plat::VK_ESCAPE)});
    EXPECT_EQ(hot, tools);
    EXPECT_TRUE(subHasKeys);
    EXPECT_EQ(r, -1);
}

TEST_F(Menus, ASubMenuCommandChosenByKeyReachesTheRoot) {
    Build();
    bool opened = false;
    // The third Down skips the separator, lands on 画线工具 and opens its sub-menu; the fourth then
    // picks 趋势线 in there.
    const int r = Track({Key(plat::VK_DOWN), Key(plat::VK_DOWN), Key(plat::VK_DOWN),
                         [&] { opened = tools->subMenu->IsOpen(); }, Key(plat::VK_DOWN), Key(plat::VK_RETURN)});
    EXPECT_TRUE(opened);
    EXPECT_EQ(r, 201);
}

TEST_F(Menus, EnterOnASubMenuCommandOfOneEndsWithMinusOne) {
    Build();
    // 水平线 has command 1: chosen by key in a sub-menu it does not reach the root.
    EXPECT_EQ(Track({Key(plat::VK_UP), Key(plat::VK_UP), Key(plat::VK_UP), Key(plat::VK_RETURN)}), -1);
    EXPECT_FALSE(stuck);
}

TEST_F(Menus, EscapeInASubMenuClosesAllAndLeftOnlyTheSubMenu) {
    Build();
    bool subClosed = false, rootOpen = false;
    EXPECT_EQ(Track({Key(plat::VK_UP), Key(plat::VK_UP), Key(plat::VK_LEFT),
                     [&] {
                         subClosed = !tools->subMenu->IsOpen();
                         rootOpen = m.RootPanel()->IsOpen();
                     },
                     Key(plat::VK_RIGHT), Key(plat::VK_ESCAPE)}),
              -1);
    EXPECT_TRUE(subClosed);
    EXPECT_TRUE(rootOpen);
    EXPECT_FALSE(stuck);
}

TEST_F(Menus, ALetterHighlightsTheLastItemWithThatShortcut) {
    Build();
    sell->shortcut = L'B';
    // The letter only highlights, so Enter is still needed. A lower-case b matches the shortcut
    // stored as B.
    EXPECT_EQ(Track({Key('b'), Key(plat::VK_RETURN)}), 102);
}

TEST_F(Menus, AClickOutsideReturnsMinusOne) {
    Build();
    // x = 5 is left of a menu opened at 100, so the click misses it whatever its height.
    EXPECT_EQ(Track({Mouse(plat::WM_LBUTTONDOWN, [] { return plat::Point{5, 600}; })}), -1);
    EXPECT_FALSE(stuck);
}

TEST_F(Menus, ClickingAnItemReturnsItsCommand) {
    Build();
    EXPECT_EQ(Track({Mouse(plat::WM_MOUSEMOVE, [this] { return CentreOf(refresh); }),
                     Mouse(plat::WM_LBUTTONDOWN, [this] { return CentreOf(refresh); }),
                     Mouse(plat::WM_LBUTTONUP, [this] { return CentreOf(refresh); })}),
              103);
}

TEST_F(Menus, ReleaseOverASubMenuItemKeepsTheMenuAndOverASeparatorReturnsZero) {
    Build();
    CTalvorMenuItem* separator = m.RootPanel()->items[2].get();
    bool stillOpen = false;
    // Releasing on an item with a sub-menu opens that and keeps the loop going; the separator ends
    // it with its own command, 0.
    const int r = Track({Mouse(plat::WM_LBUTTONUP, [this] { return CentreOf(tools); }),
                         [&] { stillOpen = CTalvorMenu::Current() != nullptr && tools->subMenu->IsOpen(); },
                         Mouse(plat::WM_LBUTTONUP, [separator] { return CentreOf(separator); })});
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(r, 0);
}

TEST_F(Menus, TrackingWithoutCreateOrASecondTimeReturnsMinusOne) {
    EXPECT_EQ(m.TrackPopupMenu(10, 10), -1);
    Build();
    EXPECT_EQ(Track({Key(plat::VK_ESCAPE)}), -1);
    // The first showing used up the tree, so there is nothing left to track until the menu is
    // created and filled again.
    EXPECT_EQ(m.TrackPopupMenu(10, 10), -1);
    // Without an owner, Create returns 1 and leaves no root panel.
    EXPECT_EQ(m.Create(nullptr), 1);
    EXPECT_EQ(m.RootPanel(), nullptr);
}

}  // namespace
}  // namespace menu
