// Each fast form beside a plain loop of the same arithmetic, over 1,000,000
// bars; the counter ns_per_bar is the time per bar.
//
//   build-*/bin/helpers_bench --benchmark_min_time=0.2

#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "datahelpers/indicators.h"
#include "datahelpers/kernels.h"
#include "plain_series.h"

namespace {

// Every series, output buffer and kernel call here has this one length, so index i means the same
// bar in all of them.
constexpr int kBars = 1000000;
using Series = std::vector<double>;

// The inputs the benchmarks read, one array per field. The generator starts from a fixed seed and
// serves every draw, so adding, removing or reordering a draw changes all the values after it.
struct Market {
    Series c, h, l, o, pc, v, a, rise, fall, b, d;
    Market() {
        std::mt19937 rng(1);
        std::normal_distribution<double> step(0, 0.1);
        double price = 10;
        for (int i = 0; i < kBars; ++i) {
            price = std::max(1.0, price + step(rng));
            double span = std::abs(step(rng));
            // Only the close gets the gap. The other fields are derived from price itself and hold
            // values from bar 0.
            c.push_back(i < 5 ? kMissing : price);  // a few missing bars at the start
            h.push_back(price + span);
            l.push_back(price - span);
            o.push_back(price - step(rng));
            pc.push_back(price - step(rng));
            // Volume lies between 1000 and 1999, so a running sum of it is never zero.
            v.push_back(1000 + (rng() % 1000));
            a.push_back(v.back() * price);
            rise.push_back(rng() % 500);
            fall.push_back(rng() % 500);
            b.push_back(50000);
            d.push_back(240);
        }
    }
};

// Built once, on the first call, then shared by every benchmark. Building it is slow, so a caller
// has to touch it before its timed loop starts.
const Market& market() {
    static Market m;
    return m;
}

void perBar(benchmark::State& state) {
    // The rate flag multiplies kBars by the iterations and divides by the time, and kInvert turns
    // bars per second into seconds per bar: 2 ms an iteration gives 2e-9, which the console prints
    // as 2n.
    state.counters["ns_per_bar"] = benchmark::Counter(
        kBars, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// ---- Kernels -------------------------------------------------------------------

template <class F>
void runKernel(benchmark::State& state, F f) {
    // Allocated and filled before the loop, so neither the allocation nor the first touch of its
    // pages is timed.
    Series out(kBars);
    const double* close = market().c.data();  // built before the clock runs
    for (auto _ : state) {
        f(out.data(), close);
        // Together these two make the compiler treat the output as read, so it cannot drop the
        // stores of a plain loop it has inlined.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    perBar(state);
}

constexpr int kWindow = 20;

// Each lambda adapts one kernel to the (output, input) shape runKernel calls. The order of
// arguments differs from kernel to kernel: here the bar count comes before the window, in CalcHHV
// the window comes before the input. Both are ints, so swapping them would still compile.
void BM_MA(benchmark::State& s) { runKernel(s, [](double* o, const double* i) { CalcMA(o, i, kBars, kWindow); }); }
void BM_MA_plain(benchmark::State& s) { runKernel(s, [](double* o, const double* i) { plain::MA(o, i, kBars, kWindow); }); }
void BM_FixedMA(benchmark::State& s) { runKernel(s, [](double* o, const double* i) { CalcFixedMA(o, i, kBars, kWindow); }); }
void BM_FixedMA_plain(benchmark::State& s) { runKernel(s, [](double* o, const double* i) { plain::FixedMA(o, i, kBars, kWindow); }); }
void BM_EMA(benchmark::State& s) { runKernel(s, [](double* o, const double* i) { CalcEMA(i, kBars, o, kWindow); }); }
void BM_EMA_plain(benchmark::State& s) { runKernel(s, [](double* o, const double* i) { plain::EMA(i, kBars, o, kWindow); }); }
void BM_SMA(benchmark::State& s) { runKernel(s, [](double* o, const double* i) { CalcSMA(i, o, kBars, kWindow); }); }
void BM_SMA_plain(benchmark::State& s) { runKernel(s, [](double* o, const double* i) { plain::SMA(i, o, kBars, kWindow); }); }
void BM_HHV(benchmark::State& s) { runKernel(s, [](double* o, const double* i) { CalcHHV(o, kWindow, i, kBars); }); }
void BM_HHV_plain(benchmark::State& s) { runKernel(s, [](double* o, const double* i) { plain::HHV(o, kWindow, i, kBars); }); }
void BM_LLV(benchmark::State& s) { runKernel(s, [](double* o, const double* i) { CalcLLV(o, kWindow, i, kBars); }); }
void BM_LLV_plain(benchmark::State& s) { runKernel(s, [](double* o, const double* i) { plain::LLV(o, kWindow, i, kBars); }); }
void BM_SUM(benchmark::State& s) { runKernel(s, [](double* o, const double* i) { CalcSUM(o, kWindow, i, kBars); }); }
void BM_SUM_plain(benchmark::State& s) { runKernel(s, [](double* o, const double* i) { plain::SUM(o, kWindow, i, kBars); }); }
void BM_REF(benchmark::State& s) { runKernel(s, [](double* o, const double* i) { CalcREF(kBars, o, kWindow, i); }); }
void BM_REF_plain(benchmark::State& s) { runKernel(s, [](double* o, const double* i) { plain::REF(kBars, o, kWindow, i); }); }

// Results are listed in order of registration, so each fast form stands directly above its plain
// twin.
BENCHMARK(BM_MA)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MA_plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FixedMA)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FixedMA_plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EMA)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EMA_plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SMA)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SMA_plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HHV)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HHV_plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LLV)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LLV_plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SUM)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SUM_plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_REF)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_REF_plain)->Unit(benchmark::kMillisecond);

