#pragma once
// The history-data download's worker: asks the bar manager for the bars of
// every stock of the ticked blocks, one stock after the other, waiting until
// each is ready, with pause, continue and stop. It reports by message only:
// UM_WORKER_PROGRESS with wParam 0 (lParam the stock count), 1 (one stock
// done), 2 (paused), 3 (interrupted), and UM_DOWNLOAD_FINISHED at the end.
// For wParam 1 to 3 the low 16 bits of lParam are the ten-thousandths done;
// for wParam 1 the bits above them are the stock's position in the list
// (stockAt finds its id), so ids of any size name the right stock.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "evaldesk/runs/run_worker.h"
#include "evaldesk/runs/selection_run.h"
#include "feedgate/api/enums.h"

namespace evaldesk {

inline constexpr uint32_t UM_DOWNLOAD_FINISHED = 1129;

struct DownloadRequest {
    std::vector<uint32_t> blocks;  // ticked, in list order
    eTimePeriod_T period = PERIOD_DAY;
    eDividedInfo_T mode = DIVIDED_NONE;
    bool dateRange = false;
    int64_t begin = 0;  // the begin picker's time, used with the date range
};

class HistoryDownload {
public:
    using Notify = std::function<void(uint32_t message, uintptr_t wparam, intptr_t lparam)>;
    // The member stocks of one block.
    using Members = std::function<std::vector<uint32_t>(uint32_t block)>;
    // Asks for `count` bars back from `end`; answers whether they are ready.
    struct Port {
        std::function<void(unsigned id, eTimePeriod_T, eDividedInfo_T, int64_t end, int count)> request;
        std::function<bool(unsigned id, eTimePeriod_T, eDividedInfo_T)> ready;
    };

    // Empty members and port mean the block store and CKDataMgr.
    explicit HistoryDownload(Notify notify, Members members = {}, Port port = {});
    ~HistoryDownload();
    HistoryDownload(const HistoryDownload&) = delete;
    HistoryDownload& operator=(const HistoryDownload&) = delete;

    // Ends any earlier worker (interrupt and join) and starts a download.
    void start(DownloadRequest request);
    // Interrupts and waits until the worker has ended; clears the pause.
    void stop();
    void setPaused(bool paused) { m_paused = paused; }
    bool paused() const { return m_paused.load(); }

    // The stock at a reported position, 0 when there is none (yet).
    uint32_t stockAt(int position) const;

    static constexpr int64_t kOpenEnd = 32535187200;  // 3001-01-01 00:00 at UTC+8
    // Bars asked per stock, counted back from the open end: one per day,
    // week, 30 days or 91 days (quarter) since begin, 50 years, 1500 minute
    // or hour bars; 0 for any other period (nothing is asked).
    static int fetchCount(eTimePeriod_T period, int64_t begin, int64_t now);
    // The default begin: 1996-01-01 00:00:01 local time.
    static int64_t defaultBegin();
    static intptr_t progressParam(int position, int done, int total);
    // The window's text for a progress message; `name` is the name of the
    // commodity of wParam 1 ("" when unknown: its id is shown instead).
    static std::wstring progressText(uintptr_t wparam, intptr_t lparam, uint32_t id, const std::wstring& name);

private:
    void work(std::stop_token token, const DownloadRequest& request);

    Notify m_notify;
    Members m_members;
    Port m_port;
    std::atomic<bool> m_paused{false};
    std::vector<uint32_t> m_stocks;  // written by the worker before it reports the count
    std::atomic<int> m_stockCount{0};
    RunWorker m_worker;
};

}  // namespace evaldesk
