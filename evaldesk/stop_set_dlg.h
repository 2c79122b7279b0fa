#pragma once
// CStopSetDlg: "交易系统止损平仓条件", the stop and exit conditions a trading
// formula carries (its CStopSet): target profit, maximum loss, trailing
// fall and sideways exit, shown as percentages. Set m_pStopSet before
// DoModal; OK writes the record, Cancel leaves it alone.
//
// Threads: UI thread only.

#include "evaldesk/dialog_base.h"

class CStopSet;

class CStopSetDlg : public CFormulaDialogBase {
public:
    explicit CStopSetDlg(plat::Window* parent = nullptr);

    CStopSet* m_pStopSet = nullptr;
    int m_bSideways = 0, m_bMaxLoss = 0, m_bProfitTarget = 0, m_bTrailing = 0;
    float m_fProfitTarget = 0, m_fMaxLoss = 0;
    unsigned m_nTrailingBars = 0;
    float m_fTrailing = 0;
    unsigned m_nSidewaysBars = 0;
    float m_fSideways = 0;

    void OnBtnOK();
    plat::LResult handleMessage(plat::Message& m) override;

protected:
    bool OnInitDialog() override;

private:
    void OnClick(ui::CEventObject* sender, ui::CTalvorArgs&);
    // Reads the controls; false (after the range message) when one is outside its range.
    bool ReadControls();
};
