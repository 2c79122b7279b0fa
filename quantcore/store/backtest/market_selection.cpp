#include "quantcore/store/backtest/market_selection.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

#include "quantcore/data/stk_data.h"
#include "quantcore/language/runtime/recurrence_lanes.h"
#include "quantcore/store/backtest/success_rate_test.h"

namespace quantcore {

size_t run_streamed(size_t count, int workers, const StreamedTaskMaker& makeTask, const CandidateStop& stop,
                    const CandidateProgress& progress, int lanes) {
    std::atomic<size_t> next{0};
    std::atomic<bool> ended{false};
    // Tasks end out of order (several workers, lanes parking in turn);
    // progress is told in index order all the same, so what a dialog lists as
    // it goes is what one task in turn would list. Guarded by progressMutex,
    // which also keeps progress calls one at a time.
    std::mutex progressMutex;
    std::vector<char> finished(count, 0);  // 0 not yet, 1 unchosen, 2 chosen
    size_t handled = 0;                    // finished indexes [0, handled) have been told

    auto takeTurns = [&] {
        const StreamedTask task = makeTask();
        for (;;) {
            if (ended.load(std::memory_order_relaxed)) return;
            if (stop && stop()) {
                ended = true;
                return;
            }
            const size_t index = next.fetch_add(1);
            if (index >= count) return;
            const bool chosen = task(index);
            std::lock_guard lock(progressMutex);
            finished[index] = chosen ? 2 : 1;
            for (; handled < count && finished[handled]; ++handled)
                if (progress) progress(handled, finished[handled] == 2);
        }
    };
    auto work = [&] {
        // No more lanes than indexes: an idle lane costs a stack.
        const size_t perWorker = std::max<size_t>(1, count / static_cast<size_t>(std::clamp(workers, 1, 64)));
        const int used = static_cast<int>(std::min<size_t>(static_cast<size_t>(std::clamp(lanes, 1, 64)), perWorker));
        runtime::run_in_lanes(used, [&](int) { takeTurns(); });
    };

    const int extra = std::clamp(workers, 1, 64) - 1;
    std::vector<std::jthread> helpers;
    helpers.reserve(static_cast<size_t>(extra));
    for (int i = 0; i < extra && static_cast<size_t>(i + 1) < count; ++i) helpers.emplace_back(work);
    work();
    helpers.clear();  // joins
    return handled;
}

int machine_workers() {
    return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 64u));
}

StreamedSelection select_streamed(const std::vector<uint32_t>& candidates, int workers,
                                  const CandidateJudgeMaker& makeJudge, const CandidateStop& stop,
                                  const CandidateProgress& progress, int lanes) {
    const size_t count = candidates.size();
    std::vector<char> selected(count, 0);
    auto makeTask = [&]() -> StreamedTask {
        return [judge = makeJudge(), &candidates, &selected](size_t index) {
            const bool chosen = judge(candidates[index]);
            selected[index] = chosen ? 1 : 0;
            return chosen;
        };
    };
    StreamedSelection out;
    out.judged = run_streamed(count, workers, makeTask, stop, progress, lanes);
    for (size_t i = 0; i < count; ++i)
        if (selected[i]) out.selected.push_back(candidates[i]);
    out.ended = out.judged < count;
    return out;
}

