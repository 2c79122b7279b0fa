// Full-market runs over the world: 5,000 shares of about 2,500 daily bars
// each. Three runs (argument "run"):
//   0 selection     the library conditions "MACD金叉", "KDJ超卖金叉" and
//                   "RSI超卖" ANDed, judged on each share's last bar;
//   1 success rate  the same three conditions ORed, every signal of the last
//                   year judged, each share's record and details kept;
//   2 back-test     the library's "MACD交易系统" over the last two years,
//                   each share's result and trades kept.
// Two ways of each in one run:
//   BM_OneStockPath  as the dialogs ran them before: every history stored in
//                    the bar cache and kept, one engine running in turn;
//   BM_BatchPath     the streamed batch path (load, run, release) on 1, 2
//                    and 4 workers, each worker running 8 shares (the
//                    system's own count) or 16 in recurrence lanes ("lanes")
//                    or one share at a time ("lanes" 1);
//   BM_BarsOnly      the bar source alone, which both paths pay.
// The world builds bars far slower than a data service reads them, so the
// bar source hands out the bars of a pool of the world's shares (built once,
// kPool of them, share i getting pool[i % kPool]) as fresh fetch records;
// each share is still stored and judged as its own history.
// Counter "ratio" = the one-stock path's fastest run over this one's fastest
// run, both by the process's CPU time (user and system) in this process, so
// like is compared with like: neither side's first run (which takes its
// memory from the system) against the other's best. "wall_ratio" is the same
// by the clock on the wall; "ratio_net" is "ratio" with the bar source's own
// CPU time taken off both sides (the engines alone). The one-stock path's
// first run, before its clock, is shown on its own ("first_cpu_s", with the
// pages it took from the system, "first_faults"), compared with nothing.
// Before the benchmarks each path runs once in a child process and its peak
// resident memory is printed, and a child compares the selected sets of both
// paths (the bench fails when they differ). The machine may be shared: pin
// the bench to one core (taskset -c N) and take the median of repetitions.
// BENCH_STOCKS is the world's shares (default 5000; more than the world lists
// is an error, never a smaller market). BENCH_CANDIDATES (default: the
// shares) adds a peak-memory line of the batch path over that many
// candidates, the shares listed again in turn, each candidate loaded, judged
// and released as its own: the memory a market larger than the world would
// take. Run by hand, never a test:
//   build/bin/market_selection_bench --benchmark_min_time=0.01

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>

#include "quantcore/data/stk_data.h"
#include "quantcore/store/archive_io.h"
#include "quantcore/store/backtest/index_evaluate.h"
#include "quantcore/store/backtest/market_selection.h"
#include "quantcore/store/backtest/market_tests.h"
#include "quantcore/store/backtest/success_rate_test.h"
#include "quantcore/store/formula.h"
#include "quantcore/store/formula_library.h"
#include "quantcore/store/formula_tree.h"
#include "testkit/world/world.h"