// ---- Indicators ------------------------------------------------------------------

struct Outputs {
    // The arrays own the memory and pointers is the double** view the kernels take. Resizing
    // arrays, or copying an Outputs, would leave pointers aimed at the old buffers.
    std::vector<Series> arrays;
    std::vector<double*> pointers;
    explicit Outputs(int k) : arrays(k, Series(kBars, kMissing)) {
        for (auto& a : arrays) pointers.push_back(a.data());
    }
};

// Runs indicator number `number` (1 to 16) of the built-in table with its
// default parameters on the synthetic market.
void runIndicator(benchmark::State& state, int number) {
    // Numbers start at 1 and the table at 0, so number 16 reads entry 15.
    const indicators::Definition& def = indicators::Table()[number - 1];
    const Market& m = market();
    std::vector<double*> in;
    for (int k = 0; k < def.inputCount; ++k) {
        // Turns each input code of the definition into the matching market array, in the order the
        // kernel expects them. A code without a case of its own gets d.
        switch (def.inputs[k]) {
            // The kernel's signature wants non-const pointers, but the market is shared: a kernel
            // that wrote to its inputs would change the data of every benchmark after it.
            case 40: in.push_back(const_cast<double*>(m.c.data())); break;
            case 37: in.push_back(const_cast<double*>(m.h.data())); break;
            case 38: in.push_back(const_cast<double*>(m.l.data())); break;
            case 36: in.push_back(const_cast<double*>(m.o.data())); break;
            case 34: in.push_back(const_cast<double*>(m.pc.data())); break;
            case 42: in.push_back(const_cast<double*>(m.v.data())); break;
            case 43: in.push_back(const_cast<double*>(m.a.data())); break;
            case 105: in.push_back(const_cast<double*>(m.rise.data())); break;
            case 106: in.push_back(const_cast<double*>(m.fall.data())); break;
            case 99: in.push_back(const_cast<double*>(m.b.data())); break;
            default: in.push_back(const_cast<double*>(m.d.data())); break;
        }
    }
    // Room for five parameters, so a definition's paramCount must not exceed that.
    std::uint16_t params[5];
    for (int k = 0; k < def.paramCount; ++k) params[k] = def.params[k].def;
    Outputs out(def.outputCount);
    for (auto _ : state) {
        def.kernel(in.data(), kBars, params, def.paramCount, out.pointers.data());
        benchmark::ClobberMemory();
    }
    perBar(state);
}

