// ns per bar per formula: the interpreter over BENCH_COMMODITIES commodities
// (default 5000) of BENCH_BARS daily bars (default 2500), against the native
// kernels over the same bars. The commodities cycle through a pool of 16
// distinct histories so that memory stays small.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "datahelpers/indicators.h"
#include "bench/formula/synthetic_bars.h"
#include "datahelpers/kernels.h"
#include "quantcore/language/compile.h"
#include "quantcore/language/runtime/fnc_runner.h"
#include "quantcore/store/formula.h"

namespace {

int envInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

const int kCommodities = envInt("BENCH_COMMODITIES", 5000);
const int kBars = envInt("BENCH_BARS", 2500);
constexpr int kPool = 16;

struct Pool {
    std::vector<CStkHisData> histories;
    std::vector<std::vector<double>> close, high, low, prev;
    Pool() {
        for (int p = 0; p < kPool; ++p) {
            CStkHisData h(PERIOD_DAY, DIVIDED_FORWARD);
            uint32_t s = 977u * (p + 1);
            float c = 10;
            std::vector<double> cl, hi, lo, pc;
            for (int i = 0; i < kBars; ++i) {
                const tagSTKDATA b = bench_bars::nextBar(s, c, i);
                h.bars().push_back(b);
                pc.push_back(b.open);
                cl.push_back(b.close);
                hi.push_back(b.high);
                lo.push_back(b.low);
            }
            histories.push_back(std::move(h));
            close.push_back(cl);
            high.push_back(hi);
            low.push_back(lo);
            prev.push_back(pc);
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

void Formula(benchmark::State& state) {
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
    for (auto _ : state) {
        for (int k = 0; k < kCommodities; ++k) {
            runner.SetHisData(&p.histories[k % kPool]);
            benchmark::DoNotOptimize(runner.Run());
        }
    }
    state.SetLabel(src.name);
    state.counters["ns_per_bar"] = benchmark::Counter(static_cast<double>(kCommodities) * kBars,
                                                      benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}

// The native kernels of the same indicators (MA, MACD, KDJ, RSI, BOLL, DMI,
// SAR of the built-in table; EMA and SMA as the series kernels).
void Native(benchmark::State& state) {
    const char* names[] = {"MA", "EMA", "SMA", "MACD", "KDJ", "RSI", "BOLL", "DMI", "SAR"};
    int which = static_cast<int>(state.range(0));
    Pool& p = pool();
    std::vector<std::vector<double>> outs(5, std::vector<double>(kBars));
    double* out[5] = {outs[0].data(), outs[1].data(), outs[2].data(), outs[3].data(), outs[4].data()};
    const indicators::Definition* table = indicators::Table();
    auto find = [&](const char* name) -> const indicators::Definition* {
        for (int i = 0; i < indicators::kCount; ++i) {
            std::wstring n(table[i].name);
            if (std::string(n.begin(), n.end()) == name) return &table[i];
        }
        return nullptr;
    };
    const indicators::Definition* def = which >= 3 || which == 0 ? find(names[which]) : nullptr;
    std::vector<uint16_t> params;
    if (def)
        for (int i = 0; i < def->paramCount; ++i) params.push_back(def->params[i].def);
    for (auto _ : state) {
        for (int k = 0; k < kCommodities; ++k) {
            int h = k % kPool;
            double* cols[4] = {p.close[h].data(), p.high[h].data(), p.low[h].data(), p.prev[h].data()};
            if (which == 1) CalcEMA(cols[0], kBars, out[0], 12);
            else if (which == 2) CalcSMA(cols[0], out[0], kBars, 6);
            else def->kernel(cols, kBars, params.data(), def->paramCount, out);
            benchmark::DoNotOptimize(out[0][kBars - 1]);
        }
    }
    state.SetLabel(names[which]);
    state.counters["ns_per_bar"] = benchmark::Counter(static_cast<double>(kCommodities) * kBars,
                                                      benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(Formula)->DenseRange(0, 9)->Unit(benchmark::kMillisecond);
BENCHMARK(Native)->DenseRange(0, 8)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
