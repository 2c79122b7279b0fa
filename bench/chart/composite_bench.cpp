// The multi-stock grid at full screen.
//   BM_GridNinePaint         nine time-share charts of five days each
//                            (3 x 3 grid) painted at 1920 x 1080 (target:
//                            under 25 ms); reference: the nine price lines
//                            drawn straight as polylines in their cells.
// Ratio: Time / the reference's Time of the same run.
//
//   TZ=CST-8 QT_QPA_PLATFORM=offscreen build/bin/composite_bench --benchmark_min_time=0.5

#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "minute_fixture.h"
#include "mult_stock_content.h"
#include "panelmanager/qvcontent.h"
#include "ui/image.h"
#include "ui/window.h"
#include "ui_home.h"

namespace {

constexpr std::uint32_t kBenchBlock = 0xFFFC0105;
const plat::Rect kScreen{0, 0, 1920, 1080};

// A block of nine commodities with five days of minutes each, shown by a
// 3 x 3 time-share grid laid out at 1920 x 1080.
struct NineCharts {
    tstest::MinuteApi api;
    testkit::UiHome home;
    plat::Window host;
    CQvMultStock_Content* grid = nullptr;
    std::vector<std::vector<plat::Point>> lines;  // the reference's price lines, one per cell

    NineCharts() {
        testkit::uiApp();
        api.exchange(1, tstest::kDay);
        std::vector<std::uint32_t> members;
        for (std::uint32_t id = 1; id <= 9; ++id) {
            api.commodity(id, 1, 1, u"浦发银行");
            std::vector<stMinute_T> minutes;
            for (int d = 0; d < 5; ++d) {
                const auto day = tstest::walk(tstest::kDates[d], tstest::kDay, 900 + 50 * static_cast<int>(id), id * 10 + d);
                minutes.insert(minutes.end(), day.begin(), day.end());
            }
            for (int k = 0; k < 8; ++k) api.answer(id, minutes, 900 + 50 * static_cast<int>(id));
            members.push_back(id);
        }
        ChartDataApi with_block = chartDataApi();
        with_block.fetchBlockCommodity = [members](std::vector<std::uint32_t>) {
            return std::make_shared<std::vector<std::uint32_t>>(members);
        };
        setChartDataApi(with_block);
        host.create(nullptr, kScreen, plat::ws::Frameless);
        grid = new CQvMultStock_Content;
        grid->properties()->GraphCount = 9;
        grid->properties()->GraphType = 8;
        grid->Create(&host);
        grid->SetRect(kScreen);
        QvShare share;
        share.goods_id = 1;
        share.block_id = kBenchBlock;
        QvContent::SetShare(share);
        grid->fetchgoodsdata({});
        for (QvContent* chart : grid->charts()) {
            const plat::Rect r = chart->get_Rect();
            std::vector<plat::Point> line;
            for (int i = 0; i < 1200; ++i)
                line.push_back({r.left + i * r.width() / 1200, r.top + r.height() / 2 + (i * 37 % 101) - 50});
            lines.push_back(std::move(line));
        }
    }
};

NineCharts& nineCharts() {
    static NineCharts* n = new NineCharts;
    return *n;
}

void BM_GridNinePaint(benchmark::State& state) {
    auto& n = nineCharts();
    plat::Image image(1920, 1080);
    plat::Canvas dc(image);
    for (auto _ : state) n.grid->Paint(&dc, kScreen);
    state.counters["cells"] = static_cast<double>(n.grid->charts().size());
}
BENCHMARK(BM_GridNinePaint)->Unit(benchmark::kMillisecond);

void BM_GridNinePaintReference(benchmark::State& state) {
    auto& n = nineCharts();
    plat::Image image(1920, 1080);
    plat::Canvas dc(image);
    dc.setPen({plat::PenStyle::Solid, 1, plat::rgb(255, 255, 255)});
    for (auto _ : state) {
        dc.fillRect(kScreen, 0);
        for (const auto& line : n.lines) dc.polyline(line);
    }
}
BENCHMARK(BM_GridNinePaintReference)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
