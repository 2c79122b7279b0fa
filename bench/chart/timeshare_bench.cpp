// The time-share pane at full screen: the time-share content of a share at
// 1920 x 1080 over ten days of minutes (nine whole days and today's morning
// from 09:30), with its volume chart, title and time axis.
//   BM_NewMinute          a new minute: the data service holds one more
//                         minute of today and pushes; the arrival is relayed
//                         to the content as its page relays it (the minute
//                         fetched and merged, the views' points and the
//                         volume chart's formula built again), then the
//                         pane painted (target: under 3 ms)
//   BM_TenDaysPaint       a repaint where nothing changed
//   BM_PlainQtReference   the reference: plain Qt (QPainter on a QImage of
//                         the same size and format) drawing the same marks
//                         from the pane's numbers: the price and average
//                         lines over the 2,4xx minutes, a volume stick per
//                         minute, the institutions' three outputs (flat at
//                         zero), frames, dotted grid rows, the price and
//                         percentage axes' texts, the legends and the dates;
//                         its lines drawn as the pane draws them (1-px
//                         aliased segments, a flat stretch one segment)
// Ratios are Time / the reference's Time of the same run. On a shared
// machine, pin to one core and take medians of repetitions:
//
//   TZ=CST-8 QT_QPA_PLATFORM=offscreen TALVOR_TEST_BIN=build/bin taskset -c 3 build/bin/timeshare_bench
//       --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/installed_files.h"
#include "minute_fixture.h"
#include "quantcore/data/data_api.h"
#include "quantcore/store/formula_tree.h"
#include "text/text.h"
#include "theme.h"
#include "themed_chart.h"
#include "time_chart_content.h"
#include "timeshare_messages.h"
#include "ui/canvas.h"
#include "ui/font.h"
#include "ui/image.h"
#include "ui/window.h"
#include "ui_home.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr std::uint32_t kGoods = 1;
const plat::Rect kScreen{0, 0, kWidth, kHeight};
// Ten trading days, the last one the minute clock's today.
constexpr std::int64_t kTenDates[] = {20261201, 20261202, 20261203, 20261204, 20261207,
                                      20261208, 20261209, 20261210, 20261211, 20261214};
constexpr int kTodayHeld = 30;  // today's minutes when the pane opens: 09:30 to 09:59

struct Installed {
    testkit::UiHome home;
    Installed() {
        testkit::uiApp();
        quantcore::data::setDataApi(quantcore::data::offlineDataApi());
        const auto file = bench::requireInstalled(std::filesystem::path("Data") / "SysFml.fal");
        CFormulaTree::instance()->Load(plat::text::fromUtf8(file.string()));
        namespace fs = std::filesystem;
        std::error_code ec;
        const auto sys = bench::installedFiles() / "sys";
        fs::copy_file(sys / "Inspect.xml", home.root() / "sys" / "Inspect.xml", ec);
        fs::copy(sys / "pic", home.root() / "sys" / "pic", fs::copy_options::recursive, ec);
        fs::copy(sys / "scripts", home.root() / "sys" / "scripts", fs::copy_options::recursive, ec);
    }
};

Installed& installed() {
    static Installed* i = new Installed;
    return *i;
}

// The content over ten days of goods 1, opened as a page opens it, with
// today's walk held back minute by minute for `newMinute`.
struct Pane {
    tstest::MinuteApi api;
    plat::Window host;
    std::unique_ptr<CTimeChartContent> content;
    std::vector<stMinute_T> minutes;  // what the service holds
    std::vector<stMinute_T> today;    // the whole of today's walk
    plat::Image image{kWidth, kHeight};

    Pane() {
        installed();
        api.exchange(1, tstest::kDay);
        api.commodity(kGoods, 1, 1, u"浦发银行");
        for (int d = 0; d < 10; ++d) {
            const auto day = tstest::walk(kTenDates[d], tstest::kDay, 1000 + d * 10, static_cast<unsigned>(d));
            if (d < 9) minutes.insert(minutes.end(), day.begin(), day.end());
            else today = day;
        }
        minutes.insert(minutes.end(), today.begin(), today.begin() + kTodayHeld);
        tstest::MinuteApi::clock = qvtime_to_time_t(static_cast<qvtime>(minutes.back().time));
        for (int k = 0; k < 8; ++k) api.answer(kGoods, minutes, 1000);
        host.create(nullptr, kScreen, plat::ws::Frameless);
        content = std::make_unique<CTimeChartContent>();
        content->Create(&host);
        content->SetRect(kScreen);
        content->RecvLinkInfo({kGoods, 77});
        content->processmenu(ID_TIME_DAYS_LAST);
        // Opened: what the service answers from now on is pushed minutes only.
        api.answers[kGoods].clear();
        paint();
    }
    ~Pane() {
        content.reset();
        host.destroy();
    }
    bool full() const { return minutes.size() - (9 * today.size()) >= today.size(); }
    void paint() {
        plat::Canvas dc(image);
        dc.fillRect(kScreen, IGetColor(L"BeiJingYanSe"));
        content->Paint(&dc, kScreen);
    }
};

