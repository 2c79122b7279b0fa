// 100 drawn lines of mixed types (fences, Gann grids and regression channels
// among them) painted on a 1920 x 1080 block, as the block paints them. The
// reference, measured in the same run, is 100 plain segments on the same
// canvas: the counter "ratio" is the mixed paint's time over the reference's.
// The target is a mixed paint under 4 ms.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "chart/drawtools/draw_line.h"
#include "ui/application.h"
#include "ui/canvas.h"
#include "ui/image.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080, kBars = 240, kLines = 100;
const plat::Rect kRect{0, 0, kWidth, kHeight};

// Bars as the block reports them: open, high, low and close rows per bar.
struct Bars {
    std::vector<std::array<plat::Point, 4>> rows;
    Bars() {
        const int step = kWidth / kBars;
        for (int i = 0; i < kBars; ++i) {
            const int x = i * step + step / 2;
            const int mid = static_cast<int>(kHeight * (0.5 + 0.3 * std::sin(i / 20.0)));
            rows.push_back({plat::Point{x, mid + 5}, plat::Point{x, mid - 20}, plat::Point{x, mid + 20},
                            plat::Point{x, mid - 5}});
        }
    }
};

std::unique_ptr<CDrawLine> makeLine(int type, int k, Bars& bars) {
    CLineData record;
    record.type = type;
    record.line_width = 1;
    record.color = plat::rgb(255, 215, 0);
    record.draw_state = 2;
    auto line = std::make_unique<CDrawLine>(record);
    line->sig_BarRange.connect([&bars](double a, double b, DrawLineSignals::BarRecords& out,
                                       std::vector<std::int64_t>&, bool&, const plat::Point*&) {
        for (int i = std::max(0, static_cast<int>(std::min(a, b))); i <= std::min(kBars - 1, static_cast<int>(std::max(a, b))); ++i)
            out.push_back(bars.rows[static_cast<std::size_t>(i)].data());
    });
    line->set_Rect(kRect.left, kRect.top, kRect.right, kRect.bottom);
    line->set_Mapping({100, 0, double(kBars), 0, double(kBars)}, true);
    const int n = std::max(3, line->anchors_needed);
    const int x0 = 100 + (k * 37) % 1200, y0 = 300 + (k * 53) % 500;
    for (int i = 0; i < n; ++i) line->record.pixel_points.push_back({x0 + 80 * i, y0 + (i % 2 ? -120 : 60)});
    line->record.pixel_points.resize(static_cast<std::size_t>(line->anchors_needed > 0 ? line->anchors_needed : 2));
    for (const plat::Point& p : line->record.pixel_points) {
        double pos = 0, value = 0;
        line->to_ChartPoint(p, pos, value);
        line->record.points.push_back({kBars - 1 - pos, value});
    }
    line->record.anchor_ref.x = kBars - 1;
    return line;
}

struct Scene {
    Bars bars;
    std::vector<std::unique_ptr<CDrawLine>> lines;
    plat::Image image{kWidth, kHeight, plat::Image::Format::Rgb32};
    explicit Scene(bool mixed) {
        // Heavy families appear several times each.
        const int types[] = {53, 54, 47, 48, 19, 18, 46, 45, 51, 52, 17, 10, 31, 32, 1, 2, 3, 4, 5, 8, 62, 63, 64, 21, 57};
        for (int k = 0; k < kLines; ++k)
            lines.push_back(makeLine(mixed ? types[k % std::size(types)] : 1, k, bars));
    }
    void paint() {
        plat::Canvas dc(image);
        for (auto& line : lines) line->draw(&dc);
    }
};

plat::Application& app() {
    static int argc = 1;
    static char name[] = "drawtools_bench";
    static char* argv[] = {name, nullptr};
    // Never destroyed: the window system must outlive every static object
    // (destroying it at exit crashed the program after its results).
    static plat::Application* a = new plat::Application(argc, argv);
    return *a;
}

double g_reference_ns = 0;

void BM_PlainSegments(benchmark::State& state) {
    app();
    Scene scene(false);
    for (auto _ : state) scene.paint();
    g_reference_ns = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i) scene.paint();
    g_reference_ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / 20;
}
BENCHMARK(BM_PlainSegments)->Unit(benchmark::kMillisecond);

void BM_MixedLines(benchmark::State& state) {
    app();
    Scene scene(true);
    for (auto _ : state) scene.paint();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i) scene.paint();
    const double mixed = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / 20;
    state.counters["ms"] = mixed / 1e6;
    if (g_reference_ns > 0) state.counters["ratio"] = mixed / g_reference_ns;
}
BENCHMARK(BM_MixedLines)->Unit(benchmark::kMillisecond);

// One type at a time, 100 lines of it: where a mixed paint spends its time.
void BM_OneType(benchmark::State& state) {
    app();
    Bars bars;
    std::vector<std::unique_ptr<CDrawLine>> lines;
    for (int k = 0; k < kLines; ++k) lines.push_back(makeLine(static_cast<int>(state.range(0)), k, bars));
    plat::Image image{kWidth, kHeight, plat::Image::Format::Rgb32};
    for (auto _ : state) {
        plat::Canvas dc(image);
        for (auto& line : lines) line->draw(&dc);
    }
}
BENCHMARK(BM_OneType)->DenseRange(1, 66)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