// f receives the whole market and the output pointers. The argument outputs must be greater than
// the highest index f writes: plainMAs fills o[0] to o[4] and so needs 5.
template <class F>
void runPlain(benchmark::State& state, int outputs, F f) {
    Outputs out(outputs);
    for (auto _ : state) {
        f(market(), out.pointers.data());
        benchmark::ClobberMemory();
    }
    perBar(state);
}

void plainOBOS(const Market& m, double** o) {
    // o[1] first serves as scratch for the differences that the average reads, so it can be zeroed
    // only after the call to plain::MA.
    for (int i = 0; i < kBars; ++i) o[1][i] = m.rise[i] - m.fall[i];
    plain::MA(o[0], o[1], kBars, 10);
    for (int i = 0; i < kBars; ++i) o[1][i] = 0;
}
void plainMAs(const Market& m, double** o) {
    const int p[] = {5, 10, 20, 30, 60};
    for (int k = 0; k < 5; ++k) plain::FixedMA(o[k], m.c.data(), kBars, p[k]);
}
void plainMAVOL(const Market& m, double** o) {
    for (int i = 0; i < kBars; ++i) {
        o[0][i] = m.v[i];
        // Direction of the bar: 2 when it closes above its open, 1 when below, 0 when equal.
        o[1][i] = m.o[i] < m.c[i] ? 2 : m.o[i] > m.c[i] ? 1 : 0;
    }
    plain::MA(o[2], m.v.data(), kBars, 5);
    plain::MA(o[3], m.v.data(), kBars, 10);
}
void plainAVGVOL(const Market& m, double** o) {
    for (int i = 0; i < kBars; ++i) {
        // Bar 0 has no earlier close in the series, so the previous-close field stands in for it.
        double before = i == 0 ? m.pc[0] : m.c[i - 1];
        o[0][i] = m.v[i];
        o[1][i] = before < m.c[i] ? 2 : before > m.c[i] ? 1 : 0;
    }
    // Sums from bar 0, kept running: the same additions in the same order.
    double sa = 0, sv = 0;
    for (int i = 0; i < kBars; ++i) {
        sa += m.a[i];
        sv += m.v[i];
        o[2][i] = sv == 0 ? kMissing : sa / sv;
    }
}
void plainVOLRATE(const Market& m, double** o) {
    double s = 0;
    for (int i = 0; i < kBars; ++i) {
        s += m.v[i];
        // The average volume per bar so far, scaled by d over b. With volumes 1000 and 2000, bar 1
        // gives 240 * (3000 / 50000) / 2 = 7.2.
        o[0][i] = m.d[0] * (s / m.b[0]) / (i + 1);
    }
}
void plainSAR(const Market& m, double** o) {
    // The definition is itself a plain loop; this copy keeps the per-bar
    // window scans literal (no early-out on the previous bar's extreme).
    const int w = 10;
    double* sar = o[0];
    double* mark = o[1];
    for (int i = 0; i < w; ++i) sar[i] = mark[i] = kMissing;
    // Extremes of bars 0 to 9, the window before the first value at bar w.
    double lo = m.l[0], hi = m.h[0];
    for (int k = 1; k < w; ++k) lo = std::min(lo, m.l[k]), hi = std::max(hi, m.h[k]);
    bool up = m.pc[0] < m.c[0];
    // A rising start takes the window's lowest low, a falling one its highest high.
    sar[w] = up ? lo : hi;
    // Set when the bar has already crossed the stop. The reversal itself is carried out on the
    // next bar.
    bool pending = up ? lo > m.l[w] : hi < m.h[w];
    mark[w] = up ? 2 : 1;
    double af = 0.02;
    for (int i = w + 1; i < kBars; ++i) {
        // The window is the w bars before i, without i itself: bars 1 to 10 for i = 11.
        double wh = m.h[i - w], wl = m.l[i - w];
        for (int k = i - w + 1; k < i; ++k) wh = std::max(wh, m.h[k]), wl = std::min(wl, m.l[k]);
        // hi is the maximum of the window one bar earlier, so a previous high above it is also the
        // maximum of this window. Both branches therefore give the value of wh, and the low works
        // the same way.
        double f = m.h[i - 1] > hi ? m.h[i - 1] : wh;
        double g = m.l[i - 1] < lo ? m.l[i - 1] : wl;
        double ep = up ? f : g;
        if (pending) {
            // ep was chosen under the old direction, so a rising run that ends restarts from its
            // highest high. The direction flips only after that, and the step goes back to 0.02.
            sar[i] = ep, up = !up, af = 0.02, pending = false;
        } else {
            // Moves a fraction af of the way to the extreme: from 10 towards 12 at 0.02 gives
            // 10.04, and the next bar uses 0.04. The fraction stops growing at 0.2.
            sar[i] = sar[i - 1] + af * (ep - sar[i - 1]);
            af = std::min(af + 0.02, 0.2);
        }
        mark[i] = up ? 2 : 1;
        // Tested with the direction as it stands after a possible flip, for the next bar to act
        // on.
        pending = up ? sar[i] > m.l[i] : m.h[i] > sar[i];
        lo = g, hi = f;
    }
}

