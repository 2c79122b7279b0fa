// SplitText over a chat text of 1,024 characters with 150 system faces (two
// patterns each), beside a plain scan that tries every pattern at every
// position. The target: a split under 50 us, and well under the plain scan.
//
//   build/bin/imclient_bench --benchmark_min_time=0.2

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/emotion_catalog.h"
#include "text/text.h"

namespace {

constexpr int kFaces = 150;

// Builds the catalog from a throwaway emoticons.XML and keeps the same 300 patterns in a list, so
// both benchmarks search one text for one set.
struct Fixture {
    CEmotionCatalog catalog;
    std::vector<std::wstring> patterns;
    std::wstring text;

    Fixture() {
        std::string folder = (std::filesystem::temp_directory_path() / "imclient-bench-XXXXXX").string();
        if (::mkdtemp(folder.data()) == nullptr) std::abort();
        const std::filesystem::path root(folder);
        std::filesystem::create_directories(root / "pixmaps" / "Emotions");
        std::wstring faces;
        for (int i = 0; i < kFaces; ++i) {
            const std::wstring a = L"/f" + std::to_wstring(i), b = L"/表情" + std::to_wstring(i);
            patterns.push_back(a);
            patterns.push_back(b);
            faces += L"<Face name=\"f" + std::to_wstring(i) + L"\" patterns=\"" + a + L" " + b + L"\"/>";
        }
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before Load reads it.
        std::ofstream(root / "pixmaps" / "Emotions" / "emoticons.XML")
            << "<ImpsConfiguration><Faces>" << plat::text::toUtf8(faces) << "</Faces></ImpsConfiguration>";
        catalog.Load(root);
        std::filesystem::remove_all(root);
        // As 7 and 300 share no factor, no pattern comes twice before all have had a turn: i = 1
        // takes index 7, /表情3, and i = 4 takes index 28, /f14.
        for (int i = 0; text.size() < 1024; ++i)
            text += (i % 3 == 0 ? L"今天行情不错 " : L"see ") + patterns[static_cast<std::size_t>(i * 7) % patterns.size()];
        // The last append can overshoot, so this cut may leave part of a pattern at the end.
        text.resize(1024);
    }
};

const Fixture& fixture() {
    // Built on the first call, which both benchmarks make ahead of their timed loops.
    static Fixture f;
    return f;
}

void SplitText(benchmark::State& state) {
    const Fixture& f = fixture();
    for (auto _ : state) benchmark::DoNotOptimize(f.catalog.SplitText(f.text, PIECE_TEXT | PIECE_EMOTION | PIECE_STOCK_EMOTION));
}
BENCHMARK(SplitText)->Unit(benchmark::kMicrosecond);

void PlainScanOverEveryPattern(benchmark::State& state) {
    const Fixture& f = fixture();
    for (auto _ : state) {
        std::size_t hits = 0;
        for (std::size_t pos = 0; pos < f.text.size();) {
            std::size_t step = 1;
            // The first match in list order wins: at /f14 the scan meets /f1 first, steps 3
            // characters and goes on at the 4.
            for (const std::wstring& p : f.patterns) {
                if (f.text.compare(pos, p.size(), p) == 0) {
                    step = p.size();
                    ++hits;
                    break;
                }
            }
            pos += step;
        }
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(PlainScanOverEveryPattern)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
