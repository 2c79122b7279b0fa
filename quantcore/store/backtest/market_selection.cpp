#include "quantcore/store/backtest/market_selection.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "quantcore/data/stk_data.h"
#include "quantcore/language/runtime/recurrence_lanes.h"
#include "quantcore/store/backtest/success_rate_test.h"

namespace quantcore {

size_t run_streamed(size_t count, int workers, const StreamedTaskMaker& makeTask, const CandidateStop& stop,
                    const CandidateProgress& progress, int lanes) {
    std::atomic<size_t> next{0};
    std::atomic<bool> ended{false};
    std::mutex progressMutex;  // one progress call at a time
    size_t handled = 0;        // guarded by progressMutex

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
            ++handled;
            if (progress) progress(index, chosen);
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

// A candidate listed twice may be judged by two workers at once: its history
// is loaded, judged and released under one of these, chosen by its id.
std::mutex& streamedStockLock(unsigned id) {
    static std::mutex locks[64];
    return locks[id % 64];
}

}  // namespace

namespace {

// Loads `bars` as the history of `id`, lets `owned` (when given, the holder of
// those bars) go once they are converted, runs `use` and releases the history.
void streamHistoryIn(unsigned id, const stKchartFetchData& bars, std::shared_ptr<const stKchartFetchData>* owned,
                     const std::function<void()>& use) {
    std::unique_lock hold(streamedStockLock(id), std::defer_lock);
    // Another lane of this thread may hold the lock: blocking would never end.
    if (runtime::in_lane()) {
        while (!hold.try_lock()) runtime::yield_lane();
    } else {
        hold.lock();
    }
    CStkData& cache = CStkData::instance();
    // Each thread fills its histories again and again (one per lane): their
    // bar buffers stay allocated and warm instead of being freed and faulted
    // in anew for every stock.
    thread_local std::vector<std::unique_ptr<CStkHisData>> spare;
    std::unique_ptr<CStkHisData> history;
    if (spare.empty()) {
        history = std::make_unique<CStkHisData>(PERIOD_DAY, DIVIDED_FORWARD);
    } else {
        history = std::move(spare.back());
        spare.pop_back();
    }
    history->set(id, bars, PERIOD_DAY, DIVIDED_FORWARD);
    // The bars' memory, still in the cache, goes to the next fetch of this
    // thread (`bars` is not read past this point).
    if (owned) owned->reset();
    const bool loaded = cache.adopt_hisdata(id, history);
    // Taken back on the way out, an exception of the run included.
    struct Release {
        bool loaded;
        unsigned id;
        std::unique_ptr<CStkHisData>& history;
        ~Release() {
            if (loaded) history = CStkData::instance().take_hisdata(id, PERIOD_DAY);
            if (history) spare.push_back(std::move(history));
        }
    } release{loaded, id, history};
    use();
}

bool judgeStreamedIn(CSuccessRateTest& test, unsigned id, const stKchartFetchData& bars,
                     std::shared_ptr<const stKchartFetchData>* owned, const select_stock_combine_condition& condition) {
    bool chosen = false;
    test.set_stop_when_unselected(true);
    streamHistoryIn(id, bars, owned, [&] {
        test.execute_formula(static_cast<int>(id), condition);
        chosen = test.is_selected();
    });
    return chosen;
}

}  // namespace

void with_streamed_history(unsigned id, const stKchartFetchData& bars, const std::function<void()>& use) {
    streamHistoryIn(id, bars, nullptr, use);
}

void with_streamed_history(unsigned id, std::shared_ptr<const stKchartFetchData> bars,
                           const std::function<void()>& use) {
    if (!bars) return;
    const stKchartFetchData& held = *bars;
    streamHistoryIn(id, held, &bars, use);
}

bool judge_streamed(CSuccessRateTest& test, unsigned id, const stKchartFetchData& bars,
                    const select_stock_combine_condition& condition) {
    return judgeStreamedIn(test, id, bars, nullptr, condition);
}

bool judge_streamed(CSuccessRateTest& test, unsigned id, std::shared_ptr<const stKchartFetchData> bars,
                    const select_stock_combine_condition& condition) {
    if (!bars) return false;
    const stKchartFetchData& held = *bars;
    return judgeStreamedIn(test, id, held, &bars, condition);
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
                                const CandidateStop& stop, const CandidateProgress& progress) {
    auto makeJudge = [&]() -> CandidateJudge {
        std::shared_ptr<CSuccessRateTest> test = make_selection_test(wholeRange, begin, end);
        return [test, &condition, &bars](uint32_t id) {
            std::shared_ptr<const stKchartFetchData> data = bars(id);
            return data && !data->items.empty() && judge_streamed(*test, id, std::move(data), condition);
        };
    };
    return select_streamed(candidates, workers, makeJudge, stop, progress, kSelectionLanes);
}

}  // namespace quantcore
