// The K-line content at full screen: the main block and eight indicator
// panes (VOL, MACD, DMI, DMA, KDJ, TRIX, RSI, CR) over 1,000 daily bars,
// with the date axis, at 1920 x 1080.
//   BM_EightPanesPaint        a repaint of the whole content from built
//                             caches (target: under 16 ms)
//   BM_EightPanesAfterArrival a pushed bar relayed to the content (45422):
//                             every formula runs again, then the repaint
//   BM_Reference              1,000 candles, 24 polylines of 1,000 points
//                             and 200 texts drawn straight onto the canvas
// Ratios are Time / the reference's Time of the same run.
//
//   TZ=CST-8 QT_QPA_PLATFORM=offscreen TALVOR_TEST_BIN=build/bin build/bin/kcontent_bench

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include <benchmark/benchmark.h>

#include "bench/installed_files.h"
#include "chart_data_api.h"
#include "chart_messages.h"
#include "k_content.h"
#include "quantcore/data/data_api.h"
#include "quantcore/store/formula_tree.h"
#include "text/text.h"
#include "ui/canvas.h"
#include "ui/image.h"
#include "ui/window.h"
#include "ui_home.h"
#include "walk_bars.h"

namespace {

// Measures the K-line content from end to end without a real data service or a screen. kcSetup
// prepares the process once, then each content benchmark builds its own KcScreen, which installs a
// KcWalkService as the global chart data api and feeds the content from it. The content fetches
// its bars through that api and paints into an in-memory image; the window only serves as its
// parent. The reference uses the same setup and image size but no content, so it draws with fixed
// arithmetic instead of bars.
constexpr int kWidth = 1920, kHeight = 1080, kBars = 1000;
constexpr std::uint32_t kGoods = 600000;

// The data service's answers: the walk's bars, newest last.
struct KcWalkService {
    std::vector<stHistory_T> bars = klinetest::walkBars(1400);
    void install() {
        ChartDataApi api;
        api.fetchCommodity = [](std::uint32_t id) {
            auto c = std::make_shared<stCommodity>();
            c->id = id;
            c->type = 1;
            c->scale = 100;
            return c;
        };
        // The lambda holds a pointer to this service, so the service must stay in place and alive
        // while the content can still fetch. The answer carries copies of the bars.
        api.fetchKchart = [this](std::uint32_t, eTimePeriod_T, stDividedInfo_T, std::int64_t time, int count, bool) {
            auto answer = std::make_shared<stKchartFetchData>();
            if (count < 0) {
                // A negative count asks for bars up to and including `time`. With 1,400 bars,
                // `time` at the newest and count -1000, `end` stays put and bars 400 to 1399 are
                // returned, oldest first.
                auto end = bars.end();
                while (end != bars.begin() && qvtime_to_time_t((end - 1)->time) > time) --end;
                const auto n = std::min<std::ptrdiff_t>(-count, end - bars.begin());
                answer->items.assign(end - n, end);
            } else {
                // A positive count starts at the first bar not earlier than `time`; zero also
                // lands here and gives an empty answer.
                auto begin = bars.begin();
                while (begin != bars.end() && qvtime_to_time_t(begin->time) < time) ++begin;
                const auto n = std::min<std::ptrdiff_t>(count, bars.end() - begin);
                answer->items.assign(begin, begin + n);
            }
            // May be smaller than the request when the walk runs out of bars.
            answer->count = static_cast<int>(answer->items.size());
            return answer;
        };
        setChartDataApi(api);
    }
};

struct KcScreen {
    KcWalkService service;
    plat::Window window;
    std::unique_ptr<CK_Content> content;
    plat::Image image{kWidth, kHeight};

