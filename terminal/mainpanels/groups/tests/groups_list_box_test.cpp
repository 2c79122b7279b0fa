// The drag-and-drop list box on its own: drops reorder the items (and keep
// their item data) only when the owner agrees, a drop outside changes
// nothing, a second click on the selected item opens the in-place editor
// with the item's name, and the pointer beyond the list scrolls it. Also
// the group list's small rules.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "drag_drop_list_box.h"
#include "group_rules.h"
#include "list_item_editor.h"
#include "testkit/support/ui_home.h"
#include "testkit/support/wait_for.h"
#include "ui/application.h"
#include "ui/message.h"
#include "ui/message_ids.h"

namespace {

using groups::CDragAndDropListBox;

// Drives a real list box inside a recording parent window with hand-made mouse and key messages,
// and checks the text, id and timing rules separately. The fixture fills six items, lets a flag
// decide whether the owner agrees to a move, and gathers move questions, edit results and
// WM_COMMAND parameters in vectors that the tests compare. Dispatched messages take effect at
// once, while the press's selection notice, the closing of the editor and the timer's scrolling
// need the message loop, so those checks pump until the state appears.
TEST(GroupsRules, ItemTextsAndNewIds) {
    EXPECT_EQ(groups::GroupItemText(L"自选股", 12), L"自选股(12)");
    // The count is the last bracket pair, so "短线(A)(3)" has the name "短线(A)" and keeps "(3)" when
    // renamed. An item without a count yields an empty name, and its new text is the bare name.
    const struct {
        std::wstring item, name, renamedAsAbc;
    } texts[] = {
        {L"自选股(12)", L"自选股", L"abc(12)"},
        {L"短线(A)(3)", L"短线(A)", L"abc(3)"},
        {L"无计数", L"", L"abc"},
    };
    for (const auto& t : texts) {
        EXPECT_EQ(groups::GroupNameOfItem(t.item), t.name) << t.item;
        EXPECT_EQ(groups::RenamedItemText(L"abc", t.item), t.renamedAsAbc) << t.item;
    }
    // The lowest free id from 0xFFFD0001 upwards is expected, whatever the order of the input:
    // with 1 and 3 taken the gap 2 is used, and without a gap the next number after the highest.
    const struct {
        std::vector<std::uint32_t> have;
        std::uint32_t next;
    } ids[] = {
        {{}, 0xFFFD0001},
        {{0xFFFD0001, 0xFFFD0003}, 0xFFFD0002},
        {{0xFFFD0003, 0xFFFD0001, 0xFFFD0002}, 0xFFFD0004},
        {{0xFFFD0001, 0xFFFD0002, 0xFFFD0005}, 0xFFFD0003},
        {{0xFFFD0002}, 0xFFFD0001},
    };
    for (const auto& c : ids) EXPECT_EQ(groups::NextGroupId(c.have), c.next) << c.have.size();
    // The expected values fit 250 divided by one more than the whole item heights of distance: 45
    // over 20 is 2, and 250 / 3 gives 83. A zero height must give 22, the same as ten heights
    // away, and not divide by zero.
    const struct {
        int distance, itemHeight, interval;
    } scrolls[] = {{30, 20, 125}, {0, 20, 250}, {19, 20, 250}, {45, 20, 83}, {200, 20, 22}, {10, 0, 22}};
    for (const auto& s : scrolls)
        EXPECT_EQ(groups::AutoScrollInterval(s.distance, s.itemHeight), s.interval) << s.distance << "/" << s.itemHeight;
}

// The list's parent: records the list's WM_COMMAND notifications.
class GroupsListParent : public plat::Window {
public:
    // Destroying here, while the derived object is still whole, means that a message sent during
    // the teardown still finds the override and the commands vector.
    ~GroupsListParent() override { destroy(); }
    plat::LResult handleMessage(plat::Message& m) override {
        // The wparam packs the control id and the notification code, so comparing it with
        // makeCommandWParam checks both at once.
        if (m.id == plat::WM_COMMAND) commands.push_back(m.wparam);
        return plat::Window::handleMessage(m);
    }
    std::vector<plat::WParam> commands;
};

class GroupsListBoxTest : public ::testing::Test {
protected:
    static constexpr int kListId = 1011;
    static constexpr int kItemHeight = 20;

