// The formula chooser: its condition rules without a window, then the
// dialog offscreen over the process-wide store.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "button_ex.h"
#include "evaldesk/chooser_rules.h"
#include "evaldesk/dialog_descriptions.h"
#include "evaldesk/param_dlg.h"
#include "evaldesk/sel_formula_exp_dlg.h"
#include "evaldesk/sele_fml_dlg.h"
#include "formula_store_reset.h"
#include "quantcore/language/compile.h"
#include "quantcore/store/formula.h"
#include "quantcore/store/formula_tree.h"
#include "quantcore/store/select_condition.h"
#include "test_app.h"
#include "testkit/support/test_environment.h"
#include "text_label.h"
#include "ui/application.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/edit.h"
#include "ui/controls/tree_view.h"
#include "ui/dialogs.h"

namespace fs = std::filesystem;

namespace {

// Checks the chooser's rules as plain functions: which choices make a condition, which comparisons
// need a second value, and which periods and trade signals a formula offers.
TEST(ChooserRules, ConditionChoices) {
    struct Case {
        const char* what;
        // In order: the compared line, the comparison, then a line index and a typed text for each
        // of the two values. An index of -1 means no line was picked and the text counts.
        evaldesk::ConditionChoice c;
        bool ok;
    } cases[] = {
        {"typed number", {0, 0, -1, L"20", -1, L""}, true},
        {"first value the compared line", {1, 0, 1, L"", -1, L""}, false},
        {"second value the compared line", {0, 3, -1, L"1", 0, L""}, false},
        {"holding with a line", {0, 6, 1, L"", -1, L"3"}, false},
        {"holding with a number", {0, 6, -1, L"5", -1, L"3"}, true},
        {"another line as first value", {0, 4, 1, L"", -1, L""}, true},
    };
    for (const Case& c : cases) {
        // A fresh target for each row, so nothing an earlier choice wrote can affect the next.
        st_conditon_param p;
        EXPECT_EQ(evaldesk::applyConditionChoice(c.c, p), c.ok) << c.what;
    }
    st_conditon_param p;
    ASSERT_TRUE(evaldesk::applyConditionChoice({2, 3, -1, L"20", 1, L""}, p));
    EXPECT_EQ(p.line_index, 2);
    EXPECT_EQ(p.compare_type, 3);
    EXPECT_FALSE(p.value1_is_line);
    EXPECT_EQ(p.value1, 20);
    EXPECT_TRUE(p.value2_is_line);
    EXPECT_EQ(p.value2, 1);

    EXPECT_EQ(evaldesk::chooserCaptionWord(8), L"指标条件");
    EXPECT_EQ(evaldesk::chooserCaptionWord(32), L"技术指标");
    EXPECT_FALSE(evaldesk::chooserPeriodFlag(32));
    // Comparisons 3 and 7 need a second value and 5 does not. The dialogs show or hide the second
    // box by comparison too.
    EXPECT_TRUE(evaldesk::comparisonTakesSecondValue(3));
    EXPECT_FALSE(evaldesk::comparisonTakesSecondValue(5));
    EXPECT_TRUE(evaldesk::comparisonTakesSecondValue(7));

    std::unique_ptr<CFormula> f(new_formula_of_kind(2));
    f->m_wReserved2 = 2;  // weekly bars excluded
    f->m_nPeriod = 3;
    int selected = -1;
    const auto periods = evaldesk::formulaPeriods(*f, &selected);
    ASSERT_EQ(periods.size(), 9u);
    EXPECT_EQ(periods[1], L"月线");
    // The selection is an index into the shortened list, not the stored period: with the weekly
    // entry left out, m_nPeriod 3 comes back as 2.
    EXPECT_EQ(selected, 2);
    f->m_strSource = L"ENTERLONG: CROSS(C,MA(C,5));\r\nEXITLONG: CROSS(MA(C,5),C);";
    int a = 0, b = 0, line = 0;
    ASSERT_EQ(complieFormula(f.get(), a, b, line), 0);
    // The entry for any signal comes first, followed by one for each of the two signals in the
    // source.
    EXPECT_EQ(evaldesk::tradeSignalEntries(*f), (std::vector<std::wstring>{L"任意交易信号", L"多头买入信号", L"多头卖出信号"}));
}

// Builds a system formula with one parameter N, set to 14, and adds it to the process-wide store.
// The formula is not deleted here; the returned pointer is for looking at it.
CFormula* addChoice(int kind, const std::wstring& name, const std::wstring& group, const std::wstring& source, bool mainChart = false) {
    CFormula* f = new_formula_of_kind(kind);
    f->set_name(name);
    f->SetGroup(group);
    f->m_bSystem = 1;
    f->m_strSource = source;
    f->m_wParamCount = 1;
    f->m_strParamName[0] = L"N";
    f->m_param[0] = {14, 2, 100, 1};
    f->m_fParamValue[0] = 14;
    f->m_strExtraText = L"计算Param#1日的强弱";
    // The cast holds only for kind 0, the indicators; for another kind the flag is ignored.
    if (kind == 0) static_cast<CIndicator*>(f)->m_nMainChart = mainChart;
    int a = 0, b = 0, line = 0;
    // Compiled after the parameter is set up, because the sources use N, and before the store gets
    // the formula.
    complieFormula(f, a, b, line);
    CFormulaTree::instance()->AddFormula(f);
    return f;
}

// Runs the dialogs over a store holding just two indicators: RSI with two lines, and MA, which is
// marked for the main chart. The store outlives each test, so it is emptied both before and after.
class Chooser : public ::testing::Test {
protected:
    void SetUp() override {
        evaldesk::test::app();
        testkit::copyFromTestBin("pixmaps");
        evaldesk::test::emptyFormulaStore();
        CFormulaTree* s = CFormulaTree::instance();
        s->AddGroupName(L"超买超卖", 0);
        s->AddGroupName(L"均线", 0);
        addChoice(0, L"RSI", L"超买超卖", L"RSI1:SMA(MAX(C-REF(C,1),0),N,1)/SMA(ABS(C-REF(C,1)),N,1)*100;\r\nRSI2:MA(RSI1,6);");
        addChoice(0, L"MA", L"均线", L"MA1:MA(C,N);", true);
        plat::setMessageBoxAnswerer([this](const plat::MessageBoxInfo& info) {
            boxes_.push_back(info.text);
            return plat::IDOK;
        });
    }
    void TearDown() override {
        plat::setMessageBoxAnswerer(nullptr);
        evaldesk::test::emptyFormulaStore();
    }
    // Presses and releases the left button at the control's centre, through the dialog's own
    // message handling, so a disabled control stays without effect. A null control fails the test,
    // but ASSERT_NE leaves only this helper and the caller runs on.
    static void click(plat::Window& dlg, const ui::CTalvorControlBase* c) {
        ASSERT_NE(c, nullptr);
        const plat::LParam at = plat::pointToLParam(c->rect.center());
        dlg.dispatch(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, at);
        dlg.dispatch(plat::WM_LBUTTONUP, 0, at);
    }
    // A template because the dialog and the page are different classes that both offer TreeWnd().
    // The result is 0 when the tree does not hold the formula.
    template <class Dialog>
    static plat::TreeItem itemOf(Dialog& dlg, const wchar_t* name) {
        return dlg.TreeWnd().FindFormulaItem(CFormulaTree::instance()->GetFoumulaByName(name));
    }
    std::vector<std::wstring> boxes_;
};

TEST_F(Chooser, ConditionOnAnIndicator) {
    select_stock_condition caller;
    CSeleFmlDlg dlg;
    dlg.set_typeTree(8, eTree_Chart_All);
    // The dialog gets a pointer to the caller's condition, which must outlive it and is read after
    // OK. The kind and the condition are both set before Create.
    dlg.set_Condition(&caller);
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(dlg.title, L"请选择指标-指标条件");
    ASSERT_NE(dlg.Panel(), nullptr);

    const plat::TreeItem rsi = itemOf(dlg, L"RSI");
    ASSERT_NE(rsi, 0u);
    // A group node: OK expands it and the dialog stays.
    const plat::TreeItem group = dlg.TreeWnd().Tree()->parentItem(rsi);
    dlg.TreeWnd().Tree()->choose(group);
    click(dlg, dlg.FindControl(plat::IDOK));
    EXPECT_TRUE(dlg.exists());
    // The result reads as cancelled until an OK is accepted, so this shows the click on the group
    // did not count.
    EXPECT_EQ(dlg.Result(), plat::IDCANCEL);

    dlg.TreeWnd().Tree()->choose(rsi);
    EXPECT_EQ(dlg.get_Formula(), CFormulaTree::instance()->GetFoumulaByName(L"RSI"));
    EXPECT_TRUE(dlg.Panel()->isVisible());
    EXPECT_EQ(dlg.Panel()->Entry(0)->text(), L"14");
    auto* line = dlg.Item<plat::ComboBox>(384);
    auto* compare = dlg.Item<plat::ComboBox>(385);
    auto* first = dlg.Item<plat::ComboBox>(386);
    auto* second = dlg.Item<plat::ComboBox>(387);
    // One entry for each line of the formula, RSI1 and RSI2.
    ASSERT_EQ(line->count(), 2);
    EXPECT_EQ(line->text(0), L"RSI1");
    EXPECT_EQ(compare->count(), 8);
    EXPECT_TRUE(compare->isVisible());
    EXPECT_EQ(dlg.Item<plat::ComboBox>(388)->count(), 10);

    // The same line as compared line and first value is refused.
    line->choose(0);
    compare->choose(0);
    first->choose(0);
    click(dlg, dlg.FindControl(plat::IDOK));
    ASSERT_FALSE(boxes_.empty());
    EXPECT_EQ(boxes_.back(), L"请设置合理的条件");

    // "介于" asks for the second value; typed numbers make the condition.
    compare->choose(3);
    EXPECT_TRUE(second->isVisible());
    first->setCurSel(-1);
    first->setWindowText(L"20");
    second->setWindowText(L"80");
    plat::Application::processEvents();
    ASSERT_TRUE(dlg.grab().save(fs::path(EVALDESK_SHOT_DIR) / "evaldesk_chooser.png"));
    click(dlg, dlg.FindControl(plat::IDOK));
    ASSERT_EQ(dlg.Result(), plat::IDOK) << (boxes_.empty() ? L"" : boxes_.back());
    // The accepted choice is written into the caller's object, together with the period and the
    // parameter value 14 from the panel.
    const st_conditon_param& p = caller.param();
    EXPECT_EQ(p.formula_name, L"RSI");
    EXPECT_EQ(p.compare_type, 3);
    EXPECT_EQ(p.value1, 20);
    EXPECT_EQ(p.value2, 80);
    EXPECT_EQ(p.period, 1);
    EXPECT_EQ(p.param_count, 1);
    EXPECT_EQ(p.params[0], 14);
    // The dialog also offers the same choice as a combined condition, with one member.
    EXPECT_EQ(dlg.get_CombineCondition()->get_count(), 1);
}

TEST_F(Chooser, ChartChoiceNeedsAFormulaAndTheMainChart) {
    CSeleFmlDlg dlg;
    dlg.set_typeTree(32, eTree_Chart_Main);
    ASSERT_TRUE(dlg.Create());
    EXPECT_FALSE(dlg.Item<plat::ComboBox>(388)->isVisible());
    click(dlg, dlg.FindControl(plat::IDOK));
    // With nothing chosen, the click must not even bring up a message.
    EXPECT_TRUE(boxes_.empty()) << "OK is disabled on the root";
    dlg.TreeWnd().Tree()->choose(itemOf(dlg, L"MA"));
    // The dialog keeps only the tree half.
    EXPECT_LT(dlg.clientRect().width(), ui::DluToPixelX(380) / 2 + 10);
    click(dlg, dlg.FindControl(plat::IDOK));
    EXPECT_EQ(dlg.Result(), plat::IDOK);

    CSeleFmlDlg sub;
    sub.set_typeTree(32, eTree_Chart_Main);
    ASSERT_TRUE(sub.Create());
    // RSI was added without the main chart flag, so its lookup gives 0 here, while MA was found in
    // the same kind of tree above.
    EXPECT_EQ(itemOf(sub, L"RSI"), 0u) << "the main chart's tree leaves sub-chart indicators out";
}

// The condition selection's page in a stacked dialog.
class ConditionPageHost : public CStackedDialog {
public:
    ConditionPageHost() : CStackedDialog(nullptr, evaldesk::IDD_FNC_PORT) {}
    // The cast holds because CreatePage makes no other class of page.
    CSelFormulaExpDlg* page() { return static_cast<CSelFormulaExpDlg*>(Page(CSelFormulaExpDlg::kExplorationTemplate)); }

protected:
    CStackedPage* CreatePage(unsigned) override {
        auto* p = new CSelFormulaExpDlg(this);
        // The kind is set before the page is handed back to the stacked dialog.
        p->set_typeTree(4);
        return p;
    }
    void OnPageChanged(unsigned, int) override {}
};

// Covers the page from its first formula to the condition it gives. The test selects nothing
// beforehand, so MA has to come from the page itself.
TEST_F(Chooser, ConditionPageStartsOnMaAndGivesACombinedCondition) {
    ConditionPageHost host;
    ASSERT_TRUE(host.Create());
    // The page is added under its template number before it is shown; page() looks it up by the
    // same number.
    host.AddPage(CSelFormulaExpDlg::kExplorationTemplate);
    host.SetPage(CSelFormulaExpDlg::kExplorationTemplate);
    CSelFormulaExpDlg* page = host.page();
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->get_Formula(), nullptr);
    EXPECT_EQ(page->get_Formula()->GetName(), L"MA");
    EXPECT_EQ(page->SelectionText(), L"选出技术指标数值满足下列条件的证券");
    EXPECT_FALSE(page->Item<plat::ComboBox>(388)->isEnabled());
    EXPECT_TRUE(page->Panel()->isVisible());
    // Loading the panel again (a spin button clamps its entry) leaves the formula's value.
    EXPECT_EQ(page->Panel()->Entry(0)->text(), L"14");
    EXPECT_EQ(page->get_Formula()->m_fParamValue[0], 14);

