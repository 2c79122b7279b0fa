#include "k_formula_dialogs.h"

#include <string>

#include "chart/kline/kline_block_hooks.h"
#include "evaldesk/common_formula_dlg.h"
#include "evaldesk/formula_edit_dlg.h"
#include "evaldesk/input_dialogs.h"
#include "evaldesk/modify_params_dlg.h"
#include "quantcore/store/formula.h"
#include "quantcore/store/formula_tree.h"
#include "ui/dialogs.h"

namespace {

CFormulaDialogBase* g_chartFormulaDialog = nullptr;

// Runs a dialog modally and keeps it findable while it is shown.
int runChartFormulaDialog(CFormulaDialogBase& dialog) {
    g_chartFormulaDialog = &dialog;
    const int answer = dialog.DoModal();
    g_chartFormulaDialog = nullptr;
    return answer;
}

// A protected formula opens only for its password; a fully encrypted one never.
bool mayEditChartFormula(const CFormula& formula) {
    if (formula.is_full_crypt()) {
        plat::messageBox(0, L"完全加密公式", L"编辑公式", plat::MB_OK);
        return false;
    }
    if (!formula.is_need_password()) return true;
    CInputDlg ask(1);
    ask.SetCaption(L"请输入公式密码");
    ask.SetLabel(formula.GetName());
    if (runChartFormulaDialog(ask) != plat::IDOK) return false;
    if (formula.verify_password(ask.GetPassword())) return true;
    plat::messageBox(0, L"输入密码不正确!", L"编辑公式", plat::MB_OK);
    return false;
}

void editChartFormula(const std::wstring& name) {
    CFormulaTree* store = CFormulaTree::instance();
    CFormula* formula = store ? store->GetFoumulaByName(name) : nullptr;
    if (formula == nullptr || !mayEditChartFormula(*formula)) return;
    CFormulaEditDlg dialog;
    dialog.set_Formula(formula);
    // The editor itself tells the charts; the formula files are ours to
    // write, at its OK, so that a failed save keeps it open.
    dialog.m_saveStore = [store, formula] {
        if (formula->m_bSystem) store->m_bSysModified = 1;
        else store->m_bUserModified = 1;
        return store->Flash2File();
    };
    runChartFormulaDialog(dialog);
}

void editChartParams(const std::wstring& name) {
    CFormulaTree* store = CFormulaTree::instance();
    CFormula* formula = store ? store->GetFoumulaByName(name) : nullptr;
    if (formula == nullptr) return;
    CModifyParamsDlg dialog;
    dialog.SetFormula(formula);
    runChartFormulaDialog(dialog);
}

// The usage note of an indicator (45150, Alt+R): false when no formula has
// that name.
bool showChartFormulaNote(const std::wstring& name) {
    CFormulaTree* store = CFormulaTree::instance();
    const CFormula* formula = store ? store->GetFoumulaByName(name) : nullptr;
    if (formula == nullptr) return false;
    CInputTextsDlg dialog;
    dialog.SetNoteFormula(formula);
    runChartFormulaDialog(dialog);
    return true;
}

// The user's common formulas, opened on the indicator that could not be added.
void showChartCommonFormulas(const std::wstring& name) {
    CCommonFormulaDlg dialog(nullptr, name);
    runChartFormulaDialog(dialog);
}

}  // namespace

void register_ChartFormulaDialogs() {
    KlineBlockHooks hooks = kline_BlockHooks();
    hooks.show_FormulaNote = showChartFormulaNote;
    hooks.edit_Params = editChartParams;
    hooks.edit_Formula = editChartFormula;
    hooks.show_CommonFormula = showChartCommonFormulas;
    set_KlineBlockHooks(std::move(hooks));
}

CFormulaDialogBase* chart_FormulaDialog() { return g_chartFormulaDialog; }
