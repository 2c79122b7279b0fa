// A K-line pane of a stock at 1920 x 1080: the K-line block with two
// main-graph indicators (MA, BOLL) and three indicator sub-blocks (VOL,
// MACD, KDJ), 130 daily bars.
//   BM_KLinePaneCached       a repaint from built caches (target: under 5 ms)
//   BM_KLinePaneAfterChange  a pushed bar: formulas run again, caches rebuilt,
//                            repaint (target: under 8 ms)
//   BM_KLinePaneRebuild      every view's cache rebuilt, then the repaint
//   BM_FormulaRunsOnly       the five formulas run again, no paint (what the
//                            formula engine takes of the change)
//   BM_Reference             the same number of candles, lines and texts drawn
//                            straight onto the canvas, the grid's dots one
//                            pixel at a time
// Ratios are Time / the reference's Time of the same run. On a shared
// machine, pin to one core and take medians of repetitions:
//
//   QT_QPA_PLATFORM=offscreen TALVOR_TEST_BIN=build/bin taskset -c 3 build/bin/kline_bench
//       --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include <cstdlib>
#include <filesystem>
#include <memory>

#include <benchmark/benchmark.h>

#include "bench/installed_files.h"
#include "chart_data_api.h"
#include "chart_messages.h"
#include "index_block.h"
#include "k_data.h"
#include "kline_block.h"
#include "quantcore/data/data_api.h"
#include "quantcore/store/formula_tree.h"
#include "text/text.h"
#include "theme.h"
#include "ui/canvas.h"
#include "ui/image.h"
#include "ui/window.h"
#include "ui_home.h"
#include "walk_bars.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080, kGoods = 600000;

// The data service's answers: the walk's bars, newest last.
struct WalkService {
    std::vector<stHistory_T> bars = klinetest::walkBars(600);
    void install() {
        ChartDataApi api;
        api.fetchCommodity = [](std::uint32_t id) {
            auto c = std::make_shared<stCommodity>();
            c->id = id;
            c->type = 1;
            c->scale = 100;
            return c;
        };
        // A negative count asks for the bars up to the time, a positive one
        // for the bars from it on.
        api.fetchKchart = [this](std::uint32_t, eTimePeriod_T, stDividedInfo_T, std::int64_t time, int count, bool) {
            auto answer = std::make_shared<stKchartFetchData>();
            if (count < 0) {
                auto end = bars.end();
                while (end != bars.begin() && qvtime_to_time_t((end - 1)->time) > time) --end;
                const auto n = std::min<std::ptrdiff_t>(-count, end - bars.begin());
                answer->items.assign(end - n, end);
            } else {
                auto begin = bars.begin();
                while (begin != bars.end() && qvtime_to_time_t(begin->time) < time) ++begin;
                const auto n = std::min<std::ptrdiff_t>(count, bars.end() - begin);
                answer->items.assign(begin, begin + n);
            }
            answer->count = static_cast<int>(answer->items.size());
            return answer;
        };
        setChartDataApi(api);
    }
};

struct Pane {
    WalkService service;
    plat::Window window;
    CK_Block kline;
    CIndex_Block vol, macd, kdj;
    plat::Image image{kWidth, kHeight};

    Pane() {
        service.install();
        window.create(nullptr, plat::Rect::fromSize(0, 0, kWidth, kHeight), plat::ws::Frameless);
        kline.create_Graphs(&window, L"MA,BOLL,");
        kline.change_Stock(kGoods);
        CK_Data* bars = kline.main_graph()->data();
        vol.create_Graph(&window, bars, L"VOL");
        macd.create_Graph(&window, bars, L"MACD");
        kdj.create_Graph(&window, bars, L"KDJ");
        const int top = kHeight * 55 / 100, sub = (kHeight - top) / 3;
        kline.set_Rect({0, 0, kWidth, top});
        vol.set_Rect({0, top, kWidth, top + sub});
        macd.set_Rect({0, top + sub, kWidth, top + 2 * sub});
        kdj.set_Rect({0, top + 2 * sub, kWidth, kHeight});
        sub_Update();
        paint();
    }
    ~Pane() { window.destroy(); }
    void sub_Update() {
        vol.update_Graphs();
        macd.update_Graphs();
        kdj.update_Graphs();
    }
    void paint() {
        plat::Canvas dc(image);
        const plat::Rect all{0, 0, kWidth, kHeight};
        dc.fillRect(all, IGetColor(L"BeiJingYanSe"));
        kline.Paint(dc, all);
        vol.Paint(dc, all);
        macd.Paint(dc, all);
        kdj.Paint(dc, all);
    }
};

