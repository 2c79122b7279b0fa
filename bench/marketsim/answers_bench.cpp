// The test market's answer to a request the data service repeats while a
// board is shown, over the demo's full world at a trading instant:
// - BM_*Generated: every answer generates and sorts the market (the
//   reference, the server's cost when nothing is kept);
// - BM_*Kept: the answer after the first at the same instant, from the kept
//   quotes and ranking;
// - BM_*NewInstant: the first answer at each instant, the clock moving a
//   second per answer as a running clock does: the page's quotes are made
//   for the instant, the ranking once a minute.
// Each pair runs in one process with one clock; the ratio is Kept (or
// NewInstant) over Generated.

#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "answers.h"
#include "feedgate/wire/wire_codec.h"
#include "testkit/world/world.h"

namespace {
namespace fw = feedgate::wire;
namespace ms = testkit::marketsim;
namespace tw = testkit::world;

const tw::World& world() {
    static const tw::World w(tw::WorldConfig::full());
    return w;
}

std::uint64_t tradingInstant(int second = 0) {
    const int day = world().tradingDays().back();
    return tw::makeTime(day, 10 * 60 + 30 + second / 60, second % 60);
}

// The board's block: every A share (some three thousand in the full world).
constexpr std::uint32_t kBoardBlock = fw::ToWireBlockId(fw::kMarketBlockBase + tw::kAllSharesBlockRow);

// A board's page: the block sorted by a column, thirty rows.
std::vector<std::uint8_t> sortPage(int title) {
    fw::QsReq r;
    r.block_id = kBoardBlock;
    r.title_id = title;
    r.rows = 30;
    return fw::BuildRequestFrame(fw::kTypeQuoteSort, false, std::vector{r});
}

// The rankings' full sort: ten rows of the change, the speed and the volume ratio.
std::vector<std::uint8_t> fullSort() {
    std::vector<fw::FsReq> sorts;
    for (int title : {91, 92, 97}) {
        fw::FsReq f;
        f.block_id = kBoardBlock;
        f.title_id = title;
        f.rows = 10;
        sorts.push_back(f);
    }
    return fw::BuildRequestFrame(fw::kTypeFullSort, false, sorts);
}

enum class Mode { Generated, Kept, NewInstant };

void answerRepeatedly(benchmark::State& state, const std::vector<std::uint8_t>& frame, Mode mode) {
    const ms::Answers answers(world(), [](std::uint16_t) { return 2; }, mode != Mode::Generated);
    fw::FrameView view;
    if (!fw::DecodeFrame(frame.data(), frame.size(), view)) {
        state.SkipWithError("request not decoded");
        return;
    }
    ms::Reply reply;
    // Bars generated before timing, in every mode.
    if (!answers.answer(view, tradingInstant(), reply) || reply.body.size() < 100) {
        state.SkipWithError("the request was not answered");
        return;
    }
    state.counters["bytes"] = static_cast<double>(reply.body.size());
    int second = 0;
    for (auto _ : state) {
        const std::uint64_t now = mode == Mode::NewInstant ? tradingInstant(++second % 600) : tradingInstant();
        answers.answer(view, now, reply);
        benchmark::DoNotOptimize(reply.body.data());
    }
}

void BM_SortPageGenerated(benchmark::State& state) { answerRepeatedly(state, sortPage(static_cast<int>(state.range(0))), Mode::Generated); }
void BM_SortPageKept(benchmark::State& state) { answerRepeatedly(state, sortPage(static_cast<int>(state.range(0))), Mode::Kept); }
void BM_SortPageNewInstant(benchmark::State& state) { answerRepeatedly(state, sortPage(static_cast<int>(state.range(0))), Mode::NewInstant); }
void BM_FullSortGenerated(benchmark::State& state) { answerRepeatedly(state, fullSort(), Mode::Generated); }
void BM_FullSortKept(benchmark::State& state) { answerRepeatedly(state, fullSort(), Mode::Kept); }
void BM_FullSortNewInstant(benchmark::State& state) { answerRepeatedly(state, fullSort(), Mode::NewInstant); }

// Columns: the change (91) and the volume ratio (97).
BENCHMARK(BM_SortPageGenerated)->Arg(91)->Arg(97)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SortPageKept)->Arg(91)->Arg(97)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SortPageNewInstant)->Arg(91)->Arg(97)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullSortGenerated)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullSortKept)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullSortNewInstant)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
