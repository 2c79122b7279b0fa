#pragma once
// The condition selection's worker: judges every candidate stock with the
// run condition on a std::jthread and reports by message only. Two ways to
// end it: the stop request (the "中止选股" button; seen before the next
// stock, reported as a stopped completion that still delivers the partial
// result) and the thread's interruption (closing; reported as interrupted,
// nothing delivered). A new run starts only after the previous worker ended.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "evaldesk/runs/run_worker.h"
#include "feedgate/api/chart_records.h"
#include "feedgate/api/enums.h"
#include "quantcore/store/select_condition.h"

namespace evaldesk {

struct SelectionRequest {
    std::vector<uint32_t> candidates;
    select_stock_combine_condition condition;  // the run's own copy
    eDividedInfo_T mode = DIVIDED_FORWARD;
    bool history = false;
    int64_t begin = 0;  // picked times, seconds
    int64_t end = 0;
};

class SelectionRun {
public:
    // Posts (message, wParam) to the dialog; lParam is always 0.
    using Notify = std::function<void(uint32_t message, uintptr_t wparam)>;
    using Bars = std::function<std::shared_ptr<stKchartFetchData>(unsigned id, eTimePeriod_T period,
                                                                   eDividedInfo_T mode, int64_t from, int64_t to)>;
    // Answers whether one stock is selected; made once per run on the worker.
    using Judge = std::function<bool(unsigned id, std::shared_ptr<const stKchartFetchData> bars)>;
    using JudgeMaker = std::function<Judge(const SelectionRequest& request, int64_t begin, int64_t end)>;

    // Empty bars and judge makers mean CKDataMgr and the success-rate engine
    // in selection mode.
    explicit SelectionRun(Notify notify, Bars bars = {}, JudgeMaker judge = {});
    // `bars`, or when it is empty the data store's bars (CKDataMgr): what
    // every run reads its stocks' history through.
    static Bars orStoreBars(Bars bars);
    ~SelectionRun();
    SelectionRun(const SelectionRun&) = delete;
    SelectionRun& operator=(const SelectionRun&) = delete;

    // Ends any earlier worker (interrupt and join) and starts a new run.
    void start(SelectionRequest request);
    // The stop button: the worker completes after the stocks it is judging
    // (one per lane), taking no other.
    void requestStop() { m_stop = true; }
    // Judges at once in later runs (at least 1; default 1).
    void setWorkers(int workers) { m_workers = workers < 1 ? 1 : workers; }
    int workers() const { return m_workers; }
    // Stocks each worker runs side by side as recurrence lanes in later runs
    // (at least 1). The engine's own judges run several in lanes by default; a
    // judge handed in runs one stock at a time, as it may block its thread.
    void setLanes(int lanes) { m_lanes = lanes < 1 ? 1 : lanes; }
    int lanes() const { return m_lanes; }
    // Closing: asks the worker to end without waiting.
    void interrupt();
    // Interrupts and waits until the worker has ended.
    void wait();

    int selectedCount() const { return m_selectedCount.load(); }
    int candidateCount() const { return m_candidateCount.load(); }
    std::vector<uint32_t> selected() const;
    // What the output block receives: the first 1000 selected, in order.
    std::vector<uint32_t> delivery() const;
    static constexpr size_t kMaxDelivered = 1000;

    // The range a run covers: with the history period both picked days from
    // 00:00 at UTC+8; without it 1996-01-01 00:00 local time to now.
    static std::pair<int64_t, int64_t> runRange(bool history, int64_t begin, int64_t end, int64_t now);
    // Progress texts: kind 0 started (candidate count), 1 running, 2
    // interrupted (the last result), 3 finished, 4 stopped.
    static std::wstring progressText(int kind, int selected, int candidates);

private:
    void work(std::stop_token token, const SelectionRequest& request, int workers, int lanes);

    Notify m_notify;
    Bars m_bars;
    JudgeMaker m_judge;
    int m_workers = 1;
    int m_lanes = 1;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_selectedCount{0};
    std::atomic<int> m_candidateCount{0};
    mutable std::mutex m_mutex;  // guards m_selected
    std::vector<uint32_t> m_selected;
    std::shared_ptr<const SelectionRequest> m_request;
    RunWorker m_worker;
};

}  // namespace evaldesk
