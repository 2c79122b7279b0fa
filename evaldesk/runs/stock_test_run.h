#pragma once
// What the success-rate test's and the back-test's workers share: a run
// tests the stocks of a list on its own thread, one or more workers at once,
// each worker with its own tester made from the run's request, reads each
// stock's history through the bars source for that stock's test only, and
// posts UM_TEST_STEP (0, 0) as each stock is done. What a run keeps of the
// results and what it posts at the end is the kind of run's (work()).
//
// Thread safety: every call but interrupt() on the owner's thread;
// interrupt() from any thread, the run's own worker included. A kind of run
// ends its worker (wait()) in its own destructor, while the results work()
// writes are still there.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <utility>
#include <vector>

#include "evaldesk/runs/run_messages.h"
#include "evaldesk/runs/run_worker.h"
#include "evaldesk/runs/selection_run.h"
#include "feedgate/api/enums.h"
#include "quantcore/store/backtest/market_selection.h"

namespace evaldesk {

template <class Request, class TesterT>
class StockTestRun {
public:
    using Notify = SelectionRun::Notify;
    using Bars = SelectionRun::Bars;
    using Tester = TesterT;
    // Makes one worker's tester, once per worker and run.
    using TesterMaker = std::function<Tester(const Request& request)>;

    StockTestRun(const StockTestRun&) = delete;
    StockTestRun& operator=(const StockTestRun&) = delete;

    // Ends any earlier worker (asks it to stop and joins it) and starts a run.
    void start(Request request) {
        wait();
        clearResults();
        m_running = true;
        m_worker.start([this, request = std::move(request), workers = m_workers,
                        lanes = m_lanes](std::stop_token token) {
            work(token, request, workers, lanes);
            m_running = false;
        });
    }
    void interrupt() { m_worker.requestStop(); }
    // Asks the worker to stop and waits until it has ended.
    void wait() { m_worker.stopAndJoin(); }
    bool running() const { return m_running.load(); }
    // Stocks tested at once in later runs (at least 1; default 1), each
    // worker with its own tester; the results are the same whatever the number.
    void setWorkers(int workers) { m_workers = workers < 1 ? 1 : workers; }
    int workers() const { return m_workers; }
    // Stocks each worker runs side by side as recurrence lanes in later runs
    // (at least 1). The engine's own testers run several in lanes by default; a
    // tester handed in runs one stock at a time, as it may block its thread.
    void setLanes(int lanes) { m_lanes = lanes < 1 ? 1 : lanes; }
    int lanes() const { return m_lanes; }

protected:
    // Empty bars read the data store's (SelectionRun::orStoreBars); an empty
    // tester is `engine`, the engine's own, run in lanes.
    StockTestRun(Notify notify, Bars bars, TesterMaker tester, TesterMaker engine)
        : m_notify(std::move(notify)),
          m_bars(SelectionRun::orStoreBars(std::move(bars))),
          m_tester(std::move(tester)) {
        if (!m_tester) {
            m_tester = std::move(engine);
            m_lanes = quantcore::kSelectionLanes;
        }
    }
    ~StockTestRun() = default;

    // The history a run tests its stocks over.
    struct Span {
        eTimePeriod_T period;
        eDividedInfo_T mode;
        int64_t begin;
        int64_t end;
    };

    // Tests ids in list order on `workers` workers of `lanes` lanes until the
    // token asks to stop, posting UM_TEST_STEP as each stock is done, into
    // `tested`, one outcome per id: test(tester, id, bars, outcome) tests one
    // stock over its bars into its outcome and answers whether it gave a
    // result, kept as the outcome's `tested`; a stock without bars is not
    // tested. Answers how many stocks were handled, all of them unless stopped.
    template <class Outcome, class Test>
    size_t testEach(const std::stop_token& token, const Request& request, const std::vector<uint32_t>& ids,
                    const Span& span, int workers, int lanes, std::vector<Outcome>& tested,
                    const Test& test) {
        tested.assign(ids.size(), Outcome{});
        auto makeTask = [&]() -> quantcore::StreamedTask {
            return [this, tester = m_tester(request), &ids, &span, &tested, &test](size_t i) {
                const auto bars = m_bars(ids[i], span.period, span.mode, span.begin, span.end);
                Outcome& out = tested[i];
                out.tested = bars && !bars->items.empty() && test(tester, ids[i], *bars, out);
                return out.tested;
            };
        };
        return quantcore::run_streamed(
            ids.size(), workers, makeTask, [&] { return token.stop_requested(); },
            [&](size_t, bool) { m_notify(UM_TEST_STEP, 0); }, lanes);
    }

    Notify m_notify;

private:
    // What a new run clears, once the earlier worker has ended.
    virtual void clearResults() {}
    // The run itself, on the worker's thread.
    virtual void work(std::stop_token token, const Request& request, int workers, int lanes) = 0;

    Bars m_bars;
    TesterMaker m_tester;
    int m_workers = 1;
    int m_lanes = 1;
    std::atomic<bool> m_running{false};
    RunWorker m_worker;
};

}  // namespace evaldesk
