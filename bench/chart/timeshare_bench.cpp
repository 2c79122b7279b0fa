// The time-share chart at full screen.
//   BM_TenDaysPaint          ten days of minutes (2,400) in the time-share
//                            block painted at 1920 x 1080 (target: under
//                            5 ms); reference: the same price points drawn
//                            straight as one polyline.
//   BM_PushMergeRebuild      a pushed minute merged into 2,400 held minutes
//                            and the view's points rebuilt (target: under
//                            1 ms); reference: the 2,400 chart records copied.
// Ratios are Time / the reference's Time of the same run. On a shared
// machine, pin to one core and take medians of repetitions:
//
//   TZ=CST-8 QT_QPA_PLATFORM=offscreen taskset -c 3 build/bin/timeshare_bench --benchmark_min_time=0.5
//       --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "minute_fixture.h"
#include "time_chart_block.h"
#include "ui/image.h"
#include "ui/window.h"
#include "ui_home.h"

namespace {

const std::vector<std::pair<int, int>> kDay = {{930, 1130}, {1300, 1500}};

// Ten trading days of goods 1 in a block laid out at 1920 x 1080.
struct TenDays {
    tstest::MinuteApi api;
    testkit::UiHome home;
    plat::Window host;
    CTimeChartBlock block;
    std::vector<stMinute_T> minutes;

    TenDays() {
        testkit::uiApp();
        api.exchange(1, kDay);
        api.commodity(1, 1, 1, u"浦发银行");
        std::int64_t date = 20261130;
        for (int d = 0; d < 10; ++d, ++date) {
            const auto day = tstest::walk(date, kDay, 1000 + d * 10, static_cast<unsigned>(d));
            minutes.insert(minutes.end(), day.begin(), day.end());
        }
        api.answer(1, minutes, 1000);
        host.create(nullptr, plat::Rect::fromSize(0, 0, 1920, 1080), plat::ws::Frameless);
        block.Create(&host);
        block.main_Data()->set_RequestedDays(10);
        block.set_StockId(1);
        block.set_Rect({0, 0, 1920, 1080});
        block.main_Graph()->update_Range();
        block.update_Range();
    }
};

TenDays& tenDays() {
    static TenDays* t = new TenDays;
    return *t;
}

void BM_TenDaysPaint(benchmark::State& state) {
    auto& t = tenDays();
    plat::Image image(1920, 1080);
    plat::Canvas dc(image);
    for (auto _ : state) {
        dc.fillRect({0, 0, 1920, 1080}, 0);
        t.block.Paint(dc, {0, 0, 1920, 1080});
    }
}
BENCHMARK(BM_TenDaysPaint)->Unit(benchmark::kMillisecond);

void BM_TenDaysPaintReference(benchmark::State& state) {
    auto& t = tenDays();
    const auto points = t.block.main_Graph()->view()->price_Points();
    plat::Image image(1920, 1080);
    plat::Canvas dc(image);
    dc.setPen({plat::PenStyle::Solid, 1, plat::rgb(255, 255, 255)});
    for (auto _ : state) {
        dc.fillRect({0, 0, 1920, 1080}, 0);
        dc.polyline(points);
    }
}
BENCHMARK(BM_TenDaysPaintReference)->Unit(benchmark::kMillisecond);

void BM_PushMergeRebuild(benchmark::State& state) {
    auto& t = tenDays();
    auto* data = t.block.main_Data();
    const auto last = t.minutes.back();
    for (auto _ : state) {
        state.PauseTiming();
        auto pushed = last;
        pushed.price += 1;
        t.api.answer(1, {pushed}, 1000);
        state.ResumeTiming();
        data->fetch_Data(true, 1);  // the view rebuilds on the data's signal
    }
    state.counters["minutes"] = static_cast<double>(data->chart_Records().size());
}
BENCHMARK(BM_PushMergeRebuild)->Unit(benchmark::kMicrosecond);

void BM_PushMergeRebuildReference(benchmark::State& state) {
    auto& t = tenDays();
    const auto& records = t.block.main_Data()->chart_Records();
    for (auto _ : state) {
        std::vector<st_TimeRecord> copy(records.begin(), records.end());
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_PushMergeRebuildReference)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
