#pragma once
// CSelFormulaExpDlg: the formula chooser as a page of a stacked dialog, the
// condition page of the condition selection and of the back-test wizard.
// It gives its choice as a combined condition (get_combine_condition).
//
// Threads: UI thread only.

#include "evaldesk/formula_chooser.h"
#include "evaldesk/stacked_dialog.h"

class CSelFormulaExpDlg : public CStackedPage {
public:
    static constexpr unsigned kPageTemplate = 2008;
    static constexpr unsigned kExplorationTemplate = 2025;

    // Template 2008; with a parent, the condition selection's template 2025.
    CSelFormulaExpDlg();
    explicit CSelFormulaExpDlg(plat::Window* parent);
    ~CSelFormulaExpDlg() override;

    void set_typeTree(unsigned short treeType) { m_chooser.SetTreeType(treeType, eTree_Chart_All); }
    void set_condition(select_stock_condition* condition) { m_chooser.SetCondition(condition); }
    void set_combine_condition(select_stock_combine_condition* combined) { m_chooser.SetCombineCondition(combined); }
    // Selects a formula (or, with a null formula, a combined condition) in the tree.
    void select_formula(CFormula* formula);
    void select_combine_condition(select_stock_combine_condition* combined);
    // The page's combined condition, or null when the choice is not a condition.
    select_stock_combine_condition* get_combine_condition();

    CFormula* get_Formula() const { return m_chooser.m_pFormula; }
    CFmlTreeWnd& TreeWnd() { return m_chooser.m_tree; }
    CParamDlg* Panel() const { return m_chooser.m_pPanel.get(); }
    std::wstring SelectionText() const;

    plat::LResult handleMessage(plat::Message& m) override;

protected:
    bool OnInitDialog() override;
    std::unique_ptr<plat::Control> CreateNativeItem(int id) override;

private:
    evaldesk::FormulaChooser m_chooser;
};
