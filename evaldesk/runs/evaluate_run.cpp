#include "evaldesk/runs/evaluate_run.h"

#include <ctime>

#include "evaldesk/runs/history_download.h"
#include "evaldesk/runs/run_messages.h"
#include "quantcore/data/kdata_mgr.h"
#include "quantcore/data/stk_data.h"
#include "quantcore/store/backtest/index_evaluate.h"
#include "quantcore/store/formula.h"

namespace evaldesk {
namespace {

EvaluateRun::Tester evaluateEngineTester(const EvaluateRequest& request) {
    auto engine = std::make_shared<CIndexEvaluate>();
    engine->set_EvaluateOption(request.option);
    // The engine runs a formula through a mutable pointer: the run's own clone.
    std::shared_ptr<CFormula> formula(request.formula ? request.formula->clone() : nullptr);
    auto condition = std::make_shared<select_stock_combine_condition>(request.condition);
    return [engine, formula, condition](unsigned id, const stKchartFetchData& bars, stTradeTestResult& result,
                                        std::vector<stTradeTestResultDetail>& trades) {
        quantcore::update_stock_hisdata(static_cast<int>(id), bars);
        const int code = formula && formula->type() != FORMULA_INDICATOR
                             ? engine->execute_formula(static_cast<int>(id), formula.get())
                             : engine->execute_formula(static_cast<int>(id), *condition);
        if (code != 0) return false;
        result = engine->get_EvaluateResult();
        trades = engine->get_TradeDetail();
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
    : m_notify(std::move(notify)), m_bars(std::move(bars)), m_tester(std::move(tester)) {
    if (!m_bars)
        m_bars = [](unsigned id, eTimePeriod_T period, eDividedInfo_T mode, int64_t from, int64_t to) {
            return CKDataMgr::instance().get_k_data2(id, period, mode, from, to);
        };
    if (!m_tester) m_tester = evaluateEngineTester;
}

EvaluateRun::~EvaluateRun() { wait(); }

void EvaluateRun::wait() {
    if (!m_worker.joinable()) return;
    m_worker.request_stop();
    m_worker.join();
}

void EvaluateRun::start(EvaluateRequest request) {
    wait();
    m_results = EvaluateResults{};
    m_running = true;
    m_worker = std::jthread([this, request = std::move(request)](std::stop_token token) {
        work(token, request);
        m_running = false;
    });
}

void EvaluateRun::work(std::stop_token token, const EvaluateRequest& request) {
    const Tester tester = m_tester(request);
    const eTimePeriod_T period = conditionPeriod(request.condition);
    const int64_t begin = HistoryDownload::defaultBegin();
    const int64_t end = std::time(nullptr);
    const bool many = request.commodities.size() > 1;
    TradeSummaryTotals totals(request.option, static_cast<int>(request.commodities.size()));
    EvaluateResults results;
    for (uint32_t id : request.commodities) {
        if (token.stop_requested()) return;
        const auto bars = m_bars(id, period, DIVIDED_FORWARD, begin, end);
        if (!bars || bars->items.empty()) continue;
        stTradeTestResult raw;
        std::vector<stTradeTestResultDetail> trades;
        if (!tester(id, *bars, raw, trades)) continue;
        if (many && results.summaries.empty()) results.summaries.emplace_back();
        results.trades.push_back(std::move(trades));
        results.summaries.push_back(totals.take(raw));
    }
    if (const auto overall = totals.overall()) results.summaries.front() = *overall;
    m_results = std::move(results);
    m_notify(UM_WORKER_PROGRESS, 0);
}

}  // namespace evaldesk
