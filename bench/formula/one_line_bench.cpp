// One-line formulas over one history of BENCH_BARS bars (default
// 1,000,000), each against a reference written here and timed in the same
// iteration with one clock (thread CPU time): a plain loop for the window
// functions and for EMA and SMA(N,M) (the same single-precision divide
// recurrence the formula gives), the classic library arithmetic for MACD
// (one multiply by a constant per EMA step) and for KDJ (rescanning highest /
// lowest, smoothing by multiplies), the native kernel for RSI.
//
// Three ways of each:
//   OneLine      loading included: every iteration each side loads the same
//                fetch records as the data service hands them over (shared),
//                inside the clock. The formula's history is loaded as a chart
//                or a selection loads it (CStkHisData::set keeps the records;
//                each column the formula reads is converted when first read;
//                the bar records only if the formula reads a bar); the
//                reference converts the fields its arithmetic reads, and only
//                those, the same way (the same single-precision divide by the
//                scale, one pass over the records a field) into arrays of its
//                own type.
//   OneLineFresh every iteration each side loads its history afresh outside
//                the clock (the formula's history with the columns it reads
//                converted), then runs inside it: the formula reads a history
//                just loaded, as a chart's first run after a load does.
//   OneLineKept  the history and the reference's arrays loaded once and kept
//                between runs.
// LoadOnly: the two loads alone.
// Growth: the kept way at 10k, 100k, 1M and 10M bars; per-bar cost and its
// growth over the same function's at 10k, timed beside it in each iteration.
// Every way counts the page faults of the formula's timed runs
// ("faults_per_run"): a run that took its series' memory from the system
// anew would fault it in page by page inside the clock.
// Both sides load and run once before the clock runs, in every way (their
// memory is then reused, as a chart reloading its history reuses it, and no
// first run's page faults are timed).
// The counter "ratio" is the formula's median time over the reference's
// (below 1: the formula is faster). Run by hand, pinned to one core, never a
// test:  taskset -c 2 build/bin/one_line_bench --benchmark_repetitions=3
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <sys/resource.h>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/formula/synthetic_bars.h"
#include "bench/formula/thread_cpu_clock.h"
#include "datahelpers/indicators.h"
#include "datahelpers/qvtime.h"
#include "quantcore/language/compile.h"
#include "quantcore/language/runtime/fnc_runner.h"
#include "quantcore/store/formula.h"

