// The indicator menu: its configuration file, the filters by commodity type,
// period and product, the row layout, what a click sends, tabs, index groups
// from the web host, new cloud indicators and their seen state, picture
// names, notices and the owner-drawn pop-up menu.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "index_group_routes.h"
#include "irregular_dialog.h"
#include "k_popup_menu.h"
#include "kline_block_hooks.h"
#include "kmenu_fixture.h"
#include "menu_group_fetch.h"
#include "menu_pictures.h"
#include "menu_seen_store.h"
#include "menu_tree_reader.h"
#include "quantcore/data/formula_settings.h"
#include "qvutility.h"
#include "testkit/httpd/http_server.h"
#include "text/text.h"
#include "ui/canvas.h"
#include "ui/image.h"
#include "ui/menu.h"

namespace kmenutest {
namespace {

// Gives the GBK bytes that the parser test feeds in and that the seen-list test looks for in the
// saved file.
std::string kmenuTestGbk(const std::wstring& text) { return plat::text::toGbk(text); }

// Compares the three low bytes channel by channel with a tolerance of 12 and ignores higher bits.
// The casts to int let a difference go negative before abs. For example 0xF99739 and 0xF08F39
// differ by 9, 8 and 0, so they count as near.
bool kmenuTestNear(plat::Color a, plat::Color b) {
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 12) return false;
    return true;
}

// Copies the names out, so a list taken before a click can still be compared after the click has
// reordered the row.
std::vector<std::wstring> kmenuRowNames(const std::vector<std::unique_ptr<CQvMenu_Node>>& row) {
    std::vector<std::wstring> names;
    for (const auto& node : row) names.push_back(node->get_Name());
    return names;
}

// Searches the top row, then the bottom row, and returns the first match. The menu keeps
// ownership. A name in neither row gives null, and callers dereference the result directly, so
// pass only names the menu holds.
const CQvMenu_Node* kmenuNamed(const CQvMenu_Component& menu, const std::wstring& name) {
    for (const auto* row : {&menu.top_Row(), &menu.bottom_Row()})
        for (const auto& node : *row)
            if (node->get_Name() == name) return node.get();
    return nullptr;
}

// ---- The configuration file ------------------------------------------------

TEST(KMenuTree, AuthoredFileHoldsTheRowsTheContentLooksFor) {
    const auto nodes = kmenu_ReadMenuTree(testkit::testFolders().testBin / "sys" / "kmenu_component.xml");
    ASSERT_FALSE(nodes.empty());
    // A set records presence only, so a count of 1 below means that the name occurs, not that it
    // occurs once.
    std::set<std::wstring> names;
    std::set<int> tab_kinds;
    int lists = 0;
    const stMenuNode* last_bottom = nullptr;
    // Latches on the first 45302 node, so later nodes with the same command are not held to the
    // indicator-list checks.
    bool index_entries_first = false;
    for (const auto& node : nodes) {
        names.insert(node.node_name);
        if (node.command_id == 45302 && !index_entries_first) {
            // The host's indicator list is the first 45302 node's entries:
            // indicators drawn in panes.
            index_entries_first = true;
            EXPECT_FALSE(node.items.empty());
            EXPECT_TRUE(std::any_of(node.items.begin(), node.items.end(), [](const stMenuItem& e) { return e.id == L"MACD"; }));
        }
        // node_type is a set of flags, tested bit by bit. Nodes outside the bottom row stop here,
        // so the tab kinds, the list count and last_bottom describe the bottom row alone.
        if (!(node.node_type & kMenuBottomRow)) continue;
        last_bottom = &node;
        // For a tab, command_id holds the tab's kind (0, 1, 2, 4 or 8) rather than a command to
        // send.
        if (node.node_type & kMenuTab) tab_kinds.insert(node.command_id);
        if (node.node_type & kMenuList) ++lists;
    }
    for (const wchar_t* name : {L"最佳", L"丛林战法", L"最佳适配", L"主图指标"}) EXPECT_EQ(names.count(name), 1u) << plat::text::toUtf8(name);
    EXPECT_EQ(tab_kinds, (std::set<int>{0, 1, 2, 4, 8}));
    EXPECT_EQ(lists, 1);
    // The list is the last node of the bottom row: a clicked tab moves just
    // before it, and its slice, which reaches the row's end, hides nothing.
    ASSERT_NE(last_bottom, nullptr);
    EXPECT_TRUE(last_bottom->node_type & kMenuList);
    // Every display list is read by the substring rule exactly as written.
    for (const auto& node : nodes) {
        // "0" sets no type restriction, so the substring comparison below does not apply to it.
        if (node.tDisplay == L"0") continue;
        std::set<int> listed;
        // Splits the list at its commas. The p > 0 test skips the empty piece before a leading
        // comma, and the last piece is added after the loop. ",1,2," first drops the empty piece,
        // then yields 1 and 2, and leaves an empty rest.
        std::wstring rest = node.tDisplay;
        for (std::size_t p; (p = rest.find(L',')) != std::wstring::npos; rest.erase(0, p + 1))
            if (p > 0) listed.insert(std::stoi(rest.substr(0, p)));
        if (!rest.empty()) listed.insert(std::stoi(rest));
        // The filter looks for the type's digits anywhere in the text, so a two-digit entry also
        // admits its single digits. A list "10,11" would fail here for types 0 and 1, which the
        // search finds although they are not listed. An edit to the file that brings in such a
        // clash is caught by this loop.
        for (int type = 0; type < 40; ++type)
            EXPECT_EQ(node.tDisplay.find(std::to_wstring(type)) != std::wstring::npos, listed.count(type) == 1)
                << plat::text::toUtf8(node.node_name) << " type " << type;
    }
}

// Each body puts a good node first, so the count shows where reading stopped. In the bad-number
// case a good node also follows the fault, and the expected count of 1 shows that it is not picked
// up again.
TEST(KMenuTree, AFaultEndsTheReadAndKeepsTheNodesBeforeIt) {
    // Five fixed children come first, then the entries. The two entries cover both forms of the
    // default value, "true" and "0", and an entry with and without a link.
    const std::string good = "<node><node_name>A</node_name><tDisplay>0</tDisplay><tProduct>0</tProduct>"
                             "<node_type>18</node_type><command_id>45303</command_id>"
                             "<e><id>1</id><name>D</name><default>true</default></e>"
                             "<e><id>2</id><name>W</name><link_url>http://x/</link_url><default>0</default></e></node>";
    struct Case {
        const char* label;
        std::string body;
        std::size_t nodes;
    };
    const Case cases[] = {
        {"two good nodes", good + good, 2},
        {"a bad number", good + "<node><node_name>B</node_name><tDisplay>0</tDisplay><tProduct>x</tProduct>"
                                "<node_type>1</node_type><command_id>1</command_id></node>" + good, 1},
        {"a missing value", good + "<node><node_name>B</node_name><tProduct>0</tProduct><node_type>1</node_type>"
                                   "<command_id>1</command_id></node>", 1},
        {"an entry without default", good + "<node><node_name>B</node_name><tDisplay>0</tDisplay><tProduct>0</tProduct>"
                                            "<node_type>1</node_type><command_id>1</command_id>"
                                            "<e><id>1</id><name>x</name></e></node>", 1},
        {"not a document", "<node>", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto nodes = kmenu_ParseMenuTree("<?xml version=\"1.0\" encoding=\"gb2312\"?><menu_tree>" + c.body + "</menu_tree>");
        // An assertion that stops the test, because the checks below index nodes[0]. The unclosed
        // "<node>" spoils the whole document, so even an empty result is an expected outcome and
        // is skipped next.
        ASSERT_EQ(nodes.size(), c.nodes);
        if (nodes.empty()) continue;
        // Entries start at the sixth child whatever its tag; a link is optional.
        ASSERT_EQ(nodes[0].items.size(), 2u);
        EXPECT_TRUE(nodes[0].items[0].is_default);
        EXPECT_FALSE(nodes[0].items[1].is_default);
        EXPECT_EQ(nodes[0].items[0].link_url, L"");
        EXPECT_EQ(nodes[0].items[1].link_url, L"http://x/");
    }
    // GBK text comes out as the same characters.
    const auto chinese = kmenu_ParseMenuTree("<menu_tree><n><node_name>" + kmenuTestGbk(L"周期选择") +
                                             "</node_name><tDisplay>0</tDisplay><tProduct>0</tProduct>"
                                             "<node_type>2</node_type><command_id>1</command_id></n></menu_tree>");
    // This document carries no XML declaration, unlike the ones above, so the GBK name has to be
    // read without a declared encoding.
    ASSERT_EQ(chinese.size(), 1u);
    EXPECT_EQ(chinese[0].node_name, L"周期选择");
}

// ---- Filters ------------------------------------------------------------------

TEST_F(MenuFixture, NodesFilterByTypePeriodAndProduct) {
    // display, command and product go into the node's record, while type and period are applied to
    // the finished node. A node is visible only if the type, period and product rules all let it
    // through.
    struct Case {
        const wchar_t* display;
        int command;
        int product;
        int type;
        int period;
        bool visible;
    };
    // Taken at run time, so the cases hold for whichever product is installed. A mask of 0 admits
    // the node, otherwise the mask must share a bit with this value. The shifted cases rely on the
    // value being a single bit, so that product << 1 does not overlap it.
    const int product = static_cast<int>(get_numProduct());
    const Case cases[] = {
        {L"0", 45303, 0, 7, 7, true},          // "0" leaves the node to the period rule
        {L"0", 45450, 0, 1, 7, false},         // analysis only for day bars
        {L"10", 45303, 0, 1, 1, true},         // "1" is found inside "10"
        {L"10", 45303, 0, 10, 1, true},
        {L"10", 45303, 0, 2, 1, false},
        {L",1,2,", 45450, 0, 1, 1, true},
        {L",1,2,", 45450, 0, 1, 3, false},     // the type matches, the period does not
        {L",1,2,", 45303, 0, 12, 1, false},    // 12 is not read inside ",1,2,"
        {L"0", 45303, product, 1, 1, true},    // the installation's product
        {L"0", 45303, product << 1, 1, 1, false},
        {L"0", 45303, product | (product << 1), 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(plat::text::toUtf8(c.display) + " command " + std::to_string(c.command) + " type " +
                     std::to_string(c.type) + " period " + std::to_string(c.period));
        stMenuNode record;
        record.node_name = L"n";
        record.tDisplay = c.display;
        record.tProduct = c.product;
        record.node_type = kMenuPicture;
        record.command_id = c.command;
        // The node is built with a null constructor argument and given the page in init, so the
        // filters run without a whole menu around them.
        CQvMenu_Node node(nullptr);
        ASSERT_TRUE(node.init(record, &page));
        // Both values are applied before visibility is read, because the result depends on the two
        // together: with ",1,2," and command 45450, type 1 passes in both cases and the period
        // alone decides.
        node.apply_TimeUnit(c.period);
        node.apply_StockType(c.type);
        EXPECT_EQ(node.is_Visible(), c.visible);
    }
    stMenuNode record;
    // Without a page init must report failure. The record's content plays no part in this check.
    CQvMenu_Node unhosted(nullptr);
    EXPECT_FALSE(unhosted.init(record, nullptr));
}

TEST_F(MenuFixture, RowsPackAndFollowTypeAndPeriod) {
    auto menu = makeMenu(1, 1);
    EXPECT_EQ(menu->get_TopRect(), (plat::Rect{0, 0, 1000, 22}));
    // The bottom row ends at 997, three short of the top row. The list's right edge is checked
    // against the same 997 further down.
    EXPECT_EQ(menu->get_BottomRect(), (plat::Rect{0, 276, 997, 296}));
    // Drop-downs from the left, one after the other; the rest from the right.
    int left = 0, right = 1000;
    // Walks the row in order with two running edges. Each visible node must touch the edge its
    // predecessor left, so a gap or an overlap between neighbours fails at the first node that
    // shows it.
    for (const auto& node : menu->top_Row()) {
        // A hidden node takes no room, so it must not move either edge.
        if (!node->is_Visible()) continue;
        SCOPED_TRACE(plat::text::toUtf8(node->get_Name()));
        const plat::Rect r = node->node_Rect();
        if (node->node_Type() & kMenuDropDown) {
            EXPECT_EQ(r.left, left);
            // The rectangle is one pixel wider than get_Width. A drop-down of width 60 placed at 0
            // therefore ends at 61, and the next one starts there.
            EXPECT_EQ(r.width(), node->get_Width() + 1);
            left = r.right;
        } else {
            EXPECT_EQ(r.right, right);
            right = r.left;
        }
    }
    // The groups packed from the left and from the right must leave space between them. Meeting or
    // crossing edges would mean nodes lying on top of each other.
    EXPECT_LT(left, right);
    const auto& bottom = menu->bottom_Row();
    EXPECT_EQ(bottom.back()->node_Rect().right, 997);  // the list reaches the row's end
    EXPECT_EQ(bottom.front()->node_Rect().left, 0);

    // Copied by value before the period changes, as the old position to compare with once the node
    // has been hidden and its rectangle emptied.
    const plat::Rect rating = kmenuNamed(*menu, L"机构评级")->node_Rect();
    menu->set_TimeUnit(7);  // 5 minutes: the analysis buttons go
    for (const wchar_t* name : {L"主力控盘", L"财务分析", L"机构评级"}) {
        EXPECT_FALSE(kmenuNamed(*menu, name)->is_Visible());
        EXPECT_TRUE(kmenuNamed(*menu, name)->node_Rect().isEmpty());
    }
    // The right-hand nodes pack from the right edge, so when the analysis buttons vanish the
    // remaining one slides right, past the place where 机构评级 used to begin.
    EXPECT_GT(kmenuNamed(*menu, L"解盘")->node_Rect().left, rating.left);  // moved right into the gap
    menu->set_TimeUnit(1);
    EXPECT_TRUE(kmenuNamed(*menu, L"机构评级")->is_Visible());

    // A type without ex-rights, best groups or jungle tactics.
    menu->set_StockType(5);
    for (const wchar_t* name : {L"复权方式", L"最佳", L"丛林战法", L"主力控盘"}) EXPECT_FALSE(kmenuNamed(*menu, name)->is_Visible());
    EXPECT_TRUE(kmenuNamed(*menu, L"周期选择")->is_Visible());
}

TEST_F(MenuFixture, HiddenActiveTabHandsOverToTheFirstBottomNode) {
    auto menu = makeMenu(1);
    // At creation the last tab before the list is active: the favourites.
    ASSERT_NE(menu->active_Tab(), nullptr);
    EXPECT_EQ(menu->active_Tab()->get_Name(), L"常用指标");
    const CQvMenu_Node* best = menu->find_Node(L"最佳");
    // Clicks go in by coordinates, as from the page, and true means that the menu took the click.
    ASSERT_TRUE(menu->on_LButtonUp(centre(best->node_Rect()).x, centre(best->node_Rect()).y));
    // The pointer was taken before the click moved the tab within its row. It still matches
    // because the row holds owning pointers and reorders those, while the node itself stays in
    // place.
    EXPECT_EQ(menu->active_Tab(), best);
    menu->set_StockType(5);
    // Type 5 hides 最佳, the active tab, and a hidden tab may not stay active. The first node of the
    // bottom row takes over.
    EXPECT_EQ(menu->active_Tab(), menu->bottom_Row().front().get());
    // Counts the active flags, because a matching active_Tab alone would not show that the old
    // tab's flag had been cleared.
    int active = 0;
    for (const auto& node : menu->bottom_Row()) active += node->active;
    EXPECT_EQ(active, 1);
}

TEST_F(MenuFixture, ClickedTabMovesJustBeforeTheList) {
    auto menu = makeMenu(1);
    const auto before = kmenuRowNames(menu->bottom_Row());
    const CQvMenu_Node* best = menu->find_Node(L"最佳");
    menu->on_LButtonUp(centre(best->node_Rect()).x, centre(best->node_Rect()).y);
    // Builds the expected order by taking the tab out and putting it back before the last name.
    // With tabs A, B, C and the list, a click on A gives B, C, A, list.
    auto expected = before;
    expected.erase(std::find(expected.begin(), expected.end(), L"最佳"));
    expected.insert(expected.end() - 1, L"最佳");
    EXPECT_EQ(kmenuRowNames(menu->bottom_Row()), expected);
    // The tab now stands just before the list, so a second click must leave the order as it is.
    // The node is looked up again to get its new rectangle.
    best = menu->find_Node(L"最佳");
    menu->on_LButtonUp(centre(best->node_Rect()).x, centre(best->node_Rect()).y);
    EXPECT_EQ(kmenuRowNames(menu->bottom_Row()), expected);
    // The list takes over the kind of the clicked tab. Kind 4 is the one under which entries are
    // sent as index groups.
    EXPECT_EQ(menu->find_ListNode()->list_kind, 4);
}

// ---- Clicks --------------------------------------------------------------------

TEST_F(MenuFixture, DropDownBodyCyclesTheDefaultEntries) {
    // A click on the body sends the next default entry after the host's current value. From 3 that
    // is 7. From 4, which is no default itself, it is also 7. 10 is the last default and wraps
    // round to 1, while 99 sends nothing rather than wrapping.
    struct Case {
        int period;
        const wchar_t* sent;  // null: nothing
    };
    // Defaults of the period node: 1, 2, 3, 7 and 10.
    const Case cases[] = {{1, L"2"}, {3, L"7"}, {4, L"7"}, {10, L"1"}, {99, nullptr}};
    auto menu = makeMenu(1);
    const CQvMenu_Node* node = kmenuNamed(*menu, L"周期选择");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period);
        host.sent.clear();
        // The host's value is changed without telling the menu, so the click has to read the
        // current period itself.
        host.period = c.period;
        // body_Rect is the part of the item that cycles the defaults. The right end of the item
        // holds the arrow, which opens the menu instead, so the click lands two pixels from the
        // left.
        const plat::Rect body = node->items().front()->body_Rect();
        menu->on_LButtonUp(body.left + 2, centre(body).y);
        if (c.sent == nullptr) {
            EXPECT_TRUE(host.sent.empty());
            continue;
        }
        ASSERT_EQ(host.sent.size(), 1u);
        EXPECT_EQ(host.sent[0].code, 45303);
        // The first text is empty, not null, and the entry's id travels in the second. A picture
        // button, by contrast, sends two nulls.
        EXPECT_EQ(host.sent[0].w, L"");
        EXPECT_EQ(host.sent[0].l, c.sent);
    }

    // One default entry that is the current one is sent again; none, nothing.
    for (const bool one_default : {true, false}) {
        stMenuNode record{L"x", L"0", 0, kMenuDropDown, 45304, {}};
        record.items = {stMenuItem(L"0", L"除权", L"", one_default), stMenuItem(L"1", L"前复权", L"", false)};
        CQvMenu_Node single(nullptr);
        // This node belongs to no menu, so it gets the host directly. Its command then arrives in
        // host.sent like the others.
        single.set_Host(&host);
        ASSERT_TRUE(single.init(record, &page));
        // Gives the node its rectangles. Without this step the click at (5, 10) would have nothing
        // to land on.
        single.layout({0, 0, 100, 20});
        host.sent.clear();
        // Makes entry "0" the current one. When it is also the only default, the cycle comes round
        // to it and sends it again.
        host.rights = 0;
        // The click counts as taken, with result 1, whether or not anything is sent.
        EXPECT_EQ(single.on_Click(5, 10), 1);
        ASSERT_EQ(host.sent.size(), one_default ? 1u : 0u);
        if (one_default) { EXPECT_EQ(host.sent[0].l, L"0"); }
    }
}

TEST_F(MenuFixture, ArrowMenusOpenBelowOrAboveAndSendTheChoice) {
    auto menu = makeMenu(1);
    std::vector<std::pair<plat::Point, std::vector<int>>> shown;
    // The answerer captures this by reference, so setting it before a click decides what the next
    // pop-up returns.
    int answer = 0;
    // Stands in for the user: each pop-up is recorded with its position and checked ids and then
    // answered at once, so the click returns without waiting for input. The flag is checked
    // inside, while the menu counts as open.
    plat::setMenuAnswerer([&](const plat::Menu& m, plat::Point at) {
        std::vector<int> checked;
        for (const auto& item : m.items())
            if (item.flags & plat::MF_CHECKED) checked.push_back(item.id);
        shown.emplace_back(at, checked);
        EXPECT_TRUE(CQvPathMgr::g_bMenuExPopup);
        return answer;
    });
    const CQvMenu_Node* period = kmenuNamed(*menu, L"周期选择");
    const plat::Rect r = period->node_Rect();
    const plat::Rect item = period->items().front()->rect;
    // Menu ids are the node's command plus the entry's index from 0. 45303 + 2 is therefore the
    // third entry, whose id "3" is what the host must receive. The checked 45303 is index 0, the
    // current period.
    answer = 45303 + 2;
    host.sent.clear();
    // Two pixels inside the item's right edge is on the arrow, not on the body that cycles the
    // defaults.
    menu->on_LButtonUp(item.right - 2, centre(item).y);
    ASSERT_EQ(shown.size(), 1u);
    // The pop-up starts one pixel below the node. Its position is in screen coordinates, while
    // node rectangles are relative to the page, hence the conversion.
    EXPECT_EQ(shown[0].first, page.clientToScreen(plat::Point{r.left, r.bottom + 1}));
    EXPECT_EQ(shown[0].second, (std::vector<int>{45303}));  // the current period, 日线
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].l, L"3");
    EXPECT_FALSE(CQvPathMgr::g_bMenuExPopup);

    // The bottom row's drop-down opens upwards, 30 pixels per entry less 3.
    const CQvMenu_Node* main = kmenuNamed(*menu, L"主图指标");
    const plat::Rect m = main->node_Rect();
    const int entries = static_cast<int>(main->entries().size());
    answer = 0;  // dismissed: nothing sent
    host.sent.clear();
    menu->on_LButtonUp(main->items().front()->rect.right - 2, centre(m).y);
    ASSERT_EQ(shown.size(), 2u);
    // The pop-up is placed by its top left corner, so opening upwards means working out its height
    // first. With 4 entries the corner lies at m.top - 120 + 3, which is 117 above the node.
    EXPECT_EQ(shown[1].first, page.clientToScreen(plat::Point{m.left, m.top - 30 * entries + 3}));
    EXPECT_TRUE(host.sent.empty());
    // The answerer refers to local variables of this test, so it has to be removed before they go
    // out of scope.
    plat::setMenuAnswerer(nullptr);
}