    void SetUp() override {
        testkit::uiApp(true);
        ASSERT_TRUE(parent_.create(nullptr, plat::Rect::fromSize(40, 40, 240, 260), plat::ws::Frameless | plat::ws::Visible));
        // LBS_NOTIFY is what makes a list box report LBN_SELCHANGE. LBS_NOINTEGRALHEIGHT keeps the
        // height from being rounded to whole items, and six items of 20 pixels leave empty space
        // below them for the drop after the last.
        ASSERT_TRUE(list_.create(parent_, kListId, plat::Rect::fromSize(10, 10, 200, 200),
                                 plat::LBS_NOTIFY | plat::LBS_OWNERDRAWFIXED | plat::LBS_NOINTEGRALHEIGHT));
        list_.setItemHeight(kItemHeight);
        fill();
        // The question is recorded before the answer is given, so a refused move shows up in
        // moves_ as well.
        list_.set_MoveCallback([this](int from, int to) {
            moves_.emplace_back(from, to);
            return allowMoves_;
        });
        list_.set_EditCallback([this](const std::wstring& text, bool committed) { edits_.emplace_back(text, committed); });
    }
    // The child window goes before its parent, and both go while the vectors used by the callbacks
    // still exist: moves_ and edits_ are declared after list_ and would be destructed before it.
    void TearDown() override {
        list_.destroy();
        parent_.destroy();
    }
    // Six items "a(0)" .. "f(5)" with the item data 100 .. 105.
    void fill() {
        // Clearing first lets a test call this again between cases and start from the same six
        // items.
        list_.resetContent();
        for (int i = 0; i < 6; ++i) {
            const int at = list_.addString(std::wstring(1, static_cast<wchar_t>(L'a' + i)) + L"(" + std::to_wstring(i) + L")");
            list_.setItemData(at, 100 + i);
        }
    }

    plat::Point centre(int index) const { return list_.itemRect(index).center(); }
    void press(plat::Point p) { list_.dispatch(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, plat::pointToLParam(p)); }
    void drag(plat::Point p) { list_.dispatch(plat::WM_MOUSEMOVE, plat::MK_LBUTTON, plat::pointToLParam(p)); }
    // The button flag is 0 here because the left button is already up when WM_LBUTTONUP arrives.
    void release(plat::Point p) { list_.dispatch(plat::WM_LBUTTONUP, 0, plat::pointToLParam(p)); }
    void click(int index) {
        press(centre(index));
        release(centre(index));
    }
    // The items as "text:data".
    std::vector<std::wstring> items() const {
        std::vector<std::wstring> out;
        // Just the first letter of the text is kept, so "c(2)" with data 102 becomes "c102". A
        // move that carried the text but not the data would show as a mismatched pair.
        for (int i = 0; i < list_.count(); ++i) out.push_back(list_.text(i).substr(0, 1) + std::to_wstring(list_.itemData(i)));
        return out;
    }
    // The editor the list opened (it holds the mouse while open).
    shell::CLBEditorWnd* openEditor() const {
        // The cast gives null when the capture belongs to another kind of window, so null means
        // that no editor is open, not that nothing holds the mouse.
        return dynamic_cast<shell::CLBEditorWnd*>(plat::Window::fromHandle(plat::Window::capture()));
    }

