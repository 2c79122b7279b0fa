// The workers over the real engines: bars handed over as the data service
// answers them, condition formulas from the system library; several workers
// give what one gives, in the same order.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>

#include <gtest/gtest.h>

#include "evaldesk/runs/evaluate_run.h"
#include "evaldesk/runs/run_messages.h"
#include "evaldesk/runs/selection_run.h"
#include "evaldesk/runs/success_test_run.h"
#include "quantcore/data/stk_data.h"
#include "quantcore/store/archive_io.h"
#include "quantcore/store/backtest/market_selection.h"
#include "quantcore/store/backtest/success_rate_test.h"
#include "quantcore/store/formula_library.h"
#include "quantcore/store/formula_tree.h"
#include "run_world.h"
#include "testkit/support/wait_for.h"

namespace {

using evaldesk::SelectionRun;

using namespace evaldesk::test;

// A detail's range of highs holds padding after each float; padding is
// whatever the stack held where the detail was made, so details compare by
// their fields, each bit for bit as a memcmp of the values would.
template <typename T>
bool sameBits(const T& a, const T& b) {
    // Comparing bits is stricter than == in one way and looser in another: 0.0 and -0.0 differ,
    // while a NaN equals a NaN with the same bits. Use it on single fields only, since a struct
    // would bring its padding into the comparison.
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}
bool sameRange(const stRangeMaxPrice& a, const stRangeMaxPrice& b) {
    return sameBits(a.high10, b.high10) && sameBits(a.time10, b.time10) && sameBits(a.high20, b.high20) &&
           sameBits(a.time20, b.time20) && sameBits(a.high30, b.high30) && sameBits(a.time30, b.time30) &&
           sameBits(a.high_all, b.high_all) && sameBits(a.time_all, b.time_all) && sameBits(a.close10, b.close10) &&
           sameBits(a.close10_time, b.close10_time);
}
bool sameDetail(const tagEXPL_ENTER_DETAIL& a, const tagEXPL_ENTER_DETAIL& b) {
    // `range` goes through sameRange because it is the member with padding inside. A field added
    // to the detail has to be added here too, or a difference in it goes unnoticed.
    return sameBits(a.signal_time, b.signal_time) && sameBits(a.signal_open, b.signal_open) &&
           sameBits(a.success, b.success) && sameBits(a.entry_time, b.entry_time) &&
           sameBits(a.entry_price, b.entry_price) && sameBits(a.high, b.high) && sameBits(a.low, b.low) &&
           sameBits(a.end_close, b.end_close) && sameBits(a.gain, b.gain) && sameBits(a.end_gain, b.end_gain) &&
           sameBits(a.complete, b.complete) && sameBits(a.line_kind, b.line_kind) && sameRange(a.range, b.range);
}

select_stock_condition condition(const wchar_t* formula) {
    st_conditon_param p;
    p.formula_name = formula;
    p.period = PERIOD_DAY;
    select_stock_condition c;
    c.set_param(p);
    return c;
}

select_stock_combine_condition combine(std::vector<const wchar_t*> formulas, bool all) {
    select_stock_condition_group group;
    // The flag joins the formulas within the single group: true demands all of them, false accepts
    // any one. With one formula both settings select the same stocks.
    group.set_and(all);
    for (const wchar_t* f : formulas) group.add(condition(f));
    select_stock_combine_condition c;
    c.add(group);
    return c;
}

class SelectionOverEngine : public ::testing::Test {
protected:
    void SetUp() override {
        loadConditions();
        registerWaveStocks();
    }

