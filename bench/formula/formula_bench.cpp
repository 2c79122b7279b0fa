// ns per bar per formula: the interpreter over BENCH_COMMODITIES commodities
// (default 5000) of BENCH_BARS daily bars (default 2500), against the native
// kernels over the same bars (the built-in table's MA, MACD, KDJ, RSI, BOLL,
// DMI and SAR; EMA and SMA as the series kernels CalcEMA / CalcSMA; CCI has
// none), both timed in the same iteration with one clock (thread CPU time).
// The commodities cycle through a pool of 16 distinct histories so that
// memory stays small.
//   Formula      loading included: each commodity's history is loaded from
//                its fetch records (CStkHisData::set, converting what the
//                formula reads) as a chart or a selection does, and the reference converts the same records
//                into the double arrays its kernel reads, before each run;
//   FormulaKept  the histories and the reference's arrays loaded once and
//                kept between runs.
// "ratio" is the formula's median time over the native kernel's.
// EmaLanes: EMA(C, 12) over the pool's histories in recurrence lanes (16
// runners interleaved on one thread, as the market batch runs them) against
// the reference EMA kernel CalcEMA over the same kept closes.
// Run by hand, pinned to one core, never a test:
//   taskset -c 2 build/bin/formula_bench --benchmark_repetitions=3
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/formula/synthetic_bars.h"
#include "bench/formula/thread_cpu_clock.h"
#include "datahelpers/indicators.h"
#include "datahelpers/kernels.h"
#include "datahelpers/qvtime.h"
#include "quantcore/language/compile.h"
#include "quantcore/language/runtime/fnc_runner.h"
#include "quantcore/language/runtime/recurrence_lanes.h"
#include "quantcore/store/formula.h"