namespace {

int envInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

const int kBars = envInt("BENCH_BARS", 1000000);
// The bars of the run under way: the references read this many.
int g_bars = kBars;

constexpr unsigned kBenchId = 0;  // not listed: prices at the default scale 100

// One array per field of a bar, in the reference's own number type.
template <class T>
struct Columns {
    std::vector<T> open, high, low, close, volume, amount;
};

// Fields a reference reads, as bits of (1 << field).
enum Field : unsigned { kOpen = 1, kHigh = 2, kLow = 4, kClose = 8, kEveryField = 63 };

// One field of every record, the price divided by the scale in single
// precision (as the history does), one pass over the records.
template <class T, class Read>
void loadField(const stKchartFetchData& fetch, std::vector<T>& out, Read read) {
    out.resize(fetch.items.size());
    T* to = out.data();
    for (const stHistory_T& r : fetch.items) *to++ = static_cast<T>(read(r));
}

// The reference's load: the fields it reads, each into its own array.
template <class T>
void load(const stKchartFetchData& fetch, Columns<T>& c, unsigned fields) {
    if (fields & kOpen) loadField(fetch, c.open, [](const stHistory_T& r) { return static_cast<float>(r.open) / 100.0f; });
    if (fields & kHigh) loadField(fetch, c.high, [](const stHistory_T& r) { return static_cast<float>(r.high) / 100.0f; });
    if (fields & kLow) loadField(fetch, c.low, [](const stHistory_T& r) { return static_cast<float>(r.low) / 100.0f; });
    if (fields & kClose)
        loadField(fetch, c.close, [](const stHistory_T& r) { return static_cast<float>(r.close) / 100.0f; });
    if (fields & 16) loadField(fetch, c.volume, [](const stHistory_T& r) { return static_cast<float>(r.volume); });
    if (fields & 32) loadField(fetch, c.amount, [](const stHistory_T& r) { return static_cast<float>(r.amount); });
}

struct Data {
    // The history as the data service hands it over: shared, never copied.
    std::shared_ptr<stKchartFetchData> fetch = std::make_shared<stKchartFetchData>();
    CStkHisData kept{PERIOD_DAY, DIVIDED_FORWARD};
    Columns<float> keptF;
    Columns<double> keptD;
    explicit Data(int bars) {
        uint32_t s = 977u;
        float c = 10;
        const int64_t start = 1262311200;  // 2010-01-01 10:00 at UTC+8: one bar a minute from there
        for (int i = 0; i < bars; ++i) {
            const tagSTKDATA b = bench_bars::nextBar(s, c, i);
            stHistory_T r;
            r.time = time_t_to_qvtime(start + static_cast<int64_t>(i) * 60);
            r.open = static_cast<int32_t>(std::lround(b.open * 100));
            r.high = static_cast<int32_t>(std::lround(b.high * 100));
            r.low = static_cast<int32_t>(std::lround(b.low * 100));
            r.close = static_cast<int32_t>(std::lround(b.close * 100));
            r.volume = static_cast<int64_t>(b.volume);
            r.amount = static_cast<int64_t>(b.volume * b.close);
            fetch->items.push_back(r);
        }
        fetch->count = static_cast<int32_t>(fetch->items.size());
        kept.set(kBenchId, fetch, PERIOD_DAY, DIVIDED_FORWARD);
        load(*fetch, keptF, kEveryField);
        load(*fetch, keptD, kEveryField);
    }
};

Data& data() {
    static Data d(kBars);
    return d;
}

// ---- references ----

struct Out {
    std::vector<float> a, b, c;
    std::vector<double> d0, d1, d2, d3, d4;
    explicit Out(int n) : a(n), b(n), c(n), d0(n), d1(n), d2(n), d3(n), d4(n) {}
};

using F = Columns<float>;
using D = Columns<double>;

void refSum(const F& d, const D&, Out& o) {
    const float* x = d.close.data();
    float s = 0;
    for (int i = 0; i < 20; ++i) s += x[i];
    o.a[19] = s;
    for (int i = 20; i < g_bars; ++i) o.a[i] = s = s - x[i - 20] + x[i];
}

void refMa(const F& d, const D&, Out& o) {
    const float* x = d.close.data();
    float s = 0;
    for (int i = 0; i < 20; ++i) s += x[i];
    o.a[19] = s / 20;
    for (int i = 20; i < g_bars; ++i) {
        s = s - x[i - 20] + x[i];
        o.a[i] = s / 20;
    }
}

void refRef(const F& d, const D&, Out& o) {
    const float* x = d.close.data();
    for (int i = 20; i < g_bars; ++i) o.a[i] = x[i - 20];
}

void refCount(const F& d, const D&, Out& o) {
    const float *c = d.close.data(), *op = d.open.data();
    int n = 0;
    for (int i = 0; i < g_bars; ++i) {
        n += c[i] > op[i];
        if (i >= 20) n -= c[i - 20] > op[i - 20];
        o.a[i] = static_cast<float>(n);
    }
}

// The divide recurrence of EMA(X, n) and SMA(X, n, m) in single precision, a
// plain loop: each bar waits for the previous divide.
void divideChain(const float* x, float* out, float a, float b, float d, int count) {
    float v = out[0] = x[0];
    for (int i = 1; i < count; ++i) out[i] = v = (a * x[i] + b * v) / d;
}

void refEma(const F& d, const D&, Out& o) { divideChain(d.close.data(), o.a.data(), 2, 11, 13, g_bars); }
void refSma(const F& d, const D&, Out& o) { divideChain(d.close.data(), o.a.data(), 2, 10, 12, g_bars); }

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

void refHhv(const F&, const D& d, Out& o) { extreme<true>(d.close.data(), o.d0.data(), 20, g_bars); }
void refLlv(const F&, const D& d, Out& o) { extreme<false>(d.close.data(), o.d0.data(), 20, g_bars); }

void emaBy(const double* x, double* out, int n, int from, int count) {
    const double k = 2.0 / (n + 1);
    double prev = out[from] = x[from];
    for (int i = from + 1; i < count; ++i) out[i] = prev = (x[i] - prev) * k + prev;
}

void refMacd(const F&, const D& d, Out& o) {
    emaBy(d.close.data(), o.d0.data(), 12, 0, g_bars);
    emaBy(d.close.data(), o.d1.data(), 26, 0, g_bars);
    for (int i = 0; i < g_bars; ++i) o.d2[i] = o.d0[i] - o.d1[i];
    emaBy(o.d2.data(), o.d3.data(), 9, 0, g_bars);
    for (int i = 0; i < g_bars; ++i) o.d4[i] = (o.d2[i] - o.d3[i]) * 2;
}

void refKdj(const F&, const D& d, Out& o) {
    extreme<true>(d.high.data(), o.d0.data(), 9, g_bars);
    extreme<false>(d.low.data(), o.d1.data(), 9, g_bars);
    const double* c = d.close.data();
    double k = 50, dd = 50;
    const double a = 1.0 / 3, b = 2.0 / 3;
    for (int i = 8; i < g_bars; ++i) {
        double range = o.d0[i] - o.d1[i];
        double rsv = range > 0 ? (c[i] - o.d1[i]) / range * 100 : 0;
        k = rsv * a + k * b;
        dd = k * a + dd * b;
        o.d2[i] = k;
        o.d3[i] = dd;
        o.d4[i] = 3 * k - 2 * dd;
    }
}

void refRsi(const F&, const D& d, Out& o) {
    static const indicators::Definition* def = [] {
        const indicators::Definition* t = indicators::Table();
        for (int i = 0; i < indicators::kCount; ++i)
            if (std::wstring(t[i].name) == L"RSI") return &t[i];
        return static_cast<const indicators::Definition*>(nullptr);
    }();
    std::vector<uint16_t> params;
    for (int i = 0; i < def->paramCount; ++i) params.push_back(def->params[i].def);
    // RSI reads the closes alone.
    double* close = const_cast<double*>(d.close.data());
    double* in[4] = {close, close, close, close};
    double* out[5] = {o.d0.data(), o.d1.data(), o.d2.data(), o.d3.data(), o.d4.data()};
    def->kernel(in, g_bars, params.data(), def->paramCount, out);
}

struct Case {
    const char* name;
    const wchar_t* source;
    void (*reference)(const F&, const D&, Out&);
    bool doubles;     // the reference reads double arrays
    unsigned fields;  // the fields the formula and the reference read
};

const Case kCases[] = {
    {"SUM", L"X: SUM(C, 20);", refSum, false, kClose},
    {"MA", L"X: MA(C, 20);", refMa, false, kClose},
    {"REF", L"X: REF(C, 20);", refRef, false, kClose},
    {"COUNT", L"X: COUNT(C > O, 20);", refCount, false, kClose | kOpen},
    {"HHV", L"X: HHV(C, 20);", refHhv, true, kClose},
    {"LLV", L"X: LLV(C, 20);", refLlv, true, kClose},
    {"EMA", L"X: EMA(C, 12);", refEma, false, kClose},
    {"SMA", L"X: SMA(C, 12, 2);", refSma, false, kClose},
    {"MACD", L"DIFF: EMA(C, 12) - EMA(C, 26); DEA: EMA(DIFF, 9); MACD: (DIFF - DEA) * 2;", refMacd, true, kClose},
    {"KDJ", L"RSV := (C - LLV(L, 9)) / (HHV(H, 9) - LLV(L, 9)) * 100; K: SMA(RSV, 3, 1); D: SMA(K, 3, 1); J: 3 * K - 2 * D;",
     refKdj, true, kHigh | kLow | kClose},
    {"RSI", L"LC := REF(C, 1); RSI1: SMA(MAX(C - LC, 0), 6, 1) / SMA(ABS(C - LC), 6, 1) * 100;"
            L"RSI2: SMA(MAX(C - LC, 0), 12, 1) / SMA(ABS(C - LC), 12, 1) * 100;"
            L"RSI3: SMA(MAX(C - LC, 0), 24, 1) / SMA(ABS(C - LC), 24, 1) * 100;",
     refRsi, true, kClose},
};

using bench_timing::median;
using bench_timing::threadCpuSeconds;

// Page faults this thread has taken so far: a run that takes its series'
// memory from the system anew faults it in page by page.
long threadPageFaults() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_minflt + u.ru_majflt;
}