    std::vector<uint32_t> run(const select_stock_combine_condition& c) {
        // The mutex and the flag are declared before the run, so they are destroyed after it and
        // the callback that captures them by reference never outlives them.
        std::mutex mutex;
        bool done = false;
        SelectionRun selection(
            [&](uint32_t message, uintptr_t) {
                std::lock_guard lock(mutex);
                // The flag is only ever raised, so a message that follows the completion cannot
                // clear it again.
                done = done || message == evaldesk::UM_EXPLORATION_DONE;
            },
            [](unsigned id, eTimePeriod_T, eDividedInfo_T, int64_t, int64_t) { return waveBars(id); });
        evaldesk::SelectionRequest request;
        for (unsigned id = kFirstId; id < kFirstId + kStocks; ++id) request.candidates.push_back(id);
        request.condition = c;
        request.history = true;
        request.begin = kRangeBegin;
        request.end = kRangeEnd;
        selection.start(request);
        EXPECT_TRUE(testkit::waitFor([&] {
            std::lock_guard lock(mutex);
            return done;
        }, std::chrono::seconds(30)));
        // The completion message is posted from within the run, so wait() lets the run end before
        // its selection is read.
        selection.wait();
        return selection.selected();
    }

    // What the engine alone says of each stock for one formula.
    std::set<uint32_t> alone(const wchar_t* formula) {
        std::set<uint32_t> chosen;
        for (unsigned id = kFirstId; id < kFirstId + kStocks; ++id) {
            // A new tester for each stock keeps the outcome of one stock from showing up in
            // is_selected() for the next.
            CSuccessRateTest test;
            _stParam param;
            param.whole_range = true;
            // The range goes through the same conversion that SelectionRun offers, so that a
            // different result cannot come from differently cut dates.
            const auto range = SelectionRun::runRange(true, kRangeBegin, kRangeEnd, 0);
            param.begin_time = range.first;
            param.end_time = range.second;
            test.set_param(param);
            test.set_is_select_stock(true);
            // The formula is executed by stock id alone, so the bars must be in the engine's store
            // before that call. They are not removed here, which is why the workers' fixture
            // cleans the cache in its set-up.
            quantcore::update_stock_hisdata(static_cast<int>(id), *waveBars(id));
            test.execute_formula(static_cast<int>(id), combine({formula}, true));
            if (test.is_selected()) chosen.insert(id);
        }
        return chosen;
    }
};

TEST_F(SelectionOverEngine, OrSelectsWhatEachConditionSelects) {
    const auto ma = alone(L"均线金叉");
    const auto rsi = alone(L"RSI超卖");
    ASSERT_FALSE(ma.empty());
    // The engine's own answer is the yardstick: the worker run must pick the same stocks. Both
    // sides are compared as sets, so this test says nothing of the order of the selection.
    const auto single = run(combine({L"均线金叉"}, true));
    EXPECT_EQ(std::set<uint32_t>(single.begin(), single.end()), ma);

    std::set<uint32_t> either = ma;
    either.insert(rsi.begin(), rsi.end());
    const auto any = run(combine({L"均线金叉", L"RSI超卖"}, false));
    EXPECT_EQ(std::set<uint32_t>(any.begin(), any.end()), either);
    // The fixture keeps the case telling: neither condition alone selects the union.
    EXPECT_NE(either, ma);
    // Together the three checks rule out a false pass: each formula adds a stock the other misses,
    // and at least one stock is chosen by neither, so a run that simply selected everything would
    // fail.
    EXPECT_NE(either, rsi);
    EXPECT_LT(either.size(), static_cast<size_t>(kStocks));
}

// The success-rate test and the back-test run by their workers over the wave
// stocks, listed twice over so that several workers share the list.
class RunsOverEngineWorkers : public ::testing::Test {
protected:
    void SetUp() override {
        loadConditions();
        registerWaveStocks();
        // Other tests leave the wave histories in the cache.
        for (unsigned id = kFirstId; id < kFirstId + kStocks; ++id) CStkData::instance().clean(static_cast<int>(id));
        // The list holds 2 * kStocks entries, each id at position i and again at i + kStocks.
        // Results must therefore be kept by list position, since an id does not name a single
        // entry.
        for (int round = 0; round < 2; ++round)
            for (unsigned id = kFirstId; id < kFirstId + kStocks; ++id) m_ids.push_back(id);
    }

    static evaldesk::SelectionRun::Bars waveSource() {
        return [](unsigned id, eTimePeriod_T, eDividedInfo_T, int64_t, int64_t) { return waveBars(id); };
    }

