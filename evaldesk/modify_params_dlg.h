#pragma once
// CModifyParamsDlg: "调整指标参数", the parameter panel for a chart's
// indicator: the values reach the formula (and the charts) as the user
// types; Cancel gives the values on entry back; restoring the defaults is
// a button.
//
// Threads: UI thread only.

#include <array>
#include <memory>

#include "evaldesk/dialog_base.h"

class CFormula;
class CParamDlg;

class CModifyParamsDlg : public CFormulaDialogBase {
public:
    explicit CModifyParamsDlg(plat::Window* parent = nullptr);
    ~CModifyParamsDlg() override;

    void SetFormula(CFormula* formula);
    CParamDlg* Panel() const { return m_pPanel.get(); }

protected:
    bool OnInitDialog() override;
    void onCancel() override { Cancel(); }

private:
    void OnClick(ui::CEventObject* sender, ui::CTalvorArgs&);
    void Cancel();

    std::unique_ptr<CParamDlg> m_pPanel;
    CFormula* m_pFormula = nullptr;
    std::array<float, 16> m_fSaved{};
};
