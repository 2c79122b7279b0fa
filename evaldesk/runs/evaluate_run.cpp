/*
 * Back-tests a list of commodities and condenses the outcome into trades and summaries per
 * commodity, plus an overall summary when several were tested. The base class's testEach passes
 * each commodity's bars to a Tester, by default one wrapped round the engine. work() then folds
 * the collected results into the totals and stores them before it posts completion.
 */
#include "evaldesk/runs/evaluate_run.h"

#include <ctime>

#include "evaldesk/runs/history_download.h"
#include "evaldesk/runs/run_messages.h"
#include "quantcore/store/backtest/index_evaluate.h"
#include "quantcore/store/backtest/market_tests.h"
#include "quantcore/store/formula.h"

namespace evaldesk {
namespace {

// Each call builds its own engine, formula clone and condition copy. They are held by shared_ptr
// because a std::function must be copyable, so copies of one tester share the same engine and
// formula.
EvaluateRun::Tester evaluateEngineTester(const EvaluateRequest& request) {
    auto engine = std::make_shared<CIndexEvaluate>();
    engine->set_EvaluateOption(request.option);
    // The engine runs a formula through a mutable pointer: the run's own clone.
    std::shared_ptr<CFormula> formula(request.formula ? request.formula->clone() : nullptr);
    auto condition = std::make_shared<select_stock_combine_condition>(request.condition);
    // The commodity's history is held for its run only, so memory stays flat over a whole market.
    return [engine, formula, condition](unsigned id, const stKchartFetchData& bars, stTradeTestResult& result,
                                        std::vector<stTradeTestResultDetail>& trades) {
        quantcore::StockEvaluation tested =
            quantcore::evaluate_streamed(*engine, id, bars, formula.get(), *condition);
        // A failed test returns before the outputs are touched.
        if (!tested.tested) return false;
        result = tested.result;
        trades = std::move(tested.trades);
        return true;
    };
}

// The bars' period comes from the first condition of the first group. Daily bars are the fallback
// when there is no group, the group is empty or the period is not positive.
eTimePeriod_T conditionPeriod(const select_stock_combine_condition& condition) {
    const select_stock_condition_group* group = condition.get_count() > 0 ? condition.get(0) : nullptr;
    const select_stock_condition* first = group && group->get_count() > 0 ? group->get(0) : nullptr;
    return first && first->param().period > 0 ? static_cast<eTimePeriod_T>(first->param().period)
                                              : PERIOD_DAY;
}

}  // namespace

EvaluateRun::EvaluateRun(Notify notify, Bars bars, TesterMaker tester)
    : StockTestRun(std::move(notify), std::move(bars), std::move(tester), evaluateEngineTester) {}

void EvaluateRun::work(std::stop_token token, const EvaluateRequest& request, int workers, int lanes) {
    const Span span{conditionPeriod(request.condition), DIVIDED_FORWARD, HistoryDownload::defaultBegin(),
                    std::time(nullptr)};
    const std::vector<uint32_t>& ids = request.commodities;
    std::vector<quantcore::StockEvaluation> tested;
    const size_t handled =
        testEach(token, request, ids, span, workers, lanes, tested,
                 [](const Tester& tester, unsigned id, const stKchartFetchData& bars,
                    quantcore::StockEvaluation& out) { return tester(id, bars, out.result, out.trades); });
    // Returning here leaves m_results as it was and posts no completion.
    if (handled < ids.size()) return;  // interrupted
    // The totals take the commodities in list order, whatever order the workers finished in.
    const bool many = ids.size() > 1;
    TradeSummaryTotals totals(request.option, static_cast<int>(ids.size()));
    EvaluateResults results;
    for (quantcore::StockEvaluation& one : tested) {
        if (!one.tested) continue;
        // The overall slot is reserved before the first real summary goes in, so with several
        // commodities trades[i] belongs to summaries[i + 1]; with a single one the indexes match.
        if (many && results.summaries.empty()) results.summaries.emplace_back();
        results.trades.push_back(std::move(one.trades));
        results.summaries.push_back(totals.take(one.result));
    }
    if (const auto overall = totals.overall()) results.summaries.front() = *overall;
    // Must precede the notification, because the receiver reads the results once the message
    // arrives.
    m_results = std::move(results);
    m_notify(UM_WORKER_PROGRESS, 0);
}

}  // namespace evaldesk