TEST_F(MenuFixture, ButtonsAnchorsAndListEntriesSendTheirCommand) {
    auto menu = makeMenu(1);
    // A picture button: two null texts.
    const CQvMenu_Node* explain = kmenuNamed(*menu, L"解盘");
    menu->on_LButtonUp(centre(explain->node_Rect()).x, centre(explain->node_Rect()).y);
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].code, 45449);
    // Null and empty texts are told apart here: a button has no entry to name, so neither text is
    // given at all.
    EXPECT_TRUE(host.sent[0].wnull && host.sent[0].lnull);

    // The overlay drop-down has no entries: its top and right edges.
    host.sent.clear();
    const CQvMenu_Node* overlay = kmenuNamed(*menu, L"叠加");
    menu->on_LButtonUp(overlay->node_Rect().left + 3, centre(overlay->node_Rect()).y);
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].code, 45477);
    // This command carries two numbers instead of texts, so wi and li are checked rather than w
    // and l.
    EXPECT_EQ(host.sent[0].wi, overlay->node_Rect().top);
    EXPECT_EQ(host.sent[0].li, overlay->node_Rect().right);

    // List entries: the name as the indicator for favourites and cloud
    // lists, as the group for index groups.
    CQvMenu_Node* list = menu->find_ListNode();
    ASSERT_NE(list, nullptr);
    for (const int kind : {0, 4}) {
        SCOPED_TRACE(kind);
        // Both entries share the id "0", so the name alone can tell them apart. Clicking the
        // second also shows that the position in the list is respected.
        list->set_Entries(kind, {stMenuItem(L"0", L"KDJ", L"", false), stMenuItem(L"0", L"RSI", L"", false)});
        // Sets the unchanged rectangle again to lay the rows out with the new entries, so that
        // their rectangles are current before one is read and clicked.
        menu->set_Rect(menu->get_Rect());
        host.sent.clear();
        const plat::Rect second = list->items()[1]->rect;
        ASSERT_FALSE(second.isEmpty());
        EXPECT_TRUE(menu->on_LButtonUp(centre(second).x, centre(second).y));
        ASSERT_EQ(host.sent.size(), 1u);
        EXPECT_EQ(host.sent[0].code, 45302);
        // The name travels in the first text for kind 4 and in the second for kind 0. The other
        // text must be empty, since a name in the wrong place would be taken for the other sort of
        // thing.
        EXPECT_EQ(kind == 4 ? host.sent[0].w : host.sent[0].l, L"RSI");
        EXPECT_EQ(kind == 4 ? host.sent[0].l : host.sent[0].w, L"");
    }

    // The list's icon: the common-formula dialog for favourites, "更多..."
    // for the bought cloud indicators.
    std::vector<std::wstring> dialogs;
    // The hooks are shared beyond this menu, so they are copied, changed in one member and put
    // back at the end. The replacement writes to the local dialogs vector and must not outlive it.
    const KlineBlockHooks saved = kline_BlockHooks();
    KlineBlockHooks hooks = saved;
    hooks.show_CommonFormula = [&](const std::wstring& name) { dialogs.push_back(name); };
    set_KlineBlockHooks(hooks);
    list->set_Entries(0, {});
    menu->set_Rect(menu->get_Rect());
    host.sent.clear();
    // The list has no entries at this point, but its icon still has to be there to click.
    ASSERT_FALSE(list->icon_Rect().isEmpty());
    menu->on_LButtonUp(centre(list->icon_Rect()).x, centre(list->icon_Rect()).y);
    EXPECT_EQ(dialogs.size(), 1u);
    // For favourites the dialog answers the click, so no command may go to the host as well.
    EXPECT_TRUE(host.sent.empty());
    list->set_Entries(2, {});
    menu->set_Rect(menu->get_Rect());
    menu->on_LButtonUp(centre(list->icon_Rect()).x, centre(list->icon_Rect()).y);
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].l, L"更多...");
    set_KlineBlockHooks(saved);

    // Disabled, the menu takes no click.
    menu->enabled = false;
    // The same button sent its command at the start of the test, so the refusal comes from the
    // disabled state and not from a missed rectangle.
    EXPECT_FALSE(menu->on_LButtonUp(centre(explain->node_Rect()).x, centre(explain->node_Rect()).y));
}

