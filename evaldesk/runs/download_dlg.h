#pragma once
// CDownLoad_HisData: the modeless "历史数据下载" window, the entry to the
// condition selection. The user ticks blocks, picks a period, an
// ex-rights mode and optionally a start date, and downloads the bars of
// every stock of the ticked blocks on a worker (HistoryDownload) with
// progress, pause, continue and stop. At the end, or on "跳过", the window
// hides and opens the condition selection on the ticked blocks.
//
// One window per process (instance / destroyDialog). Every stop is
// interrupt-then-wait, so the worker has ended before the window changes.
//
// Threads: UI thread only; the worker reports by posted messages.

#include <atomic>
#include <cstdint>
#include <vector>

#include "evaldesk/dialog_base.h"
#include "evaldesk/runs/history_download.h"

namespace evaldesk {
class RunProgressBar;
}

class CDownLoad_HisData : public CFormulaDialogBase {
public:
    // The window, made hidden on first use.
    static CDownLoad_HisData* instance();
    static CDownLoad_HisData* existing() { return _instance; }
    static void destroyDialog();

    void stop_Thread();
    // Opens the condition selection on the ticked blocks and the mode.
    void exploration();

    void OnBtnDownLoad();
    void OnBtnPause();
    void OnBtnContinue();
    void OnClickRd(int id);
    void OnCheckTime();

    // For the window's owner and tests.
    const std::vector<std::uint32_t>& TickedBlocks() const { return m_vecBlocks; }
    const std::wstring& ProgressText() const { return m_strProgress; }
    evaldesk::RunProgressBar* Progress() const { return m_pProgress; }
    int Mode() const { return m_nMode; }

    plat::LResult handleMessage(plat::Message& m) override;
    ~CDownLoad_HisData() override;

protected:
    CDownLoad_HisData();
    bool OnInitDialog() override;
    std::unique_ptr<plat::Control> CreateNativeItem(int id) override;
    void onCancel() override { hide(); }

private:
    static CDownLoad_HisData* _instance;

    bool check_Data();
    void get_SelBlockId();
    // 0 downloading, 1 idle, 2 paused, 3 resumed.
    void change_stateButton(int state);
    void OnProgressText(std::uintptr_t kind, std::intptr_t lparam);
    void ShowText(const std::wstring& text);
    void Tell(const std::wstring& text);
    void OnClick(ui::CEventObject* sender, ui::CTalvorArgs&);
    void OnRadio(ui::CEventObject* sender, ui::CTalvorArgs&);

    std::vector<std::uint32_t> m_vecBlocks;
    int m_bDateRange = 0;
    int m_nMode = 0;
    std::int64_t m_tmBegin = 0, m_tmEnd = 0;
    std::wstring m_strProgress;
    bool m_bRunning = false;
    evaldesk::RunProgressBar* m_pProgress = nullptr;  // owned by the control tree
    std::atomic<std::uint64_t> m_hSelf{0};
    evaldesk::HistoryDownload m_run;
};
