/*
 * Tests a list of candidate stocks on a worker and keeps one record per list position and one
 * detail list per stock id. setStocks sizes the records to the candidates, and work relies on that
 * when it writes by index. testEach fills a local vector first, and the results are copied to the
 * members after it returns. Replacing the candidates waits for the worker, because both touch the
 * same members.
 */
#include "evaldesk/runs/success_test_run.h"

#include "evaldesk/runs/run_messages.h"
#include "quantcore/store/backtest/market_tests.h"
#include "quantcore/store/backtest/success_rate_test.h"

namespace evaldesk {
namespace {

SuccessTestRun::Tester successEngineTester(const SuccessTestRequest& request) {
    auto test = std::make_shared<CSuccessRateTest>();
    test->set_param(request.param);
    auto condition = std::make_shared<select_stock_combine_condition>(request.condition);
    // The stock's history is held for its test only, so memory stays flat over a whole market.
    return [test, condition](unsigned id, const stKchartFetchData& bars, tagEXPL_RESULT& record,
                             std::vector<tagEXPL_ENTER_DETAIL>& details) {
        quantcore::StockSuccess tested = quantcore::test_success_streamed(*test, id, bars, *condition);
        if (!tested.tested) return false;
        record = tested.record;
        details = std::move(tested.details);
        return true;
    };
}

}  // namespace

SuccessTestRun::SuccessTestRun(Notify notify, Bars bars, TesterMaker tester)
    : StockTestRun(std::move(notify), std::move(bars), std::move(tester), successEngineTester) {}

bool SuccessTestRun::setStocks(const std::vector<uint32_t>& ids) {
    // This exit comes before wait(), so handing over the same list leaves a running test
    // undisturbed. Order counts: {1, 2} after {2, 1} is a new list.
    if (ids.empty() || ids == m_candidates) return false;
    wait();
    m_candidates = ids;
    m_records.assign(ids.size(), tagEXPL_RESULT{});
    m_details.clear();
    for (size_t i = 0; i < ids.size(); ++i) {
        m_records[i].commodity_id = ids[i];
        // The lookup alone creates the empty list. Ids {5, 5} give two records but one shared
        // detail list.
        m_details[ids[i]];
    }
    return true;
}

void SuccessTestRun::work(std::stop_token token, const SuccessTestRequest& request, int workers, int lanes) {
    const Span span{static_cast<eTimePeriod_T>(request.param.period), request.mode, request.param.begin_time,
                    request.param.end_time};
    std::vector<quantcore::StockSuccess> tested;
    const size_t handled =
        testEach(token, request, m_candidates, span, workers, lanes, tested,
                 [](const Tester& tester, unsigned id, const stKchartFetchData& bars,
                    quantcore::StockSuccess& out) { return tester(id, bars, out.record, out.details); });
    // Taken in candidate order, so a stock listed twice keeps its last result.
    for (size_t i = 0; i < tested.size(); ++i) {
        // A stock without a result keeps the record and details it already had.
        if (!tested[i].tested) continue;
        const uint32_t id = m_candidates[i];
        m_records[i] = tested[i].record;
        // The assignment above replaced the whole struct, so the id is set again.
        m_records[i].commodity_id = id;
        m_details[id] = std::move(tested[i].details);
    }
    if (handled < m_candidates.size()) return;  // interrupted
    m_notify(UM_WORKER_PROGRESS, 0);
}

std::wstring SuccessTestRun::checkInputs(const _stParam& p, bool hasCondition) {
    if (p.target_period < 1 || p.target_period > 1000) return L"请输入一个1和1000之间的整数。";
    // Written as a negated range so that NaN, which fails both comparisons, is rejected too.
    if (!(p.target_profit >= 0.01f && p.target_profit <= 300.0f)) return L"请输入一个0.01和300之间的数。";
    if (p.settle_days < 0 || p.settle_days > 10) return L"请输入一个0和10之间的整数。";
    if (p.end_time < p.begin_time) return L"终了时间不允许小于起始时间";
    if (!hasCondition) return L"您还没有添加测试的条件";
    return {};
}

}  // namespace evaldesk
