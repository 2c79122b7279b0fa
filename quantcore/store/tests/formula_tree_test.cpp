// The formula tree: ownership, names, ids, groups and listings.

#include "quantcore/store/formula_tree.h"

#include <gtest/gtest.h>

#include "store_fixture.h"

namespace {

// Returns a raw pointer because AddFormula takes ownership; a record not handed to a tree must be
// deleted by the caller. An id of 0 asks the tree for a number, while the default -1 is kept as it
// is.
CFormula* make(int kind, const std::wstring& name, const std::wstring& group = L"", int id = -1) {
    CFormula* f = new_formula_of_kind(kind);
    f->m_strName = name;
    f->m_strGroup = group;
    f->m_nID = id;
    return f;
}

// Counts destructions of records.
struct Counted : CIndicator {
    explicit Counted(int* deaths) : m_deaths(deaths) {}
    // The tree deletes through the base class, so this counts correctly thanks to the virtual
    // destructor.
    ~Counted() override { ++*m_deaths; }
    // Points at a counter of the test, which must outlive the record. The test declares it before
    // the tree for that reason.
    int* m_deaths;
};

}  // namespace

TEST(FormulaTree, AddReplacesAndRemoveHandsBack) {
    int deaths = 0;
    CFormulaTree tree;
    auto* first = new Counted(&deaths);
    first->m_strName = L"MA";
    tree.AddFormula(first);
    auto* second = new Counted(&deaths);
    second->m_strName = L"MA";
    tree.AddFormula(second);
    EXPECT_EQ(deaths, 1);  // the earlier record is destroyed
    EXPECT_EQ(tree.GetFoumulaByName(L"MA"), second);
    // Adding the held object again must not count as a replacement, or the tree would destroy the
    // very record it keeps.
    tree.AddFormula(second);  // the held object itself stays alive
    EXPECT_EQ(deaths, 1);

    // RemoveFormula passes ownership back without destroying, so second stays valid and can be
    // added again below.
    EXPECT_EQ(tree.RemoveFormula(second), 1);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(tree.GetFoumulaByName(L"MA"), nullptr);
    // A record that is not held, but whose name is, takes the held one out.
    tree.AddFormula(second);
    // This one lives on the stack, so the tree must not keep or delete it. It serves merely to
    // bring a matching name.
    Counted stranger(&deaths);
    stranger.m_strName = L"MA";
    // The held record, second, leaves the tree undestroyed, and the test still has its pointer.
    // The repeat finds no such name and returns 0.
    EXPECT_EQ(tree.RemoveFormula(&stranger), 1);
    EXPECT_EQ(tree.RemoveFormula(&stranger), 0);
    tree.AddFormula(second);
    // Removal by name does destroy the record, which brings the deaths to two: first and second.
    // The stranger dies later, at the end of the scope.
    EXPECT_TRUE(tree.remove_formula(L"MA"));
    EXPECT_FALSE(tree.remove_formula(L"MA"));
    EXPECT_EQ(deaths, 2);
}

TEST(FormulaTree, IdsNamesAndRename) {
    CFormulaTree tree;
    // Id 0 is replaced by the next number in order of adding, so B gets 1 and A gets 2 although A
    // sorts first. The given 17 is kept.
    tree.AddFormula(make(0, L"B", L"", 0));
    tree.AddFormula(make(0, L"A", L"", 0));
    tree.AddFormula(make(0, L"C", L"", 17));
    EXPECT_EQ(tree.GetFoumulaByName(L"B")->m_nID, 1);
    EXPECT_EQ(tree.GetFoumulaByName(L"A")->m_nID, 2);
    EXPECT_EQ(tree.GetFoumulaByID(17)->m_strName, L"C");
    EXPECT_EQ(tree.GetFoumulaByID(99), nullptr);
    EXPECT_EQ(tree.GetFoumulaByName(L"b"), nullptr);  // case-sensitive

    tree.rename_formula(L"A", L"C");  // taken: nothing moves
    EXPECT_EQ(tree.GetFoumulaByName(L"A")->m_nID, 2);
    // Renaming moves the key under which the tree finds the record. The record's own name field
    // still says A, so the caller has to set it.
    tree.rename_formula(L"A", L"D");
    EXPECT_EQ(tree.GetFoumulaByName(L"D")->m_nID, 2);
    EXPECT_EQ(tree.GetFoumulaByName(L"D")->m_strName, L"A");  // the caller renames the record

    CFormulaTree loaded;
    loaded.AddFormula(make(1, L"Y"));
    loaded.AddFormula(make(1, L"X"));
    // Both records carry -1. The search goes in name order and not in order of adding, so X is
    // found before Y.
    EXPECT_EQ(loaded.GetFoumulaByID(-1)->m_strName, L"X");  // first in name order
}