struct Setup {
    testkit::UiHome home;
    Setup() {
        quantcore::data::setDataApi(quantcore::data::offlineDataApi());
        const auto file = bench::requireInstalled(std::filesystem::path("Data") / "SysFml.fal");
        CFormulaTree::instance()->Load(plat::text::fromUtf8(file.string()));
    }
};

Setup& setup() {
    testkit::uiApp();
    static Setup s;
    return s;
}

void BM_KLinePaneCached(benchmark::State& state) {
    setup();
    Pane pane;
    for (auto _ : state) pane.paint();
}
BENCHMARK(BM_KLinePaneCached)->Unit(benchmark::kMillisecond);

void BM_KLinePaneAfterChange(benchmark::State& state) {
    setup();
    Pane pane;
    const std::intptr_t goods = (static_cast<std::intptr_t>(PERIOD_DAY) << 16) | (kGoods & 0xFFFF);
    for (auto _ : state) {
        pane.service.bars.back().close += 1;
        pane.kline.DealCustomizedMessage(UM_KDATACOMING, 1, goods);
        pane.sub_Update();
        pane.paint();
    }
}
BENCHMARK(BM_KLinePaneAfterChange)->Unit(benchmark::kMillisecond);

// The views' caches rebuilt (every view dirty), then the repaint: the
// pane's own share of a change.
void BM_KLinePaneRebuild(benchmark::State& state) {
    setup();
    Pane pane;
    for (auto _ : state) {
        pane.kline.main_graph()->view()->set_Dirty();
        for (const auto& g : pane.kline.indicators()) g->view()->set_Dirty();
        for (CIndex_Block* b : {&pane.vol, &pane.macd, &pane.kdj}) b->graph()->view()->set_Dirty();
        pane.paint();
    }
}
BENCHMARK(BM_KLinePaneRebuild)->Unit(benchmark::kMillisecond);

// What the change costs without painting: the five formulas run again.
void BM_FormulaRunsOnly(benchmark::State& state) {
    setup();
    Pane pane;
    for (auto _ : state) {
        pane.kline.update_Graphs();
        pane.sub_Update();
    }
}
BENCHMARK(BM_FormulaRunsOnly)->Unit(benchmark::kMillisecond);

// 130 candles (a body and a wick each), 8 polylines of 130 points, 120
// grid rows of dots and 40 texts, straight onto the canvas.
void BM_Reference(benchmark::State& state) {
    setup();
    plat::Image image(kWidth, kHeight);
    const plat::Color colour = plat::rgb(240, 72, 72);
    for (auto _ : state) {
        plat::Canvas dc(image);
        dc.fillRect({0, 0, kWidth, kHeight}, 0);
        for (int k = 0; k < 130; ++k) {
            const int x = 10 + k * 14;
            dc.fillRect({x, 200 + k % 50, x + 9, 260 + k % 70}, colour);
            dc.fillRect({x + 4, 180 + k % 40, x + 5, 290}, colour);
        }
        dc.setAntialias(true);
        dc.setPen({plat::PenStyle::Solid, 1, colour});
        for (int line = 0; line < 8; ++line)
            for (int k = 1; k < 130; ++k)
                dc.lineF(10 + (k - 1) * 14.0f, 300 + line * 60 + (k - 1) % 9 * 3.0f, 10 + k * 14.0f,
                         300 + line * 60 + k % 9 * 3.0f);
        for (int row = 0; row < 120; row += 1)
            for (int x = 0; x < kWidth; x += 60) dc.setPixel(x, row * 9, colour);
        for (int t = 0; t < 40; ++t) dc.textOut(10 + t * 40, 1000, L"12.34");
    }
}
BENCHMARK(BM_Reference)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