    GroupsListParent parent_;
    CDragAndDropListBox list_;
    std::vector<std::pair<int, int>> moves_;
    std::vector<std::pair<std::wstring, bool>> edits_;
    bool allowMoves_ = true;
};

TEST_F(GroupsListBoxTest, DropsMoveTheItemWithItsDataWhereTheOwnerAgrees) {
    const std::vector<std::wstring> start = {L"a100", L"b101", L"c102", L"d103", L"e104", L"f105"};
    const struct {
        const char* what;
        int from;
        // The target index is also the final index of the moved item. Dropping 2 onto 5 shifts d,
        // e and f up and leaves c at 5; dropping 5 onto 2 puts f at 2 and pushes c down to 3.
        int onto;  // item under the drop; -1: the empty space below the items
        bool allowed;
        std::pair<int, int> told;
        std::vector<std::wstring> order;
        int selected;
    } cases[] = {
        {"first below the last", 0, -1, true, {0, -1}, {L"b101", L"c102", L"d103", L"e104", L"f105", L"a100"}, 5},
        {"down onto an item", 2, 5, true, {2, 5}, {L"a100", L"b101", L"d103", L"e104", L"f105", L"c102"}, 5},
        {"up onto an item", 5, 2, true, {5, 2}, {L"a100", L"b101", L"f105", L"c102", L"d103", L"e104"}, 2},
        {"onto itself", 3, 3, true, {3, 3}, start, 3},
        {"refused by the owner", 2, 5, false, {2, 5}, start, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fill();
        moves_.clear();
        allowMoves_ = c.allowed;
        ASSERT_EQ(items(), start);
        // The -1 case drops 20 pixels below the last item, which is still inside the 200-pixel
        // list and so counts as "after the last", not as a drop outside.
        const plat::Point drop = c.onto >= 0 ? centre(c.onto) : plat::Point{50, list_.itemRect(5).bottom + 20};
        press(centre(c.from));
        drag(drop);
        EXPECT_TRUE(list_.dragging());
        EXPECT_EQ(list_.dropTarget(), c.onto);
        // Emptied just before the release, so that the comparison below sees nothing but what the
        // drop itself sends.
        parent_.commands.clear();
        release(drop);
        // The owner is asked exactly once per drop, even when the item lands on itself or the
        // answer is no.
        EXPECT_EQ(moves_, (std::vector<std::pair<int, int>>{c.told}));
        EXPECT_EQ(items(), c.order);
        EXPECT_EQ(list_.curSel(), c.selected);
        EXPECT_FALSE(list_.dragging());
        EXPECT_EQ(list_.dragSource(), -1);
        // Only a real move tells the parent at once.
        const bool moved = c.order != start;
        // No message loop runs between the release and this check, so the notice must have been
        // sent directly, unlike the posted one after a plain press.
        EXPECT_EQ(parent_.commands,
                  moved ? std::vector<plat::WParam>{plat::makeCommandWParam(kListId, plat::LBN_SELCHANGE)}
                        : std::vector<plat::WParam>{});
    }
}

TEST_F(GroupsListBoxTest, ADropOutsideTheListMovesNothing) {
    // The drag first passes over item 4, so a drop target has been set; the release at y = 400,
    // beyond the list's bottom, must not use it or ask the owner.
    press(centre(1));
    drag(centre(4));
    release(plat::Point{50, 400});
    EXPECT_TRUE(moves_.empty());
    EXPECT_EQ(items(), (std::vector<std::wstring>{L"a100", L"b101", L"c102", L"d103", L"e104", L"f105"}));
    EXPECT_FALSE(list_.dragging());
}

TEST_F(GroupsListBoxTest, APressSelectsTheItemAndTellsTheParentLater) {
    parent_.commands.clear();
    press(centre(4));
    EXPECT_EQ(list_.curSel(), 4);
    EXPECT_TRUE(parent_.commands.empty()) << "posted, not sent";
    ASSERT_TRUE(testkit::pumpUntil([&] { return !parent_.commands.empty(); }));
    EXPECT_EQ(parent_.commands.front(), plat::makeCommandWParam(kListId, plat::LBN_SELCHANGE));
    release(centre(4));
}

TEST_F(GroupsListBoxTest, TheSecondClickOnTheSelectedItemRenamesItInPlace) {
    // The new name has seven characters, one more than the editor takes, which makes the cut
    // visible. The former item 2 moves to 3.
    list_.insertString(2, L"一二三四五六七(9)");
    list_.setItemData(2, 7);
    click(2);
    EXPECT_EQ(openEditor(), nullptr) << "the first click only selects";
    click(2);
    shell::CLBEditorWnd* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), L"一二三四五六") << "the name, cut to six characters";
    editor->setText(L"短线");
    editor->dispatch(plat::WM_KEYDOWN, plat::VK_RETURN);
    EXPECT_EQ(edits_, (std::vector<std::pair<std::wstring, bool>>{{L"短线", true}}));
    // Return reports the edit at once, but the editor may still hold the mouse until the loop has
    // run, and the next start must not find the old one.
    ASSERT_TRUE(testkit::pumpUntil([&] { return openEditor() == nullptr; }));

