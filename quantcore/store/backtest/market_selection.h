#pragma once
// Market-wide condition selection, streamed: each worker loads one
// candidate's history, judges it and releases it before taking the next, so
// at most one history per worker is held whatever the market's size. Each
// worker owns its own judge (its own success-rate test and interpreter); the
// selected set comes back in candidate order and is the set the one-stock
// path gives, whatever the number of workers.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "feedgate/api/chart_records.h"
#include "feedgate/api/enums.h"
#include "quantcore/store/backtest/success_records.h"
#include "quantcore/store/select_condition.h"

class CSuccessRateTest;

namespace quantcore {

// Judges one candidate (loading and releasing its history itself); true when selected.
using CandidateJudge = std::function<bool(uint32_t id)>;
// Makes one worker's judge; called on that worker's thread, once per run.
using CandidateJudgeMaker = std::function<CandidateJudge()>;
// Asked before each candidate is taken: true ends the run there.
using CandidateStop = std::function<bool()>;
// Told of every judged candidate (index into the candidates), one call at a
// time, in rising index order whatever order the judgements end in.
using CandidateProgress = std::function<void(size_t index, bool selected)>;

// Makes one worker's task: task(index) handles candidate `index` and answers
// what progress reports as `selected`. Called on that worker's thread.
using StreamedTask = std::function<bool(size_t index)>;
using StreamedTaskMaker = std::function<StreamedTask()>;

// Hands the indexes [0, count) out to `workers` tasks at once (1 or more, the
// calling thread being one of them), in rising order, each index once, until
// the stop answers true; the indexes handled are always [0, n) and n is the
// answer (an index taken before the stop is finished and told). With lanes
// above 1 each worker runs that many tasks as recurrence lanes
// (quantcore/language/runtime/recurrence_lanes.h), so the formulas of several
// stocks share each pass over their EMA/SMA chains.
size_t run_streamed(size_t count, int workers, const StreamedTaskMaker& makeTask, const CandidateStop& stop = {},
                    const CandidateProgress& progress = {}, int lanes = 1);

// The lanes a worker of a market-wide selection runs. Sixteen give each of
// MACD's passes more chains in flight, but the larger working set of their
// histories costs as much as the passes gain.
constexpr int kSelectionLanes = 8;

// The workers a market-wide run uses on this machine: its core count, at least 1.
int machine_workers();

// Loads bars as the daily forward-adjusted history of `id`, calls `use`, and
// releases the history again unless the cache held it before. Two calls for
// one id never overlap. While `use` runs, the formulas it runs read other
// goods' histories into copies of their own (CStkData::PrivateReads), never
// through the cache, where those may be other streamed runs' histories.
void with_streamed_history(unsigned id, const stKchartFetchData& bars, const std::function<void()>& use);
// The same over the bars themselves, not a copy: the history converts what
// the run reads straight from them, and lets them go when it is released.
void with_streamed_history(unsigned id, std::shared_ptr<const stKchartFetchData> bars,
                           const std::function<void()>& use);

struct StreamedSelection {
    std::vector<uint32_t> selected;  // in candidate order
    size_t judged = 0;
    bool ended = false;  // the stop ended the run before every candidate was judged
};

// Runs the candidates through `workers` judges at once (1 or more; the calling
// thread is one of them), each worker with `lanes` judges in lanes. Any of the
// callbacks may be empty but the maker.
StreamedSelection select_streamed(const std::vector<uint32_t>& candidates, int workers,
                                  const CandidateJudgeMaker& makeJudge, const CandidateStop& stop = {},
                                  const CandidateProgress& progress = {}, int lanes = 1);

// Judges one stock with the engine: its bars go into the bar cache as its
// daily forward-adjusted history, the condition runs (only as far as the
// selection needs: the test is set to stop when the stock can no longer be
// selected), and the history is released again unless the cache held it before.
bool judge_streamed(CSuccessRateTest& test, unsigned id, const stKchartFetchData& bars,
                    const select_stock_combine_condition& condition);
// The same over the bars themselves, not a copy.
bool judge_streamed(CSuccessRateTest& test, unsigned id, std::shared_ptr<const stKchartFetchData> bars,
                    const select_stock_combine_condition& condition);

// A success-rate test in selection mode over [begin, end] (calendar seconds);
// whole range, or only the range's last bar.
std::unique_ptr<CSuccessRateTest> make_selection_test(bool wholeRange, int64_t begin, int64_t end);

// The bars of one candidate (null or empty: not selected).
using MarketBars = std::function<std::shared_ptr<const stKchartFetchData>(unsigned id)>;

// The engine over the whole market, streamed, each worker judging `lanes`
// stocks in lanes.
StreamedSelection select_market(const std::vector<uint32_t>& candidates, const select_stock_combine_condition& condition,
                                bool wholeRange, int64_t begin, int64_t end, const MarketBars& bars, int workers,
                                const CandidateStop& stop = {}, const CandidateProgress& progress = {},
                                int lanes = kSelectionLanes);

}  // namespace quantcore