namespace {

int envInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

const int kCommodities = envInt("BENCH_COMMODITIES", 5000);
const int kBars = envInt("BENCH_BARS", 2500);
constexpr int kPool = 16;

constexpr unsigned kBenchId = 0;  // not listed: prices at the default scale 100

// The reference kernels' inputs: close, high, low, open (the previous close
// of the built-in table's SAR and KDJ), as doubles.
struct Inputs {
    std::vector<double> close, high, low, open;
};

// The reference's load: the same single-precision prices the history
// converts, into its own double arrays.
void load(const stKchartFetchData& fetch, Inputs& in) {
    const size_t n = fetch.items.size();
    for (std::vector<double>* c : {&in.close, &in.high, &in.low, &in.open}) c->resize(n);
    size_t i = 0;
    for (const stHistory_T& r : fetch.items) {
        in.close[i] = static_cast<float>(r.close) / 100.0f;
        in.high[i] = static_cast<float>(r.high) / 100.0f;
        in.low[i] = static_cast<float>(r.low) / 100.0f;
        in.open[i] = static_cast<float>(r.open) / 100.0f;
        ++i;
    }
}

struct Pool {
    std::vector<std::shared_ptr<const stKchartFetchData>> fetch;  // shared, as the data service hands them over
    std::vector<CStkHisData> kept;
    std::vector<Inputs> keptInputs;
    Pool() {
        for (int p = 0; p < kPool; ++p) {
            uint32_t s = 977u * (p + 1);
            float c = 10;
            auto shared = std::make_shared<stKchartFetchData>();
            stKchartFetchData& f = *shared;
            for (int i = 0; i < kBars; ++i) {
                const tagSTKDATA b = bench_bars::nextBar(s, c, i);
                stHistory_T r;
                r.time = time_t_to_qvtime(b.time);
                r.open = static_cast<int32_t>(std::lround(b.open * 100));
                r.high = static_cast<int32_t>(std::lround(b.high * 100));
                r.low = static_cast<int32_t>(std::lround(b.low * 100));
                r.close = static_cast<int32_t>(std::lround(b.close * 100));
                r.volume = static_cast<int64_t>(b.volume);
                r.amount = static_cast<int64_t>(b.volume * b.close);
                f.items.push_back(r);
            }
            f.count = static_cast<int32_t>(f.items.size());
            kept.emplace_back(PERIOD_DAY, DIVIDED_FORWARD);
            kept.back().set(kBenchId, shared, PERIOD_DAY, DIVIDED_FORWARD);
            keptInputs.emplace_back();
            load(f, keptInputs.back());
            fetch.push_back(std::move(shared));
        }
    }
};

Pool& pool() {
    static Pool p;
    return p;
}

struct Source {
    const char* name;
    const wchar_t* text;
};

const Source kSources[] = {
    {"MA", L"MA5: MA(C, 5); MA10: MA(C, 10); MA20: MA(C, 20); MA30: MA(C, 30); MA60: MA(C, 60);"},
    {"EMA", L"E: EMA(C, 12);"},
    {"SMA", L"S: SMA(C, 12, 2);"},
    {"MACD", L"DIFF: EMA(C, 12) - EMA(C, 26); DEA: EMA(DIFF, 9); MACD: (DIFF - DEA) * 2;"},
    {"KDJ", L"RSV := (C - LLV(L, 9)) / (HHV(H, 9) - LLV(L, 9)) * 100; K: SMA(RSV, 3, 1); D: SMA(K, 3, 1); J: 3 * K - 2 * D;"},
    {"RSI", L"LC := REF(C, 1); RSI1: SMA(MAX(C - LC, 0), 6, 1) / SMA(ABS(C - LC), 6, 1) * 100;"
            L"RSI2: SMA(MAX(C - LC, 0), 12, 1) / SMA(ABS(C - LC), 12, 1) * 100;"
            L"RSI3: SMA(MAX(C - LC, 0), 24, 1) / SMA(ABS(C - LC), 24, 1) * 100;"},
    {"BOLL", L"MID: MA(C, 20); UPPER: MID + 2 * STDP(C, 20); LOWER: MID - 2 * STDP(C, 20);"},
    {"DMI", L"TR1 := SUM(MAX(MAX(H - L, ABS(H - REF(C, 1))), ABS(L - REF(C, 1))), 14);"
            L"HD := H - REF(H, 1); LD := REF(L, 1) - L;"
            L"DMP := SUM(IF(HD > 0 AND HD > LD, HD, 0), 14); DMM := SUM(IF(LD > 0 AND LD > HD, LD, 0), 14);"
            L"PDI: DMP * 100 / TR1; MDI: DMM * 100 / TR1; ADX: MA(ABS(MDI - PDI) / (MDI + PDI) * 100, 6);"
            L"ADXR: (ADX + REF(ADX, 6)) / 2;"},
    {"SAR", L"S: SAR(10, 2, 20);"},
    {"CCI", L"TYP := (H + L + C) / 3; CCI: (TYP - MA(TYP, 14)) / (0.015 * AVEDEV(TYP, 14));"},
};

// The native kernel of a source, by its label; null where there is none.
struct Native {
    int which = -1;  // 0 a table kernel, 1 CalcEMA, 2 CalcSMA
    const indicators::Definition* def = nullptr;
    std::vector<uint16_t> params;
    explicit Native(const char* name) {
        const std::string n = name;
        if (n == "EMA") which = 1;
        else if (n == "SMA") which = 2;
        const indicators::Definition* table = indicators::Table();
        for (int i = 0; which < 0 && i < indicators::kCount; ++i) {
            std::wstring w(table[i].name);
            if (std::string(w.begin(), w.end()) == n) {
                def = &table[i];
                which = 0;
                for (int k = 0; k < def->paramCount; ++k) params.push_back(def->params[k].def);
            }
        }
    }
    void run(Inputs& in, double** out) const {
        double* cols[4] = {in.close.data(), in.high.data(), in.low.data(), in.open.data()};
        if (which == 1) CalcEMA(cols[0], kBars, out[0], 12);
        else if (which == 2) CalcSMA(cols[0], out[0], kBars, 6);
        else def->kernel(cols, kBars, params.data(), def->paramCount, out);
        benchmark::DoNotOptimize(out[0][kBars - 1]);
    }
};

using bench_timing::median;
using bench_timing::threadCpuSeconds;

void runFormula(benchmark::State& state, bool loading) {
    const Source& src = kSources[state.range(0)];
    std::unique_ptr<CFormula> f(new_formula_of_kind(0));
    f->m_strSource = src.text;
    f->set_name(L"BENCH");
    int a, b, c;
    if (complieFormula(f.get(), a, b, c) != 0) {
        state.SkipWithError("compile error");
        return;
    }
    CFncRunner runner;
    runner.SetFormula(f.get());
    Pool& p = pool();
    const Native native(src.name);
    std::vector<std::vector<double>> outs(5, std::vector<double>(kBars));
    double* out[5] = {outs[0].data(), outs[1].data(), outs[2].data(), outs[3].data(), outs[4].data()};
    CStkHisData history(PERIOD_DAY, DIVIDED_FORWARD);
    Inputs inputs;
    std::vector<double> reference, own;
    for (auto _ : state) {
        double t = threadCpuSeconds();
        if (native.which >= 0)
            for (int k = 0; k < kCommodities; ++k) {
                if (loading) {
                    load(*p.fetch[k % kPool], inputs);
                    native.run(inputs, out);
                } else {
                    native.run(p.keptInputs[k % kPool], out);
                }
            }
        reference.push_back(threadCpuSeconds() - t);
        t = threadCpuSeconds();
        for (int k = 0; k < kCommodities; ++k) {
            if (loading) {
                history.set(kBenchId, p.fetch[k % kPool], PERIOD_DAY, DIVIDED_FORWARD);
                runner.SetHisData(&history);
            } else {
                runner.SetHisData(&p.kept[k % kPool]);
            }
            benchmark::DoNotOptimize(runner.Run());
        }
        own.push_back(threadCpuSeconds() - t);
    }
    const double bars = static_cast<double>(kCommodities) * kBars;
    const double o = median(own), r = median(reference);
    state.SetLabel(src.name);
    state.counters["ns_per_bar"] = o * 1e9 / bars;
    if (native.which >= 0) {
        state.counters["ref_ns_per_bar"] = r * 1e9 / bars;
        state.counters["ratio"] = r > 0 ? o / r : 0;
    }
}

void Formula(benchmark::State& state) { runFormula(state, true); }
void FormulaKept(benchmark::State& state) { runFormula(state, false); }

// EMA(C, 12) over the pool in 16 recurrence lanes, each lane a runner of
// its own over one history, against CalcEMA over the same closes.
void EmaLanes(benchmark::State& state) {
    constexpr int kLanes = 16;
    std::unique_ptr<CFormula> f(new_formula_of_kind(0));
    f->m_strSource = L"E: EMA(C, 12);";
    f->set_name(L"BENCH");
    int a, b, c;
    if (complieFormula(f.get(), a, b, c) != 0) {
        state.SkipWithError("compile error");
        return;
    }
    Pool& p = pool();
    std::vector<std::unique_ptr<CFncRunner>> runners;
    for (int l = 0; l < kLanes; ++l) {
        runners.push_back(std::make_unique<CFncRunner>());
        runners.back()->SetFormula(f.get());
    }
    std::vector<double> out(kBars);
    const int rounds = std::max(1, kCommodities / kLanes);
    std::vector<double> reference, own;
    for (auto _ : state) {
        double t = threadCpuSeconds();
        for (int r = 0; r < rounds; ++r)
            for (int l = 0; l < kLanes; ++l) {
                CalcEMA(p.keptInputs[(r * kLanes + l) % kPool].close.data(), kBars, out.data(), 12);
                benchmark::DoNotOptimize(out[kBars - 1]);
            }
        reference.push_back(threadCpuSeconds() - t);
        t = threadCpuSeconds();
        // As the market batch runs them: the lanes start once, and each runs
        // its runner over one history after another.
        quantcore::runtime::run_in_lanes(kLanes, [&](int l) {
            for (int r = 0; r < rounds; ++r) {
                runners[l]->SetHisData(&p.kept[(r * kLanes + l) % kPool]);
                benchmark::DoNotOptimize(runners[l]->Run());
            }
        });
        own.push_back(threadCpuSeconds() - t);
    }
    const double bars = static_cast<double>(rounds) * kLanes * kBars;
    const double o = median(own), r = median(reference);
    state.counters["interleaved"] = quantcore::runtime::lanes_interleave() ? 1 : 0;
    state.counters["ns_per_bar"] = o * 1e9 / bars;
    state.counters["ref_ns_per_bar"] = r * 1e9 / bars;
    state.counters["ratio"] = r > 0 ? o / r : 0;
}

}  // namespace

BENCHMARK(Formula)->DenseRange(0, 9)->Unit(benchmark::kMillisecond);
BENCHMARK(FormulaKept)->DenseRange(0, 9)->Unit(benchmark::kMillisecond);
BENCHMARK(EmaLanes)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