    struct SuccessOutcome {
        std::vector<tagEXPL_RESULT> records;
        evaldesk::SuccessDetailMap details;
    };
    // lanes 0: the run's own choice.
    SuccessOutcome successWith(int workers, int lanes = 0) {
        // Both counters are atomic because the callback runs on the run's side while this thread
        // polls. In this run UM_WORKER_PROGRESS marks the end and UM_TEST_STEP each stock, unlike
        // the selection, where UM_WORKER_PROGRESS with wParam 1 is the step.
        std::atomic<bool> done{false};
        std::atomic<int> steps{0};
        evaldesk::SuccessTestRun run(
            [&](uint32_t message, uintptr_t) {
                if (message == evaldesk::UM_TEST_STEP) ++steps;
                if (message == evaldesk::UM_WORKER_PROGRESS) done = true;
            },
            waveSource());
        // Workers, lanes and stocks are all set before start(), so the whole run uses one
        // configuration.
        run.setWorkers(workers);
        if (lanes > 0) run.setLanes(lanes);
        run.setStocks(m_ids);
        run.start(successRequest());
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function
        // returning void. After a timeout the code goes on to wait() and reports what it has.
        EXPECT_TRUE(testkit::waitFor([&] { return done.load(); }, std::chrono::seconds(30)));
        run.wait();
        EXPECT_EQ(steps.load(), static_cast<int>(m_ids.size())) << "one step per stock";
        return {run.records(), run.details()};
    }

    static evaldesk::SuccessTestRequest successRequest() {
        evaldesk::SuccessTestRequest request;
        request.condition = combine({L"均线金叉", L"RSI超卖"}, false);
        // The test begins 100 days, 8,640,000 seconds, before the range that the selection tests
        // use.
        request.param.begin_time = kRangeBegin - 100 * 86400;
        request.param.end_time = kRangeEnd;
        request.param.target_period = 5;
        request.param.target_profit = 2;
        return request;
    }

    evaldesk::EvaluateResults evaluateWith(int workers, int lanes = 0) {
        std::atomic<bool> done{false};
        evaldesk::EvaluateRun run([&](uint32_t message, uintptr_t) { done = done || message == evaldesk::UM_WORKER_PROGRESS; },
                                  waveSource());
        run.setWorkers(workers);
        if (lanes > 0) run.setLanes(lanes);
        // Here the stock list travels inside the request, while the success-rate test takes it
        // through setStocks() before start().
        run.start(evaluateRequest(m_ids));
        EXPECT_TRUE(testkit::waitFor([&] { return done.load(); }, std::chrono::seconds(30)));
        run.wait();
        return run.results();
    }

    static evaldesk::EvaluateRequest evaluateRequest(const std::vector<uint32_t>& ids) {
        evaldesk::EvaluateRequest request;
        request.option.test_days = 36500;  // the wave bars lie in the past
        request.condition = combine({L"均线金叉", L"RSI超卖"}, false);
        request.commodities = ids;
        return request;
    }

    static void expectSameSuccess(const SuccessOutcome& got, const SuccessOutcome& expected,
                                  const std::vector<uint32_t>& ids) {
        // The size checks are fatal because the loop indexes both lists by the same position. A
        // fatal failure leaves only this helper, and the calling test carries on.
        ASSERT_EQ(expected.records.size(), ids.size());
        ASSERT_EQ(got.records.size(), expected.records.size());
        int signals = 0;
        for (size_t i = 0; i < expected.records.size(); ++i) {
            EXPECT_EQ(got.records[i].commodity_id, ids[i]);
            EXPECT_EQ(std::memcmp(&got.records[i], &expected.records[i], sizeof(tagEXPL_RESULT)), 0) << i;
            // The sum guards against an empty comparison: two runs that both found no signals
            // would agree without proving anything.
            signals += expected.records[i].signal_count;
        }
        EXPECT_GT(signals, 0) << "the fixture has signals to compare";
        // Details are keyed by id while records go by position, so a stock listed twice has two
        // records but one list of details.
        ASSERT_EQ(got.details.size(), expected.details.size());
        for (const auto& [id, list] : expected.details) {
            const auto& other = got.details.at(id);
            // std::equal is given no end for the second list, so equal sizes must be established
            // first or it could read past the end.
            ASSERT_EQ(other.size(), list.size()) << id;
            EXPECT_TRUE(std::equal(list.begin(), list.end(), other.begin(), sameDetail)) << id;
        }
    }

