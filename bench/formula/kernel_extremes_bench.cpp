// The native kernels CalcHHV / CalcLLV over BENCH_BARS closes (default
// 1,000,000; a few missing bars at the start) against a block maximum /
// minimum written here: prefix and suffix extremes of blocks of n bars in
// two work arrays, then one joining pass. The built-in table's SAR kernel
// against its plain loop written here (the window scanned literally every
// bar). The counter "ratio" is the kernel's median thread CPU time over the
// reference's, both timed in every iteration.
// Run by hand, pinned to one core; never a test:
//   taskset -c 2 build/bin/kernel_extremes_bench --benchmark_repetitions=3
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/formula/synthetic_bars.h"
#include "bench/formula/thread_cpu_clock.h"
#include "datahelpers/indicators.h"
#include "datahelpers/kernels.h"

namespace {

int envInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

const int kBars = envInt("BENCH_BARS", 1000000);

const std::vector<double>& closes() {
    static const std::vector<double> c = [] {
        std::vector<double> v;
        uint32_t s = 977u;
        float c = 10;
        for (int i = 0; i < kBars; ++i) v.push_back(i < 5 ? kMissing : bench_bars::nextBar(s, c, i).close);
        return v;
    }();
    return c;
}

// Block extreme with the work memory allocated before the clock runs.
template <bool High>
void blockReference(const double* x, double* out, int n, int count, double* prefix, double* suffix) {
    auto pick = [](double a, double b) { return High ? (b > a ? b : a) : (b < a ? b : a); };
    for (int start = 0; start < count; start += n) {
        const int end = std::min(start + n, count);
        double p = prefix[start] = x[start];
        for (int i = start + 1; i < end; ++i) prefix[i] = p = pick(p, x[i]);
        double s = suffix[end - 1] = x[end - 1];
        for (int i = end - 2; i >= start; --i) suffix[i] = s = pick(x[i], s);
    }
    // Window [i - n + 1, i]: the whole block when it ends one, else the
    // suffix of the block it starts in joined with the prefix of the next.
    for (int i = 0; i < n - 1 && i < count; ++i) out[i] = prefix[i];
    for (int start = n; start - 1 < count; start += n) {
        out[start - 1] = prefix[start - 1];
        const int end = std::min(start + n - 1, count);
        for (int i = start; i < end; ++i) out[i] = pick(suffix[i - n + 1], prefix[i]);
    }
}

using bench_timing::median;
using bench_timing::threadCpuSeconds;

// Each iteration times the reference, then the kernel, so both see the same
// load; the ratio is of their medians.
template <bool High>
void Kernel(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const double* x = closes().data();
    std::vector<double> out(kBars), prefix(kBars), suffix(kBars);
    std::vector<double> reference, own;
    for (auto _ : state) {
        double t = threadCpuSeconds();
        blockReference<High>(x, out.data(), n, kBars, prefix.data(), suffix.data());
        benchmark::ClobberMemory();
        reference.push_back(threadCpuSeconds() - t);
        t = threadCpuSeconds();
        if (High) CalcHHV(out.data(), n, x, kBars);
        else CalcLLV(out.data(), n, x, kBars);
        benchmark::ClobberMemory();
        own.push_back(threadCpuSeconds() - t);
    }
    const double o = median(own), r = median(reference);
    state.counters["ns_per_bar"] = o * 1e9 / kBars;
    state.counters["ref_ns_per_bar"] = r * 1e9 / kBars;
    state.counters["ratio"] = r > 0 ? o / r : 0;
}

void CalcHHV_(benchmark::State& s) { Kernel<true>(s); }
void CalcLLV_(benchmark::State& s) { Kernel<false>(s); }

// SAR(10, 2, 20) as a plain loop: the window's extremes scanned literally at
// every bar, the step and the turn as the definition reads.
constexpr int kSarWindow = 10;
void plainSar(const double* c, const double* h, const double* l, const double* pc, double* sar, double* mark, int n) {
    const int w = kSarWindow;
    for (int i = 0; i < w; ++i) sar[i] = mark[i] = kMissing;
    double lo = l[0], hi = h[0];
    for (int k = 1; k < w; ++k) lo = std::min(lo, l[k]), hi = std::max(hi, h[k]);
    bool up = pc[0] < c[0];
    sar[w] = up ? lo : hi;
    bool pending = up ? lo > l[w] : hi < h[w];
    mark[w] = up ? 2 : 1;
    double af = 0.02;
    for (int i = w + 1; i < n; ++i) {
        double wh = h[i - w], wl = l[i - w];
        for (int k = i - w + 1; k < i; ++k) wh = std::max(wh, h[k]), wl = std::min(wl, l[k]);
        const double f = h[i - 1] > hi ? h[i - 1] : wh;
        const double g = l[i - 1] < lo ? l[i - 1] : wl;
        const double ep = up ? f : g;
        if (pending) {
            sar[i] = ep, up = !up, af = 0.02, pending = false;
        } else {
            sar[i] = sar[i - 1] + af * (ep - sar[i - 1]);
            af = std::min(af + 0.02, 0.2);
        }
        mark[i] = up ? 2 : 1;
        pending = up ? sar[i] > l[i] : h[i] > sar[i];
        lo = g, hi = f;
    }
}

void SAR_(benchmark::State& state) {
    const indicators::Definition* def = nullptr;
    for (int i = 0; i < indicators::kCount; ++i)
        if (std::wstring(indicators::Table()[i].name) == L"SAR") def = &indicators::Table()[i];
    if (!def) {
        state.SkipWithError("no SAR kernel");
        return;
    }
    std::vector<double> c, h, l, pc;
    uint32_t seed = 977u;
    float close = 10;
    for (int i = 0; i < kBars; ++i) {
        const tagSTKDATA b = bench_bars::nextBar(seed, close, i);
        c.push_back(b.close), h.push_back(b.high), l.push_back(b.low), pc.push_back(b.open);
    }
    std::vector<uint16_t> params;
    for (int i = 0; i < def->paramCount; ++i) params.push_back(def->params[i].def);
    if (params.empty() || params[0] != kSarWindow) {
        state.SkipWithError("the table's SAR window is not the plain loop's");
        return;
    }
    std::vector<double> sar(kBars), mark(kBars), sar2(kBars), mark2(kBars);
    double* in[4] = {c.data(), h.data(), l.data(), pc.data()};
    double* out[2] = {sar2.data(), mark2.data()};
    std::vector<double> reference, own;
    for (auto _ : state) {
        double t = threadCpuSeconds();
        plainSar(c.data(), h.data(), l.data(), pc.data(), sar.data(), mark.data(), kBars);
        benchmark::ClobberMemory();
        reference.push_back(threadCpuSeconds() - t);
        t = threadCpuSeconds();
        def->kernel(in, kBars, params.data(), def->paramCount, out);
        benchmark::ClobberMemory();
        own.push_back(threadCpuSeconds() - t);
    }
    if (sar != sar2 || mark != mark2) state.SkipWithError("the kernel and the plain loop differ");
    const double o = median(own), r = median(reference);
    state.counters["ns_per_bar"] = o * 1e9 / kBars;
    state.counters["ref_ns_per_bar"] = r * 1e9 / kBars;
    state.counters["ratio"] = r > 0 ? o / r : 0;
}

}  // namespace

BENCHMARK(CalcHHV_)->Arg(9)->Arg(20)->Arg(250)->Unit(benchmark::kMillisecond);
BENCHMARK(CalcLLV_)->Arg(9)->Arg(20)->Arg(250)->Unit(benchmark::kMillisecond);
BENCHMARK(SAR_)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
