// One-line formulas over one history of BENCH_BARS daily bars (default
// 1,000,000), loading of the price columns included, each against a
// reference written here and timed in the same benchmark: a plain loop over a
// ready column for the window functions, the classic library arithmetic for
// MACD (one multiply by a constant per EMA step) and for KDJ (rescanning
// highest / lowest, smoothing by multiplies), the native kernel for RSI.
// The counter "ratio" is the formula's median thread CPU time over the
// reference's, both timed in every iteration (below 1: the formula is
// faster). Run by hand; never a test.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <cstdlib>
#include <memory>
#include <vector>

#include "datahelpers/indicators.h"
#include "bench/formula/synthetic_bars.h"
#include "bench/formula/thread_cpu_clock.h"
#include "quantcore/language/compile.h"
#include "quantcore/language/runtime/fnc_runner.h"
#include "quantcore/store/formula.h"

namespace {

int envInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

const int kBars = envInt("BENCH_BARS", 1000000);

struct Data {
    CStkHisData history{PERIOD_DAY, DIVIDED_FORWARD};
    std::vector<float> open, high, low, close;
    std::vector<double> closeD, highD, lowD;
    Data() {
        uint32_t s = 977u;
        float c = 10;
        for (int i = 0; i < kBars; ++i) {
            const tagSTKDATA b = bench_bars::nextBar(s, c, i);
            history.bars().push_back(b);
            open.push_back(b.open);
            high.push_back(b.high);
            low.push_back(b.low);
            close.push_back(b.close);
            closeD.push_back(b.close);
            highD.push_back(b.high);
            lowD.push_back(b.low);
        }
    }
};

Data& data() {
    static Data d;
    return d;
}

// ---- references ----

struct Out {
    std::vector<float> a, b, c;
    std::vector<double> d0, d1, d2, d3, d4;
    Out() : a(kBars), b(kBars), c(kBars), d0(kBars), d1(kBars), d2(kBars), d3(kBars), d4(kBars) {}
};

void refSum(Data& d, Out& o) {
    const float* x = d.close.data();
    float s = 0;
    for (int i = 0; i < 20; ++i) s += x[i];
    o.a[19] = s;
    for (int i = 20; i < kBars; ++i) o.a[i] = s = s - x[i - 20] + x[i];
}

void refMa(Data& d, Out& o) {
    const float* x = d.close.data();
    float s = 0;
    for (int i = 0; i < 20; ++i) s += x[i];
    o.a[19] = s / 20;
    for (int i = 20; i < kBars; ++i) {
        s = s - x[i - 20] + x[i];
        o.a[i] = s / 20;
    }
}

void refRef(Data& d, Out& o) {
    const float* x = d.close.data();
    for (int i = 20; i < kBars; ++i) o.a[i] = x[i - 20];
}

void refCount(Data& d, Out& o) {
    const float *c = d.close.data(), *op = d.open.data();
    int n = 0;
    for (int i = 0; i < kBars; ++i) {
        n += c[i] > op[i];
        if (i >= 20) n -= c[i - 20] > op[i - 20];
        o.a[i] = static_cast<float>(n);
    }
}

// Highest / lowest of a window as the classic library does: keep the index
// of the extreme, rescan the window when it leaves.
template <bool High>
void extreme(const double* x, double* out, int n, int count) {
    int at = -1;
    double e = 0;
    for (int i = n - 1, trail = 0; i < count; ++i, ++trail) {
        double v = x[i];
        if (at < trail) {
            at = trail;
            e = x[at];
            for (int k = trail + 1; k <= i; ++k)
                if (High ? x[k] >= e : x[k] <= e) e = x[at = k];
        } else if (High ? v >= e : v <= e) {
            at = i;
            e = v;
        }
        out[i] = e;
    }
}

void refHhv(Data& d, Out& o) { extreme<true>(d.closeD.data(), o.d0.data(), 20, kBars); }
void refLlv(Data& d, Out& o) { extreme<false>(d.closeD.data(), o.d0.data(), 20, kBars); }

void emaBy(const double* x, double* out, int n, int from, int count) {
    const double k = 2.0 / (n + 1);
    double prev = out[from] = x[from];
    for (int i = from + 1; i < count; ++i) out[i] = prev = (x[i] - prev) * k + prev;
}

void refMacd(Data& d, Out& o) {
    emaBy(d.closeD.data(), o.d0.data(), 12, 0, kBars);
    emaBy(d.closeD.data(), o.d1.data(), 26, 0, kBars);
    for (int i = 0; i < kBars; ++i) o.d2[i] = o.d0[i] - o.d1[i];
    emaBy(o.d2.data(), o.d3.data(), 9, 0, kBars);
    for (int i = 0; i < kBars; ++i) o.d4[i] = (o.d2[i] - o.d3[i]) * 2;
}

void refKdj(Data& d, Out& o) {
    extreme<true>(d.highD.data(), o.d0.data(), 9, kBars);
    extreme<false>(d.lowD.data(), o.d1.data(), 9, kBars);
    const double* c = d.closeD.data();
    double k = 50, dd = 50;
    const double a = 1.0 / 3, b = 2.0 / 3;
    for (int i = 8; i < kBars; ++i) {
        double range = o.d0[i] - o.d1[i];
        double rsv = range > 0 ? (c[i] - o.d1[i]) / range * 100 : 0;
        k = rsv * a + k * b;
        dd = k * a + dd * b;
        o.d2[i] = k;
        o.d3[i] = dd;
        o.d4[i] = 3 * k - 2 * dd;
    }
}

void refRsi(Data& d, Out& o) {
    static const indicators::Definition* def = [] {
        const indicators::Definition* t = indicators::Table();
        for (int i = 0; i < indicators::kCount; ++i)
            if (std::wstring(t[i].name) == L"RSI") return &t[i];
        return static_cast<const indicators::Definition*>(nullptr);
    }();
    std::vector<uint16_t> params;
    for (int i = 0; i < def->paramCount; ++i) params.push_back(def->params[i].def);
    double* in[4] = {d.closeD.data(), d.highD.data(), d.lowD.data(), d.closeD.data()};
    double* out[5] = {o.d0.data(), o.d1.data(), o.d2.data(), o.d3.data(), o.d4.data()};
    def->kernel(in, kBars, params.data(), def->paramCount, out);
}

struct Case {
    const char* name;
    const wchar_t* source;
    void (*reference)(Data&, Out&);
};

const Case kCases[] = {
    {"SUM", L"X: SUM(C, 20);", refSum},
    {"MA", L"X: MA(C, 20);", refMa},
    {"REF", L"X: REF(C, 20);", refRef},
    {"COUNT", L"X: COUNT(C > O, 20);", refCount},
    {"HHV", L"X: HHV(C, 20);", refHhv},
    {"LLV", L"X: LLV(C, 20);", refLlv},
    {"MACD", L"DIFF: EMA(C, 12) - EMA(C, 26); DEA: EMA(DIFF, 9); MACD: (DIFF - DEA) * 2;", refMacd},
    {"KDJ", L"RSV := (C - LLV(L, 9)) / (HHV(H, 9) - LLV(L, 9)) * 100; K: SMA(RSV, 3, 1); D: SMA(K, 3, 1); J: 3 * K - 2 * D;",
     refKdj},
    {"RSI", L"LC := REF(C, 1); RSI1: SMA(MAX(C - LC, 0), 6, 1) / SMA(ABS(C - LC), 6, 1) * 100;"
            L"RSI2: SMA(MAX(C - LC, 0), 12, 1) / SMA(ABS(C - LC), 12, 1) * 100;"
            L"RSI3: SMA(MAX(C - LC, 0), 24, 1) / SMA(ABS(C - LC), 24, 1) * 100;",
     refRsi},
};

using bench_timing::median;
using bench_timing::threadCpuSeconds;

void OneLine(benchmark::State& state) {
    const Case& c = kCases[state.range(0)];
    Data& d = data();
    std::unique_ptr<CFormula> f(new_formula_of_kind(0));
    f->m_strSource = c.source;
    f->set_name(L"BENCH");
    int a = 0, b = 0, e = 0;
    if (complieFormula(f.get(), a, b, e) != 0) {
        state.SkipWithError("compile error");
        return;
    }
    CFncRunner runner;
    runner.SetFormula(f.get());
    Out out;
    // Each iteration times the reference, then the formula, so both see the
    // same load; the ratio is of their medians.
    std::vector<double> reference, own;
    for (auto _ : state) {
        double t = threadCpuSeconds();
        c.reference(d, out);
        benchmark::ClobberMemory();
        reference.push_back(threadCpuSeconds() - t);
        t = threadCpuSeconds();
        runner.SetHisData(&d.history);
        benchmark::DoNotOptimize(runner.Run());
        own.push_back(threadCpuSeconds() - t);
    }
    const double o = median(own), r = median(reference);
    state.SetLabel(c.name);
    state.counters["ns_per_bar"] = o * 1e9 / kBars;
    state.counters["ref_ns_per_bar"] = r * 1e9 / kBars;
    state.counters["ratio"] = r > 0 ? o / r : 0;
}

}  // namespace

BENCHMARK(OneLine)->DenseRange(0, static_cast<int>(std::size(kCases)) - 1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