enum class Load { InClock, Fresh, Kept };

// Times case `which` over d's `bars` bars; answers the formula's ns per bar.
double run(benchmark::State& state, Load how, int which, Data& d, int bars) {
    const bool loading = how != Load::Kept;
    const bool timedLoad = how == Load::InClock;
    const Case& c = kCases[which];
    g_bars = bars;
    std::unique_ptr<CFormula> f(new_formula_of_kind(0));
    f->m_strSource = c.source;
    f->set_name(L"BENCH");
    int a = 0, b = 0, e = 0;
    if (complieFormula(f.get(), a, b, e) != 0) {
        state.SkipWithError("compile error");
        return 0;
    }
    CFncRunner runner;
    runner.SetFormula(f.get());
    Out out(bars);
    CStkHisData history{PERIOD_DAY, DIVIDED_FORWARD};
    F ownF;
    D ownD;
    // Each side loads and runs before the clock (in every way), so that
    // neither takes its memory from the system inside it: the runner three
    // times, as its stack slots and variables trade buffers over its first
    // runs and only then hold one of every size they need (at 10M bars each
    // buffer taken anew is 40 MB faulted in page by page). Each iteration then
    // times the reference, then the formula, so both see the same load; the
    // ratio is of their medians.
    auto loadReference = [&] {
        if (c.doubles) load(*d.fetch, ownD, c.fields);
        else load(*d.fetch, ownF, c.fields);
    };
    if (loading) {
        loadReference();
        c.reference(ownF, ownD, out);
        history.set(kBenchId, d.fetch, PERIOD_DAY, DIVIDED_FORWARD);
        runner.SetHisData(&history);
    } else {
        c.reference(d.keptF, d.keptD, out);
        runner.SetHisData(&d.kept);
    }
    for (int warm = 0; warm < 3; ++warm) runner.Run();
    std::vector<double> reference, own;
    long faults = 0;
    for (auto _ : state) {
        if (how == Load::Fresh) loadReference();
        double t = threadCpuSeconds();
        if (timedLoad) loadReference();
        if (loading) c.reference(ownF, ownD, out);
        else c.reference(d.keptF, d.keptD, out);
        benchmark::ClobberMemory();
        reference.push_back(threadCpuSeconds() - t);
        if (how == Load::Fresh) {
            // The history's load is finished when the columns it reads are converted.
            history.set(kBenchId, d.fetch, PERIOD_DAY, DIVIDED_FORWARD);
            for (int field = 0; field < CStkHisData::kColumnCount; ++field)
                if (c.fields >> field & 1u) benchmark::DoNotOptimize(history.column(field));
        }
        const long faultsBefore = threadPageFaults();
        t = threadCpuSeconds();
        if (timedLoad) history.set(kBenchId, d.fetch, PERIOD_DAY, DIVIDED_FORWARD);
        runner.SetHisData(loading ? &history : &d.kept);
        benchmark::DoNotOptimize(runner.Run());
        own.push_back(threadCpuSeconds() - t);
        faults += threadPageFaults() - faultsBefore;
    }
    const double o = median(own), r = median(reference);
    state.SetLabel(c.name);
    state.counters["ns_per_bar"] = o * 1e9 / bars;
    state.counters["ref_ns_per_bar"] = r * 1e9 / bars;
    state.counters["ratio"] = r > 0 ? o / r : 0;
    state.counters["faults_per_run"] = own.empty() ? 0 : static_cast<double>(faults) / static_cast<double>(own.size());
    return o * 1e9 / bars;
}

