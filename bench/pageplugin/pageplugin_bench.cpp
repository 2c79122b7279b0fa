// The page plug-in's page "k.pag" (K-line and time-share panes) in a host
// window of 1920 x 1080, showing 1,400 daily bars of a walk.
//   BM_PluginPagePaint  the plug-in window invalidated and the host rendered
//                       into an image, the page painted through WM_PAINT
//                       (target: under 16 ms)
//   BM_Reference        1,000 candles, 24 polylines of 1,000 points and 200
//                       texts drawn straight onto a canvas of the same size
// Ratio: Time of BM_PluginPagePaint / Time of BM_Reference of the same run.
//
//   TZ=CST-8 QT_QPA_PLATFORM=offscreen TALVOR_TEST_BIN=build/bin build/bin/pageplugin_bench

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include <benchmark/benchmark.h>

#include "bench/installed_files.h"
#include "chart_data_api.h"
#include "czorb_plugin.h"
#include "k_content.h"
#include "k_data.h"
#include "quantcore/data/data_api.h"
#include "qvnode.h"
#include "qvnodepanel.h"
#include "ui/canvas.h"
#include "ui/image.h"
#include "ui/window.h"
#include "ui_home.h"
#include "walk_bars.h"

namespace {

namespace fs = std::filesystem;
constexpr int kPpWidth = 1920, kPpHeight = 1080;
constexpr std::uint32_t kPpGoods = 600000;

// Replaces the chart data source with one answering from memory. A commodity request echoes its
// id, and a K-line request looks only at the time and the signed count, so the goods and the
// period don't change the bars.
void installPpWalkService() {
    // Static because the lambda below reads it without capturing it and is called after this
    // function has returned.
    static const std::vector<stHistory_T> bars = klinetest::walkBars(1400);
    ChartDataApi api;
    api.fetchCommodity = [](std::uint32_t id) {
        auto c = std::make_shared<stCommodity>();
        c->id = id;
        c->type = 1;
        c->scale = 100;
        return c;
    };
    api.fetchKchart = [](std::uint32_t, eTimePeriod_T, stDividedInfo_T, std::int64_t time, int count, bool) {
        auto answer = std::make_shared<stKchartFetchData>();
        // A negative count asks backwards: up to -count bars ending at the last one not later than
        // `time`. With `time` past the end and count -300, `end` stays at 1400 and n is 300,
        // giving bars 1100 to 1399.
        if (count < 0) {
            auto end = bars.end();
            while (end != bars.begin() && qvtime_to_time_t((end - 1)->time) > time) --end;
            const auto n = std::min<std::ptrdiff_t>(-count, end - bars.begin());
            answer->items.assign(end - n, end);
        } else {
            // Otherwise the answer runs forward from the first bar not earlier than `time`, cut at
            // the end of the walk: count 300 from bar 1300 gives 100 bars.
            auto begin = bars.begin();
            while (begin != bars.end() && qvtime_to_time_t(begin->time) < time) ++begin;
            const auto n = std::min<std::ptrdiff_t>(count, bars.end() - begin);
            answer->items.assign(begin, begin + n);
        }
        // The number delivered, which may be below the number asked and is 0 when no bar fits.
        answer->count = static_cast<int>(answer->items.size());
        return answer;
    };
    setChartDataApi(api);
}

struct PpSetup {
    testkit::UiHome home;
    PpSetup() {
        quantcore::data::setDataApi(quantcore::data::offlineDataApi());
        installPpWalkService();
        bench::requireInstalled(fs::path("Data") / "SysFml.fal");
        bench::requireInstalled(fs::path("QvPage") / "k.pag");
        const fs::path from = bench::installedFiles();
        // With an error_code these calls report a failure in `ec` instead of throwing, so the
        // constructor goes on to the next item.
        std::error_code ec;
        fs::create_directories(home.root() / "Data", ec);
        fs::create_directories(home.root() / "QvPage", ec);
        fs::copy_file(from / "Data" / "SysFml.fal", home.root() / "Data" / "SysFml.fal", ec);
        fs::copy_file(from / "QvPage" / "k.pag", home.root() / "QvPage" / "k.pag", ec);
        for (const char* item : {"sys/scripts", "sys/pic", "sys/Inspect.xml", "sys/kmenu_component.xml"})
            fs::copy(from / item, home.root() / item, fs::copy_options::recursive | fs::copy_options::skip_existing, ec);
    }
};

struct PpScreen {
    plat::Window host;
    CZorbPlugin plugin;
    PpScreen() {
        host.create(nullptr, plat::Rect::fromSize(0, 0, kPpWidth, kPpHeight), plat::ws::Frameless | plat::ws::Visible);
        plugin.SetPluginWindow(host.handle());
        plugin.ChangeGoodsId(kPpGoods);
        plugin.invalidate(true);
    }
    // Runs before the members are destroyed, so the window goes while the plug-in object still
    // exists.
    ~PpScreen() { host.destroy(); }
};

void BM_PluginPagePaint(benchmark::State& state) {
    testkit::uiApp();
    // The library may call this function several times while it settles the iteration count;
    // static installs the files once, whereas the screen is rebuilt on each call.
    static PpSetup setup;
    PpScreen screen;
    for (auto _ : state) {
        screen.plugin.invalidate();
        benchmark::DoNotOptimize(screen.host.grab());
    }
    // Read after the timed loop. It stays 0 without a page or a loaded K-line pane, and the run
    // then ends in an error instead of reporting the time of an empty page.
    double bars = 0;
    if (QvNodePanel* page = screen.plugin.page())
        for (QvNode* leaf : page->GetLeafNodes())
            if (auto* k = dynamic_cast<CK_Content*>(leaf->GetContent()); k && k->main_Data()) bars = k->main_Data()->get_Count();
    if (bars == 0) state.SkipWithError("the K-line pane has no bars");
    state.counters["bars"] = bars;
}
BENCHMARK(BM_PluginPagePaint)->Unit(benchmark::kMillisecond);

void BM_Reference(benchmark::State& state) {
    testkit::uiApp();
    plat::Image image(kPpWidth, kPpHeight);
    const plat::Color colour = plat::rgb(240, 72, 72);
    for (auto _ : state) {
        // Made inside the loop, so opening and closing the canvas is part of the reference time.
        plat::Canvas dc(image);
        dc.fillRect({0, 0, kPpWidth, kPpHeight}, 0);
        for (int k = 0; k < 1000; ++k) {
            // Integer steps of one or two pixels spread the candles over the width: k = 999 gives
            // x = 1908, still inside 1920.
            const int x = 10 + k * 19 / 10;
            dc.fillRect({x, 200 + k % 50, x + 1, 260 + k % 70}, colour);
            dc.fillRect({x, 180 + k % 40, x + 1, 290}, colour);
        }
        dc.setAntialias(true);
        dc.setPen({plat::PenStyle::Solid, 1, colour});
        // Each polyline is 999 separate segments in a sawtooth of nine points; the lowest reaches
        // y = 300 + 690 + 24 = 1014, within the canvas.
        for (int line = 0; line < 24; ++line)
            for (int k = 1; k < 1000; ++k)
                dc.lineF(10 + (k - 1) * 1.9f, 300 + line * 30 + (k - 1) % 9 * 3.0f, 10 + k * 1.9f,
                         300 + line * 30 + k % 9 * 3.0f);
        // Five rows of forty texts; the last, t = 199, lands at (1570, 900).
        for (int t = 0; t < 200; ++t) dc.textOut(10 + (t % 40) * 40, 100 + (t / 40) * 200, L"12.34");
    }
}
BENCHMARK(BM_Reference)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
