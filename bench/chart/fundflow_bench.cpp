// Reading the fund-flow day history from its cache file.
//   BM_FundFlowCacheRead   a cache file of 2,500 day records (1208 bytes
//                          each, about ten years) read into day records by
//                          CBreakeven_Data::load_BinFile (target: under 10 ms);
//   BM_FundFlowFileBytes   reference: the same file read whole into memory.
// Ratio: Time / the reference's Time of the same run.
//
//   build/bin/fundflow_bench --benchmark_min_time=0.5

#include <filesystem>
#include <fstream>
#include <stdlib.h>
#include <string>

#include <benchmark/benchmark.h>

#include "breakeven_data.h"
#include "chart_data_api.h"

namespace {

namespace fs = std::filesystem;

// A temporary folder holding the cache file, removed at exit.
struct FundFlowBenchFile {
    fs::path folder;
    fs::path file;
    FundFlowBenchFile() {
        std::string pattern = (fs::temp_directory_path() / "fundflow-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) return;
        folder = pattern;
        file = folder / "600000.bin";
        std::string bytes(2500 * kFundFlowDayRecordSize, '\0');
        for (std::size_t r = 0; r < 2500; ++r) {
            unsigned char* record = reinterpret_cast<unsigned char*>(&bytes[r * kFundFlowDayRecordSize]);
            const std::uint32_t date = 20100101 + static_cast<std::uint32_t>(r);
            for (int i = 0; i < 4; ++i) record[i] = static_cast<unsigned char>(date >> (8 * i));
            for (int e = 0; e < 60; ++e) {
                const std::uint64_t amount = 1000003ull * (r + 1) + static_cast<std::uint64_t>(e) * 7919;
                for (int i = 0; i < 8; ++i)
                    record[8 + e * 20 + i] = static_cast<unsigned char>(amount >> (8 * i));
            }
        }
        std::ofstream(file, std::ios::binary) << bytes;
    }
    ~FundFlowBenchFile() {
        std::error_code ec;
        if (!folder.empty()) fs::remove_all(folder, ec);
    }
};

FundFlowBenchFile& benchFile() {
    static FundFlowBenchFile file;
    return file;
}

void BM_FundFlowCacheRead(benchmark::State& state) {
    const std::string file = benchFile().file.string();
    setChartDataApi(ChartDataApi{});  // no data service is started
    for (auto _ : state) {
        CBreakeven_Data data(nullptr);
        data.load_BinFile(file);
        if (data.records().size() != 2500) state.SkipWithError("wrong record count");
        benchmark::DoNotOptimize(data.records().data());
    }
}
BENCHMARK(BM_FundFlowCacheRead)->Unit(benchmark::kMillisecond);

void BM_FundFlowFileBytes(benchmark::State& state) {
    const std::string file = benchFile().file.string();
    for (auto _ : state) {
        std::ifstream in(file, std::ios::binary | std::ios::ate);
        std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
        in.seekg(0);
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_FundFlowFileBytes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
