/*
 * Runs a stock selection on a worker thread and keeps what it has chosen so far for the dialog to
 * read. start() takes its own copy of the request; work() fixes the time range and bar period,
 * then lets select_streamed load each candidate's bars and judge them. Chosen ids collect in
 * m_selected under m_mutex, in order of completion, until the final list in candidate order
 * replaces them. Two separate flags end a run early: m_stop still yields a result, while the
 * thread's stop token yields none.
 */
#include "evaldesk/runs/selection_run.h"

#include <algorithm>
#include <ctime>
#include <cwchar>

#include "evaldesk/runs/run_messages.h"
#include "quantcore/data/kdata_mgr.h"
#include "quantcore/data/stk_data.h"
#include "quantcore/store/backtest/market_selection.h"
#include "quantcore/store/backtest/success_rate_test.h"

namespace evaldesk {
namespace {

constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kChinaOffset = 8 * 3600;

// 00:00 at UTC+8 of the day that holds t.
int64_t chinaMidnight(int64_t t) {
    const int64_t local = t + kChinaOffset;
    // Division cuts toward zero, so a time before the epoch needs one day less. For t = -30000,
    // local is -1200 and day is first 0, then -1, which gives -115200.
    int64_t day = local / kSecondsPerDay;
    if (local % kSecondsPerDay < 0) --day;
    return day * kSecondsPerDay - kChinaOffset;
}

int64_t localNewYear1996() {
    std::tm tm{};
    tm.tm_year = 96;
    tm.tm_mon = 0;
    tm.tm_mday = 1;
    // A negative value lets mktime work out whether daylight saving time applied on that date.
    tm.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&tm));
}

// One worker's engine: its own success-rate test; the history it loads is
// released after the judgement.
SelectionRun::Judge engineJudge(const SelectionRequest& request, int64_t begin, int64_t end) {
    // The judge is stored in a std::function, which must be copyable, so the test and the
    // condition are held by shared pointers. Copies of one judge therefore share one test, while
    // each call of engineJudge makes a new one.
    std::shared_ptr<CSuccessRateTest> test = quantcore::make_selection_test(request.history, begin, end);
    auto condition = std::make_shared<select_stock_combine_condition>(request.condition);
    return [test, condition](unsigned id, std::shared_ptr<const stKchartFetchData> bars) {
        return quantcore::judge_streamed(*test, id, std::move(bars), *condition);
    };
}


// The bar period of the first condition in the first group serves the whole run; without such a
// condition, or with a period of 0 or less, day bars are used.
eTimePeriod_T firstPeriod(const select_stock_combine_condition& condition) {
    const select_stock_condition_group* group = condition.get_count() > 0 ? condition.get(0) : nullptr;
    const select_stock_condition* first = group && group->get_count() > 0 ? group->get(0) : nullptr;
    return first && first->param().period > 0 ? static_cast<eTimePeriod_T>(first->param().period) : PERIOD_DAY;
}

}  // namespace

SelectionRun::Bars SelectionRun::orStoreBars(Bars bars) {
    if (bars) return bars;
    return [](unsigned id, eTimePeriod_T period, eDividedInfo_T mode, int64_t from, int64_t to) {
        return CKDataMgr::instance().get_k_data2(id, period, mode, from, to);
    };
}

SelectionRun::SelectionRun(Notify notify, Bars bars, JudgeMaker judge)
    : m_notify(std::move(notify)), m_bars(orStoreBars(std::move(bars))), m_judge(std::move(judge)) {
    if (!m_judge) {
        m_judge = engineJudge;
        m_lanes = quantcore::kSelectionLanes;
    }
}

SelectionRun::~SelectionRun() { wait(); }

void SelectionRun::interrupt() { m_worker.requestStop(); }

void SelectionRun::wait() {
    m_worker.stopAndJoin();
}

void SelectionRun::start(SelectionRequest request) {
    // The earlier worker must have ended before the state is reset: it still reads m_stop to tell
    // a stopped run from an interrupted one, and it writes m_selected and the count.
    wait();
    m_stop = false;
    {
        std::lock_guard lock(m_mutex);
        m_selected.clear();
    }
    m_selectedCount = 0;
    m_candidateCount = static_cast<int>(request.candidates.size());
    // The worker reads only this copy; the dialog may edit its own freely.
    m_request = std::make_shared<const SelectionRequest>(std::move(request));
    // The worker and lane numbers are captured by value, so setWorkers() and setLanes() during a
    // run affect the next one.
    m_worker.start([this, request = m_request, workers = m_workers, lanes = m_lanes](std::stop_token token) {
        work(token, *request, workers, lanes);
    });
}

