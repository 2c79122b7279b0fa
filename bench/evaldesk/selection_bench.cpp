// Condition selection over 2000 stocks of 250 cached daily bars each, with
// the MA cross condition over the whole history: the selection worker (bars
// handed over, stored, judged, progress posted) beside the reference of the
// same engine calls in a plain loop on one thread, so ratio = worker /
// reference is what the worker adds. Target: 500 stocks/s or more (the
// stocks_per_s counter of BM_SelectionWorker).
//
//   build/bin/evaldesk_selection_bench --benchmark_min_time=1

#include <atomic>
#include <cmath>
#include <ctime>
#include <thread>

#include <benchmark/benchmark.h>

#include "evaldesk/runs/run_messages.h"
#include "evaldesk/runs/selection_run.h"
#include "quantcore/data/data_api.h"
#include "quantcore/data/stk_data.h"
#include "quantcore/store/archive_io.h"
#include "quantcore/store/backtest/success_rate_test.h"
#include "quantcore/store/formula_library.h"
#include "quantcore/store/formula_tree.h"

namespace {

// Ids run without gaps from here, so id - kFirstId is the index into World::bars; 940003 is
// bars[3].
constexpr unsigned kFirstId = 940001;
constexpr int kStocks = 2000, kBars = 250;

// Input shared by both benchmarks. The constructor registers the stocks and the library's formulas
// in process-wide singletons, while the bars stay here until a benchmark hands them over.
struct World {
    std::vector<std::shared_ptr<stKchartFetchData>> bars;
    select_stock_combine_condition condition;
    World() {
        quantcore::data::setDataApi(quantcore::data::offlineDataApi());
        std::vector<std::string> errors;
        std::vector<uint8_t> bytes;
        quantcore::readWholeFile(std::string(TALVOR_FORMULA_SOURCES) + "/conditions.fml", bytes);
        // The condition below refers to its formula by name only, so the library goes into the
        // tree before any run starts.
        quantcore::build_formula_library(
            quantcore::parse_formula_library(std::string(bytes.begin(), bytes.end()), "", errors),
            *CFormulaTree::instance(), "", errors);
        for (int s = 0; s < kStocks; ++s) {
            stCommodity record;
            record.id = kFirstId + static_cast<unsigned>(s);
            record.code[0] = u'9';
            record.status = 1;
            record.scale = 100;
            CStkData::instance().add_stk(record);
            auto data = std::make_shared<stKchartFetchData>();
            for (int i = 0; i < kBars; ++i) {
                std::tm t{};
                t.tm_year = 123;
                // Counts days from 2 January 2023 and runs past the month's end; mktime carries it
                // over, so i = 30 gives day 32, which becomes 1 February. Weekends get bars too.
                t.tm_mday = 2 + i;
                // Noon keeps an hour's daylight-saving shift in mktime from changing the date.
                t.tm_hour = 12;
                std::mktime(&t);
                stHistory_T bar;
                // Decimal yyyymmdd followed by nine zeros: 2 January 2023 gives 20230102000000000.
                // The 64-bit casts are needed because the product does not fit 32 bits.
                bar.time = (static_cast<uint64_t>(t.tm_year + 1900) * 10000 + static_cast<uint64_t>(t.tm_mon + 1) * 100 +
                            static_cast<uint64_t>(t.tm_mday)) * 1000000000ULL;
                // Prices are in hundredths, matching scale = 100. For s = 0, i = 0 the close is
                // 2000, open 1995, high 2020 and low 1975. The stock number shifts the phase and,
                // through s % 7, the wave length, so stocks cross their averages on different
                // days.
                bar.close = static_cast<int32_t>((20 + 3 * std::sin((i + s) / (5.0 + s % 7))) * 100);
                bar.open = bar.close - 5;
                bar.high = bar.close + 20;
                bar.low = bar.open - 20;
                bar.volume = 10000;
                data->items.push_back(bar);
            }
            bars.push_back(data);
        }
        st_conditon_param p;
        p.formula_name = L"均线金叉";
        p.period = PERIOD_DAY;
        select_stock_condition c;
        c.set_param(p);
        select_stock_condition_group group;
        group.add(c);
        condition.add(group);
    }
};

World& world() {
    // Built on the first call and then reused, so whichever benchmark runs first pays for it
    // before its timed loop.
    static World w;
    return w;
}

void BM_SelectionWorker(benchmark::State& state) {
    World& w = world();
    std::atomic<bool> done{false};
    evaldesk::SelectionRun run(
        [&](uint32_t message, uintptr_t) {
            if (message == evaldesk::UM_EXPLORATION_DONE) done = true;
        },
        [&](unsigned id, eTimePeriod_T, eDividedInfo_T, int64_t, int64_t) { return w.bars[id - kFirstId]; });
    evaldesk::SelectionRequest request;
    for (int s = 0; s < kStocks; ++s) request.candidates.push_back(kFirstId + static_cast<unsigned>(s));
    request.condition = w.condition;
    for (auto _ : state) {
        // Cleared before the start: a true left from the previous iteration would end the wait
        // below at once.
        done = false;
        run.start(request);
        while (!done) std::this_thread::yield();
        run.wait();
        benchmark::DoNotOptimize(run.selectedCount());
    }
    state.counters["stocks_per_s"] =
        benchmark::Counter(static_cast<double>(kStocks) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_SelectionReference(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        // Set up anew in each iteration, so its cost is part of the reference time.
        CSuccessRateTest test;
        _stParam param;
        param.whole_range = false;
        param.begin_time = 820425600;
        param.end_time = std::time(nullptr);
        test.set_param(param);
        test.set_is_select_stock(true);
        int selected = 0;
        for (int s = 0; s < kStocks; ++s) {
            // The stock's bars must be stored before the formula is executed on that stock.
            quantcore::update_stock_hisdata(static_cast<int>(kFirstId) + s, *w.bars[static_cast<size_t>(s)]);
            test.execute_formula(static_cast<int>(kFirstId) + s, w.condition);
            // Read straight after each stock, since one test object serves them all.
            selected += test.is_selected();
        }
        benchmark::DoNotOptimize(selected);
    }
    state.counters["stocks_per_s"] =
        benchmark::Counter(static_cast<double>(kStocks) * state.iterations(), benchmark::Counter::kIsRate);
}

// Wall-clock time, because the worker's work is not done by the benchmark's own thread; the
// stocks_per_s rates are then per elapsed second.
BENCHMARK(BM_SelectionReference)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SelectionWorker)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
