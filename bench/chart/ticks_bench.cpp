// The tick list of the side panel, scrolled and repainted.
//   BM_TickListScrollRepaint   a tick list over 5,000 ticks of a day, one
//                              key step (Up or Down, alternating) then a
//                              repaint of the panel at 198 x 700 (target:
//                              under 2 ms); reference: the same visible rows'
//                              four cells drawn straight as pre-made texts.
// Ratio: Time / the reference's Time of the same run.
//
//   TZ=CST-8 QT_QPA_PLATFORM=offscreen build/bin/ticks_bench --benchmark_min_time=0.5

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "chart_data_api.h"
#include "datahelpers/qvtime.h"
#include "tick_data_api.h"
#include "time_trade.h"
#include "time_trade_view.h"
#include "ui/canvas.h"
#include "ui/image.h"
#include "ui/message_ids.h"
#include "ui/window.h"
#include "ui_home.h"

namespace {

constexpr std::uint32_t kBenchGoods = 0x01000010;
const plat::Rect kPanel{0, 0, 198, 700};

// A day of 5,000 ticks answered by window as the data service answers,
// and a tick list laid out over it.
struct TickDay {
    testkit::UiHome home;
    plat::Window host;
    std::vector<stDeal_T> ticks;
    std::vector<std::int64_t> seconds;
    std::unique_ptr<CTimeTrade> list;

    TickDay() {
        testkit::uiApp();
        std::int64_t t = 1797211800;  // 09:30:00 at UTC+8
        for (int i = 0; i < 5000; ++i, t += 3) {
            stDeal_T d;
            d.time = static_cast<std::int64_t>(time_t_to_qvtime(t));
            d.price = 1000 - 20 + (i * 13) % 41;
            d.volume = 100 * (1 + (i * 37) % 900);
            d.trade_type1 = static_cast<std::uint32_t>(i % 4);
            ticks.push_back(d);
            seconds.push_back(t);
        }
        ChartDataApi api;
        api.fetchCommodity = [](std::uint32_t id) {
            auto c = std::make_shared<stCommodity>();
            c->id = id;
            c->type = 1;
            return c;
        };
        setChartDataApi(api);
        TickDataApi tick_api;
        tick_api.fetchDealchart = [this](std::uint32_t, std::int64_t anchor, int count, bool) { return window(anchor, count); };
        setTickDataApi(tick_api);
        host.create(nullptr, kPanel, plat::ws::Frameless);
        list = std::make_unique<CTimeTrade>();
        list->Create(&host);
        list->SetRunTimeRectStat(1);
        list->SetRect(kPanel);
        list->fetchgoodsdata({kBenchGoods, 0});
        list->keydown(plat::VK_PRIOR);  // off the newest ticks, so both keys move
        list->keydown(plat::VK_PRIOR);
    }
    std::shared_ptr<stDealchartFetchData> window(std::int64_t anchor, int count) const {
        auto out = std::make_shared<stDealchartFetchData>();
        out->last_close = 1000;
        const auto end = std::upper_bound(seconds.begin(), seconds.end(), anchor) - seconds.begin();
        const auto begin = std::lower_bound(seconds.begin(), seconds.end(), anchor) - seconds.begin();
        const std::ptrdiff_t n = count < 0 ? -count : count;
        const std::ptrdiff_t from = count < 0 ? std::max<std::ptrdiff_t>(0, end - n) : begin;
        const std::ptrdiff_t to = count < 0 ? end : std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(ticks.size()), begin + n);
        out->items.assign(ticks.begin() + from, ticks.begin() + to);
        out->count = static_cast<int>(out->items.size());
        out->fetch_begin = from == 0;
        out->fetch_end = to == static_cast<std::ptrdiff_t>(ticks.size());
        return out;
    }
};

TickDay& tickDay() {
    static TickDay* day = new TickDay;
    return *day;
}

void BM_TickListScrollRepaint(benchmark::State& state) {
    auto& day = tickDay();
    plat::Image image(kPanel.width(), kPanel.height());
    plat::Canvas dc(image);
    int key = 0;
    for (auto _ : state) {
        day.list->keydown((key++ & 1) ? plat::VK_DOWN : plat::VK_UP);
        dc.fillRect(kPanel, 0);
        day.list->Paint(&dc, kPanel);
    }
    state.counters["rows"] = day.list->page();
}
BENCHMARK(BM_TickListScrollRepaint)->Unit(benchmark::kMillisecond);

void BM_TickListScrollRepaintReference(benchmark::State& state) {
    auto& day = tickDay();
    plat::Image image(kPanel.width(), kPanel.height());
    plat::Canvas dc(image);
    const int rows = day.list->page();
    const int row_height = day.list->view()->m_rowHeight;
    std::vector<std::wstring> texts = {L"10:13:03", L"10.06", L"228", L"买入"};
    dc.setFont(day.list->view()->font());
    for (auto _ : state) {
        dc.fillRect(kPanel, 0);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < 4; ++c) {
                dc.setTextColor(plat::rgb(200, 60 * c, 90));
                dc.drawText(texts[c], plat::Rect{c * 48, r * row_height, c * 48 + 46, (r + 1) * row_height},
                            plat::DT_RIGHT | plat::DT_VCENTER | plat::DT_SINGLELINE);
            }
    }
}
BENCHMARK(BM_TickListScrollRepaintReference)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