TEST_F(MenuFixture, ValuesSelectItemsAndCaptionsOnEveryPaint) {
    auto menu = makeMenu(1);
    // The host's values change after the menu was built and nothing announces it. The captions can
    // only catch up because draw asks the host again.
    host.period = 7;
    host.panes = 3;
    host.main_index = L"BOLL";
    plat::Image image(1000, 300);
    plat::Canvas dc(image);
    menu->draw(&dc, {0, 0, 1000, 300});
    EXPECT_EQ(kmenuNamed(*menu, L"周期选择")->items().front()->get_Caption(), L"5分钟");
    EXPECT_EQ(kmenuNamed(*menu, L"副图数")->items().front()->get_Caption(), L"3副图");
    EXPECT_EQ(kmenuNamed(*menu, L"主图指标")->items().front()->get_Caption(), L"BOLL");
    // Without a K-line host the values are empty and captions stay.
    host.type = 8;
    // The period changes together with the host's type. If the menu still read it, the caption
    // would turn to that of period 1, so the unchanged "5分钟" shows that the value was not used.
    host.period = 1;
    menu->draw(&dc, {0, 0, 1000, 300});
    EXPECT_EQ(kmenuNamed(*menu, L"周期选择")->items().front()->get_Caption(), L"5分钟");
}