std::vector<uint32_t> SelectionRun::selected() const {
    std::lock_guard lock(m_mutex);
    return m_selected;
}

std::vector<uint32_t> SelectionRun::delivery() const {
    std::lock_guard lock(m_mutex);
    return {m_selected.begin(), m_selected.begin() + static_cast<std::ptrdiff_t>(std::min(m_selected.size(), kMaxDelivered))};
}

void SelectionRun::work(std::stop_token token, const SelectionRequest& request, int workers, int lanes) {
    // Plain variables, not a structured binding: the lambdas below capture them.
    const std::pair<int64_t, int64_t> range = runRange(request.history, request.begin, request.end, std::time(nullptr));
    const int64_t begin = range.first, end = range.second;
    const eTimePeriod_T period = firstPeriod(request.condition);
    auto makeJudge = [&]() -> quantcore::CandidateJudge {
        Judge judge = m_judge(request, begin, end);
        return [this, judge = std::move(judge), &request, period, begin, end](uint32_t id) {
            std::shared_ptr<const stKchartFetchData> bars = m_bars(id, period, request.mode, begin, end);
            // A stock without bars counts as not selected and never reaches the judge.
            return bars && !bars->items.empty() && judge(id, std::move(bars));
        };
    };
    auto stop = [&] { return m_stop.load() || token.stop_requested(); };
    auto progress = [&](size_t index, bool chosen) {
        if (chosen) {
            std::lock_guard lock(m_mutex);
            m_selected.push_back(request.candidates[index]);
            m_selectedCount = static_cast<int>(m_selected.size());
        }
        // Posted after the lock is released, so a receiver may call selected() at once without
        // blocking on this thread.
        m_notify(UM_WORKER_PROGRESS, 1);
    };
    quantcore::StreamedSelection result =
        quantcore::select_streamed(request.candidates, workers, makeJudge, stop, progress, lanes);
    // Closing while the last candidates were judged still ends without a result.
    if (!m_stop && token.stop_requested()) {
        // Reached only when requestStop() was not called; if both ends were asked for, the run
        // completes as stopped. Here m_selected keeps the ids gathered so far, in order of
        // completion.
        m_notify(UM_WORKER_PROGRESS, 2);
        return;
    }
    {
        // Several workers finish out of order: the result keeps the candidates' order.
        std::lock_guard lock(m_mutex);
        m_selected = std::move(result.selected);
        m_selectedCount = static_cast<int>(m_selected.size());
    }
    // Read after the result is stored, so the receiver of the message finds the final list. A stop
    // asked during the last stocks is still reported as 1.
    const bool stopped = m_stop;
    m_notify(UM_EXPLORATION_DONE, stopped ? 1 : 0);
}

std::pair<int64_t, int64_t> SelectionRun::runRange(bool history, int64_t begin, int64_t end, int64_t now) {
    if (!history) return {localNewYear1996(), now};
    return {chinaMidnight(begin), chinaMidnight(end)};
}

std::wstring SelectionRun::progressText(int kind, int selected, int candidates) {
    static const wchar_t* const patterns[] = {
        L"开始选股！候选总数:%d", L"正在选股，选中:%d支 比例:%.2f%%", L"上次选股结果，选中:%d支 比例:%.2f%%",
        L"选股完成，选中:%d支 比例:%.2f%%", L"选股中止，选中:%d支 比例:%.2f%%"};
    if (kind < 0 || kind > 4) return {};
    wchar_t buffer[128];
    int n = 0;
    if (kind == 0) {
        n = std::swprintf(buffer, std::size(buffer), patterns[0], candidates);
    } else {
        // 3 selected of 8 candidates gives 37.50; no candidates gives 0 instead of a division by
        // zero.
        const double ratio = candidates > 0 ? selected * 100.0 / candidates : 0.0;
        n = std::swprintf(buffer, std::size(buffer), patterns[kind], selected, ratio);
    }
    // swprintf answers a negative number when the text does not fit the buffer, and the result is
    // then empty.
    return n < 0 ? std::wstring() : std::wstring(buffer, static_cast<size_t>(n));
}

}  // namespace evaldesk
