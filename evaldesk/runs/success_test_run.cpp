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
    : m_notify(std::move(notify)), m_bars(SelectionRun::orStoreBars(std::move(bars))), m_tester(std::move(tester)) {
    if (!m_tester) {
        m_tester = successEngineTester;
        m_lanes = quantcore::kSelectionLanes;
    }
}

SuccessTestRun::~SuccessTestRun() { wait(); }

void SuccessTestRun::wait() {
    m_worker.stopAndJoin();
}

bool SuccessTestRun::setStocks(const std::vector<uint32_t>& ids) {
    if (ids.empty() || ids == m_candidates) return false;
    wait();
    m_candidates = ids;
    m_records.assign(ids.size(), tagEXPL_RESULT{});
    m_details.clear();
    for (size_t i = 0; i < ids.size(); ++i) {
        m_records[i].commodity_id = ids[i];
        m_details[ids[i]];
    }
    return true;
}

void SuccessTestRun::start(SuccessTestRequest request) {
    wait();
    m_running = true;
    m_worker.start([this, request = std::move(request), workers = m_workers, lanes = m_lanes](std::stop_token token) {
        work(token, request, workers, lanes);
        m_running = false;
    });
}

void SuccessTestRun::work(std::stop_token token, const SuccessTestRequest& request, int workers, int lanes) {
    const auto period = static_cast<eTimePeriod_T>(request.param.period);
    std::vector<quantcore::StockSuccess> tested(m_candidates.size());
    auto makeTask = [&]() -> quantcore::StreamedTask {
        return [this, tester = m_tester(request), &request, period, &tested](size_t i) {
            const uint32_t id = m_candidates[i];
            const auto bars = m_bars(id, period, request.mode, request.param.begin_time, request.param.end_time);
            quantcore::StockSuccess& out = tested[i];
            out.tested = bars && !bars->items.empty() && tester(id, *bars, out.record, out.details);
            return out.tested;
        };
    };
    const size_t handled = quantcore::run_streamed(
        m_candidates.size(), workers, makeTask, [&] { return token.stop_requested(); },
        [&](size_t, bool) { m_notify(UM_TEST_STEP, 0); }, lanes);
    // Taken in candidate order, so a stock listed twice keeps its last result.
    for (size_t i = 0; i < tested.size(); ++i) {
        if (!tested[i].tested) continue;
        const uint32_t id = m_candidates[i];
        m_records[i] = tested[i].record;
        m_records[i].commodity_id = id;
        m_details[id] = std::move(tested[i].details);
    }
    if (handled < m_candidates.size()) return;  // interrupted
    m_notify(UM_WORKER_PROGRESS, 0);
}

std::wstring SuccessTestRun::checkInputs(const _stParam& p, bool hasCondition) {
    if (p.target_period < 1 || p.target_period > 1000) return L"请输入一个1和1000之间的整数。";
    if (!(p.target_profit >= 0.01f && p.target_profit <= 300.0f)) return L"请输入一个0.01和300之间的数。";
    if (p.settle_days < 0 || p.settle_days > 10) return L"请输入一个0和10之间的整数。";
    if (p.end_time < p.begin_time) return L"终了时间不允许小于起始时间";
    if (!hasCondition) return L"您还没有添加测试的条件";
    return {};
}

}  // namespace evaldesk
