// The data service's attend list: what one more subscription and its
// release cost when a client already holds many. Each costs the same
// however long the list is (before, every one scanned the whole list, and
// 100,000 subscriptions from one client took the host 40 s).

#include <cstdlib>
#include <filesystem>
#include <stdlib.h>

#include <benchmark/benchmark.h>

#include "feedgate/wire/channels/network_io.h"

namespace {

constexpr std::uint32_t kFirstId = 1600000;
constexpr std::uint32_t kQuote = 2;

NetworkIO& channel() {
    // The channel's log goes into a folder of the benchmark's own.
    static NetworkIO* io = [] {
        std::string home = (std::filesystem::temp_directory_path() / "attend-bench-XXXXXX").string();
        if (::mkdtemp(home.data())) ::setenv("TALVOR_HOME", home.c_str(), 1);
        feedgate::channels::ChannelServices s;
        s.now = [] { return std::int64_t{0}; };
        s.writeLogLevel = [] { return 0; };
        s.idMarket = [](std::uint32_t id) { return static_cast<std::uint16_t>(id / 1000000); };
        return new NetworkIO(s);
    }();
    return *io;
}

// One subscription and its release on top of `range(0)` held ones.
void BM_SubscribeOnTopOf(benchmark::State& state) {
    NetworkIO& io = channel();
    const auto held = static_cast<std::uint32_t>(state.range(0));
    for (std::uint32_t i = 0; i < held; ++i) io.AddAttendData(kFirstId + i, kQuote, 0);
    std::uint32_t next = held;
    for (auto _ : state) {
        const std::uint32_t id = kFirstId + held + next++ % 1000;
        io.AddAttendData(id, kQuote, 0);
        benchmark::DoNotOptimize(io.CheckAttendData(id, kQuote, 0));
        io.AttendDataRelease(id, kQuote, 0);
    }
    for (std::uint32_t i = 0; i < held; ++i) io.AttendDataRelease(kFirstId + i, kQuote, 0);
}
BENCHMARK(BM_SubscribeOnTopOf)->Arg(100)->Arg(10000)->Arg(100000);

// 100,000 subscriptions from empty, then their releases.
void BM_HundredThousandSubscriptions(benchmark::State& state) {
    NetworkIO& io = channel();
    for (auto _ : state) {
        for (std::uint32_t i = 0; i < 100000; ++i) io.AddAttendData(kFirstId + i, kQuote, 0);
        for (std::uint32_t i = 0; i < 100000; ++i) io.AttendDataRelease(kFirstId + i, kQuote, 0);
    }
}
BENCHMARK(BM_HundredThousandSubscriptions)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