// The next minute of today as the service answers a push: the minute the
// pane holds last (it may have changed) and the new one; the page relays
// the arrival to the content, which fetches and merges, and the pane is
// painted.
void newMinute(Pane& pane) {
    const stMinute_T next = pane.today[pane.minutes.size() - 9 * pane.today.size()];
    pane.api.answer(kGoods, {pane.minutes.back(), next}, 1000);
    pane.minutes.push_back(next);
    tstest::MinuteApi::clock = qvtime_to_time_t(static_cast<qvtime>(next.time));
    const auto arrival = static_cast<plat::LParam>((11u << 16) | (kGoods & 0xFFFF));
    pane.content->DealCustomizedMessage(static_cast<int>(UM_TIMEDATACOMING), {0x10000, arrival});
    pane.paint();
}

void BM_NewMinute(benchmark::State& state) {
    auto pane = std::make_unique<Pane>();
    for (auto _ : state) {
        if (pane->full()) {
            // Today is over: a pane over the morning again.
            state.PauseTiming();
            pane = std::make_unique<Pane>();
            state.ResumeTiming();
        }
        newMinute(*pane);
    }
    state.counters["minutes"] = static_cast<double>(pane->content->get_ptrTimeChartBlock()->main_Data()->chart_Records().size());
}
BENCHMARK(BM_NewMinute)->Unit(benchmark::kMillisecond);

void BM_TenDaysPaint(benchmark::State& state) {
    Pane pane;
    for (auto _ : state) pane.paint();
}
BENCHMARK(BM_TenDaysPaint)->Unit(benchmark::kMillisecond);

// The pane's picture after a new minute, as plain Qt numbers.
plainchart::Chart plainChart() {
    Pane pane;
    newMinute(pane);
    // The pane's picture after one new minute, to compare against a change.
    if (const char* file = std::getenv("TIMESHARE_BENCH_PICTURE")) pane.image.save(file);
    plainchart::Chart chart = themedChart(kWidth, kHeight);
    chart.aliased_lines = true;  // the pane draws its lines so
    const CTimeChartBlock* block = pane.content->get_ptrTimeChartBlock();
    const auto& records = block->main_Data()->chart_Records();
    plainchart::Block price;
    const plat::Rect area = block->block_rect;
    price.area = QRect(area.left, area.top, area.width(), area.height());
    price.ticks = 12;
    price.columns = 19;
    price.left_labels = true;
    plainchart::Series line, average;
    line.colour = IGetColor(L"T-ZhuXianYanSe");
    average.colour = IGetColor(L"T-JunJiaXianYanSe");
    for (const st_TimeRecord& r : records) {
        line.values.push_back(r.price);
        average.values.push_back(r.average);
    }
    price.high = *std::max_element(line.values.begin(), line.values.end());
    price.low = *std::min_element(line.values.begin(), line.values.end());
    price.legend = {QString::fromUtf16(u"浦发银行"), "10.12", "+0.12", "+1.20%"};
    price.series = {std::move(line), std::move(average)};
    chart.blocks.push_back(std::move(price));
    for (const auto& sub : pane.content->sub_Charts()) {
        plainchart::Block volume;
        volume.area = QRect(sub->block_rect.left, sub->block_rect.top, sub->block_rect.width(), sub->block_rect.height());
        volume.columns = 19;
        volume.left_labels = true;
        if (sub->get_Name() != L"VOL1") {
            // The institutions' chart has no figures here: its frame, grid,
            // texts and its three outputs, flat at zero over every minute.
            volume.legend = {QString::fromStdWString(sub->get_Name())};
            for (const std::uint32_t colour : {0xFFFFFFu, 0x00A5FFu, 0xFF00FFu}) {
                plainchart::Series flat;
                flat.colour = colour;
                flat.values.assign(pane.minutes.size(), 0.0);
                volume.series.push_back(std::move(flat));
            }
            chart.blocks.push_back(std::move(volume));
            continue;
        }
        plainchart::Series sticks;
        sticks.kind = plainchart::Series::Sticks;
        for (const stMinute_T& m : pane.minutes) sticks.values.push_back(static_cast<double>(m.volume));
        volume.high = *std::max_element(sticks.values.begin(), sticks.values.end());
        volume.low = 0;
        volume.decimals = 0;
        volume.legend = {QString::fromStdWString(sub->get_Name()), "VOLUME:" + QString::number(sticks.values.back(), 'f', 0)};
        volume.series.push_back(std::move(sticks));
        chart.blocks.push_back(std::move(volume));
    }
    for (std::int64_t date : kTenDates) chart.bottom_texts.push_back(QString::number(date % 10000));
    return chart;
}

void BM_PlainQtReference(benchmark::State& state) {
    plainchart::Chart chart = plainChart();
    for (auto _ : state) chart.paint();
    if (const char* file = std::getenv("TIMESHARE_BENCH_REFERENCE")) chart.image.save(QString::fromUtf8(file));
}
BENCHMARK(BM_PlainQtReference)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
