// Stocks per second of the back-test engine and of the success-rate test over
// the demo world's shares (ten years of daily bars), with a MACD-crossing
// trading system and default options; one engine per thread. The reference,
// measured in the same run, is the formula run alone (an executer whose hook
// does nothing): the counter "ratio" is the engine's time per stock over the
// reference's. BENCH_STOCKS limits the shares taken (default: all).
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "quantcore/data/stk_data.h"
#include "quantcore/language/compile.h"
#include "quantcore/store/backtest/index_evaluate.h"
#include "quantcore/store/backtest/success_rate_test.h"
#include "quantcore/store/formula.h"
#include "testkit/world/world.h"

namespace {

namespace tw = testkit::world;

int envInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

stCommodity record(const tw::Commodity& c) {
    stCommodity r;
    for (size_t i = 0; i < c.code.size() && i < 31; ++i) r.code[i] = static_cast<char16_t>(c.code[i]);
    r.id = c.id;
    r.market = c.market;
    r.exchange = c.exchange;
    r.type = c.type;
    r.status = 1;
    r.scale = c.scale;
    return r;
}

// The demo world's shares with their daily bars in the bar cache, and the formula.
struct Demo {
    std::vector<int> ids;
    int64_t now = 0;
    std::unique_ptr<CFormula> macd;

    Demo() {
        const tw::World world(tw::WorldConfig::full());
        const int limit = envInt("BENCH_STOCKS", 1 << 30);
        const auto& days = world.tradingDays();
        for (const tw::Commodity& c : world.commodities()) {
            if (c.kind != tw::Kind::AShare || static_cast<int>(ids.size()) >= limit) continue;
            stKchartFetchData data;
            for (const tw::Bar& b : world.dailyBars(c.id, days.front(), days.back())) {
                stHistory_T h;
                h.time = b.time;
                h.open = b.open;
                h.high = b.high;
                h.low = b.low;
                h.close = b.close;
                h.last_close = b.lastClose;
                h.volume = b.volume;
                h.amount = static_cast<int64_t>(b.amount);
                data.items.push_back(h);
            }
            data.count = static_cast<int32_t>(data.items.size());
            if (data.items.empty()) continue;
            CStkData::instance().add_stk(record(c));
            CStkData::instance().add_hisdata(c.id, data, PERIOD_DAY, DIVIDED_FORWARD);
            const CStkHisData* bars = CStkData::instance().get_hisdata(c.id, PERIOD_DAY);
            if (!bars || bars->get_hisdata_count() == 0) continue;
            now = std::max(now, bars->get_data().back().time + 3600);
            ids.push_back(static_cast<int>(c.id));
        }
        macd.reset(new_formula_of_kind(FORMULA_TRADE_SYSTEM));
        macd->set_name(L"MACD交易系统");
        macd->m_strSource =
            L"DIF:=EMA(CLOSE,12)-EMA(CLOSE,26); DEA:=EMA(DIF,9); ENTERLONG:CROSS(DIF,DEA); EXITLONG:CROSS(DEA,DIF);";
        int a = 0, b = 0, c = 0;
        if (complieFormula(macd.get(), a, b, c) != 0) std::abort();
    }
};

Demo& demo() {
    static Demo d;
    return d;
}

// The reference: the formula run without any work in the hook.
class FormulaOnly : public CFormulaExecuter {
public:
    bool cal_excute_result(int, const select_stock_combine_condition&, const select_stock_condition_group&, int,
                           const select_stock_condition&, int, CFormula*,
                           const std::vector<CFormulaResultItem*>&) override {
        return true;
    }
    bool cal_excute_result(int, CFormula*, const std::vector<CFormulaResultItem*>& lines) override {
        benchmark::DoNotOptimize(lines.data());
        return true;
    }
};

std::unique_ptr<CFormulaExecuter> makeEngine(int which, int64_t now) {
    if (which == 1) {
        auto e = std::make_unique<CIndexEvaluate>();
        e->set_now_source([now] { return now; });
        return e;
    }
    if (which == 2) {
        auto t = std::make_unique<CSuccessRateTest>();
        _stParam param;
        param.begin_time = now - 365 * 86400LL;
        param.end_time = now;
        t->set_param(param);
        return t;
    }
    return std::make_unique<FormulaOnly>();
}

// Each iteration back-tests one stock; threads walk the shares from different places.
void runStocks(benchmark::State& state, int which) {
    Demo& d = demo();
    auto engine = makeEngine(which, d.now);
    const size_t count = d.ids.size();
    size_t next = count * static_cast<size_t>(state.thread_index()) / static_cast<size_t>(state.threads());
    int failures = 0;
    for (auto _ : state) {
        if (engine->execute_formula(d.ids[next], d.macd.get()) != 0) ++failures;
        if (++next == count) next = 0;
    }
    state.counters["stocks_per_s_per_thread"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate |
                                                                       benchmark::Counter::kAvgThreads);
    state.counters["failures"] = failures;
}

void BM_FormulaOnly(benchmark::State& state) { runStocks(state, 0); }

void withRatio(benchmark::State& state, int which) {
    // The reference on this thread, measured just before under the same load.
    double reference = 0;
    {
        auto probe = makeEngine(0, demo().now);
        const auto start = std::chrono::steady_clock::now();
        const size_t n = std::min<size_t>(demo().ids.size(), 200);
        for (size_t i = 0; i < n; ++i) probe->execute_formula(demo().ids[i], demo().macd.get());
        reference = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / n;
    }
    const auto start = std::chrono::steady_clock::now();
    runStocks(state, which);
    const double own =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
        std::max<double>(1, static_cast<double>(state.iterations()));
    state.counters["ratio"] = benchmark::Counter(reference > 0 ? own / reference : 0, benchmark::Counter::kAvgThreads);
}

void BM_Backtest(benchmark::State& state) { withRatio(state, 1); }
void BM_SuccessRate(benchmark::State& state) { withRatio(state, 2); }

BENCHMARK(BM_FormulaOnly)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_Backtest)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_SuccessRate)->Threads(1)->Threads(4)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
