#pragma once
// CTradeDetailDlg: "交易详情报告", one stock's entries of the success test,
// one row each (signal and entry dates, prices and profits, coloured by
// success), with the stock's result line above the list.
//
// Threads: UI thread only.

#include <vector>

#include "evaldesk/dialog_base.h"
#include "quantcore/store/backtest/success_records.h"

class CTradeDetailDlg : public CFormulaDialogBase {
public:
    explicit CTradeDetailDlg(plat::Window* parent = nullptr);
    // Nothing for an empty list.
    void SetDetails(const std::vector<tagEXPL_ENTER_DETAIL>& details, int commodityId);
    bool m_bSuccessTest = false;
    const tagEXPL_RESULT* m_pResult = nullptr;
    const std::wstring& Summary() const { return m_strSummary; }

    plat::LResult handleMessage(plat::Message& m) override;

protected:
    bool OnInitDialog() override;

private:
    void Fill();
    std::wstring m_strSummary;
    std::vector<tagEXPL_ENTER_DETAIL> m_details;
    int m_nCommodityId = 0;
};
