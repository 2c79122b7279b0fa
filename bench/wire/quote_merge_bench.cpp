// Quote merge throughput: quotes per second merged into cached records, over
// batches of 240-byte quote records as an answer carries them.

#include <cstring>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "feedgate/wire/channels/quote_merge.h"
#include "feedgate/wire/wire_codec.h"

namespace {

// Encodes the records back to back with no count or header, so the reader must know `count`. The
// ids rise by one from 1600000 in every batch, which lets record i always meet cache[i]. The seed
// fixes the values, so runs are comparable.
std::vector<std::uint8_t> quoteBatch(std::size_t count, std::uint32_t seed) {
    std::mt19937 random(seed);
    feedgate::ByteWriter out;
    for (std::size_t i = 0; i < count; ++i) {
        stQuote_T q;
        q.cid = 1600000 + static_cast<std::uint32_t>(i);
        q.time = 20261211100000000ULL + random() % 60000;
        q.last_close = 1000 + static_cast<std::int32_t>(i % 500);
        // The cast comes before the subtraction to keep it signed: the last price lies from 50
        // below to 49 above the previous close.
        q.last = q.last_close + static_cast<std::int32_t>(random() % 100) - 50;
        q.open = q.last_close;
        q.high = q.last + 10;
        q.low = q.last - 10;
        q.volume = 10000 + random() % 10000;
        q.amount = q.volume * q.last / 100;
        // Five levels, one unit apart: a last price of 1000 gives buys 999 down to 995 and sells
        // 1001 up to 1005.
        for (int l = 0; l < 5; ++l) {
            q.buy_price[l] = q.last - l - 1;
            q.sell_price[l] = q.last + l + 1;
            q.buy_volume[l] = random() % 1000;
            q.sell_volume[l] = random() % 1000;
        }
        q.deal_count = static_cast<std::int32_t>(random() % 1000);
        feedgate::wire::Encode(out, q);
    }
    return out.take();
}

void BM_MergeQuoteBatch(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    // Two answers that alternate, so every merge finds changes.
    const std::vector<std::uint8_t> batches[2] = {quoteBatch(count, 1), quoteBatch(count, 2)};
    auto commodity = std::make_shared<stCommodity>();
    commodity->type = 1;
    auto exchange = std::make_shared<stExchangeInfo>();
    // Each length is its end minus its begin: 690 - 570 = 120, and 900 - 780 = 120 below.
    exchange->open_begin[0] = 570, exchange->open_end[0] = 690, exchange->open_length[0] = 120;
    exchange->open_begin[1] = 780, exchange->open_end[1] = 900, exchange->open_length[1] = 120;
    std::vector<stQuoteExt> cache(count);
    // All cache entries share the same two objects.
    for (auto& c : cache) c.commodity = commodity, c.exchange = exchange;
    std::size_t round = 0;
    for (auto _ : state) {
        const std::vector<std::uint8_t>& batch = batches[round++ & 1];
        // A new reader starts each round at record 0; decoding is part of the measured time.
        feedgate::ByteReader in(batch);
        for (std::size_t i = 0; i < count; ++i) {
            stQuote_T q;
            feedgate::wire::Decode(in, q);
            MergeQuote(q, cache[i]);
        }
        benchmark::DoNotOptimize(cache.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
    state.counters["quotes/s"] = benchmark::Counter(static_cast<double>(state.iterations() * count), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MergeQuoteBatch)->Arg(200)->Arg(2000);

}  // namespace

BENCHMARK_MAIN();
