// The native kernels CalcHHV / CalcLLV over BENCH_BARS closes (default
// 1,000,000; a few missing bars at the start) against a block maximum /
// minimum written here: prefix and suffix extremes of blocks of n bars in
// two work arrays, then one joining pass. The counter "ratio" is the
// kernel's median thread CPU time over the reference's, both timed in every
// iteration.
// Run by hand; never a test.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "bench/formula/synthetic_bars.h"
#include "bench/formula/thread_cpu_clock.h"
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

}  // namespace

BENCHMARK(CalcHHV_)->Arg(9)->Arg(20)->Arg(250)->Unit(benchmark::kMillisecond);
BENCHMARK(CalcLLV_)->Arg(9)->Arg(20)->Arg(250)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
