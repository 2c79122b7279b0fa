/*
 * Wraps a CParamDlg in a dialog and makes its live edits revocable. SetFormula must come before
 * the dialog opens, since it takes the copy that Cancel writes back and OnInitDialog builds the
 * panel on that formula.
 */
#include "evaldesk/modify_params_dlg.h"

#include <algorithm>

#include "button_ex.h"
#include "evaldesk/callback_mgr.h"
#include "evaldesk/dialog_descriptions.h"
#include "evaldesk/param_dlg.h"
#include "quantcore/store/formula.h"

CModifyParamsDlg::CModifyParamsDlg(plat::Window* parent) : CFormulaDialogBase(evaldesk::IDD_MODIFY_PARAMS, parent) {}

CModifyParamsDlg::~CModifyParamsDlg() {
    // The panel goes before the dialog window that holds it.
    m_pPanel.reset();
    destroy();
}

// Saves the whole value array, not just the parameters in use; m_fSaved has 16 places, so the
// formula's array must not be longer.
void CModifyParamsDlg::SetFormula(CFormula* formula) {
    m_pFormula = formula;
    if (formula) std::copy(std::begin(formula->m_fParamValue), std::end(formula->m_fParamValue), m_fSaved.begin());
}

bool CModifyParamsDlg::OnInitDialog() {
    CFormulaDialogBase::OnInitDialog();
    if (m_pFormula) {
        title = L"调整指标参数: -- " + m_pFormula->GetName();
        setCaption(title);
    }
    for (int id : {plat::IDOK, plat::IDCANCEL, 1030, 1035})
        if (auto* b = Control<ui::CTalvorButtonEx>(id)) b->clickSignal.connect(this, &CModifyParamsDlg::OnClick);
    plat::Rect place;
    if (ui::CTalvorControlBase* frame = FindControl(389)) place = frame->rect;
    // A margin so that the texts do not touch the frame.
    place.left += 8;
    place.top += 8;
    const plat::Rect client = clientRect();
    // Keeps 37 pixels free below the panel for the dialog's buttons: with a client bottom of 300
    // the panel ends at 263 or higher.
    if (place.bottom > client.bottom - 37) place.bottom = client.bottom - 37;
    if (!m_pPanel) {
        m_pPanel = std::make_unique<CParamDlg>(m_pFormula);
        m_pPanel->Create(*this, place, 0);
    }
    m_pPanel->move(place, true);
    m_pPanel->show();
    // The dialog has its own buttons for both commands, so the panel's pair is hidden; the call
    // also lays the panel out at its new size.
    m_pPanel->ShowButtons(false, false);
    return true;
}

void CModifyParamsDlg::OnClick(ui::CEventObject* sender, ui::CTalvorArgs&) {
    if (sender == FindControl(plat::IDCANCEL)) {
        Cancel();
    } else if (sender == FindControl(plat::IDOK)) {
        if (!m_pPanel) return EndDialog(plat::IDOK);
        m_pPanel->ReadValues();
        if (m_pPanel->CheckEntries(true, true)) EndDialog(plat::IDOK);
    } else if (sender == FindControl(1035)) {
        if (!m_pPanel) return;
        m_pPanel->RestoreDefaults();
        // RestoreDefaults fills the entries; this carries the values on to the formula.
        m_pPanel->ApplyValues();
    } else if (sender == FindControl(1030)) {
        if (m_pPanel) m_pPanel->SetAsDefault();
    }
}

void CModifyParamsDlg::Cancel() {
    if (m_pFormula) {
        std::copy(m_fSaved.begin(), m_fSaved.end(), std::begin(m_pFormula->m_fParamValue));
        // Sends the same notice as ApplyValues, because the values have changed once more.
        CCallBackMgr::instance()->insert_CallBack(eCallBack_Params, m_pFormula->GetName(), m_pFormula->GetName());
    }
    EndDialog(plat::IDCANCEL);
}
