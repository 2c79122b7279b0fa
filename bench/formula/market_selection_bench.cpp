// Full-market condition selection over the world: 5,000 shares of about
// 2,500 daily bars each, the library conditions "MACD金叉", "KDJ超卖金叉" and
// "RSI超卖" ANDed, judged on each share's last bar. Two ways in one run:
//   BM_OneStockPath  the selection as it ran before: every history stored in
//                    the bar cache and kept, one engine judging in turn;
//   BM_BatchPath     the streamed batch path (load, judge, release) on 1, 2
//                    and 4 workers;
//   BM_BarsOnly      the bar source alone, which both paths pay.
// The world builds bars far slower than a data service reads them, so the
// bar source hands out the bars of a pool of the world's shares (built once,
// kPool of them, share i getting pool[i % kPool]) as fresh fetch records;
// each share is still stored and judged as its own history.
// Counter "ratio" = the one-stock path's time over this run's, both measured
// in this process (the one-stock path first). Before the benchmarks each path
// runs once in a child process and its peak resident memory is printed.
// BENCH_STOCKS limits the shares (default 5000); run by hand, never a test:
//   build/bin/market_selection_bench --benchmark_min_time=0.01

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "quantcore/data/stk_data.h"
#include "quantcore/store/archive_io.h"
#include "quantcore/store/backtest/market_selection.h"
#include "quantcore/store/backtest/success_rate_test.h"
#include "quantcore/store/formula_library.h"
#include "quantcore/store/formula_tree.h"
#include "testkit/world/world.h"

namespace {

namespace tw = testkit::world;

constexpr size_t kPool = 250;

int stockLimit() {
    const char* v = std::getenv("BENCH_STOCKS");
    return v && std::atoi(v) > 0 ? std::atoi(v) : 5000;
}

struct Market {
    std::unique_ptr<tw::World> world;
    std::vector<uint32_t> ids;
    select_stock_combine_condition condition;
    std::vector<stKchartFetchData> pool;
    std::vector<size_t> poolOf;  // by position in ids
    std::vector<uint32_t> positionOf;  // by id - firstId
    uint32_t firstId = 0;
    int first = 0, last = 0;

    Market() {
        tw::WorldConfig config;
        config.shanghaiShares = (stockLimit() + 1) / 2;
        config.shenzhenShares = stockLimit() / 2;
        config.firstDate = 20170501;  // about 2,500 trading days to the world's end
        world = std::make_unique<tw::World>(config);
        first = world->tradingDays().front();
        last = world->tradingDays().back();
        for (const tw::Commodity& c : world->commodities()) {
            if (c.kind != tw::Kind::AShare) continue;
            stCommodity r;
            for (size_t i = 0; i < c.code.size() && i < 31; ++i) r.code[i] = static_cast<char16_t>(c.code[i]);
            r.id = c.id;
            r.market = c.market;
            r.exchange = c.exchange;
            r.type = c.type;
            r.status = 1;
            r.scale = c.scale;
            CStkData::instance().add_stk(r);
            ids.push_back(c.id);
        }
        firstId = *std::min_element(ids.begin(), ids.end());
        positionOf.assign(*std::max_element(ids.begin(), ids.end()) - firstId + 1, 0);
        for (size_t i = 0; i < ids.size(); ++i) {
            positionOf[ids[i] - firstId] = static_cast<uint32_t>(i);
            if (i < kPool) pool.push_back(build(ids[i]));
            poolOf.push_back(i % kPool);
        }
        std::vector<std::string> errors;
        std::vector<uint8_t> bytes;
        quantcore::readWholeFile(std::string(TALVOR_FORMULA_SOURCES) + "/conditions.fml", bytes);
        quantcore::build_formula_library(
            quantcore::parse_formula_library(std::string(bytes.begin(), bytes.end()), "", errors),
            *CFormulaTree::instance(), "", errors);
        if (!errors.empty()) std::abort();
        select_stock_condition_group group;
        group.set_and(true);
        for (const wchar_t* name : {L"MACD金叉", L"KDJ超卖金叉", L"RSI超卖"}) {
            st_conditon_param p;
            p.formula_name = name;
            p.period = PERIOD_DAY;
            select_stock_condition c;
            c.set_param(p);
            group.add(c);
        }
        condition.add(group);
    }

    // One share's bars as the data service hands them over.
    std::shared_ptr<const stKchartFetchData> bars(unsigned id) const {
        return std::make_shared<stKchartFetchData>(pool[poolOf[positionOf[id - firstId]]]);
    }

    stKchartFetchData build(unsigned id) const {
        stKchartFetchData out;
        stKchartFetchData* data = &out;
        const std::vector<tw::Bar> source = world->dailyBars(id, first, last);
        for (const tw::Bar& b : source) {
            stHistory_T h;
            h.time = b.time;
            h.open = b.open;
            h.high = b.high;
            h.low = b.low;
            h.close = b.close;
            h.last_close = b.lastClose;
            h.volume = b.volume;
            h.amount = static_cast<int64_t>(b.amount);
            data->items.push_back(h);
        }
        data->count = static_cast<int32_t>(data->items.size());
        return out;
    }
};

Market& market() {
    static Market m;
    return m;
}

constexpr int64_t kEnd = 1796976000;  // the world's last day, 16:00 at UTC+8

size_t oneStockPath() {
    Market& m = market();
    auto test = quantcore::make_selection_test(false, 0, kEnd);
    size_t selected = 0;
    for (uint32_t id : m.ids) {
        const auto data = m.bars(id);
        if (data->items.empty()) continue;
        quantcore::update_stock_hisdata(static_cast<int>(id), *data);
        test->execute_formula(static_cast<int>(id), m.condition);
        selected += test->is_selected();
    }
    return selected;
}

size_t batchPath(int workers) {
    Market& m = market();
    return quantcore::select_market(m.ids, m.condition, false, 0, kEnd, [&m](unsigned id) { return m.bars(id); },
                                    workers)
        .selected.size();
}

void releaseAll() {
    for (uint32_t id : market().ids) CStkData::instance().clean(static_cast<int>(id));
}

double g_oneStockSeconds = 0;

void BM_OneStockPath(benchmark::State& state) {
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(oneStockPath());
        g_oneStockSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        releaseAll();
        state.ResumeTiming();
    }
    state.counters["stocks"] = static_cast<double>(market().ids.size());
}

void BM_BatchPath(benchmark::State& state) {
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(batchPath(static_cast<int>(state.range(0))));
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["ratio"] = seconds > 0 ? g_oneStockSeconds / seconds : 0;
}

void BM_BarsOnly(benchmark::State& state) {
    for (auto _ : state) {
        size_t bars = 0;
        for (uint32_t id : market().ids) bars += market().bars(id)->items.size();
        benchmark::DoNotOptimize(bars);
        state.counters["bars"] = static_cast<double>(bars);
    }
}

BENCHMARK(BM_OneStockPath)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BatchPath)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BarsOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// Peak resident memory (MiB) of a child process that runs `path` once.
template <class Path>
double childPeakMiB(Path path) {
    const pid_t child = fork();
    if (child == 0) {
        benchmark::DoNotOptimize(path());
        std::_Exit(0);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child) return -1;
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    market();  // the world and the formulas before any child starts
    std::printf("stocks %zu, peak resident memory: one-stock path %.0f MiB, batch path (1 worker) %.0f MiB, "
                "(4 workers) %.0f MiB\n",
                market().ids.size(), childPeakMiB([] { return oneStockPath(); }),
                childPeakMiB([] { return batchPath(1); }), childPeakMiB([] { return batchPath(4); }));
    std::fflush(stdout);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