    static void expectSameEvaluation(const evaldesk::EvaluateResults& got, const evaldesk::EvaluateResults& expected) {
        ASSERT_EQ(got.trades.size(), expected.trades.size());
        size_t trades = 0;
        for (size_t i = 0; i < expected.trades.size(); ++i) {
            ASSERT_EQ(got.trades[i].size(), expected.trades[i].size()) << i;
            trades += expected.trades[i].size();
            // An empty vector may return a null data(), which memcmp must not be given even for
            // zero bytes. Equal sizes were checked above, so skipping the pair loses nothing.
            if (!expected.trades[i].empty()) {
                EXPECT_EQ(std::memcmp(got.trades[i].data(), expected.trades[i].data(),
                                      expected.trades[i].size() * sizeof(stTradeTestResultDetail)),
                          0)
                    << i;
            }
        }
        EXPECT_GT(trades, 0u) << "the fixture has trades to compare";
        ASSERT_EQ(got.summaries.size(), expected.summaries.size());
        for (size_t i = 0; i < expected.summaries.size(); ++i) {
            // Summaries are compared field by field with no tolerance: how the stocks were spread
            // over workers and lanes must not change even the last digit.
            const stTradeTestSummary &a = expected.summaries[i], &b = got.summaries[i];
            EXPECT_EQ(b.commodity_id, a.commodity_id) << i;
            EXPECT_EQ(b.trades, a.trades) << i;
            EXPECT_EQ(b.net_profit, a.net_profit) << i;
            EXPECT_EQ(b.annual_return, a.annual_return) << i;
            EXPECT_EQ(b.win_rate, a.win_rate) << i;
            EXPECT_EQ(b.max_profit, a.max_profit) << i;
            EXPECT_EQ(b.max_loss, a.max_loss) << i;
            EXPECT_EQ(b.avg_hold_bars, a.avg_hold_bars) << i;
        }
    }

    struct SelectionOutcome {
        std::vector<uint32_t> selected;
        std::vector<std::vector<uint32_t>> shown;  // the list as read at each progress message
        int steps = 0;
        // 99 is neither of the values the tests expect, 0 for a full run and 1 for a stopped one,
        // so a completion that never came cannot pass for either.
        uintptr_t done = 99;  // UM_EXPLORATION_DONE's wParam
    };
    // The wave bars; `press` runs once `after` stocks have asked for theirs
    // (a stop pressed then is seen before the next stock is taken, whatever
    // progress has told by then).
    static evaldesk::SelectionRun::Bars pressingSource(std::atomic<int>& asked, int after,
                                                       std::function<void()> press) {
        return [&asked, after, press](unsigned id, eTimePeriod_T, eDividedInfo_T, int64_t, int64_t) {
            // Each increment of the atomic returns a different number, so exactly one caller
            // matches `after` even with several workers. Counting starts at 1, so `after` 0 never
            // presses. The stock that presses still gets its bars and can be finished.
            if (++asked == after) press();
            return waveBars(id);
        };
    }

