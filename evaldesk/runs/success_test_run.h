#pragma once
// The success-rate test's worker and the records it fills: one record and
// one list of entry details per candidate, in candidate order. The worker
// tests the stocks on one or more threads (setWorkers), posts UM_TEST_STEP
// per stock and UM_WORKER_PROGRESS at the end; an
// interrupted worker ends without a message. The window reads the records
// only while no worker runs; a new test or new candidates first end the
// previous worker.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "evaldesk/runs/run_worker.h"
#include "evaldesk/runs/selection_run.h"
#include "evaldesk/runs/success_report.h"
#include "quantcore/store/backtest/success_records.h"

namespace evaldesk {

struct SuccessTestRequest {
    select_stock_combine_condition condition;  // the test's own copy
    _stParam param;
    eDividedInfo_T mode = DIVIDED_FORWARD;
};

class SuccessTestRun {
public:
    using Notify = SelectionRun::Notify;
    using Bars = SelectionRun::Bars;
    // Tests one stock; true when the run gave a result, written to the
    // record and the detail list. Made once per worker.
    using Tester = std::function<bool(unsigned id, const stKchartFetchData& bars, tagEXPL_RESULT& record,
                                      std::vector<tagEXPL_ENTER_DETAIL>& details)>;
    using TesterMaker = std::function<Tester(const SuccessTestRequest& request)>;

    explicit SuccessTestRun(Notify notify, Bars bars = {}, TesterMaker tester = {});
    ~SuccessTestRun();
    SuccessTestRun(const SuccessTestRun&) = delete;
    SuccessTestRun& operator=(const SuccessTestRun&) = delete;

    // Hands over the candidates. The same stocks in the same order keep the
    // last results (false); others get zeroed records and empty details (true).
    bool setStocks(const std::vector<uint32_t>& ids);
    // Ends any earlier worker and tests every candidate.
    void start(SuccessTestRequest request);
    void interrupt() { m_worker.requestStop(); }
    void wait();
    bool running() const { return m_running.load(); }
    // Stocks tested at once in later runs (at least 1; default 1), each
    // worker with its own tester; the records are the same whatever the number.
    void setWorkers(int workers) { m_workers = workers < 1 ? 1 : workers; }
    int workers() const { return m_workers; }
    // Stocks each worker runs side by side as recurrence lanes in later runs
    // (at least 1). The engine's own testers run several in lanes by default; a
    // tester handed in runs one stock at a time, as it may block its thread.
    void setLanes(int lanes) { m_lanes = lanes < 1 ? 1 : lanes; }
    int lanes() const { return m_lanes; }

    const std::vector<uint32_t>& candidates() const { return m_candidates; }
    const std::vector<tagEXPL_RESULT>& records() const { return m_records; }
    const SuccessDetailMap& details() const { return m_details; }

    // The first failing check of a test's inputs as the message shown, or "".
    static std::wstring checkInputs(const _stParam& param, bool hasCondition);

private:
    void work(std::stop_token token, const SuccessTestRequest& request, int workers, int lanes);

    Notify m_notify;
    Bars m_bars;
    TesterMaker m_tester;
    int m_workers = 1;
    int m_lanes = 1;
    std::vector<uint32_t> m_candidates;
    std::vector<tagEXPL_RESULT> m_records;
    SuccessDetailMap m_details;
    std::atomic<bool> m_running{false};
    RunWorker m_worker;
};

}  // namespace evaldesk