namespace {

// A candidate listed twice may be judged by two judges at once: its history
// is loaded, judged and released by one at a time. Only equal ids wait for
// each other: a judge in lanes holds its id for as long as its lanes take
// turns, and with ids shared out over a few locks the stocks of several
// workers' lanes would keep meeting on the same lock.
class StreamedIds {
public:
    void acquire(unsigned id) {
        std::unique_lock lock(m_mutex);
        if (runtime::in_lane()) {
            // The holder may be another lane of this thread: blocking would never end.
            while (m_held.count(id)) {
                lock.unlock();
                runtime::yield_lane();
                lock.lock();
            }
        } else {
            m_released.wait(lock, [&] { return !m_held.count(id); });
        }
        m_held.insert(id);
    }
    void release(unsigned id) {
        {
            std::lock_guard lock(m_mutex);
            m_held.erase(id);
        }
        m_released.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    std::unordered_set<unsigned> m_held;
};

StreamedIds& streamedIds() {
    static StreamedIds ids;
    return ids;
}

// Loads `bars` as the history of `id`, runs `use` and releases the history.
void streamHistoryIn(unsigned id, std::shared_ptr<const stKchartFetchData> bars, const std::function<void()>& use) {
    streamedIds().acquire(id);
    // Released last, after the history has been taken back, an exception of the run included.
    struct Hold {
        unsigned id;
        ~Hold() { streamedIds().release(id); }
    } hold{id};
    CStkData& cache = CStkData::instance();
    // Each thread fills its histories again and again (one per lane): their
    // column and bar buffers stay allocated and warm instead of being freed
    // and faulted in anew for every stock.
    thread_local std::vector<std::unique_ptr<CStkHisData>> spare;
    std::unique_ptr<CStkHisData> history;
    if (spare.empty()) {
        history = std::make_unique<CStkHisData>(PERIOD_DAY, DIVIDED_FORWARD);
    } else {
        history = std::move(spare.back());
        spare.pop_back();
    }
    // The history converts only what the run reads, from the fetch records
    // it keeps until it is taken back.
    history->set(id, std::move(bars), PERIOD_DAY, DIVIDED_FORWARD);
    const bool loaded = cache.adopt_hisdata(id, history);
    // Taken back on the way out, an exception of the run included; the fetch
    // records are let go then, so their blocks serve this thread's next fetch.
    struct Release {
        bool loaded;
        unsigned id;
        std::unique_ptr<CStkHisData>& history;
        ~Release() {
            if (loaded) history = CStkData::instance().take_hisdata(id, PERIOD_DAY);
            if (!history) return;
            history->clear();
            spare.push_back(std::move(history));
        }
    } release{loaded, id, history};
    // Other stocks' histories this run reads are its own copies: theirs in
    // the cache may be other lanes' streamed ones.
    const CStkData::PrivateReads privateReads;
    use();
}

bool judgeStreamedIn(CSuccessRateTest& test, unsigned id, std::shared_ptr<const stKchartFetchData> bars,
                     const select_stock_combine_condition& condition) {
    bool chosen = false;
    test.set_stop_when_unselected(true);
    streamHistoryIn(id, std::move(bars), [&] {
        test.execute_formula(static_cast<int>(id), condition);
        chosen = test.is_selected();
    });
    return chosen;
}

}  // namespace

void with_streamed_history(unsigned id, const stKchartFetchData& bars, const std::function<void()>& use) {
    streamHistoryIn(id, std::make_shared<const stKchartFetchData>(bars), use);
}

void with_streamed_history(unsigned id, std::shared_ptr<const stKchartFetchData> bars,
                           const std::function<void()>& use) {
    if (!bars) return;
    streamHistoryIn(id, std::move(bars), use);
}

bool judge_streamed(CSuccessRateTest& test, unsigned id, const stKchartFetchData& bars,
                    const select_stock_combine_condition& condition) {
    return judgeStreamedIn(test, id, std::make_shared<const stKchartFetchData>(bars), condition);
}

bool judge_streamed(CSuccessRateTest& test, unsigned id, std::shared_ptr<const stKchartFetchData> bars,
                    const select_stock_combine_condition& condition) {
    if (!bars) return false;
    return judgeStreamedIn(test, id, std::move(bars), condition);
}

std::unique_ptr<CSuccessRateTest> make_selection_test(bool wholeRange, int64_t begin, int64_t end) {
    auto test = std::make_unique<CSuccessRateTest>();
    _stParam param;
    param.whole_range = wholeRange;
    param.period = 1;
    param.begin_time = begin;
    param.end_time = end;
    test->set_param(param);
    test->set_is_select_stock(true);
    return test;
}

StreamedSelection select_market(const std::vector<uint32_t>& candidates, const select_stock_combine_condition& condition,
                                bool wholeRange, int64_t begin, int64_t end, const MarketBars& bars, int workers,
                                const CandidateStop& stop, const CandidateProgress& progress, int lanes) {
    auto makeJudge = [&]() -> CandidateJudge {
        std::shared_ptr<CSuccessRateTest> test = make_selection_test(wholeRange, begin, end);
        return [test, &condition, &bars](uint32_t id) {
            std::shared_ptr<const stKchartFetchData> data = bars(id);
            return data && !data->items.empty() && judge_streamed(*test, id, std::move(data), condition);
        };
    };
    return select_streamed(candidates, workers, makeJudge, stop, progress, lanes);
}

}  // namespace quantcore
