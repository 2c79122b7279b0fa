#pragma once
// The back-test wizard's worker: runs the back-test over every commodity of
// the list taken at "开始" (posting UM_TEST_STEP (0, 0) as each one is
// done), keeps each commodity's trades and summary and makes the overall
// summary, then posts UM_WORKER_PROGRESS (0, 0). An interrupted worker posts
// no UM_WORKER_PROGRESS. The request holds the run's own copies
// of the options, the condition, the formula and the list, so the wizard's
// pages may change while it runs.

#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <vector>

#include "evaldesk/runs/selection_run.h"
#include "evaldesk/runs/stock_test_run.h"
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

// Tests one commodity; true with its raw result and trades.
using EvaluateTester =
    std::function<bool(unsigned id, const stKchartFetchData& bars, stTradeTestResult& result,
                       std::vector<stTradeTestResultDetail>& trades)>;

class EvaluateRun final : public StockTestRun<EvaluateRequest, EvaluateTester> {
public:
    explicit EvaluateRun(Notify notify, Bars bars = {}, TesterMaker tester = {});
    ~EvaluateRun() { wait(); }

    // Read after the completion message only.
    const EvaluateResults& results() const { return m_results; }

private:
    void clearResults() override { m_results = EvaluateResults{}; }
    void work(std::stop_token token, const EvaluateRequest& request, int workers, int lanes) override;

    EvaluateResults m_results;
};

}  // namespace evaldesk
