#pragma once
// CEvaluate_ResultDlg: "系统交易评价", the outcome of a back-test: the
// summary and report texts, the trade list and the three charts of the
// overall result or of one tested commodity chosen in the entry list. A
// double click on a commodity asks the main window's view to show it.
// Modal; built from the copies the wizard hands over.
//
// Threads: UI thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "evaldesk/dialog_base.h"
#include "evaldesk/runs/trade_summary.h"
#include "quantcore/store/select_condition.h"

class CEvlChartCtrl;
class CRptEditCtrl;

class CEvaluate_ResultDlg : public CFormulaDialogBase {
public:
    explicit CEvaluate_ResultDlg(plat::Window* parent = nullptr);

    // Filled by the wizard before DoModal.
    std::vector<stTradeTestSummary> m_vecSummaries;
    std::vector<std::vector<stTradeTestResultDetail>> m_vecTrades;
    select_stock_combine_condition m_condition;

    void SelectEntry(int index);
    void ShowTabView();
    int ChosenRow() const { return m_nChosen; }
    const std::vector<stTradeTestResultDetail>& ShownTrades() const { return m_vecShown; }
    const std::wstring& SystemName() const { return m_strSystem; }
    CEvlChartCtrl* Chart() const;
    // The summary and report view, with the spans of the values it shows.
    CRptEditCtrl* Report() const;

    plat::LResult handleMessage(plat::Message& m) override;

protected:
    bool OnInitDialog() override;
    std::unique_ptr<plat::Control> CreateNativeItem(int id) override;

private:
    void LayoutViews();
    void FillTrades();
    int CurrentTab() const;
    std::pair<std::wstring, std::wstring> CodeAndName(std::uint32_t id) const;

    std::vector<stTradeTestResultDetail> m_vecShown;
    std::wstring m_strSystem;
    int m_nChosen = 0;
};
