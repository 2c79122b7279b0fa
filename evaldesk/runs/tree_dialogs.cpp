/*
 * Fills the formula tree's hooks with functions that open the run dialogs modally, on a dialog
 * object that lives for that one call.
 */
#include "evaldesk/runs/tree_dialogs.h"

#include "evaldesk/formula_tree_wnd.h"
#include "evaldesk/runs/condition_edit_dlg.h"
#include "evaldesk/runs/trade_evaluate_dlg.h"
#include "quantcore/store/select_condition.h"
#include "ui/dialogs.h"

void RegisterFormulaTreeDialogs() {
    FormulaTreeHooks& hooks = CFmlTreeWnd::Hooks();
    hooks.tradeEvaluation = [](CFormula* formula) {
        CIndex_TradeEvaluateDlg wizard;
        wizard.m_pFormula = formula;
        wizard.DoModal();
    };
    hooks.combinationEditor = [](select_stock_combine_condition& combined) {
        CConditionEditDlg dlg;
        // Neither conditions nor a name means a new combination, which gets the result copied in
        // below; an existing one is handed to the editor itself.
        const bool existing = combined.get_count() > 0 || !combined.get_name().empty();
        if (existing) dlg.SetCombineCondition(&combined);
        if (dlg.DoModal() != plat::IDOK || !dlg.Result()) return false;
        if (!existing) combined.copy(*dlg.Result());
        return true;
    };
}
