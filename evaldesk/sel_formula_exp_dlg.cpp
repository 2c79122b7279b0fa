/*
 * Hosts the formula chooser in a dialog page: selections made by code and window messages are
 * passed to it, and its choice is given back as a combined condition.
 */
#include "evaldesk/sel_formula_exp_dlg.h"

#include "evaldesk/param_dlg.h"
#include "quantcore/store/formula.h"
#include "text_label.h"
#include "ui/controls/tree_view.h"

CSelFormulaExpDlg::CSelFormulaExpDlg() : CStackedPage(kPageTemplate, nullptr), m_chooser(*this, true) {}

CSelFormulaExpDlg::CSelFormulaExpDlg(plat::Window* parent)
    : CStackedPage(kExplorationTemplate, parent), m_chooser(*this, true) {}

CSelFormulaExpDlg::~CSelFormulaExpDlg() {
    // The parameter panel is released while the page's window still exists.
    m_chooser.m_pPanel.reset();
    destroy();
}

bool CSelFormulaExpDlg::OnInitDialog() {
    CStackedPage::OnInitDialog();
    m_chooser.Init();
    return true;
}

void CSelFormulaExpDlg::select_formula(CFormula* formula) {
    // The change handler runs only after the tree has found the formula, so one that is not found
    // triggers no update.
    if (formula && m_chooser.m_tree.SelectFormula(formula)) m_chooser.OnChangedFormulaTree();
}

void CSelFormulaExpDlg::select_combine_condition(select_stock_combine_condition* combined) {
    if (combined && m_chooser.m_tree.SelectCombineConditionByName(combined->get_name())) m_chooser.OnChangedFormulaTree();
}

select_stock_combine_condition* CSelFormulaExpDlg::get_combine_condition() {
    // The pointer leads into this page's chooser and ends with the page.
    return m_chooser.UpdateCombineCondition() ? &m_chooser.m_combine : nullptr;
}

std::wstring CSelFormulaExpDlg::SelectionText() const {
    const auto* text = Control<ui::CTalvorText>(373);
    return text ? text->text : std::wstring();
}

plat::LResult CSelFormulaExpDlg::handleMessage(plat::Message& m) {
    // The window can go before the object does, so the panel is released here as well; a second
    // reset does nothing.
    if (m.id == plat::WM_DESTROY) m_chooser.m_pPanel.reset();
    std::intptr_t result = 0;
    if (m_chooser.HandleMessage(m.id, m.wparam, m.lparam, result)) return result;
    return CStackedPage::handleMessage(m);
}

std::unique_ptr<plat::Control> CSelFormulaExpDlg::CreateNativeItem(int id) {
    // The tree follows the mouse during a drag.
    if (id == 383) return std::make_unique<evaldesk::FormulaTreeView>(m_chooser.m_tree);
    return nullptr;
}
