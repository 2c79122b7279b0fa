// Feedport over a real Pipelink socket: the round trip of FetchQuoteData
// and of a 1,000-bar FetchKchartData, and pushed messages per second to one
// client. The host is a stand-in in this process that answers with prebuilt
// replies, so the numbers are the pipe and the client's own costs.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "feedgate/api/byte_io.h"
#include "feedgate/api/record_codec.h"
#include "feedport.h"
#include "pipe_commands.h"
#include "pipelink_server.h"
#include "qvutility.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes message(std::uint32_t id, const feedgate::ByteWriter& payload) {
    feedgate::ByteWriter m;
    m.u32(id);
    m.u32(static_cast<std::uint32_t>(payload.size() + feedport::kHeaderSize));
    m.bytes(payload.data().data(), payload.size());
    return m.take();
}

Bytes quoteReply() {
    feedgate::ByteWriter w;
    stQuote_T q;
    q.cid = 600000;
    feedgate::Encode(w, q);
    w.zeros(128 + 5 * 4 + 8 + 8 + 4 + 8 + 4 + 4 + 8 + 8);
    w.u8(1);
    w.u32(feedport::kCommoditySize);
    feedgate::Encode(w, stCommodity{});
    w.u8(0);
    return message(feedport::kFetchQuoteDataOne, w);
}

Bytes klineReply(int bars) {
    feedgate::ByteWriter w;
    w.u32(static_cast<std::uint32_t>(bars));
    for (int i = 0; i < bars; ++i) {
        stHistory_T bar;
        bar.time = 20200101000000000ULL + static_cast<std::uint64_t>(i) * 1000000000ULL;
        feedgate::Encode(w, bar);
    }
    w.u32(static_cast<std::uint32_t>(bars));
    w.u8(1);
    w.u8(1);
    w.i64(0);
    w.i64(0);
    w.u32(static_cast<std::uint32_t>(bars));
    return message(feedport::kFetchKchartData, w);
}

Bytes quotePush() {
    feedgate::ByteWriter w;
    w.u32(1);
    w.u32(600000);
    w.u32(2);
    w.u32(0);
    w.i32(0);
    w.u64(0);
    w.u64(0);
    w.i32(1);
    w.u32(0);
    return message(66, w);
}

// The stand-in host, serving in a private runtime folder.
struct Host {
    pipelink::Server server;
    Bytes quote = quoteReply(), kline = klineReply(1000);
    std::filesystem::path folder;
    Host() {
        char name[] = "/tmp/feedport-bench-XXXXXX";
        if (::mkdtemp(name)) folder = name;
        ::chmod(name, 0700);
        ::setenv("XDG_RUNTIME_DIR", name, 1);
        pipelink::ServerHandlers handlers;
        handlers.onMessage = [this](pipelink::ClientId client, const std::uint8_t* data, std::size_t size) {
            feedgate::ByteReader in(data, size);
            const std::uint32_t id = in.u32();
            const Bytes* reply = id == feedport::kFetchQuoteDataOne ? &quote : id == feedport::kFetchKchartData ? &kline : nullptr;
            if (reply) server.reply(client, reply->data(), reply->size());
        };
        server.start(string2wstring(feedport::kPipeName), handlers);
    }
    ~Host() {
        FeedportFini();
        server.stop();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

Host& host() {
    static Host h;
    return h;
}

void BM_FetchQuoteData(benchmark::State& state) {
    host();
    for (auto _ : state) benchmark::DoNotOptimize(FetchQuoteData(600000u));
}
// Repetitions report the median among their aggregates.
BENCHMARK(BM_FetchQuoteData)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();

void BM_FetchKchartData1000(benchmark::State& state) {
    host();
    stDividedInfo_T divided;
    for (auto _ : state) {
        auto bars = FetchKchartData(600000, PERIOD_DAY, divided, kLatestDataTime, -1000, false, false);
        if (bars->items.size() != 1000) state.SkipWithError("short reply");
    }
}
BENCHMARK(BM_FetchKchartData1000)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();

// Messages pushed by the host and fired to a slot, per second.
void BM_PushedMessages(benchmark::State& state) {
    Host& h = host();
    std::atomic<std::int64_t> received{0};
    boost::signals2::scoped_connection c = AttendDataPushRegister(eDataType_T(2), [&](auto&&...) { ++received; });
    const Bytes push = quotePush();
    const std::int64_t batch = state.range(0);
    for (auto _ : state) {
        const std::int64_t target = received.load() + batch;
        const auto clients = h.server.clients();
        for (std::int64_t i = 0; i < batch; ++i)
            for (auto client : clients) h.server.push(client, push.data(), push.size());
        while (received.load() < target) std::this_thread::yield();
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_PushedMessages)->Arg(1000)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