// ---- Index groups --------------------------------------------------------------

// A content without goods asks the web host nothing: neither the zero id
// nor the no-goods marker names goods.
TEST_F(MenuFixture, NoIndexGroupsAreAskedForNoGoods) {
    testkit::HttpServer server;
    // The map is empty, but that alone would only make an answer fail. The test demands more,
    // namely that no request arrives.
    std::map<std::uint32_t, testkit::IndexGroupsOfGoods> groups;
    testkit::IndexGroupRoutes routes(groups);
    routes.addRoutes(server);
    ASSERT_TRUE(server.start(0));
    quantcore::data::FormulaSettings settings;
    settings.index_service_address = server.baseUrl();
    quantcore::data::setFormulaSettings(settings);
    for (const std::uint32_t goods : {0u, 0xFFFFFFFFu}) EXPECT_EQ(kmenu_FetchAssociate(goods), "") << goods;
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(server.requests().empty()) << server.requests().front().path;
}

TEST_F(MenuFixture, IndexGroupsComeFromTheWebHostForTheCommodity) {
    testkit::HttpServer server;
    std::map<std::uint32_t, testkit::IndexGroupsOfGoods> groups;
    groups[600000] = testkit::IndexGroupRoutes::fromIndicators(600000, {"趋势A", "波段B", "量能C"});
    testkit::IndexGroupRoutes routes(groups);
    routes.addRoutes(server);
    ASSERT_TRUE(server.start(0));
    quantcore::data::FormulaSettings settings;
    settings.index_service_address = server.baseUrl();
    settings.index_service_host = "index.kmenu.test";
    // The settings are put in place before the menu exists, so its first request already goes to
    // the test server.
    quantcore::data::setFormulaSettings(settings);

    auto menu = makeMenu(1);
    menu->set_StockType(1);
    // The groups arrive asynchronously, so the test pumps until the host has been told once and
    // nothing is pending. Checking only one of the two could let it go on too early.
    ASSERT_TRUE(pump([&] { return host.groups_loaded == 1 && !menu->groups_Pending(); }));
    const auto& loaded = menu->groups();
    ASSERT_EQ(loaded.size(), 4u);
    // The best trade group goes first; names lose their padding and gain "(云)".
    EXPECT_EQ(loaded[0].index_group_name, L"最佳组合600000");
    EXPECT_EQ(loaded[1].index_group_name, L"提示组合600000");
    EXPECT_EQ(loaded[2].index_group_name, L"趋势组合600000");
    EXPECT_TRUE(loaded[3].is_TC);
    // Three indicators were supplied but this group holds two of them, so index 1 is 波段B. The
    // suffix is added on loading and is part of the name from then on.
    ASSERT_EQ(menu->get_GroupItems(L"最佳组合600000").size(), 2u);
    EXPECT_EQ(menu->get_GroupItems(L"最佳组合600000")[1].indexname, L"波段B(云)");
    EXPECT_TRUE(menu->get_GroupItems(L"没有").empty());
    const auto asked = server.requests();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back().path, "/IC_ToKMRJson/600000.json");
    // The request reaches the test server by its address while the Host header carries the
    // separately configured name.
    EXPECT_EQ(asked.back().headers.at("host"), "index.kmenu.test");

    // The best group follows the active tab.
    EXPECT_EQ(menu->get_BestGroupName(), L"");  // favourites active
    CQvMenu_Node* jungle = menu->find_Node(L"丛林战法");
    menu->on_LButtonUp(centre(jungle->node_Rect()).x, centre(jungle->node_Rect()).y);
    // The name depends on which tab is active, not on the order of the groups, so it changes with
    // each click although nothing is loaded again.
    EXPECT_EQ(menu->get_BestGroupName(), L"丛林组合600000");
    CQvMenu_Node* best = menu->find_Node(L"最佳");
    menu->on_LButtonUp(centre(best->node_Rect()).x, centre(best->node_Rect()).y);
    EXPECT_EQ(menu->get_BestGroupName(), L"最佳组合600000");
    // The list shows the groups without the TC flag.
    ASSERT_EQ(menu->find_ListNode()->entries().size(), 3u);
    EXPECT_EQ(menu->find_ListNode()->entries()[0].name, L"最佳组合600000");

    // Hovering a group arms its information page, which the web host serves.
    CQvMenu_Node* list = menu->find_ListNode();
    const plat::Rect item = list->items()[0]->rect;
    // Hovering is what builds the address, from the commodity and the id of the group under the
    // mouse.
    menu->on_MouseMove(centre(item).x, centre(item).y);
    const std::wstring url = list->info_Url();
    EXPECT_EQ(url, plat::text::fromUtf8(server.baseUrl()) + L"/kmrinner/kmrif/IndexGroupAlert?stockid=600000&groupid=T600000-1");
    // The route is called directly with the same path and query as the address above, which checks
    // that both sides agree on the parameter names.
    testkit::HttpRequest alert;
    alert.path = "/kmrinner/kmrif/IndexGroupAlert";
    alert.query = {{"stockid", "600000"}, {"groupid", "T600000-1"}};
    const testkit::HttpResponse page_answer = routes.alert(alert);
    EXPECT_EQ(page_answer.status, 200);
    EXPECT_NE(page_answer.body.find("最佳组合600000"), std::string::npos);
    // An id that belongs to another commodity does not match the stockid and must be refused, not
    // answered with some other group.
    alert.query["groupid"] = "T600001-1";
    EXPECT_EQ(routes.alert(alert).status, 404);
    // Moves the mouse outside the menu, so the hover does not carry over into the next part.
    menu->on_MouseMove(-1, -1);

    // Another commodity without groups (404): the old ones go, none come.
    host.commodity = 600001;
    menu->set_StockType(1);
    // Checked before pumping: the old groups have to go as soon as the reload starts, so that
    // those of the previous commodity are not shown while the answer is under way.
    EXPECT_TRUE(menu->groups().empty());
    // Waits on the pending state alone, because a 404 loads nothing and so does not raise
    // groups_loaded, which stays at 1.
    ASSERT_TRUE(pump([&] { return !menu->groups_Pending(); }));
    EXPECT_TRUE(menu->groups().empty());
    EXPECT_EQ(host.groups_loaded, 1);
    // Taken down from user to provider: first the menu, then the server it asks, then the shared
    // settings, which would otherwise still point at a stopped server.
    menu.reset();
    server.stop();
    quantcore::data::setFormulaSettings({});
}