    // Selects over `ids`; with stopAfter, presses stop once that many stocks are taken.
    SelectionOutcome selectWith(const std::vector<uint32_t>& ids, int workers, int lanes, int stopAfter = 0) {
        SelectionOutcome out;
        std::mutex mutex;
        std::atomic<bool> finished{false};
        std::atomic<int> asked{0};
        // The callbacks need the run, but it does not exist yet while they are being passed to its
        // constructor. They hold this pointer by reference, and it is set before start(), the
        // first moment they can be needed.
        SelectionRun* self = nullptr;
        SelectionRun selection(
            [&](uint32_t message, uintptr_t wparam) {
                if (message == evaldesk::UM_EXPLORATION_DONE) {
                    // The order matters: the waiting thread goes on as soon as `finished` is set,
                    // so the wParam has to be stored before it.
                    out.done = wparam;
                    finished = true;
                    return;
                }
                if (message != evaldesk::UM_WORKER_PROGRESS || wparam != 1) return;
                // Reading the list and storing it happen under one lock, so two progress messages
                // cannot interleave and the snapshots stay in step with the count.
                std::lock_guard lock(mutex);
                out.shown.push_back(self->selected());
                ++out.steps;
            },
            pressingSource(asked, stopAfter, [&] { self->requestStop(); }));
        self = &selection;
        selection.setWorkers(workers);
        if (lanes > 0) selection.setLanes(lanes);
        evaldesk::SelectionRequest request;
        request.candidates = ids;
        request.condition = combine({L"均线金叉", L"RSI超卖"}, false);
        request.history = true;
        request.begin = kRangeBegin;
        request.end = kRangeEnd;
        selection.start(request);
        EXPECT_TRUE(testkit::waitFor([&] { return finished.load(); }, std::chrono::seconds(30)));
        // Only after wait() are the final selection and the fields filled by the callbacks read
        // without the mutex.
        selection.wait();
        out.selected = selection.selected();
        return out;
    }

    // The wave stocks listed `rounds` times over.
    static std::vector<uint32_t> waveList(int rounds) {
        std::vector<uint32_t> ids;
        for (int round = 0; round < rounds; ++round)
            for (unsigned id = kFirstId; id < kFirstId + kStocks; ++id) ids.push_back(id);
        return ids;
    }

    static size_t heldWaveHistories() {
        size_t held = 0;
        // Each comparison adds 0 or 1, so the result is the number of wave stocks that still have
        // daily bars in the cache. A list that repeats its ids does not raise it.
        for (unsigned id = kFirstId; id < kFirstId + kStocks; ++id)
            held += CStkData::instance().get_hisdata(id, PERIOD_DAY) != nullptr;
        return held;
    }