    auto* compare = page->Item<plat::ComboBox>(385);
    // The word between the two value boxes. It follows the comparison: 3 and 7 each have their own
    // text, and 0 takes one value, so the word is hidden.
    auto* word = page->Control<ui::CTalvorText>(378);
    compare->choose(3);
    EXPECT_EQ(word->text, L"到");
    EXPECT_TRUE(word->visible);
    compare->choose(7);
    EXPECT_EQ(word->text, L"周期后下破");
    compare->choose(0);
    EXPECT_FALSE(word->visible);
    // Typed text, not a list entry, so the first value becomes the number 10.
    page->Item<plat::ComboBox>(386)->setWindowText(L"10");
    plat::Application::processEvents();
    ASSERT_TRUE(host.grab().save(fs::path(EVALDESK_SHOT_DIR) / "evaldesk_condition_page.png"));

    select_stock_combine_condition* made = page->get_combine_condition();
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(made->get_count(), 1);
    // The result has two levels: the outer get picks a condition group, the inner one a single
    // condition in it.
    EXPECT_EQ(made->get(0)->get(0)->param().formula_name, L"MA");
    EXPECT_EQ(made->get(0)->get(0)->param().value1, 10);

    // A group is no condition.
    page->TreeWnd().Tree()->choose(page->TreeWnd().Tree()->parentItem(itemOf(*page, L"MA")));
    // Null is the answer when a group is selected, so callers have to check before using the
    // result.
    EXPECT_EQ(page->get_combine_condition(), nullptr);
    // Selecting by formula also works while a group is selected, and the page then reports the new
    // formula.
    page->select_formula(CFormulaTree::instance()->GetFoumulaByName(L"RSI"));
    EXPECT_EQ(page->get_Formula()->GetName(), L"RSI");
}

}  // namespace
