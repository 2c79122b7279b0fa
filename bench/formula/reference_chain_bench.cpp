// Formulas F1 ... Fd, each using the next one k times (the shape that made
// an evaluation run Fd k^(d-1) times), run once as F1 over 250 daily bars,
// against the same d formulas each run once on their own (what the chain
// should cost when each formula runs once per evaluation), timed in the
// same iteration with one clock (thread CPU time). The counter "ratio" is
// the chain's median time over the reference's: the price of a reference
// (a copy of the referenced formula, a runner, the lines copied) over a use
// of C, the same for every length d of the chain, since each formula runs
// once.
// Run by hand, never a test:
//   taskset -c 2 build/bin/reference_chain_bench --benchmark_repetitions=3
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/formula/synthetic_bars.h"
#include "bench/formula/thread_cpu_clock.h"
#include "quantcore/language/compile.h"
#include "quantcore/language/formula_lookup.h"
#include "quantcore/language/runtime/fnc_runner.h"
#include "quantcore/store/formula.h"

namespace {

constexpr int kBars = 250;

std::map<std::wstring, std::unique_ptr<CFormula>>& store() {
    static std::map<std::wstring, std::unique_ptr<CFormula>> formulas;
    return formulas;
}

const CFormula* lookup(const std::wstring& name) {
    auto it = store().find(name);
    return it == store().end() ? nullptr : it->second.get();
}

std::unique_ptr<CFormula> compiled(const std::wstring& name, const std::wstring& source) {
    std::unique_ptr<CFormula> f(new_formula_of_kind(0));
    f->m_strSource = source;
    f->set_name(name);
    int a = 0, b = 0, c = 0;
    if (complieFormula(f.get(), a, b, c) != 0) return nullptr;
    return f;
}

CStkHisData bars() {
    CStkHisData h(PERIOD_DAY, DIVIDED_FORWARD);
    std::uint32_t seed = 7;
    float close = 10.0f;
    for (int i = 0; i < kBars; ++i) h.bars().push_back(bench_bars::nextBar(seed, close, i));
    return h;
}

bool run(CFormula& formula, CStkHisData& history) {
    CFncRunner runner;
    runner.SetFormula(&formula);
    runner.SetHisData(&history);
    return runner.Run() == 0;
}

void BM_ReferenceChain(benchmark::State& state) {
    const int uses = static_cast<int>(state.range(0)), depth = static_cast<int>(state.range(1));
    quantcore::setFormulaLookup(&lookup);
    store().clear();
    // The chain, last first: each formula is compiled against the next one.
    // The reference formulas do each one's own work, MAX over the uses of C.
    std::vector<std::unique_ptr<CFormula>> alone;
    std::unique_ptr<CFormula> first;
    for (int i = depth; i >= 1; --i) {
        std::wstring chain = L"C", own = L"C";
        if (i < depth) {
            const std::wstring next = L"\"CHAIN" + std::to_wstring(i + 1) + L".X\"";
            chain = own = std::wstring();
            for (int u = 0; u < uses; ++u) {
                chain = u == 0 ? next : L"MAX(" + chain + L", " + next + L")";
                own = u == 0 ? L"C" : L"MAX(" + own + L", C)";
            }
        }
        auto formula = compiled(L"CHAIN" + std::to_wstring(i), L"X: " + chain + L" + 1;");
        alone.push_back(compiled(L"ALONE" + std::to_wstring(i), L"X: " + own + L" + 1;"));
        if (!formula || !alone.back()) {
            state.SkipWithError("a formula did not compile");
            return;
        }
        if (i == 1) first = std::move(formula);
        else store()[L"CHAIN" + std::to_wstring(i)] = std::move(formula);
    }
    CStkHisData history = bars();
    std::vector<double> chainSeconds, aloneSeconds;
    for (auto _ : state) {
        const double t0 = bench_timing::threadCpuSeconds();
        const bool chained = run(*first, history);
        const double t1 = bench_timing::threadCpuSeconds();
        bool each = true;
        for (auto& f : alone) each = run(*f, history) && each;
        const double t2 = bench_timing::threadCpuSeconds();
        if (!chained || !each) {
            state.SkipWithError("a run failed");
            return;
        }
        chainSeconds.push_back(t1 - t0);
        aloneSeconds.push_back(t2 - t1);
        state.SetIterationTime(t1 - t0);
    }
    const double reference = bench_timing::median(aloneSeconds);
    state.counters["ratio"] = reference > 0 ? bench_timing::median(chainSeconds) / reference : 0;
}

BENCHMARK(BM_ReferenceChain)
    ->Args({4, 5})
    ->Args({4, 10})
    ->Args({4, 16})
    ->Args({2, 16})
    ->Args({8, 8})->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
