// The back-test result chart with 5000 closed trades over three years,
// painted at 1920x1080 in each of its three modes (figures prepared again
// every time), beside the reference of the same window painting only its
// background. Target: under 16 ms per chart (real time of BM_ResultChart).
//
//   QT_QPA_PLATFORM=offscreen build/bin/evaldesk_result_chart_bench

#include <cmath>

#include <benchmark/benchmark.h>

#include "evaldesk/runs/evl_chart_ctrl.h"
#include "ui/application.h"
#include "ui/canvas.h"
#include "ui/image.h"

namespace {

constexpr int kTrades = 5000;
constexpr int64_t kStart = 1672502400;  // 2023-01-01 00:00 at UTC+8

plat::Application& benchApp() {
    static int argc = 1;
    static char name[] = "evaldesk_result_chart_bench";
    static char* argv[] = {name, nullptr};
    static plat::Application* app = new plat::Application(argc, argv, plat::Application::Options{false});
    return *app;
}

std::vector<stTradeTestResultDetail> benchTrades() {
    std::vector<stTradeTestResultDetail> trades;
    for (int i = 0; i < kTrades; ++i) {
        stTradeTestResultDetail t{};
        t.commodity_id = 1;
        t.time = kStart + static_cast<int64_t>(i) * 3 * 86400 * 365 / kTrades;
        t.kind = 1;
        t.price = 20.0f;
        t.quantity = -1000;
        t.profit = static_cast<float>(1500 * std::sin(i * 0.37) + 40);
        trades.push_back(t);
    }
    return trades;
}

// The chart window, or a plain one painting its background only.
class BenchHost : public plat::Window {
public:
    ~BenchHost() override { destroy(); }
};

class PlainChart : public evaldesk::LineChartWindow {
protected:
    void Paint(plat::Canvas& g) override { g.fillRect(clientRect(), plat::rgb(16, 19, 25)); }
};

void BM_ResultChart(benchmark::State& state) {
    benchApp();
    BenchHost host;
    host.create(nullptr, plat::Rect::fromSize(0, 0, 1920, 1080), plat::ws::Frameless);
    CEvlChartCtrl chart;
    chart.create(host, 451, plat::Rect::fromSize(0, 0, 1920, 1080));
    chart.m_trades = benchTrades();
    chart.m_nTradeCount = kTrades;
    chart.m_tmStart = kStart;
    chart.m_tmEnd = kStart + 3 * 365 * 86400;
    chart.m_fCapital = 1000000.0f;
    chart.m_nMode = static_cast<int>(state.range(0));
    for (auto _ : state) {
        chart.m_bPrepared = false;
        chart.invalidate(true);  // paints now
        const plat::Image shot = chart.grab();
        benchmark::DoNotOptimize(shot);
    }
}

void BM_PlainWindowReference(benchmark::State& state) {
    benchApp();
    BenchHost host;
    host.create(nullptr, plat::Rect::fromSize(0, 0, 1920, 1080), plat::ws::Frameless);
    PlainChart chart;
    chart.create(host, 451, plat::Rect::fromSize(0, 0, 1920, 1080));
    for (auto _ : state) {
        chart.invalidate(true);  // paints now
        const plat::Image shot = chart.grab();
        benchmark::DoNotOptimize(shot);
    }
}

BENCHMARK(BM_PlainWindowReference)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ResultChart)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
