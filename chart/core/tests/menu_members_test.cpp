// Menu records and members of the K-line content that live in the chart library.
#include "menu_members.h"

#include <gtest/gtest.h>

#include "ui/menu.h"

namespace {

// Pins the small menu types of the chart library: the empty state of records, node visibility,
// caption handling and the search for a menu entry by text. Each test builds its own objects and
// shares no state with the others.
TEST(MenuMembers, RecordsStartEmpty) {
    stMenuItem item;
    EXPECT_TRUE(item.id.empty());
    EXPECT_TRUE(item.name.empty());
    EXPECT_TRUE(item.link_url.empty());
    const stMenuItem numbered(L"3", L"三日", L"", false);
    EXPECT_EQ(numbered.id, L"3");
    EXPECT_EQ(numbered.name, L"三日");
    EXPECT_FALSE(numbered.is_default);
    const stIndexGroup group;
    EXPECT_TRUE(group.index_group_id.empty() && group.index_group_name.empty() && group.extra.empty());
    EXPECT_TRUE(group.indexes.empty());
    // A sum of zero covers the three numbers at once.
    EXPECT_EQ(group.value1 + group.value2 + group.value3, 0);
}

TEST(MenuMembers, NodeVisibleOnlyWhenShownAndAllowed) {
    struct Case {
        bool shown, allowed, visible;
    };
    for (const Case c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false},
                         Case{false, false, false}}) {
        CQvMenu_Node node;
        node.shown = c.shown;
        node.allowed = c.allowed;
        EXPECT_EQ(node.is_Visible(), c.visible);
        // The answer stays "0" whatever the two flags are.
        EXPECT_EQ(node.answer_Zero(), L"0");
    }
}

TEST(MenuMembers, ItemCaptionDoublesTheFirstAmpersandOnlyAtConstruction) {
    CQvMenu_Item item(L"K&D&J");
    // In a menu caption a single ampersand marks the access key and a doubled one is drawn as a
    // character. Only the first is doubled, and set_Text stores its text as given.
    EXPECT_EQ(item.get_Text(), L"K&&D&J");
    item.set_Text(L"A&B");
    EXPECT_EQ(item.get_Text(), L"A&B");
    item.set_ItemId(L"12");
    EXPECT_EQ(item.item_id(), L"12");
    CQvTopic topic;
    topic.set_Title(L"K线图");
    EXPECT_EQ(topic.title(), L"K线图");
}

TEST(MenuMembers, MenuItemFoundByPartOfItsCaption) {
    plat::Menu menu;
    menu.appendItem(1, L"画线工具");
    menu.appendSeparator();
    menu.appendItem(2, L"公司资料(F10)");
    menu.appendItem(3, L"公司资料");
    // The result is a position, not an item id, and the separator takes position 1. The first
    // caption containing the text wins, even over the exact match at position 3.
    EXPECT_EQ(get_posMenuByName(menu, L"公司资料"), 2);
    EXPECT_EQ(get_posMenuByName(menu, L"画线"), 0);
    EXPECT_EQ(get_posMenuByName(menu, L"没有"), -1);
    plat::Menu empty;
    EXPECT_EQ(get_posMenuByName(empty, L"x"), -1);
}

}  // namespace
