// The combination editor: conditions picked in the real chooser, groups
// and their windows, the name rules against the stored combinations and
// the formula tree, and the result for a new and a stored combination.
#include <filesystem>
#include <mutex>

#include <gtest/gtest.h>

#include "button_ex.h"
#include "dialog_clicks.h"
#include "evaldesk/condition_tree.h"
#include "evaldesk/runs/condition_edit_dlg.h"
#include "evaldesk/sele_fml_dlg.h"
#include "quantcore/store/formula.h"
#include "quantcore/store/formula_tree.h"
#include "run_world.h"
#include "test_app.h"
#include "testkit/support/test_environment.h"
#include "ui/application.h"
#include "ui/controls/edit.h"
#include "ui/controls/tree_view.h"
#include "ui/dialogs.h"

namespace fs = std::filesystem;
using namespace evaldesk::test;

namespace {

// Gives each test the formula tree's conditions, a temporary folder for the process-wide
// combination store and one stored combination, whose name the tests use for a clash and for
// editing.
class CombinationEditor : public ::testing::Test {
protected:
    void SetUp() override {
        evaldesk::test::app();
        testkit::copyFromTestBin("pixmaps");
        loadConditions();
        folder_ = testkit::testFolders().temp / "combinations";
        fs::create_directories(folder_);
        auto& store = select_stock_combine_condition_mgr::instance();
        store.set_path(folder_.wstring() + L"/");
        select_stock_combine_condition held;
        held.set_name(L"Volume组合");
        held.add(select_stock_condition_group());
        store.add(held);
        plat::setMessageBoxAnswerer([this](const plat::MessageBoxInfo& info) {
            std::lock_guard lock(mutex_);
            boxes_.push_back(info.text);
            // The low four bits of the type tell which buttons a box has. Questions are answered
            // with yes, so a deletion goes ahead; other boxes get OK.
            return (info.type & 0xF) == plat::MB_YESNO ? plat::IDYES : plat::IDOK;
        });
    }
    void TearDown() override {
        auto& store = select_stock_combine_condition_mgr::instance();
        // The store outlives the fixture, so the combination is removed while its folder still
        // exists; left behind, it would still be there when the next test adds the same name.
        if (auto* held = store.get(L"Volume组合")) store.remove(*held);
        plat::setMessageBoxAnswerer(nullptr);
        fs::remove_all(folder_);
    }
    std::wstring lastBox() {
        std::lock_guard lock(mutex_);
        return boxes_.empty() ? std::wstring() : boxes_.back();
    }
    // The chooser picks `formula` and accepts.
    static std::function<int(CFormulaDialogBase&)> choose(const wchar_t* formula) {
        // Stands in for running the chooser modally. It creates the real window, selects the
        // formula in its tree, reports the change by a direct call and accepts, so the editor
        // receives the result it would get from a user.
        return [formula](CFormulaDialogBase& d) {
            auto& chooser = static_cast<CSeleFmlDlg&>(d);
            if (!d.Create()) return plat::IDCANCEL;
            EXPECT_TRUE(chooser.TreeWnd().SelectFormula(CFormulaTree::instance()->GetFoumulaByName(formula)));
            chooser.OnChangedFormulaTree();
            chooser.OnBtnOK();
            return d.Result();
        };
    }
    void setName(CConditionEditDlg& dlg, const std::wstring& name) { dlg.Item<plat::Edit>(392)->setText(name); }