TEST_F(MenuFixture, MalformedGroupDocumentsKeepTheGroupsBeforeTheFault) {
    auto menu = makeMenu(1);
    // Writes one valid group with a single indicator. Its name "X " ends in a space, so the result
    // "X(云)" shows that padding is removed before the suffix is added.
    auto group = [](const char* name, int type) {
        return std::string("{\"index_group_id\":\"g\",\"index_group_name\":\"") + name +
               "\",\"index_group_type\":" + std::to_string(type) +
               ",\"isValid\":1,\"items\":[{\"indexid\":1,\"indexname\":\"X \",\"indexclass\":0}]}";
    };
    struct Case {
        const char* label;
        std::string json;
        std::vector<std::wstring> names;
    };
    // The sections are read in the order TipIndexGroup, TradeIndexGroup, TC, and each type 1 trade
    // group is put in front. Reading a, b, c thus gives a, then b a, then c b a. With the trade
    // section missing, reading stops there and t is not reached. A group with a bad member is
    // dropped whole, so z does not appear.
    const Case cases[] = {
        {"two best trade groups come out reversed",
         "{\"stockid\":1,\"TipIndexGroup\":{\"groups\":[" + group("a", 3) + "]},\"TradeIndexGroup\":{\"groups\":[" +
             group("b", 1) + "," + group("c", 1) + "]},\"TC\":{\"groups\":[]}}",
         {L"c", L"b", L"a"}},
        {"a missing section ends the load",
         "{\"stockid\":1,\"TipIndexGroup\":{\"groups\":[" + group("a", 3) + "]},\"TC\":{\"groups\":[" + group("t", 1) + "]}}",
         {L"a"}},
        {"a bad member ends it",
         "{\"stockid\":1,\"TipIndexGroup\":{\"groups\":[" + group("a", 3) +
             ",{\"index_group_id\":\"g\",\"index_group_name\":\"z\",\"index_group_type\":1,\"isValid\":1,"
             "\"items\":[{\"indexid\":\"x\",\"indexname\":\"X\",\"indexclass\":0}]}]}}",
         {L"a"}},
        {"not a document", "{\"stockid\":", {}},
        {"no stock id", "{\"TipIndexGroup\":{\"groups\":[" + group("a", 3) + "]}}", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // One menu serves all cases, so each load must replace the groups of the case before. The
        // two that expect no names would otherwise still show a.
        menu->load_IndexGroup(c.json);
        std::vector<std::wstring> names;
        for (const auto& g : menu->groups()) names.push_back(g.index_group_name);
        EXPECT_EQ(names, c.names);
        if (!menu->groups().empty()) { EXPECT_EQ(menu->groups()[0].indexes[0].indexname, L"X(云)"); }
    }
}

// ---- New cloud indicators -------------------------------------------------------

TEST_F(MenuFixture, NewCloudIndicatorBlinksUntilSeenAndStaysSeenAfterARestart) {
    constexpr std::int64_t now = 1700000000;
    // Fixes the clock for both menus below, so an indicator's age does not depend on when the test
    // runs.
    CQvMenu_Component::set_NowSource([] { return now; });
    // Ages count against the limit of 259200 seconds: 100 is new, 400000 is old. 波段B, at 10
    // seconds, is new as well but comes from the second list.
    user_lists[1] = {{11, L"趋势A", now - 100}, {12, L"老指标", now - 400000}};
    user_lists[2] = {{21, L"波段B", now - 10}};

    // Follows the order the menu needs: rebuild the lists, click the tab so that the list shows
    // them, then read the items. The result is keyed by caption, so it does not check their order.
    auto showCloud = [](CQvMenu_Component& menu) {
        menu.update_UserIndex();
        CQvMenu_Node* tab = menu.find_Node(L"云指标");
        menu.on_LButtonUp(centre(tab->node_Rect()).x, centre(tab->node_Rect()).y);
        CQvMenu_Node* list = menu.find_ListNode();
        std::map<std::wstring, bool> blinking;
        for (const auto& item : list->items()) blinking[item->get_Caption()] = item->blinking;
        return blinking;
    };
    {
        // This menu lives only to the end of the block. The second block builds a new one, which
        // can know what was seen only from the file, and that stands for the restart.
        auto menu = makeMenu(1);
        const auto blinking = showCloud(*menu);
        // Kinds 1 and 2 show one merged list.
        EXPECT_EQ(blinking, (std::map<std::wstring, bool>{{L"趋势A(云)", true}, {L"老指标(云)", false}, {L"波段B(云)", true}}));
        CQvMenu_Node* list = menu->find_ListNode();
        const plat::Rect first = list->items()[0]->rect;
        ASSERT_FALSE(first.isEmpty());
        host.sent.clear();
        menu->on_LButtonUp(centre(first).x, centre(first).y);
        // A click on the entry does two things: it ends the blinking and still sends the
        // indicator's name.
        EXPECT_FALSE(list->items()[0]->blinking);
        ASSERT_EQ(host.sent.size(), 1u);
        EXPECT_EQ(host.sent[0].l, L"趋势A(云)");
        // The stored list for kind 1 also holds 老指标, which was not clicked but is too old to be
        // new. 波段B belongs to kind 2 and is absent. Each name ends with a comma, the last one too.
        EXPECT_EQ(list->seen_List(1), L"趋势A(云),老指标(云),");
    }
    // The seen list is in the GBK file now.
    std::ifstream in(kmenu_CloudIndexFile(), std::ios::binary);
    // Read as raw bytes, so the GBK text is compared unconverted. The extra parentheses round the
    // first iterator keep the statement from being parsed as a function declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(bytes.find(kmenuTestGbk(L"type1=趋势A(云),老指标(云),")), std::string::npos);
    EXPECT_NE(bytes.find("Flickering=0"), std::string::npos);
    {
        auto menu = makeMenu(1);
        const auto blinking = showCloud(*menu);
        // Only 波段B still blinks: it was neither clicked nor old, so nothing recorded it as seen.
        EXPECT_EQ(blinking, (std::map<std::wstring, bool>{{L"趋势A(云)", false}, {L"老指标(云)", false}, {L"波段B(云)", true}}));
    }
}

TEST_F(MenuFixture, NewMeansLessThanThreeDaysOld) {
    constexpr std::int64_t now = 1700000000;
    CQvMenu_Component::set_NowSource([] { return now; });
    // Probes the limit of 3 * 86400 = 259200 seconds from both sides: an age of 259199 is new,
    // 259200 is not. A time 50 seconds ahead gives a negative age and counts as new, while a time
    // of 0 is far too old.
    user_lists[1] = {{1, L"a", now - 259199}, {2, L"b", now - 259200}, {3, L"c", now + 50}, {4, L"d", 0}};
    auto menu = makeMenu(1);
    menu->update_UserIndex();
    struct Case {
        int kind;
        const wchar_t* name;
        bool fresh;
    };
    // c is in the first list but is asked for under kind 2, which works because kinds 1 and 2 are
    // merged. Kind 4 has no new indicators, and a name without its suffix matches nothing.
    for (const Case& c : {Case{1, L"a(云)", true}, Case{1, L"b(云)", false}, Case{2, L"c(云)", true},
                          Case{1, L"d(云)", false}, Case{4, L"a(云)", false}, Case{1, L"a", false}}) {
        SCOPED_TRACE(plat::text::toUtf8(c.name));
        EXPECT_EQ(menu->is_NewIndex(c.kind, c.name), c.fresh);
    }
    // Without a commodity the lists are not rebuilt.
    user_lists.clear();
    // The source lists were emptied just before, so a rebuild would lose a. That it is still new
    // shows that the old lists were kept.
    host.commodity = 0;
    menu->update_UserIndex();
    EXPECT_TRUE(menu->is_NewIndex(1, L"a(云)"));
}

TEST_F(MenuFixture, NoticesQueueAndShowOverTheirEntry) {
    constexpr std::int64_t now = 1700000000;
    CQvMenu_Component::set_NowSource([] { return now; });
    user_lists[1] = {{11, L"趋势A", now - 100}};
    auto menu = makeMenu(1);
    menu->update_UserIndex();
    CQvMenu_Node* tab = menu->find_Node(L"云指标");
    menu->on_LButtonUp(centre(tab->node_Rect()).x, centre(tab->node_Rect()).y);
    // Queued only, until the next 45435.
    menu->on_IndexNotice(1u | (1u << 16), L"趋势A(云)");
    // A notice must not open a bubble by itself. It waits in the queue until show_NextNotice takes
    // it.
    EXPECT_EQ(menu->notice_Window(), nullptr);
    EXPECT_EQ(menu->notices().size(), 1u);
    menu->show_NextNotice();
    ASSERT_NE(menu->notice_Window(), nullptr);
    EXPECT_EQ(menu->notice_Window()->text(), L"趋势A(云)");
    // Clicking the entry marks it seen and closes its bubble.
    const plat::Rect item = menu->find_ListNode()->items()[0]->rect;
    menu->on_LButtonUp(centre(item).x, centre(item).y);
    // The bubble belongs to the entry's new state, so it must not stay open once the entry has
    // been seen.
    EXPECT_EQ(menu->notice_Window(), nullptr);
    // A name not in the list waits; the next message drops it.
    menu->on_IndexNotice(1u, L"没有");
    EXPECT_EQ(menu->notices().size(), 1u);
    // A notice whose name is not in the list is taken off the queue without a bubble, so it cannot
    // block those behind it.
    menu->show_NextNotice();
    EXPECT_TRUE(menu->notices().empty());
    EXPECT_EQ(menu->notice_Window(), nullptr);

    // The data API's notice comes on its own thread: the page gets 45435 and
    // the lists are rebuilt on the UI thread.
    user_lists[2] = {{21, L"波段B", now - 5}};
    // The thread has ended before the test goes on, so what is left to do is waiting for the UI
    // thread, and it happens only when the messages are pumped.
    std::thread([this] { notice(1, 0); }).join();
    ASSERT_TRUE(pump([&] { return page.next_notices >= 1; }));
    // Kind 1 returns the merged list, 趋势A from the first and 波段B from the second, hence 2.
    EXPECT_EQ(menu->get_IndexNames(1).size(), 2u);
}

// ---- Pictures ------------------------------------------------------------------

TEST_F(MenuFixture, NodeIconNamesCannotLeaveThePictureFolder) {
    struct Case {
        const wchar_t* name;
        bool plain;
    };
    // Dots within a name are allowed, but a name that is nothing but "." or ".." is not. Both
    // slash forms, a colon and a line break are refused wherever they stand.
    for (const Case& c : {Case{L"解盘.png", true}, Case{L"a..b.png", true}, Case{L"", false}, Case{L".", false},
                          Case{L"..", false}, Case{L"../x.png", false}, Case{L"a/b.png", false},
                          Case{L"a\\b.png", false}, Case{L"c:x.png", false}, Case{L"a\nb", false}}) {
        SCOPED_TRACE(plat::text::toUtf8(c.name));
        EXPECT_EQ(kmenu_IsPlainPictureName(c.name), c.plain);
    }
    // A picture beside the folder is not reached through a node's name.
    plat::Image outside(20, 40);
    outside.fill(0xFFFFFF);
    // Saved one level above the picture folder, exactly where "../outside" would lead, so a name
    // that got through would find a real picture and give the node a width.
    ASSERT_TRUE(outside.save(home_.root() / "sys" / "outside.png"));
    for (const wchar_t* name : {L"../outside", L"解盘"}) {
        stMenuNode record{name, L"0", 0, kMenuPicture, 45449, {}};
        CQvMenu_Node node(nullptr);
        ASSERT_TRUE(node.init(record, &page));
        // The width comes from the picture, so it shows whether one was loaded. 解盘 is the
        // counter-check that ordinary names do load here. init succeeds in both cases, and a
        // refused name merely leaves the node without width.
        EXPECT_EQ(node.get_Width() > 0, std::wstring(name) == L"解盘") << plat::text::toUtf8(name);
    }
}

// ---- The pop-up menu -----------------------------------------------------------

TEST_F(MenuFixture, PopupMenuMeasuresAndDrawsItsItems) {
    EXPECT_FALSE(CQvPathMgr::g_bMenuExPopup);
    {
        // Constructing the menu raises the flag and destroying it lowers the flag, so the
        // enclosing block decides when the last check can hold.
        CK_PopupMenu menu;
        EXPECT_TRUE(CQvPathMgr::g_bMenuExPopup);
        const plat::FontMetrics tm = plat::fontMetrics(menu.font());
        KPopupMeasureItem m{L"周线图表"};
        menu.MeasureItem(m);
        // Each of the four Chinese characters counts as two average widths, plus 8 for the
        // margins. With an average width of 6 that is 48 + 8 = 56.
        EXPECT_EQ(m.itemWidth, 2 * 4 * tm.averageCharWidth + 8);
        EXPECT_EQ(m.itemHeight, tm.height + 14);
        KPopupMeasureItem none{nullptr};
        menu.MeasureItem(none);
        // A null caption measures as empty text, which leaves just the 8.
        EXPECT_EQ(none.itemWidth, 8);

        struct Case {
            const wchar_t* caption;
            unsigned state;
            plat::Color text;  // 0: no text
        };
        // The states have an order of precedence. Grey wins over selected, giving 0x7F7F7F, but
        // checked wins over grey and takes the highlight colour again. An item without a caption
        // stays plain even when selected.
        const Case cases[] = {
            {nullptr, ODS_SELECTED, 0},
            {L"日线", 0, IGetColor(L"K-CaiDanXiangWenBenSe")},
            {L"日线", ODS_SELECTED, 0xF99739},
            {L"日线", ODS_SELECTED | ODS_GRAYED, 0x7F7F7F},
            {L"日线", ODS_GRAYED | ODS_CHECKED, 0xF99739},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.state);
            plat::Image image(120, 26);
            // Black differs from the item's background, so a spot that DrawItem failed to paint
            // would show up.
            image.fill(0x000000);
            plat::Canvas dc(image);
            menu.DrawItem({&dc, {0, 0, 120, 26}, c.state, c.caption});
            std::set<plat::Color> colours;
            bool text_found = false;
            for (int y = 0; y < 26; ++y)
                for (int x = 0; x < 120; ++x) {
                    const plat::Color p = image.pixelColor(x, y);
                    colours.insert(p);
                    // Glyph edges are blended; their cores carry the colour.
                    if (c.text != 0 && kmenuTestNear(p, c.text)) text_found = true;
                }
            // One point near each end, away from the text: the background must cover the whole
            // width and stay the same in each state, selected included.
            EXPECT_EQ(image.pixelColor(2, 2), 0x392927u);
            EXPECT_EQ(image.pixelColor(115, 2), 0x392927u);
            // A single colour means that the background filled the whole image and nothing was
            // drawn on it.
            if (c.text == 0) EXPECT_EQ(colours.size(), 1u);
            else EXPECT_TRUE(text_found);
        }
        // The part after a tab starts at the next stop.
        plat::Image tabbed(300, 26);
        plat::Canvas dc(tabbed);
        menu.DrawItem({&dc, {0, 0, 300, 26}, 0, L"A\tB"});
        // The text starts at 10 and the first stop lies eight average widths further on. With an
        // average width of 6 that is 10 + 48 = 58.
        const int stop = 10 + 8 * tm.averageCharWidth;
        bool text_at_stop = false;
        // Searches a strip about one character wide from the stop on. With a width of 6 it covers
        // x from 58 to 65. A pixel that differs from the background is enough, blended edges
        // included.
        for (int y = 0; y < 26; ++y)
            for (int x = stop; x < stop + tm.averageCharWidth + 2; ++x) text_at_stop |= tabbed.pixelColor(x, y) != 0x392927u;
        EXPECT_TRUE(text_at_stop);
    }
    EXPECT_FALSE(CQvPathMgr::g_bMenuExPopup);
}

}  // namespace
}  // namespace kmenutest