    std::vector<uint32_t> m_ids;
};

TEST_F(RunsOverEngineWorkers, SuccessRateRecordsDoNotDependOnTheWorkers) {
    const SuccessOutcome one = successWith(1);
    const SuccessOutcome several = successWith(3);
    // Neither run sets its lanes, so only the number of workers differs. Which worker takes which
    // stock can vary from run to run, yet record i must belong to m_ids[i].
    expectSameSuccess(several, one, m_ids);
    EXPECT_EQ(heldWaveHistories(), 0u) << "each stock's history is released after its test";
}

TEST_F(RunsOverEngineWorkers, BackTestResultsDoNotDependOnTheWorkers) {
    const evaldesk::EvaluateResults one = evaluateWith(1);
    const evaldesk::EvaluateResults several = evaluateWith(3);
    expectSameEvaluation(several, one);
    EXPECT_EQ(heldWaveHistories(), 0u) << "each commodity's history is released after its run";
}

// The windows' own runs with the engine run their stocks in lanes; a judge
// or tester handed in (which may block its thread) runs one stock at a time.
TEST(RunsInLanes, EngineRunsUseLanesOthersDoNot) {
    // None of these runs is started, so the notifier and the judges are never called: the number
    // of lanes is already settled by how the run was constructed.
    const auto notify = [](uint32_t, uintptr_t) {};
    evaldesk::SelectionRun engineSelection(notify);
    evaldesk::SuccessTestRun engineSuccess(notify);
    evaldesk::EvaluateRun engineEvaluate(notify);
    EXPECT_EQ(engineSelection.lanes(), quantcore::kSelectionLanes);
    EXPECT_EQ(engineSuccess.lanes(), quantcore::kSelectionLanes);
    EXPECT_EQ(engineEvaluate.lanes(), quantcore::kSelectionLanes);
    // The third argument is a factory that takes the request and returns the judge. Handing one in
    // is enough to bring the run down to one lane; the empty second argument leaves the bar source
    // unset.
    evaldesk::SelectionRun ownSelection(notify, {}, [](const evaldesk::SelectionRequest&, int64_t, int64_t) {
        return [](unsigned, std::shared_ptr<const stKchartFetchData>) { return false; };
    });
    evaldesk::SuccessTestRun ownSuccess(notify, {}, [](const evaldesk::SuccessTestRequest&) {
        return [](unsigned, const stKchartFetchData&, tagEXPL_RESULT&, std::vector<tagEXPL_ENTER_DETAIL>&) {
            return false;
        };
    });
    evaldesk::EvaluateRun ownEvaluate(notify, {}, [](const evaldesk::EvaluateRequest&) {
        return [](unsigned, const stKchartFetchData&, stTradeTestResult&, std::vector<stTradeTestResultDetail>&) {
            return false;
        };
    });
    EXPECT_EQ(ownSelection.lanes(), 1);
    EXPECT_EQ(ownSuccess.lanes(), 1);
    EXPECT_EQ(ownEvaluate.lanes(), 1);
}

// Lanes against one stock at a time (one worker, one lane) through the
// windows' runs: the same records and details, the same trades and
// summaries, the same selection, and while selecting the list shown grows in
// candidate order, each step the list of one stock at a time.
TEST_F(RunsOverEngineWorkers, LanesGiveWhatOneStockAtATimeGives) {
    // One worker with one lane is the reference for every case below, which is why its own
    // soundness is asserted before anything is compared with it.
    const SuccessOutcome successAlone = successWith(1, 1);
    const evaldesk::EvaluateResults tradesAlone = evaluateWith(1, 1);
    const SelectionOutcome selectedAlone = selectWith(m_ids, 1, 1);
    ASSERT_FALSE(selectedAlone.selected.empty());
    ASSERT_LT(selectedAlone.selected.size(), m_ids.size()) << "the fixture tells selections apart";
    // One step per listed stock also means one snapshot per stock: shown[k] is the list after k +
    // 1 candidates, which the later comparisons rely on.
    ASSERT_EQ(selectedAlone.steps, static_cast<int>(m_ids.size()));
    struct Case {
        const char* name;
        int workers;
        int lanes;  // 0: the run's own choice
    } cases[] = {
        {"one worker, the run's lanes", 1, 0},
        {"one worker, 3 lanes", 1, 3},
        {"three workers, the run's lanes", 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectSameSuccess(successWith(c.workers, c.lanes), successAlone, m_ids);
        expectSameEvaluation(evaluateWith(c.workers, c.lanes), tradesAlone);
        const SelectionOutcome got = selectWith(m_ids, c.workers, c.lanes);
        EXPECT_EQ(got.done, 0u);
        EXPECT_EQ(got.selected, selectedAlone.selected);
        // A stock that finishes early in its lane must not appear before the candidates ahead of
        // it. The final list alone would not reveal that, so every snapshot is compared, and with
        // them their number.
        EXPECT_EQ(got.shown, selectedAlone.shown) << "the list shown while selecting";
        EXPECT_EQ(heldWaveHistories(), 0u);
    }
}

// The stop button in lanes: the stocks in the lanes are finished and none is
// taken after them; the partial selection is the one-stock list of the
// stocks judged. Closing the success-rate test keeps the records of the
// stocks tested, as one stock at a time does; closing a back-test leaves no
// result.
TEST_F(RunsOverEngineWorkers, StopInLanesKeepsWhatWasJudged) {
    // Ten rounds give a list far longer than the five stocks after which stop is pressed, leaving
    // room for the stocks already in the lanes to finish and still fall short of the end.
    const std::vector<uint32_t> ids = waveList(10);
    const SelectionOutcome whole = selectWith(ids, 1, 1);
    for (int workers : {1, 2}) {
        SCOPED_TRACE(workers);
        const SelectionOutcome stopped = selectWith(ids, workers, quantcore::kSelectionLanes, 5);
        EXPECT_EQ(stopped.done, 1u) << "a stopped completion";
        // Five stocks had asked for their bars when stop was pressed, and stocks already taken are
        // finished, so fewer than 5 steps would mean one was dropped. The total stays open because
        // it depends on how many were in the lanes.
        EXPECT_GE(stopped.steps, 5);
        EXPECT_LT(stopped.steps, static_cast<int>(ids.size()));
        ASSERT_LE(stopped.shown.size(), whole.shown.size());
        // The snapshot after k stocks stands at index k - 1: if 7 stocks were judged, the partial
        // selection must equal whole.shown[6]. This holds only if the stocks judged are the first
        // ones of the list, with no gap.
        EXPECT_EQ(stopped.selected, whole.shown[static_cast<size_t>(stopped.steps) - 1]);
        EXPECT_EQ(heldWaveHistories(), 0u);
    }

    // The reference is copied out of an inner scope, so that run is gone before the interrupted
    // one starts.
    SuccessOutcome successWhole;
    {
        std::atomic<bool> done{false};
        evaldesk::SuccessTestRun run([&](uint32_t message, uintptr_t) { done = done || message == evaldesk::UM_WORKER_PROGRESS; },
                                     waveSource());
        run.setLanes(1);
        run.setStocks(ids);
        run.start(successRequest());
        ASSERT_TRUE(testkit::waitFor([&] { return done.load(); }, std::chrono::seconds(30)));
        run.wait();
        successWhole = {run.records(), run.details()};
    }
    std::atomic<int> steps{0}, asked{0};
    std::atomic<bool> completed{false};
    evaldesk::SuccessTestRun* self = nullptr;
    evaldesk::SuccessTestRun success(
        [&](uint32_t message, uintptr_t) {
            if (message == evaldesk::UM_WORKER_PROGRESS) completed = true;
            if (message == evaldesk::UM_TEST_STEP) ++steps;
        },
        pressingSource(asked, 5, [&] { self->interrupt(); }));
    self = &success;
    success.setStocks(ids);
    success.start(successRequest());
    // An interrupted run posts no completion message, so the test polls running(); waiting for the
    // message would only time out.
    ASSERT_TRUE(testkit::waitFor([&] { return !success.running(); }, std::chrono::seconds(30)));
    success.wait();
    EXPECT_FALSE(completed.load()) << "an interrupted test ends without its message";
    const size_t tested = static_cast<size_t>(steps.load());
    EXPECT_GE(tested, 5u);
    EXPECT_LT(tested, ids.size());
    for (size_t i = 0; i < ids.size(); ++i) {
        tagEXPL_RESULT expected = successWhole.records[i];
        // Stocks that were not reached still have a record, blank but for the id, so the list
        // keeps its length and record i still belongs to ids[i]. With 8 stocks tested, records 0
        // to 7 match the full run and the rest are blank.
        if (i >= tested) {
            expected = tagEXPL_RESULT{};
            expected.commodity_id = ids[i];
        }
        EXPECT_EQ(std::memcmp(&success.records()[i], &expected, sizeof expected), 0) << i;
    }

    std::atomic<int> evaluated{0}, evaluateAsked{0};
    std::atomic<bool> evaluateCompleted{false};
    evaldesk::EvaluateRun* evaluateSelf = nullptr;
    evaldesk::EvaluateRun evaluate(
        [&](uint32_t message, uintptr_t) {
            if (message == evaldesk::UM_WORKER_PROGRESS) evaluateCompleted = true;
            if (message == evaldesk::UM_TEST_STEP) ++evaluated;
        },
        pressingSource(evaluateAsked, 5, [&] { evaluateSelf->interrupt(); }));
    evaluateSelf = &evaluate;
    evaluate.start(evaluateRequest(ids));
    // As with the success-rate test, the end of an interrupted run shows only in running().
    ASSERT_TRUE(testkit::waitFor([&] { return !evaluate.running(); }, std::chrono::seconds(30)));
    evaluate.wait();
    EXPECT_FALSE(evaluateCompleted.load());
    EXPECT_LT(evaluated.load(), static_cast<int>(ids.size()));
    // Stocks may have been evaluated before the interruption, but their trades are dropped as
    // well: a back-test is delivered whole or not at all. The cache must still be empty, so
    // stopping early releases the histories too.
    EXPECT_TRUE(evaluate.results().trades.empty());
    EXPECT_EQ(heldWaveHistories(), 0u);
}

}  // namespace
