#pragma once
// The back-test wizard's worker: runs the back-test over every commodity of
// the list taken at "开始" (posting UM_TEST_STEP (0, 0) as each one is
// done), keeps each commodity's trades and summary and makes the overall
// summary, then posts UM_WORKER_PROGRESS (0, 0). An interrupted worker posts
// no UM_WORKER_PROGRESS. The request holds the run's own copies
// of the options, the condition, the formula and the list, so the wizard's
// pages may change while it runs.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "evaldesk/runs/run_worker.h"
#include "evaldesk/runs/selection_run.h"
#include "evaldesk/runs/trade_summary.h"

class CFormula;

namespace evaldesk {

struct EvaluateRequest {
    _stEvaluate_Option option;
    select_stock_combine_condition condition;
    std::shared_ptr<const CFormula> formula;  // a clone owned by the run
    std::vector<uint32_t> commodities;
};

struct EvaluateResults {
    // With more than one commodity and any result, summary 0 is the overall one.
    std::vector<stTradeTestSummary> summaries;
    std::vector<std::vector<stTradeTestResultDetail>> trades;  // per commodity with a result
};

class EvaluateRun {
public:
    using Notify = SelectionRun::Notify;
    using Bars = SelectionRun::Bars;
    // Tests one commodity; true with its raw result and trades. Made once per worker.
    using Tester = std::function<bool(unsigned id, const stKchartFetchData& bars, stTradeTestResult& result,
                                      std::vector<stTradeTestResultDetail>& trades)>;
    using TesterMaker = std::function<Tester(const EvaluateRequest& request)>;

    explicit EvaluateRun(Notify notify, Bars bars = {}, TesterMaker tester = {});
    ~EvaluateRun();
    EvaluateRun(const EvaluateRun&) = delete;
    EvaluateRun& operator=(const EvaluateRun&) = delete;

    // Ends any earlier worker (interrupt and join) and starts a run.
    void start(EvaluateRequest request);
    void interrupt() { m_worker.requestStop(); }
    void wait();
    bool running() const { return m_running.load(); }
    // Commodities tested at once in later runs (at least 1; default 1), each
    // worker with its own tester; the results are the same whatever the number.
    void setWorkers(int workers) { m_workers = workers < 1 ? 1 : workers; }
    int workers() const { return m_workers; }
    // Stocks each worker runs side by side as recurrence lanes in later runs
    // (at least 1). The engine's own testers run several in lanes by default; a
    // tester handed in runs one stock at a time, as it may block its thread.
    void setLanes(int lanes) { m_lanes = lanes < 1 ? 1 : lanes; }
    int lanes() const { return m_lanes; }
    // Read after the completion message only.
    const EvaluateResults& results() const { return m_results; }

private:
    void work(std::stop_token token, const EvaluateRequest& request, int workers, int lanes);

    Notify m_notify;
    Bars m_bars;
    TesterMaker m_tester;
    int m_workers = 1;
    int m_lanes = 1;
    EvaluateResults m_results;
    std::atomic<bool> m_running{false};
    RunWorker m_worker;
};

}  // namespace evaldesk
