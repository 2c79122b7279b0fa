#pragma once
// The success-rate test's worker and the records it fills: one record and
// one list of entry details per candidate, in candidate order. The worker
// tests the stocks on one or more threads (setWorkers), posts UM_TEST_STEP
// per stock and UM_WORKER_PROGRESS at the end; an
// interrupted worker ends without a message. The window reads the records
// only while no worker runs; a new test or new candidates first end the
// previous worker.

#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "evaldesk/runs/selection_run.h"
#include "evaldesk/runs/stock_test_run.h"
#include "evaldesk/runs/success_report.h"
#include "quantcore/store/backtest/success_records.h"

namespace evaldesk {

struct SuccessTestRequest {
    select_stock_combine_condition condition;  // the test's own copy
    _stParam param;
    eDividedInfo_T mode = DIVIDED_FORWARD;
};

// Tests one stock; true when the run gave a result, written to the record
// and the detail list.
using SuccessTester = std::function<bool(unsigned id, const stKchartFetchData& bars, tagEXPL_RESULT& record,
                                         std::vector<tagEXPL_ENTER_DETAIL>& details)>;

class SuccessTestRun final : public StockTestRun<SuccessTestRequest, SuccessTester> {
public:
    explicit SuccessTestRun(Notify notify, Bars bars = {}, TesterMaker tester = {});
    ~SuccessTestRun() { wait(); }

    // Hands over the candidates. The same stocks in the same order keep the
    // last results (false); others get zeroed records and empty details (true).
    bool setStocks(const std::vector<uint32_t>& ids);

    const std::vector<uint32_t>& candidates() const { return m_candidates; }
    const std::vector<tagEXPL_RESULT>& records() const { return m_records; }
    const SuccessDetailMap& details() const { return m_details; }

    // The first failing check of a test's inputs as the message shown, or "".
    static std::wstring checkInputs(const _stParam& param, bool hasCondition);

private:
    void work(std::stop_token token, const SuccessTestRequest& request, int workers, int lanes) override;

    std::vector<uint32_t> m_candidates;
    std::vector<tagEXPL_RESULT> m_records;
    SuccessDetailMap m_details;
};

}  // namespace evaldesk