TEST(FormulaTree, Listings) {
    CFormulaTree tree;
    tree.AddFormula(make(0, L"MA", L"趋势型"));
    tree.AddFormula(make(0, L"KDJ", L"超买超卖型"));
    tree.AddFormula(make(2, L"SYS", L"趋势型"));
    CFormula* cloud = make(0, L"云(云)", L"趋势型");
    cloud->set_cloud(true);
    tree.AddFormula(cloud);
    std::vector<CFormula*> out;
    tree.get_formula(out);
    // The plain listing covers all kinds and includes the cloud record, sorted by name: KDJ comes
    // before MA and SYS.
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0]->m_strName, L"KDJ");
    out.clear();
    tree.get_formula(FORMULA_INDICATOR, out, false);
    EXPECT_EQ(out.size(), 2u);
    // With true the listing picks the cloud records instead of adding them to the ordinary ones:
    // two were there already and one is appended.
    tree.get_formula(FORMULA_INDICATOR, out, true);  // appends
    EXPECT_EQ(out.size(), 3u);
    out.clear();
    tree.get_formula(FORMULA_INDICATOR, L"趋势型", out, false);
    // Three records carry this group name, but SYS is of another kind and the cloud one is
    // filtered out, which leaves MA.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]->m_strName, L"MA");
    tree.clear();
    EXPECT_FALSE(tree.is_exist_formula(L"MA"));
}

TEST(FormulaTree, Groups) {
    CFormulaTree tree;
    EXPECT_EQ(tree.get_formula_type(FORMULA_CANDLES_FORM).name, L"五彩K线");
    // An unknown kind gives a reference to an empty entry with type -1, so callers can read it
    // without a check.
    const st_formula_type& none = tree.get_formula_type(static_cast<enum_formula_type>(7));
    EXPECT_EQ(none.type, -1);
    EXPECT_TRUE(none.name.empty());
    EXPECT_TRUE(none.groups.empty());

    tree.AddGroupName(L"G", 0);
    tree.AddGroupName(L"G", 0);
    tree.AddGroupName(L"H", 9);  // unknown kind: nothing
    // Adding G twice makes one group; the other one counted was there from the start. Removing the
    // renamed group below brings the number back to 1.
    EXPECT_EQ(tree.get_formula_type(FORMULA_INDICATOR).groups.size(), 2u);
    tree.RenameGroup(L"G", L"K", 0);
    EXPECT_TRUE(tree.is_exist_group(0, L"K"));
    EXPECT_FALSE(tree.is_exist_group(0, L"G"));
    EXPECT_EQ(tree.RemoveGroup(0, L"K"), 1);
    EXPECT_EQ(tree.get_formula_type(FORMULA_INDICATOR).groups.size(), 1u);
    EXPECT_EQ(tree.RemoveGroup(0, L"Z"), 0);
    EXPECT_EQ(tree.RemoveGroup(9, L"K"), 0);
}

TEST(FormulaTree, RightsAndTimeText) {
    CIndicator f;
    // The answer turns to 0 when a record has compiled code but no source. Without code, or once
    // the source is there, it is 1.
    EXPECT_EQ(CheckFmlRight(&f), 1);
    tagCODE code{1, 2};
    f.EncodeCode(&code, 1);
    EXPECT_EQ(CheckFmlRight(&f), 0);
    f.m_strSource = L"X:C;";
    EXPECT_EQ(CheckFmlRight(&f), 1);
    EXPECT_EQ(EditFormula(&f, 1, 2, 3), 0);
    // This is midnight in China time. In UTC the date would still be 2025/12/31, so the zone
    // matters.
    EXPECT_EQ(FormatModifyTime(1767196800), L"2026/01/01修改或导入");  // TZ=CST-8
}

TEST(FormulaTree, OwnerThreadDispatch) {
    CFormulaTree tree;
    std::vector<std::function<void()>> queued;
    // The vector stands in for the owner's message queue: work from other threads waits in it
    // until the test runs it.
    tree.set_owner_dispatcher([&](std::function<void()> fn) { queued.push_back(std::move(fn)); });
    bool ran = false;
    tree.run_on_owner([&] { ran = true; });
    EXPECT_TRUE(ran);  // on the owner thread it runs at once
    // The join makes reading queued from this thread free of a race. The posted function holds a
    // reference to the tree, which must live until it has run.
    std::thread([&] { tree.run_on_owner([&] { tree.AddFormula(make(0, L"CLOUD")); }); }).join();
    // Until the owner runs the posted function, the tree is unchanged.
    EXPECT_FALSE(tree.is_exist_formula(L"CLOUD"));
    ASSERT_EQ(queued.size(), 1u);
    queued[0]();
    EXPECT_TRUE(tree.is_exist_formula(L"CLOUD"));
}
