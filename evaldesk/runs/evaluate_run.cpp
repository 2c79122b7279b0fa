#include "evaldesk/runs/evaluate_run.h"

#include <ctime>

#include "evaldesk/runs/history_download.h"
#include "evaldesk/runs/run_messages.h"
#include "quantcore/store/backtest/index_evaluate.h"
#include "quantcore/store/backtest/market_tests.h"
#include "quantcore/store/formula.h"

namespace evaldesk {
namespace {

EvaluateRun::Tester evaluateEngineTester(const EvaluateRequest& request) {
    auto engine = std::make_shared<CIndexEvaluate>();
    engine->set_EvaluateOption(request.option);
    // The engine runs a formula through a mutable pointer: the run's own clone.
    std::shared_ptr<CFormula> formula(request.formula ? request.formula->clone() : nullptr);
    auto condition = std::make_shared<select_stock_combine_condition>(request.condition);
    // The commodity's history is held for its run only, so memory stays flat over a whole market.
    return [engine, formula, condition](unsigned id, const stKchartFetchData& bars, stTradeTestResult& result,
                                        std::vector<stTradeTestResultDetail>& trades) {
        quantcore::StockEvaluation tested = quantcore::evaluate_streamed(*engine, id, bars, formula.get(), *condition);
        if (!tested.tested) return false;
        result = tested.result;
        trades = std::move(tested.trades);
        return true;
    };
}

eTimePeriod_T conditionPeriod(const select_stock_combine_condition& condition) {
    const select_stock_condition_group* group = condition.get_count() > 0 ? condition.get(0) : nullptr;
    const select_stock_condition* first = group && group->get_count() > 0 ? group->get(0) : nullptr;
    return first && first->param().period > 0 ? static_cast<eTimePeriod_T>(first->param().period) : PERIOD_DAY;
}

}  // namespace

EvaluateRun::EvaluateRun(Notify notify, Bars bars, TesterMaker tester)
    : m_notify(std::move(notify)), m_bars(SelectionRun::orStoreBars(std::move(bars))), m_tester(std::move(tester)) {
    if (!m_tester) {
        m_tester = evaluateEngineTester;
        m_lanes = quantcore::kSelectionLanes;
    }
}

EvaluateRun::~EvaluateRun() { wait(); }

void EvaluateRun::wait() {
    m_worker.stopAndJoin();
}

void EvaluateRun::start(EvaluateRequest request) {
    wait();
    m_results = EvaluateResults{};
    m_running = true;
    m_worker.start([this, request = std::move(request), workers = m_workers, lanes = m_lanes](std::stop_token token) {
        work(token, request, workers, lanes);
        m_running = false;
    });
}

void EvaluateRun::work(std::stop_token token, const EvaluateRequest& request, int workers, int lanes) {
    const eTimePeriod_T period = conditionPeriod(request.condition);
    const int64_t begin = HistoryDownload::defaultBegin();
    const int64_t end = std::time(nullptr);
    const std::vector<uint32_t>& ids = request.commodities;
    std::vector<quantcore::StockEvaluation> tested(ids.size());
    auto makeTask = [&]() -> quantcore::StreamedTask {
        return [this, tester = m_tester(request), &ids, period, begin, end, &tested](size_t i) {
            const auto bars = m_bars(ids[i], period, DIVIDED_FORWARD, begin, end);
            quantcore::StockEvaluation& out = tested[i];
            out.tested = bars && !bars->items.empty() && tester(ids[i], *bars, out.result, out.trades);
            return out.tested;
        };
    };
    const size_t handled = quantcore::run_streamed(
        ids.size(), workers, makeTask, [&] { return token.stop_requested(); },
        [&](size_t, bool) { m_notify(UM_TEST_STEP, 0); }, lanes);
    if (handled < ids.size()) return;  // interrupted
    // The totals take the commodities in list order, whatever order the workers finished in.
    const bool many = ids.size() > 1;
    TradeSummaryTotals totals(request.option, static_cast<int>(ids.size()));
    EvaluateResults results;
    for (quantcore::StockEvaluation& one : tested) {
        if (!one.tested) continue;
        if (many && results.summaries.empty()) results.summaries.emplace_back();
        results.trades.push_back(std::move(one.trades));
        results.summaries.push_back(totals.take(one.result));
    }
    if (const auto overall = totals.overall()) results.summaries.front() = *overall;
    m_results = std::move(results);
    m_notify(UM_WORKER_PROGRESS, 0);
}

}  // namespace evaldesk
