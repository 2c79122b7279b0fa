#pragma once
// CIndex_TradeEvaluateDlg: the back-test wizard "指标公式-交易测评". Five
// pages under one tab strip (entry condition, entry rules, trading manner,
// exit and stop rules, market model) collect one option record; "开始"
// checks the pages and runs the back-test over the listed commodities on
// a worker (EvaluateRun) with copies of the condition, formula and list
// taken then, its progress shown by a bar beside the buttons from the first
// start on; its end opens the result window on the results.
//
// Threads: UI thread only; the worker reports by a posted message.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "evaldesk/dialog_base.h"
#include "evaldesk/runs/evaluate_run.h"

class CFormula;
class CStackedPage;
class CEval_SelFormulaDlg;
class CEval_JCTJ;
class CEval_JYFS;
class CEval_PCTJ;
class CEval_SCMX;
namespace evaldesk {
class RunProgressBar;
}

class CIndex_TradeEvaluateDlg : public CFormulaDialogBase {
public:
    explicit CIndex_TradeEvaluateDlg(plat::Window* parent = nullptr);
    ~CIndex_TradeEvaluateDlg() override;

    CFormula* m_pFormula = nullptr;  // set by the opener; page 0's formula at the start
    _stEvaluate_Option m_option;

    void ShowPage(int tab);
    void OnBtnPrevious();
    void OnBtnNext();
    void OnBtnStart();
    void OnBtnClose();
    bool CheckParams();

    int CurrentTab() const;
    CStackedPage* Page(int tab) const;
    CEval_SelFormulaDlg* ConditionPage() const { return m_pPage0; }
    CEval_SCMX* MarketPage() const { return m_pPage4.get(); }
    const evaldesk::EvaluateRun& Run() const { return m_run; }
    const select_stock_combine_condition* Condition() const { return m_pCondition; }
    evaldesk::RunProgressBar* Progress() const { return m_pProgress; }

    // Runs the result window; a host or a test may run it otherwise.
    std::function<int(CFormulaDialogBase&)> m_runDialog;

    plat::LResult handleMessage(plat::Message& m) override;

protected:
    bool OnInitDialog() override;
    void onCancel() override { OnBtnClose(); }

private:
    void InitPages();
    void ReadCondition();
    void OnEvaluateDone();
    void OnClick(ui::CEventObject* sender, ui::CTalvorArgs&);

    std::unique_ptr<CEval_SelFormulaDlg> m_pPage0Owner;
    CEval_SelFormulaDlg* m_pPage0 = nullptr;
    std::unique_ptr<CEval_JCTJ> m_pPage1;
    std::unique_ptr<CEval_JYFS> m_pPage2;
    std::unique_ptr<CEval_PCTJ> m_pPage3;
    std::unique_ptr<CEval_SCMX> m_pPage4;
    std::vector<std::uint32_t> m_vecCommodities;
    const select_stock_combine_condition* m_pCondition = nullptr;  // page 0's, while the pages live
    select_stock_combine_condition m_runCondition;  // the copy the last start took
    evaldesk::RunProgressBar* m_pProgress = nullptr;  // owned by the window
    std::atomic<std::uint64_t> m_hSelf{0};
    evaldesk::EvaluateRun m_run;
};
