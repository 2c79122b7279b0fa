/*
 * Exercises the editing model behind the favourite formula list without a dialog. Each
 * CommonFormulaList works on a CFavoriteFormulaMgr: edits are written through to the manager at
 * once, and a refused edit comes back as a message, with an empty string meaning no complaint.
 * Cancel therefore has to put back the names present at construction, while ok announces the
 * change through the callback manager.
 */
#include "evaldesk/common_formula_list.h"

#include <list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "evaldesk/callback_mgr.h"
#include "quantcore/store/favorite_formula.h"

namespace {

using Names = std::vector<std::wstring>;

// Copies the names, so a comparison shows the manager's own state and not the list's view of it.
Names favoritesOf(const CFavoriteFormulaMgr& mgr) {
    return {mgr.get_favorite_list().begin(), mgr.get_favorite_list().end()};
}

CFavoriteFormulaMgr managerWith(const Names& names) {
    CFavoriteFormulaMgr mgr;
    mgr.replace_favorite_list({names.begin(), names.end()});
    return mgr;
}

TEST(CommonFormulaList, EditsReachTheManagerAtOnce) {
    struct Case {
        const char* what;
        Names start;
        // Runs one edit and returns its message. Indexes are positions in the list, and -1 means
        // no selection.
        std::function<std::wstring(evaldesk::CommonFormulaList&)> action;
        std::wstring message;
        Names after;
    } cases[] = {
        {"add before the selection", {L"MA", L"KDJ"}, [](auto& l) { return l.add(L"RSI", 1); }, L"",
         {L"MA", L"RSI", L"KDJ"}},
        {"add without selection appends", {L"MA"}, [](auto& l) { return l.add(L"RSI", -1); }, L"", {L"MA", L"RSI"}},
        {"adding a favourite again changes nothing", {L"MA", L"KDJ"}, [](auto& l) { return l.add(L"KDJ", 0); }, L"",
         {L"MA", L"KDJ"}},
        {"nothing chosen in the tree", {L"MA"}, [](auto& l) { return l.add(L"", 0); },
         L"请指标树中选择要设为常用的指标！", {L"MA"}},
        {"delete several", {L"MA", L"KDJ", L"RSI"}, [](auto& l) { return l.remove({0, 2}); }, L"", {L"KDJ"}},
        {"delete nothing selected", {L"MA"}, [](auto& l) { return l.remove({}); }, L"请选择要删除的指标！", {L"MA"}},
        {"move down", {L"MA", L"KDJ", L"RSI"},
         [](auto& l) {
             // The index is passed by reference and follows the moved name: MA goes from 0 to 1,
             // so the selection stays on it.
             int s = 0;
             auto m = l.moveDown(s);
             EXPECT_EQ(s, 1);
             return m;
         },
         L"", {L"KDJ", L"MA", L"RSI"}},
        {"move up", {L"MA", L"KDJ", L"RSI"},
         [](auto& l) {
             int s = 2;
             auto m = l.moveUp(s);
             EXPECT_EQ(s, 1);
             return m;
         },
         L"", {L"MA", L"RSI", L"KDJ"}},
        {"move without selection", {L"MA"},
         [](auto& l) {
             int s = -1;
             return l.moveUp(s);
         },
         L"请选择要移动的指标！", {L"MA"}},
    };
    for (const Case& c : cases) {
        // A new manager for each case; the list edits it directly, so sharing one would carry
        // names over.
        CFavoriteFormulaMgr mgr = managerWith(c.start);
        evaldesk::CommonFormulaList list(mgr);
        EXPECT_EQ(c.action(list), c.message) << c.what;
        EXPECT_EQ(favoritesOf(mgr), c.after) << c.what;
        EXPECT_EQ(list.names(), c.after) << c.what;
    }
}

TEST(CommonFormulaList, LimitOfEight) {
    Names eight = {L"A", L"B", L"C", L"D", L"E", L"F", L"G", L"H"};
    CFavoriteFormulaMgr mgr = managerWith(eight);
    evaldesk::CommonFormulaList list(mgr);
    EXPECT_FALSE(list.canAdd());
    EXPECT_EQ(list.limitMessage(), evaldesk::CommonFormulaList::kFullMessage);
    // The ninth name is dropped: the size stays 8 until a removal makes room.
    list.add(L"I", -1);
    EXPECT_EQ(list.names().size(), 8u);
    list.remove({3});
    EXPECT_TRUE(list.canAdd());
    EXPECT_EQ(list.limitMessage(), L"");
    list.add(L"I", -1);
    EXPECT_EQ(list.names().back(), L"I");
}

TEST(CommonFormulaList, MoveButtonsAtTheEnds) {
    CFavoriteFormulaMgr mgr = managerWith({L"A", L"B", L"C"});
    evaldesk::CommonFormulaList list(mgr);
    EXPECT_FALSE(list.canMoveUp(0));
    EXPECT_TRUE(list.canMoveDown(0));
    EXPECT_TRUE(list.canMoveUp(2));
    EXPECT_FALSE(list.canMoveDown(2));
    int last = 2;
    // A move past the end changes neither the index nor the order.
    list.moveDown(last);
    EXPECT_EQ(last, 2);
    EXPECT_EQ(list.names(), (Names{L"A", L"B", L"C"}));
}

TEST(CommonFormulaList, CancelRestoresTheStartAndOkAnnounces) {
    CFavoriteFormulaMgr mgr = managerWith({L"A", L"B", L"C"});
    evaldesk::CommonFormulaList list(mgr);
    int s = 0;
    // The steps give B A C, then D B A C, then D A C, so cancel has a move, an insertion and a
    // removal to undo.
    list.moveDown(s);
    list.add(L"D", 0);
    list.remove({1});
    list.cancel();
    EXPECT_EQ(favoritesOf(mgr), (Names{L"A", L"B", L"C"}));

    std::vector<int> raised;
    auto conn = CCallBackMgr::instance()->attention_update(
        [&](int kinds, std::wstring, std::wstring) { raised.push_back(kinds); });
    evaldesk::CommonFormulaList unchanged(mgr);
    // ok raises a notice even with no edit made: 0x800 on top of the idle bit 1 gives 0x801.
    unchanged.ok();
    conn.disconnect();
    EXPECT_EQ(raised, std::vector<int>{0x801});
}

}  // namespace
