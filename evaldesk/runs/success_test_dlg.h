#pragma once
// CSuccessTestDlg: the modeless "选股成功率测试" window. For the condition
// and candidates handed over by the condition selection it runs the
// success-rate test on a worker (SuccessTestRun) and shows a text report,
// a per-stock list (sortable, coloured, copyable, double click shows the
// stock) and the distribution chart (CExplChartCtrl). One per process,
// created hidden on first use.
//
// Threads: UI thread only; the worker reports by posted messages.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "evaldesk/dialog_base.h"
#include "evaldesk/runs/success_test_run.h"

class CExplChartCtrl;
class CTradeDetailDlg;
namespace evaldesk {
class RunProgressBar;
}

class CSuccessTestDlg : public CFormulaDialogBase {
public:
    // The window, made hidden on first use.
    static CSuccessTestDlg* instance();
    static CSuccessTestDlg* existing() { return s_pInstance; }
    // Interrupts and waits for the worker, then destroys the window.
    static void destroyDialog();

    void set_Stocks(const std::vector<unsigned int>& ids);
    void set_Mode(eDividedInfo_T mode) { m_eMode = mode; }
    void set_Condition(const select_stock_combine_condition& condition) { m_condition.copy(condition); }

    void OnBtnTest();
    void OnBtnClose();
    void OnBtnCopy();
    void OnBtnDetail();
    void OnClickRd1();
    void OnClickRd2();
    void ShowTab(int tab);
    void SortBy(int column);

    // For the window's owner and tests.
    const std::wstring& ReportText() const { return m_strReport; }
    const evaldesk::SuccessTestRun& Run() const { return m_run; }
    CExplChartCtrl* Chart() const;
    evaldesk::RunProgressBar* Progress() const { return m_pProgress; }
    // The record shown in a list row.
    const tagEXPL_RESULT* RowRecord(int row) const;
    // Runs the trade detail window; a test may run it otherwise.
    std::function<int(CFormulaDialogBase&)> m_runDialog;

    plat::LResult handleMessage(plat::Message& m) override;
    ~CSuccessTestDlg() override;

protected:
    CSuccessTestDlg();
    bool OnInitDialog() override;
    std::unique_ptr<plat::Control> CreateNativeItem(int id) override;
    void onCancel() override { OnBtnClose(); }

private:
    static CSuccessTestDlg* s_pInstance;

    bool ReadControls(_stParam& param);
    void FillRows();
    void OnTestDone();
    void EnableIdle(bool idle);
    void Tell(const std::wstring& text);
    void OnClick(ui::CEventObject* sender, ui::CTalvorArgs&);
    void OnRadio(ui::CEventObject* sender, ui::CTalvorArgs&);
    std::pair<std::wstring, std::wstring> CodeAndName(std::uint32_t id) const;

    eDividedInfo_T m_eMode = DIVIDED_FORWARD;
    select_stock_combine_condition m_condition;
    _stParam m_param;
    int m_nDirection = 0;
    std::wstring m_strReport;
    std::vector<int> m_rowOrder;  // record index of each list row
    evaldesk::RunProgressBar* m_pProgress = nullptr;  // owned by the control tree
    std::atomic<std::uint64_t> m_hSelf{0};
    evaldesk::SuccessTestRun m_run;
};