void OneLine(benchmark::State& state) { run(state, Load::InClock, static_cast<int>(state.range(0)), data(), kBars); }
void OneLineFresh(benchmark::State& state) { run(state, Load::Fresh, static_cast<int>(state.range(0)), data(), kBars); }
void OneLineKept(benchmark::State& state) { run(state, Load::Kept, static_cast<int>(state.range(0)), data(), kBars); }

// One case's formula and reference over a kept history, warmed up as `run`
// warms them, then timed a run at a time: Growth times two sizes in turn.
class KeptRuns {
public:
    KeptRuns(int which, Data& d, int bars) : c_(kCases[which]), d_(d), bars_(bars), out_(bars) {
        g_bars = bars_;
        formula_.reset(new_formula_of_kind(0));
        formula_->m_strSource = c_.source;
        formula_->set_name(L"BENCH");
        int a = 0, b = 0, e = 0;
        compiled_ = complieFormula(formula_.get(), a, b, e) == 0;
        if (!compiled_) return;
        runner_.SetFormula(formula_.get());
        runner_.SetHisData(&d_.kept);
        c_.reference(d_.keptF, d_.keptD, out_);
        for (int warm = 0; warm < 3; ++warm) runner_.Run();
    }
    bool compiled() const { return compiled_; }
    double timeReference() {
        g_bars = bars_;
        const double t = threadCpuSeconds();
        c_.reference(d_.keptF, d_.keptD, out_);
        benchmark::ClobberMemory();
        return threadCpuSeconds() - t;
    }
    double timeOwn(long& faults) {
        const long faultsBefore = threadPageFaults();
        const double t = threadCpuSeconds();
        benchmark::DoNotOptimize(runner_.Run());
        const double spent = threadCpuSeconds() - t;
        faults += threadPageFaults() - faultsBefore;
        return spent;
    }

private:
    const Case& c_;
    Data& d_;
    int bars_;
    Out out_;
    std::unique_ptr<CFormula> formula_;
    CFncRunner runner_;
    bool compiled_ = false;
};