    fs::path folder_;
    std::mutex mutex_;
    std::vector<std::wstring> boxes_;
};

// Follows one user from the empty editor to an accepted combination. The steps build on each
// other: the selected group decides where a condition goes, and the names are tried only once both
// groups hold a condition.
TEST_F(CombinationEditor, NewCombinationOfTwoGroups) {
    CConditionEditDlg dlg;
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(dlg.Item<plat::Edit>(392)->text(), L"新组合条件");
    ASSERT_EQ(dlg.Edited().get_count(), 1) << "a new combination starts with one empty group";
    EXPECT_TRUE(dlg.Collapsed());
    EXPECT_FALSE(dlg.FindControl(440)->IsEnabled()) << "no change while a group is selected";
    // Accepting is refused while a group has no condition, before the name matters.
    click(dlg, dlg.FindControl(1));
    EXPECT_EQ(lastBox(), L"条件组下必须至少有一个条件");

    dlg.m_runDialog = choose(L"均线金叉");
    click(dlg, dlg.FindControl(441));
    ASSERT_EQ(dlg.Edited().get(0)->get_count(), 1);
    EXPECT_EQ(dlg.Edited().get(0)->get(0)->param().formula_name, L"均线金叉");
    click(dlg, dlg.FindControl(1035));  // "条件相或"
    EXPECT_FALSE(dlg.Edited().get(0)->is_and());

    const int collapsedHeight = dlg.windowRect().height();
    click(dlg, dlg.FindControl(443));
    EXPECT_FALSE(dlg.Collapsed());
    EXPECT_GT(dlg.windowRect().height(), collapsedHeight);
    dlg.Item<plat::Edit>(393)->setText(L"5");
    dlg.Item<plat::Edit>(394)->setText(L"2");
    // Button 445 answers the numbers 5 and 2 with an error box, while button 444 takes the same
    // two for a new group.
    click(dlg, dlg.FindControl(445));
    EXPECT_EQ(lastBox(), L"时间段设置错误");
    click(dlg, dlg.FindControl(444));  // a second group, 5 to 2 bars back
    ASSERT_EQ(dlg.Edited().get_count(), 2);
    EXPECT_EQ(dlg.Edited().get(1)->get_pre_begin_period(), 5);
    dlg.m_runDialog = choose(L"RSI超卖");
    click(dlg, dlg.FindControl(441));
    EXPECT_EQ(dlg.Edited().get(1)->get_count(), 1) << "the new condition goes to the selected group";
    click(dlg, dlg.FindControl(410));  // "条件组相或"
    // Redrawn and pumped first, so that the saved picture shows the state after the last click.
    dlg.invalidate(true);
    plat::Application::processEvents();
    ASSERT_TRUE(dlg.grab().save(fs::path(EVALDESK_SHOT_DIR) / "evaldesk_condition_edit.png"));

    // The accepted name must come last, because the refused ones expect that there is no result
    // yet. "volume组合" clashes with the stored name although the case differs, and "均线金叉" clashes
    // with a formula of the tree.
    struct NameCase {
        const wchar_t* name;
        bool accepted;
    } names[] = {
        {L"", false}, {L"volume组合", false}, {L"均线金叉", false}, {L"组合.", false}, {L"a/b", false},
        {L"  我的组合 ", true},
    };
    for (const NameCase& c : names) {
        setName(dlg, c.name);
        click(dlg, dlg.FindControl(1));
        if (c.accepted) {
            // For a new combination the result is the editor's own object, so it can be used only
            // as long as the dialog exists.
            ASSERT_EQ(dlg.Result(), &dlg.Edited());
        } else {
            EXPECT_EQ(lastBox(), L"名称不合法，请改名") << static_cast<int>(std::wstring(c.name).size());
            EXPECT_EQ(dlg.Result(), nullptr);
        }
    }
    // The blanks around the typed name are gone.
    EXPECT_EQ(dlg.Result()->get_name(), L"我的组合");
    EXPECT_FALSE(dlg.Result()->is_and());
}

// The edited object has the name that the fixture stored, so accepting it also shows that a
// combination may keep its name.
TEST_F(CombinationEditor, EditingAStoredCombination) {
    select_stock_combine_condition stored;
    stored.set_name(L"Volume组合");
    select_stock_condition_group group;
    group.set_pre_period_range(3, 1);
    for (const wchar_t* f : {L"均线金叉", L"RSI超卖"}) {
        st_conditon_param p;
        p.formula_name = f;
        select_stock_condition c;
        c.set_param(p);
        group.add(c);
    }
    stored.add(group);
    CConditionEditDlg dlg;
    // The dialog is given a pointer and later returns the same one; the combination is declared
    // before the dialog and therefore outlives it.
    dlg.SetCombineCondition(&stored);
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(dlg.Item<plat::Edit>(393)->text(), L"3");

    // The only group stays; its conditions go one by one after the question.
    plat::TreeView* tree = dlg.ConditionTree().Tree();
    click(dlg, dlg.FindControl(442));
    EXPECT_EQ(dlg.Edited().get_count(), 1);
    // Root, first group, first condition: with a condition selected instead of the group, the
    // delete button acts on that condition.
    tree->choose(tree->childItem(tree->childItem(plat::kTreeRoot)));
    EXPECT_TRUE(dlg.FindControl(440)->IsEnabled());
    click(dlg, dlg.FindControl(442));
    EXPECT_EQ(lastBox(), L"是否确认删除该条件");
    ASSERT_EQ(dlg.Edited().get(0)->get_count(), 1);
    EXPECT_EQ(dlg.Edited().get(0)->get(0)->param().formula_name, L"RSI超卖");

    click(dlg, dlg.FindControl(1));  // its own name is no clash
    // Accepting writes the edit back into the caller's object, which now has one condition instead
    // of two.
    EXPECT_EQ(dlg.Result(), &stored);
    EXPECT_EQ(stored.get(0)->get_count(), 1);
    EXPECT_EQ(stored.get_name(), L"Volume组合");
}

}  // namespace