    KcScreen() {
        // Must precede the content's creation and link, which may already fetch.
        service.install();
        window.create(nullptr, plat::Rect::fromSize(0, 0, kWidth, kHeight), plat::ws::Frameless);
        content = std::make_unique<CK_Content>(5);
        content->GetSerializaPtr()->Internd_Count = kBars;
        content->GetSerializaPtr()->Index_S = {L"VOL", L"MACD", L"DMI", L"DMA", L"KDJ", L"TRIX", L"RSI", L"CR"};
        content->Create(&window);
        content->SetRect({0, 0, kWidth, kHeight});
        content->RecvLinkInfo({kGoods, 1});
        // The first paint happens here, outside the timed loops.
        paint();
    }
    ~KcScreen() {
        // The content goes before the window it was created in; the service, declared first, is
        // destroyed last.
        content.reset();
        window.destroy();
    }
    void paint() {
        plat::Canvas dc(image);
        content->Paint(&dc, {0, 0, kWidth, kHeight});
    }
};

struct KcSetup {
    testkit::UiHome home;
    KcSetup() {
        quantcore::data::setDataApi(quantcore::data::offlineDataApi());
        const auto file = bench::requireInstalled(std::filesystem::path("Data") / "SysFml.fal");
        CFormulaTree::instance()->Load(plat::text::fromUtf8(file.string()));
    }
};

KcSetup& kcSetup() {
    testkit::uiApp();
    static KcSetup s;
    return s;
}

void BM_EightPanesPaint(benchmark::State& state) {
    kcSetup();
    KcScreen screen;
    for (auto _ : state) screen.paint();
    const CK_Data* data = screen.content->main_Data();
    state.counters["bars"] = data ? data->get_ShowCount() : 0;
    state.counters["panes"] = screen.content->get_sizeIndexBlock();
}
BENCHMARK(BM_EightPanesPaint)->Unit(benchmark::kMillisecond);

void BM_EightPanesAfterArrival(benchmark::State& state) {
    kcSetup();
    KcScreen screen;
    // Period in the high 16 bits, the low 16 bits of the goods id below: 600000 is cut to 10176.
    const auto arrival = static_cast<plat::LParam>((static_cast<std::uint32_t>(PERIOD_DAY) << 16) | (kGoods & 0xFFFF));
    for (auto _ : state) {
        // Changes the newest bar in place, so the number of bars stays the same in every
        // iteration.
        screen.service.bars.back().close += 1;
        screen.content->DealCustomizedMessage(static_cast<int>(UM_KDATACOMING), {1, arrival});
        screen.paint();
    }
}
BENCHMARK(BM_EightPanesAfterArrival)->Unit(benchmark::kMillisecond);

void BM_Reference(benchmark::State& state) {
    kcSetup();
    plat::Image image(kWidth, kHeight);
    const plat::Color colour = plat::rgb(240, 72, 72);
    for (auto _ : state) {
        plat::Canvas dc(image);
        dc.fillRect({0, 0, kWidth, kHeight}, 0);
        for (int k = 0; k < kBars; ++k) {
            // Multiplying before dividing keeps the 1.9 pixel step in integers: k = 999 gives x =
            // 1908, still inside the image.
            const int x = 10 + k * 19 / 10;
            dc.fillRect({x, 200 + k % 50, x + 1, 260 + k % 70}, colour);
            dc.fillRect({x, 180 + k % 40, x + 1, 290}, colour);
        }
        dc.setAntialias(true);
        dc.setPen({plat::PenStyle::Solid, 1, colour});
        // Each line zigzags by up to 24 pixels from its own base; the last base is 990, so the
        // lowest point is 1014.
        for (int line = 0; line < 24; ++line)
            for (int k = 1; k < kBars; ++k)
                dc.lineF(10 + (k - 1) * 1.9f, 300 + line * 30 + (k - 1) % 9 * 3.0f, 10 + k * 1.9f,
                         300 + line * 30 + k % 9 * 3.0f);
        // Five rows of 40 texts; the last starts at (1570, 900).
        for (int t = 0; t < 200; ++t) dc.textOut(10 + (t % 40) * 40, 100 + (t / 40) * 200, L"12.34");
    }
}
BENCHMARK(BM_Reference)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