// Growth/case/bars: the kept way over histories of 10k to 10M bars (one
// size's data built at a time, beside a kept 10k history). Each iteration
// times the reference and the formula at 10k and then at the size, back to
// back, so both sides of "growth" (the formula's ns per bar over its own at
// 10,000 bars; flat: 1) and of "ref_growth" (the same of the reference) see
// the same load.
void Growth(benchmark::State& state) {
    constexpr int kBaseBars = 10000;
    const int which = static_cast<int>(state.range(0));
    const int bars = static_cast<int>(state.range(1));
    static std::unique_ptr<Data> sized;
    if (!sized || static_cast<int>(sized->fetch->items.size()) != bars) {
        sized.reset();
        sized = std::make_unique<Data>(bars);
    }
    static Data base(kBaseBars);
    KeptRuns small(which, base, kBaseBars), large(which, *sized, bars);
    if (!small.compiled() || !large.compiled()) {
        state.SkipWithError("compile error");
        return;
    }
    std::vector<double> ownSmall, refSmall, ownLarge, refLarge;
    long faults = 0, smallFaults = 0;
    for (auto _ : state) {
        // The large run before left the caches full of its own data: the
        // small side runs once untimed first, so that it is timed warm, as
        // it would be run after run on its own.
        small.timeReference();
        refSmall.push_back(small.timeReference());
        small.timeOwn(smallFaults);
        ownSmall.push_back(small.timeOwn(smallFaults));
        refLarge.push_back(large.timeReference());
        ownLarge.push_back(large.timeOwn(faults));
    }
    const double perBar = median(ownLarge) * 1e9 / bars, refPerBar = median(refLarge) * 1e9 / bars;
    const double basePerBar = median(ownSmall) * 1e9 / kBaseBars;
    const double refBasePerBar = median(refSmall) * 1e9 / kBaseBars;
    state.SetLabel(kCases[which].name);
    state.counters["ns_per_bar"] = perBar;
    state.counters["ref_ns_per_bar"] = refPerBar;
    state.counters["ratio"] = refPerBar > 0 ? perBar / refPerBar : 0;
    state.counters["growth"] = basePerBar > 0 ? perBar / basePerBar : 0;
    state.counters["ref_growth"] = refBasePerBar > 0 ? refPerBar / refBasePerBar : 0;
    state.counters["faults_per_run"] =
        ownLarge.empty() ? 0 : static_cast<double>(faults) / static_cast<double>(ownLarge.size());
}

// The loads alone, of the closes (what SUM, MA and most one-line formulas
// read): the history's load and its close column against the reference's
// single-precision array of the closes.
void LoadOnly(benchmark::State& state) {
    Data& d = data();
    CStkHisData history{PERIOD_DAY, DIVIDED_FORWARD};
    F own;
    auto loadHistory = [&] {
        history.set(kBenchId, d.fetch, PERIOD_DAY, DIVIDED_FORWARD);
        benchmark::DoNotOptimize(history.column(3));
    };
    load(*d.fetch, own, kClose);
    loadHistory();
    std::vector<double> reference, ours;
    for (auto _ : state) {
        double t = threadCpuSeconds();
        load(*d.fetch, own, kClose);
        benchmark::ClobberMemory();
        reference.push_back(threadCpuSeconds() - t);
        t = threadCpuSeconds();
        loadHistory();
        benchmark::ClobberMemory();
        ours.push_back(threadCpuSeconds() - t);
    }
    const double o = median(ours), r = median(reference);
    state.counters["ns_per_bar"] = o * 1e9 / kBars;
    state.counters["ref_ns_per_bar"] = r * 1e9 / kBars;
    state.counters["ratio"] = r > 0 ? o / r : 0;
}

}  // namespace

BENCHMARK(OneLine)->DenseRange(0, static_cast<int>(std::size(kCases)) - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(OneLineFresh)->DenseRange(0, static_cast<int>(std::size(kCases)) - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(OneLineKept)->DenseRange(0, static_cast<int>(std::size(kCases)) - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadOnly)->Unit(benchmark::kMillisecond);
// The first argument varies fastest: every case at one size, then the next size.
BENCHMARK(Growth)
    ->ArgNames({"case", "bars"})
    ->ArgsProduct({benchmark::CreateDenseRange(0, static_cast<int>(std::size(kCases)) - 1, 1),
                   {10000, 100000, 1000000, 10000000}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