// Periods of the plain forms. BM_Indicator takes its own from the table's defaults, so the two do
// the same work only while these values agree with them.
const int kRsi[] = {6, 12, 24};
const int kBias[] = {6, 12, 24};
const int kCr[] = {26, 5, 10, 20};

void BM_Indicator(benchmark::State& s) { runIndicator(s, static_cast<int>(s.range(0))); }
void BM_Plain(benchmark::State& s) {
    // This call builds the market before the clock runs, since runPlain itself asks for it only
    // inside the timed loop.
    const Market& m = market();
    const double* c = m.c.data();
    switch (s.range(0)) {
        case 1: runPlain(s, 3, [c](const Market&, double** o) { plain::MACD(c, kBars, 12, 26, 9, o[0], o[1], o[2]); }); break;
        case 2: runPlain(s, 2, [c](const Market&, double** o) { plain::TRIX(c, kBars, 12, 20, o[0], o[1]); }); break;
        case 3: runPlain(s, 3, [c](const Market&, double** o) { plain::BOLL(c, kBars, 20, 2, o[0], o[1], o[2]); }); break;
        case 4: runPlain(s, 3, [c](const Market&, double** o) { plain::RSI(c, kBars, kRsi, o); }); break;
        case 5: runPlain(s, 3, [](const Market& mk, double** o) {
                    plain::KDJ(mk.c.data(), mk.h.data(), mk.l.data(), kBars, 9, 3, 3, o[0], o[1], o[2]);
                }); break;
        case 6: runPlain(s, 4, [](const Market& mk, double** o) {
                    plain::DMI(mk.c.data(), mk.h.data(), mk.l.data(), kBars, 14, 6, o);
                }); break;
        case 7: runPlain(s, 3, [c](const Market&, double** o) { plain::BIAS(c, kBars, kBias, o); }); break;
        case 8: runPlain(s, 2, [c](const Market&, double** o) { plain::DMA(c, kBars, 10, 50, 10, o[0], o[1]); }); break;
        case 9: runPlain(s, 4, [](const Market& mk, double** o) {
                    plain::CR(mk.c.data(), mk.h.data(), mk.l.data(), kBars, kCr, o);
                }); break;
        case 10: runPlain(s, 2, plainOBOS); break;
        case 11: runPlain(s, 1, [c](const Market&, double** o) { plain::PSY(c, kBars, 12, o[0]); }); break;
        case 12: runPlain(s, 5, plainMAs); break;
        case 13: runPlain(s, 4, plainMAVOL); break;
        case 14: runPlain(s, 3, plainAVGVOL); break;
        case 15: runPlain(s, 1, plainVOLRATE); break;
        case 16: runPlain(s, 2, plainSAR); break;
    }
}

// Arguments are the table numbers: 1 MACD, 2 TRIX, 3 BOLL, 4 RSI, 5 KDJ,
// 6 DMI, 7 BIAS, 8 DMA, 9 CR, 10 OBOS, 11 PSY, 12 MA, 13 MAVOL, 14 AVGVOL,
// 15 VOLRATE, 16 SAR.
BENCHMARK(BM_Indicator)->DenseRange(1, 16)->Unit(benchmark::kMillisecond);
// The same range as BM_Indicator, so an argument names the same indicator in both.
BENCHMARK(BM_Plain)->DenseRange(1, 16)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
