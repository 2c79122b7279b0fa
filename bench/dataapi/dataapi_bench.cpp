// Feedport over a real Pipelink socket: the round trip of FetchQuoteData
// and of a 1,000-bar FetchKchartData, and pushed messages per second to one
// client. The host is a stand-in in this process that answers with prebuilt
// replies, so the numbers are the pipe and the client's own costs.
// The reference of the same run is a plain local socket round trip between
// two threads with the same request and reply sizes: what any pipe costs at
// the least. Per-call medians and 90th percentiles are reported as counters
// (microseconds), as the means hide the slow calls; one benchmark takes the
// call and the reference in turns and reports the ratio of their medians.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "bench/formula/thread_cpu_clock.h"
#include "feedgate/api/byte_io.h"
#include "feedgate/api/chart_records.h"
#include "feedgate/api/record_codec.h"
#include "feedport.h"
#include "pipe_commands.h"
#include "pipelink_server.h"
#include "qvutility.h"
#include "request_encoders.h"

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

// Times each call alone and reports the median and 90th percentile.
template <typename Call>
void timeEachCall(benchmark::State& state, Call call) {
    std::vector<double> micros;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        call();
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    if (micros.empty()) return;
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p90_us"] = micros[micros.size() * 9 / 10];
}

bool sendAll(int fd, const std::uint8_t* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
        if (w <= 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

bool receiveAll(int fd, std::uint8_t* p, std::size_t n) {
    while (n > 0) {
        const ssize_t r = ::recv(fd, p, n, 0);
        if (r <= 0) return false;
        p += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

// The reference: a request of FetchQuoteData's size over a local stream
// socket to a thread that answers with a reply of the same size as the
// host's, framed as the pipe frames them.
class PlainPeer {
public:
    PlainPeer() {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds_) != 0) return;
        answerer_ = std::thread([this] {
            std::vector<std::uint8_t> in(out_.size());
            while (receiveAll(fds_[1], in.data(), in.size()) && sendAll(fds_[1], reply_.data(), reply_.size())) {
            }
        });
    }
    ~PlainPeer() {
        if (!answerer_.joinable()) return;
        ::shutdown(fds_[0], SHUT_RDWR);
        answerer_.join();
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    bool ready() const { return answerer_.joinable(); }
    bool roundTrip() { return sendAll(fds_[0], out_.data(), out_.size()) && receiveAll(fds_[0], in_.data(), in_.size()); }

private:
    int fds_[2] = {-1, -1};
    Bytes out_ = Bytes(feedport::request::FetchQuoteData(600000u).size() + 8, 2);
    Bytes reply_ = Bytes(quoteReply().size() + 8, 1);
    Bytes in_ = Bytes(reply_.size());
    std::thread answerer_;
};

void BM_PlainSocketRoundTrip(benchmark::State& state) {
    PlainPeer peer;
    if (!peer.ready()) return state.SkipWithError("socketpair");
    timeEachCall(state, [&] {
        if (!peer.roundTrip()) state.SkipWithError("socket failed");
    });
}
BENCHMARK(BM_PlainSocketRoundTrip)->Repetitions(3)->ReportAggregatesOnly(false)->UseRealTime();

void BM_FetchQuoteDataEachCall(benchmark::State& state) {
    host();
    FetchQuoteData(600000u);  // connected before the first timed call
    timeEachCall(state, [] { benchmark::DoNotOptimize(FetchQuoteData(600000u)); });
}
BENCHMARK(BM_FetchQuoteDataEachCall)->Repetitions(3)->ReportAggregatesOnly(false)->UseRealTime();

// The call and the plain socket round trip taken in turns, so that both
// meet the same load of the machine: the medians of each and the ratio of
// the call's median to the reference's, and the same of their 90th
// percentiles (a slow mode of the call shows there first).
void BM_FetchQuoteDataBesidePlainSocket(benchmark::State& state) {
    host();
    FetchQuoteData(600000u);
    PlainPeer peer;
    if (!peer.ready()) return state.SkipWithError("socketpair");
    std::vector<double> call, plain;
    const auto micros = [](auto from) {
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - from).count();
    };
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(FetchQuoteData(600000u));
        call.push_back(micros(start));
        start = std::chrono::steady_clock::now();
        if (!peer.roundTrip()) return state.SkipWithError("socket failed");
        plain.push_back(micros(start));
    }
    if (call.empty()) return;
    std::sort(call.begin(), call.end());
    std::sort(plain.begin(), plain.end());
    const double callMedian = call[call.size() / 2], plainMedian = plain[plain.size() / 2];
    const double callP90 = call[call.size() * 9 / 10], plainP90 = plain[plain.size() * 9 / 10];
    state.counters["median_us"] = callMedian;
    state.counters["plain_median_us"] = plainMedian;
    state.counters["ratio"] = callMedian / plainMedian;
    state.counters["p90_us"] = callP90;
    state.counters["plain_p90_us"] = plainP90;
    state.counters["p90_ratio"] = callP90 / plainP90;
}
BENCHMARK(BM_FetchQuoteDataBesidePlainSocket)->Repetitions(5)->ReportAggregatesOnly(false)->UseRealTime();

void BM_FetchQuoteData(benchmark::State& state) {
    host();
    for (auto _ : state) benchmark::DoNotOptimize(FetchQuoteData(600000u));
}
// Repetitions report the median among their aggregates.
BENCHMARK(BM_FetchQuoteData)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_FetchKchartData1000(benchmark::State& state) {
    host();
    stDividedInfo_T divided;
    for (auto _ : state) {
        auto bars = FetchKchartData(600000, PERIOD_DAY, divided, kLatestDataTime, -1000, false, false);
        if (bars->items.size() != 1000) state.SkipWithError("short reply");
    }
}
BENCHMARK(BM_FetchKchartData1000)->Repetitions(5)->ReportAggregatesOnly(true);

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

// K-line records built and let go one after another on one thread, as a
// market-wide run takes one share's bars after another: a copy of one of 250
// held answers of 2,500 bars (range 0), or an answer built bar by bar as the
// client decodes one (range 1). The reference holds the same bars in a deque
// with the standard allocator; both are timed in every iteration.
template <typename Items>
std::vector<Items> heldAnswers() {
    std::vector<Items> held(250);
    for (size_t k = 0; k < held.size(); ++k)
        for (int i = 0; i < 2500; ++i) {
            stHistory_T h;
            h.time = 20100101000000000ull + static_cast<uint64_t>(i) * 1000000000ull;
            h.close = h.open = h.high = h.low = 1000 + static_cast<int32_t>((i * 7 + k) % 300);
            h.volume = i * 100 + static_cast<int64_t>(k);
            h.amount = h.volume * 12;
            held[k].push_back(h);
        }
    return held;
}

template <typename Items>
double recordsInTurnSeconds(const std::vector<Items>& held, size_t records, bool barByBar) {
    const double start = bench_timing::threadCpuSeconds();
    for (size_t i = 0; i < records; ++i) {
        const Items& from = held[i % held.size()];
        std::shared_ptr<Items> record;
        if (barByBar) {
            record = std::make_shared<Items>();
            for (const stHistory_T& h : from) record->push_back(h);
        } else {
            record = std::make_shared<Items>(from);
        }
        benchmark::DoNotOptimize(record->back());
    }
    return bench_timing::threadCpuSeconds() - start;
}

void BM_KchartRecordsInTurn(benchmark::State& state) {
    static const auto standard = heldAnswers<std::deque<stHistory_T>>();
    static const auto ours = heldAnswers<HistoryItems>();
    const bool barByBar = state.range(0) == 1;
    constexpr size_t kRecords = 5000;
    std::vector<double> reference, mine;
    for (auto _ : state) {
        reference.push_back(recordsInTurnSeconds(standard, kRecords, barByBar));
        mine.push_back(recordsInTurnSeconds(ours, kRecords, barByBar));
    }
    const double ref = bench_timing::median(reference), got = bench_timing::median(mine);
    state.counters["reference_ms"] = ref * 1e3;
    state.counters["ours_ms"] = got * 1e3;
    state.counters["ratio"] = ref > 0 ? got / ref : 0;
}
BENCHMARK(BM_KchartRecordsInTurn)->Arg(0)->Arg(1)->Iterations(9)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
