#pragma once
// CExplorationDlg: the modeless "条件选股" window. The user collects
// conditions from the chooser page (joined by AND or OR), picks the blocks
// to search and the block that receives the result, optionally a history
// period, and runs the selection on a worker (SelectionRun). The result
// goes to the exploration signal (CCallBackMgr::send) with the output
// block and at most the first 1000 selected ids.
//
// One instance per process (createDialog / destroyDialog / instance).
// After the stop button the window looks idle at once, but the run, range
// and test buttons stay disabled until the worker has ended, so no second
// worker or range change overlaps the first.
//
// Threads: UI thread only; the worker reports by posted messages.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "evaldesk/runs/selection_run.h"
#include "evaldesk/stacked_dialog.h"

class CFormula;
class CSelFormulaExpDlg;
namespace evaldesk {
class RunProgressBar;
}

class CExplorationDlg : public CStackedDialog {
public:
    static constexpr unsigned kPageId = 2025;

    // Makes the one instance (shown) or, when it exists, refreshes the
    // page's formula tree (the caller shows the window).
    static CExplorationDlg* createDialog();
    // Interrupts and waits for the worker, then destroys the instance.
    static void destroyDialog();
    static CExplorationDlg* instance() { return _instance; }

    // Interrupts the worker and waits until it has ended.
    void wait_thread();
    // The range (block ids) and the ex-rights mode of later runs and tests.
    void set_(std::vector<unsigned long>& blocks, eDividedInfo_T mode);
    void set_Formula(CFormula* formula);
    void set_combineCondition(select_stock_combine_condition* combined);
    void load_Formula();

    // Button handlers (also reached by clicks on the skinned buttons).
    void OnExecute();
    void OnBtnAddCondition();
    void OnBtnDelCondition();
    void OnBtnSaveCondition();
    void OnBtnChangeBlock();
    void OnBtnSelectBlock();
    void OnBtnSuccessTest();
    void OnBtnCancel();
    void OnClickRd1();
    void OnClickRd2();
    void OnCheckTime();
    // Shows a block's name as the output block and keeps its id (-1: nothing).
    void display_Block(std::uint32_t id);

    // State for the window's owner and for tests.
    CSelFormulaExpDlg* page() const { return m_pPage; }
    const std::wstring& ProgressText() const { return m_strProgress; }
    const std::vector<std::uint32_t>& Range() const { return m_vecRange; }
    const std::vector<std::uint32_t>& Candidates() const { return m_vecCandidates; }
    std::vector<std::uint32_t> Selected() const { return m_run.selected(); }
    const select_stock_combine_condition& EditedCondition() const { return m_condition; }
    std::uint32_t OutputBlock() const { return m_nOutputBlock; }
    int ListWidth() const { return m_nMaxWidth; }
    bool WorkerBusy() const { return m_bBusy; }
    // Stocks judged at once from the next run on (the machine's cores unless set).
    void SetWorkers(int workers) { m_run.setWorkers(workers); }
    int Workers() const { return m_run.workers(); }
    // Stocks each worker judges side by side in lanes from the next run on
    // (several unless set); with 1, a worker judges one stock at a time.
    void SetLanes(int lanes) { m_run.setLanes(lanes); }
    int Lanes() const { return m_run.lanes(); }
    evaldesk::RunProgressBar* Progress() const { return m_pProgress; }

    // Runs a prepared modal dialog (range, output block, name) and gives its
    // result; a host or a test may run it otherwise.
    std::function<int(CFormulaDialogBase&)> m_runDialog;

    plat::LResult handleMessage(plat::Message& m) override;

    ~CExplorationDlg() override;

protected:
    CExplorationDlg();
    bool OnInitDialog() override;
    CStackedPage* CreatePage(unsigned pageId) override;
    void OnPageChanged(unsigned, int) override {}
    std::unique_ptr<plat::Control> CreateNativeItem(int id) override;
    void onCancel() override { OnBtnCancel(); }

private:
    static CExplorationDlg* _instance;

    bool UpdateData();
    void ShowRange();
    void get_StockIdsByBlockId();
    bool check_ExpData();
    void change_stateControl(bool running);
    void ApplyAndOr();
    void UpdateListWidth(const std::wstring& text, bool added);
    void ShowProgressText();
    void Tell(const std::wstring& text);
    int RunDialog(CFormulaDialogBase& dlg);
    void OnProcessText(std::uintptr_t kind);
    void OnThreadDone(std::uintptr_t stopped);
    void OnClick(ui::CEventObject* sender, ui::CTalvorArgs&);
    void OnRadio(ui::CEventObject* sender, ui::CTalvorArgs&);

    std::int64_t m_tmBegin = 0, m_tmEnd = 0;
    int m_bHistory = 0;
    int m_nAndOr = 0;
    int m_nMaxWidth = 0;
    std::uint32_t m_nOutputBlock = 0;
    eDividedInfo_T m_eMode = DIVIDED_FORWARD;
    std::wstring m_strProgress;
    std::vector<std::uint32_t> m_vecRange;
    std::vector<std::uint32_t> m_vecCandidates;
    select_stock_combine_condition m_condition;
    select_stock_combine_condition m_runCondition;
    bool m_bBusy = false;  // a worker has not reported its end yet
    CSelFormulaExpDlg* m_pPage = nullptr;  // owned by the page list
    evaldesk::RunProgressBar* m_pProgress = nullptr;  // owned by the control tree
    std::atomic<std::uint64_t> m_hSelf{0};  // the window, for the worker's posts
    evaldesk::SelectionRun m_run;
};