    // Escape drops the text; the rename button's start works on the selection.
    list_.start_Edit();
    editor = openEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->itemIndex(), 2);
    editor->dispatch(plat::WM_KEYDOWN, plat::VK_ESCAPE);
    // Cancelling calls the edit callback too, with false as the flag, so an owner must look at the
    // flag before using the text.
    ASSERT_EQ(edits_.size(), 2u);
    EXPECT_FALSE(edits_[1].second);

    // Without a selection nothing opens.
    list_.setCurSel(-1);
    list_.start_Edit();
    EXPECT_EQ(openEditor(), nullptr);
    EXPECT_EQ(edits_.size(), 2u);
}

TEST_F(GroupsListBoxTest, AnItemSelectedByKeyRenamesOnItsFirstClick) {
    list_.setCurSel(4);
    // The key message arrives while item 4 is selected; a single click on item 4 afterwards is
    // enough to open the editor with "e", the name without its count.
    list_.dispatch(plat::WM_KEYDOWN, plat::VK_DOWN);
    click(4);
    shell::CLBEditorWnd* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), L"e");
    editor->dispatch(plat::WM_KEYDOWN, plat::VK_ESCAPE);
}

TEST_F(GroupsListBoxTest, ADragEndingOnTheLastClickedIndexRenamesTheMovedItem) {
    click(3);                  // last clicked: 3
    press(centre(1));
    drag(centre(3));
    // The second-click rule goes by index and not by item: 3 was clicked last as "d", and the
    // release at 3 counts as the second click although "b" now stands there.
    release(centre(3));        // item 1 lands at 3, selected under the pointer
    EXPECT_EQ(moves_, (std::vector<std::pair<int, int>>{{1, 3}}));
    shell::CLBEditorWnd* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), L"b");
    editor->dispatch(plat::WM_KEYDOWN, plat::VK_ESCAPE);
}

TEST_F(GroupsListBoxTest, HeldBeyondTheListTheDropMarkScrollsAlong) {
    const int h = list_.clientRect().height();
    press(centre(1));
    drag(centre(2));
    drag(plat::Point{50, h + 30});
    // The pointer is 30 pixels past the edge with items of 20, so one whole height of distance
    // gives 250 / 2 = 125.
    EXPECT_EQ(list_.scrollInterval(), 125);
    EXPECT_EQ(list_.dropTarget(), 3) << "the first step comes at once";
    // The timer keeps stepping down to "after the last" and stays there.
    ASSERT_TRUE(testkit::pumpUntil([&] { return list_.dropTarget() == -1; }));
    drag(plat::Point{50, -45});
    EXPECT_EQ(list_.scrollInterval(), 83);
    // Stepping up from "after the last" reaches the last item, 5, again with the first step at
    // once. The 45 pixels above the top are two whole heights, hence 83.
    EXPECT_EQ(list_.dropTarget(), 5);
    // Back inside the list, the timer stops and the mark follows the pointer again.
    drag(centre(0));
    EXPECT_EQ(list_.scrollInterval(), 0);
    EXPECT_EQ(list_.dropTarget(), 0);
    release(centre(0));
    EXPECT_EQ(moves_, (std::vector<std::pair<int, int>>{{1, 0}}));
    EXPECT_EQ(list_.text(0), L"b(1)");
}

}  // namespace