namespace {

namespace tw = testkit::world;

constexpr size_t kPool = 250;

int envCount(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

int stockLimit() { return envCount("BENCH_STOCKS", 5000); }

tw::WorldConfig marketConfig() {
    tw::WorldConfig config;
    config.shanghaiShares = (stockLimit() + 1) / 2;
    config.shenzhenShares = stockLimit() / 2;
    // Split evenly unless Shenzhen runs out of codes first.
    if (stockLimit() <= tw::WorldConfig::kShareCodes) {
        const int over = config.shenzhenShares - tw::WorldConfig::kShenzhenShareCodes;
        if (over > 0) {
            config.shenzhenShares -= over;
            config.shanghaiShares += over;
        }
    }
    config.firstDate = 20170501;  // about 2,500 trading days to the world's end
    return config;
}

struct Market {
    std::unique_ptr<tw::World> world;
    std::vector<uint32_t> ids;
    select_stock_combine_condition condition;       // ANDed
    select_stock_combine_condition anyCondition;    // ORed
    std::shared_ptr<const CFormula> tradingSystem;
    std::vector<stKchartFetchData> pool;
    std::vector<size_t> poolOf;  // by position in ids
    std::vector<uint32_t> positionOf;  // by id - firstId
    uint32_t firstId = 0;
    int first = 0, last = 0;

    Market() {
        world = std::make_unique<tw::World>(marketConfig());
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
        for (const char* file : {"/conditions.fml", "/systems.fml"}) {
            std::vector<std::string> errors;
            std::vector<uint8_t> bytes;
            quantcore::readWholeFile(std::string(TALVOR_FORMULA_SOURCES) + file, bytes);
            quantcore::build_formula_library(
                quantcore::parse_formula_library(std::string(bytes.begin(), bytes.end()), "", errors),
                *CFormulaTree::instance(), "", errors);
            if (!errors.empty()) std::abort();
        }
        const CFormula* system = CFormulaTree::instance()->GetFoumulaByName(L"MACD交易系统");
        if (!system) std::abort();
        tradingSystem.reset(system->clone());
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
        group.set_and(false);
        anyCondition.add(group);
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

enum MarketRun { kSelection = 0, kSuccessRate = 1, kBackTest = 2 };

_stParam successParam() {
    _stParam param;
    param.begin_time = kEnd - 365 * 86400LL;
    param.end_time = kEnd;
    return param;
}

_stEvaluate_Option backTestOption() {
    _stEvaluate_Option option;
    option.test_days = 730;
    return option;
}

// Every history stored in the bar cache and kept, one engine in turn; the
// results kept as the dialogs keep them. Answers the selected or tested shares.
size_t oneStockPath(int run, std::vector<uint32_t>* selected = nullptr) {
    Market& m = market();
    auto test = quantcore::make_selection_test(false, 0, kEnd);
    CSuccessRateTest success;
    success.set_param(successParam());
    CIndexEvaluate engine;
    engine.set_EvaluateOption(backTestOption());
    engine.set_now_source([] { return kEnd; });
    std::unique_ptr<CFormula> system(m.tradingSystem->clone());
    std::vector<quantcore::StockSuccess> records;
    std::vector<quantcore::StockEvaluation> evaluations;
    size_t counted = 0;
    for (uint32_t id : m.ids) {
        const auto data = m.bars(id);
        if (data->items.empty()) continue;
        quantcore::update_stock_hisdata(static_cast<int>(id), *data);
        if (run == kSelection) {
            test->execute_formula(static_cast<int>(id), m.condition);
            counted += test->is_selected();
            if (selected && test->is_selected()) selected->push_back(id);
        } else if (run == kSuccessRate) {
            quantcore::StockSuccess& s = records.emplace_back();
            s.tested = success.execute_formula(static_cast<int>(id), m.anyCondition) == 0;
            s.record = success.get_test_reslult();
            s.details = success.get_enter_detail_set();
            counted += s.tested;
        } else {
            quantcore::StockEvaluation& e = evaluations.emplace_back();
            e.tested = engine.execute_formula(static_cast<int>(id), system.get()) == 0;
            e.result = engine.get_EvaluateResult();
            e.trades = engine.get_TradeDetail();
            counted += e.tested;
        }
    }
    return counted;
}

// The streamed batch path over `candidates` (every share by default).
size_t batchPath(int run, int workers, const std::vector<uint32_t>& candidates, int lanes = quantcore::kSelectionLanes) {
    Market& m = market();
    auto bars = [&m](unsigned id) { return m.bars(id); };
    if (run == kSelection)
        return quantcore::select_market(candidates, m.condition, false, 0, kEnd, bars, workers, {}, {}, lanes)
            .selected.size();
    size_t counted = 0;
    if (run == kSuccessRate) {
        const auto got =
            quantcore::test_success_market(candidates, m.anyCondition, successParam(), bars, workers, {}, {}, lanes);
        for (const auto& s : got.stocks) counted += s.tested;
    } else {
        quantcore::EvaluationSource source;
        source.formula = m.tradingSystem;
        const auto got = quantcore::evaluate_market(candidates, source, backTestOption(), bars, workers,
                                                    [] { return kEnd; }, {}, {}, lanes);
        for (const auto& e : got.stocks) counted += e.tested;
    }
    return counted;
}

void releaseAll() {
    for (uint32_t id : market().ids) CStkData::instance().clean(static_cast<int>(id));
}

// CPU time of the whole process (user and system, page faults included): a
// loaded machine's other work does not count. With several workers it is
// the work done, not the time waited; "wall_ratio" gives that.
double processSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct PathTimes {
    double cpu = 0, wall = 0;
    long faults = 0;  // pages the process took from the system meanwhile
};

long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

template <class Path>
PathTimes timed(Path path) {
    const long faults = minorFaults();
    const double cpu = processSeconds();
    const auto wall = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(path());
    return {processSeconds() - cpu, std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count(),
            minorFaults() - faults};
}

// The one-stock path's first run in the process (its memory taken from the
// system, as a user's first market-wide run), shown alone, and its fastest
// run, the one the batch path is compared with.
PathTimes g_oneStockFirst[3];
PathTimes g_oneStockBest[3];

void BM_OneStockPath(benchmark::State& state) {
    const int run = static_cast<int>(state.range(0));
    // The first run takes every history's memory from the system (its page
    // faults are most of its time; "first_faults"); each later run reuses
    // what the one before released. It runs before the clock, shown on its
    // own, so the timed runs are the steady ones ("spread": slowest over
    // fastest).
    g_oneStockFirst[run] = timed([run] { return oneStockPath(run); });
    releaseAll();
    double slowest = 0;
    for (auto _ : state) {
        const PathTimes t = timed([run] { return oneStockPath(run); });
        if (g_oneStockBest[run].cpu == 0 || t.cpu < g_oneStockBest[run].cpu) {
            g_oneStockBest[run].cpu = t.cpu;
            g_oneStockBest[run].faults = t.faults;
        }
        if (g_oneStockBest[run].wall == 0 || t.wall < g_oneStockBest[run].wall) g_oneStockBest[run].wall = t.wall;
        slowest = std::max(slowest, t.cpu);
        state.PauseTiming();
        releaseAll();
        state.ResumeTiming();
    }
    state.counters["stocks"] = static_cast<double>(market().ids.size());
    state.counters["first_cpu_s"] = g_oneStockFirst[run].cpu;
    state.counters["best_cpu_s"] = g_oneStockBest[run].cpu;
    state.counters["spread"] = g_oneStockBest[run].cpu > 0 ? slowest / g_oneStockBest[run].cpu : 0;
    state.counters["first_faults"] = static_cast<double>(g_oneStockFirst[run].faults);
    state.counters["best_faults"] = static_cast<double>(g_oneStockBest[run].faults);
}

// CPU time of the bar source alone (the fastest of three passes), which
// both paths pay in full; measured once, after the one-stock paths.
double barsOnlySeconds() {
    static const double seconds = [] {
        double best = 0;
        for (int pass = 0; pass < 3; ++pass) {
            const PathTimes t = timed([] {
                size_t bars = 0;
                for (uint32_t id : market().ids) bars += market().bars(id)->items.size();
                return bars;
            });
            if (best == 0 || t.cpu < best) best = t.cpu;
        }
        return best;
    }();
    return seconds;
}

void BM_BatchPath(benchmark::State& state) {
    const int run = static_cast<int>(state.range(0));
    const double bars = barsOnlySeconds();
    PathTimes best;
    for (auto _ : state) {
        const PathTimes t = timed(
            [&] { return batchPath(run, static_cast<int>(state.range(1)), market().ids, static_cast<int>(state.range(2))); });
        if (best.cpu == 0 || t.cpu < best.cpu) best.cpu = t.cpu;
        if (best.wall == 0 || t.wall < best.wall) best.wall = t.wall;
    }
    auto ratio = [](double reference, double own) { return own > 0 ? reference / own : 0; };
    const PathTimes& oneStock = g_oneStockBest[run];
    state.counters["cpu_s"] = best.cpu;
    state.counters["ratio"] = ratio(oneStock.cpu, best.cpu);
    state.counters["wall_ratio"] = ratio(oneStock.wall, best.wall);
    // The engines alone: "ratio" with the bar source's time taken off both sides.
    state.counters["ratio_net"] = best.cpu > bars && oneStock.cpu > bars ? ratio(oneStock.cpu - bars, best.cpu - bars) : 0;
}

void BM_BarsOnly(benchmark::State& state) {
    for (auto _ : state) {
        size_t bars = 0;
        for (uint32_t id : market().ids) bars += market().bars(id)->items.size();
        benchmark::DoNotOptimize(bars);
        state.counters["bars"] = static_cast<double>(bars);
    }
}

BENCHMARK(BM_OneStockPath)
    ->ArgName("run")
    ->DenseRange(0, 2)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_BatchPath)
    ->ArgNames({"run", "workers", "lanes"})
    ->ArgsProduct({{0, 1, 2}, {1, 2, 4}, {1, 8, 16}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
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
    if (const std::string why = marketConfig().invalid(); !why.empty()) {
        std::fprintf(stderr, "BENCH_STOCKS=%d: more shares than the world lists (%d at most; %s)\n", stockLimit(),
                     tw::WorldConfig::kShareCodes, why.c_str());
        return 2;
    }
    market();  // the world and the formulas before any child starts
    const double base = childPeakMiB([] { return size_t{0}; });
    std::printf("stocks %zu, peak resident memory (MiB; the world and formulas alone %.0f):\n", market().ids.size(),
                base);
    for (int run : {kSelection, kSuccessRate, kBackTest})
        std::printf("  run %d: one-stock path %.0f, batch path (1 worker) %.0f, (4 workers) %.0f,"
                    " (1 worker, one share at a time) %.0f\n",
                    run, childPeakMiB([run] { return oneStockPath(run); }),
                    childPeakMiB([run] { return batchPath(run, 1, market().ids); }),
                    childPeakMiB([run] { return batchPath(run, 4, market().ids); }),
                    childPeakMiB([run] { return batchPath(run, 1, market().ids, 1); }));
    const size_t candidates = static_cast<size_t>(envCount("BENCH_CANDIDATES", 0));
    if (candidates > market().ids.size()) {
        std::vector<uint32_t> listed;
        for (size_t i = 0; i < candidates; ++i) listed.push_back(market().ids[i % market().ids.size()]);
        for (int run : {kSelection, kSuccessRate, kBackTest})
            std::printf("  run %d over %zu candidates (the shares listed again in turn): batch path (1 worker) %.0f,"
                        " (4 workers) %.0f\n",
                        run, listed.size(), childPeakMiB([run, &listed] { return batchPath(run, 1, listed); }),
                        childPeakMiB([run, &listed] { return batchPath(run, 4, listed); }));
    }
    // The selected sets of both paths, the three conditions ANDed (as
    // measured) and ORed (a set seldom empty), compared in a child so that
    // the one-stock path's first run in this process stays its first.
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        Market& m = market();
        auto bars = [&m](unsigned id) { return m.bars(id); };
        bool same = true;
        for (const select_stock_combine_condition* condition : {&m.condition, &m.anyCondition}) {
            std::vector<uint32_t> expected;
            auto test = quantcore::make_selection_test(false, 0, kEnd);
            for (uint32_t id : m.ids) {
                const auto data = m.bars(id);
                if (data->items.empty()) continue;
                quantcore::update_stock_hisdata(static_cast<int>(id), *data);
                test->execute_formula(static_cast<int>(id), *condition);
                if (test->is_selected()) expected.push_back(id);
            }
            releaseAll();
            bool agree = true;
            for (int workers : {1, 4}) {
                const auto got = quantcore::select_market(m.ids, *condition, false, 0, kEnd, bars, workers);
                agree = agree && got.selected == expected;
            }
            std::printf("selected sets (%s): %zu shares by the one-stock path, the batch path (1 and 4 workers) %s\n",
                        condition == &m.condition ? "ANDed" : "ORed", expected.size(),
                        agree ? "the same" : "DIFFERENT");
            same = same && agree;
        }
        std::fflush(stdout);
        std::_Exit(same ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "the batch path's selected set differs from the one-stock path's\n");
        return 1;
    }
    std::fflush(stdout);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
