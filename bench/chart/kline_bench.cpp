// A K-line pane of a stock at 1920 x 1080: the K-line block with two
// main-graph indicators (MA, BOLL) and three indicator sub-blocks (VOL,
// MACD, KDJ) over 600 daily bars, 130 of them shown.
//   BM_KLineNewBar           a new bar: the data service holds one more bar
//                            and pushes; the arrival is relayed to the K-line
//                            block and the three indicator blocks as the
//                            K-line content relays it (the bars fetched and
//                            appended, every formula run again), then the
//                            pane painted (target: under 3 ms)
//   BM_KLinePaneCached       a repaint where nothing changed
//   BM_FormulaRunsOnly       the five formulas run again, no paint (what the
//                            formula engine takes of a new bar)
//   BM_PlainQtReference      the reference: plain Qt (QPainter on a QImage of
//                            the same size and format) drawing the same
//                            marks, from the pane's numbers: 130 candles, the
//                            indicators' lines and volume and MACD sticks,
//                            frames, dotted grid rows, value-axis texts and
//                            the legends' texts
// Ratios are Time / the reference's Time of the same run. On a shared
// machine, pin to one core and take medians of repetitions:
//
//   TZ=CST-8 QT_QPA_PLATFORM=offscreen TALVOR_TEST_BIN=build/bin taskset -c 3 build/bin/kline_bench
//       --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include <cmath>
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
#include "quantcore/language/data_array.h"
#include "quantcore/language/result_item.h"
#include "quantcore/store/formula_tree.h"
#include "self_graph_data.h"
#include "text/text.h"
#include "theme.h"
#include "themed_chart.h"
#include "ui/canvas.h"
#include "ui/font.h"
#include "ui/image.h"
#include "ui/window.h"
#include "ui_home.h"
#include "walk_bars.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080, kGoods = 600000;

constexpr int kHeldBars = 600, kNewBars = 200;

// The data service's answers: the walk's bars, newest last; `append` makes
// the next bar of the walk the newest. Times are compared as the packed
// times they are (ordered as the calendar), so the stand-in costs the
// bench little.
struct WalkService {
    std::vector<stHistory_T> all = klinetest::walkBars(kHeldBars + kNewBars);
    std::vector<stHistory_T> bars{all.begin(), all.begin() + kHeldBars};
    void append() { bars.push_back(all[bars.size()]); }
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
            const auto at = static_cast<std::uint64_t>(time_t_to_qvtime(time));
            if (count < 0) {
                auto end = bars.end();
                while (end != bars.begin() && (end - 1)->time > at) --end;
                const auto n = std::min<std::ptrdiff_t>(-count, end - bars.begin());
                answer->items.assign(end - n, end);
            } else {
                auto begin = bars.end();
                while (begin != bars.begin() && (begin - 1)->time >= at) --begin;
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

// The arrival of a new bar as the K-line content relays it: to the K-line
// block, then to each indicator block.
void newBar(Pane& pane) {
    static const std::intptr_t goods = (static_cast<std::intptr_t>(PERIOD_DAY) << 16) | (kGoods & 0xFFFF);
    pane.service.append();
    pane.kline.DealCustomizedMessage(UM_KDATACOMING, 1, goods);
    for (CIndex_Block* b : {&pane.vol, &pane.macd, &pane.kdj}) b->DealCustomizedMessage(UM_KDATACOMING, 1, goods);
    pane.paint();
}

void BM_KLineNewBar(benchmark::State& state) {
    setup();
    auto pane = std::make_unique<Pane>();
    int added = 0;
    for (auto _ : state) {
        if (added++ == kNewBars) {
            // The walk has no more bars: a pane over the first 600 again.
            state.PauseTiming();
            pane = std::make_unique<Pane>();
            added = 1;
            state.ResumeTiming();
        }
        newBar(*pane);
    }
}
BENCHMARK(BM_KLineNewBar)->Unit(benchmark::kMillisecond);

void BM_KLinePaneCached(benchmark::State& state) {
    setup();
    Pane pane;
    for (auto _ : state) pane.paint();
}
BENCHMARK(BM_KLinePaneCached)->Unit(benchmark::kMillisecond);

// What a new bar costs without painting: the five formulas run again.
void BM_FormulaRunsOnly(benchmark::State& state) {
    setup();
    Pane pane;
    for (auto _ : state) {
        pane.kline.update_Graphs();
        pane.sub_Update();
    }
}
BENCHMARK(BM_FormulaRunsOnly)->Unit(benchmark::kMillisecond);

// An indicator's outputs over the shown bars: lines, except VOL's volume
// and MACD's histogram, which are sticks.
void takeSeries(const CSelfGraph_Data& data, int first, int last, plainchart::Block& block) {
    int k = 0;
    for (const CFormulaResultItem* item : data.lines()) {
        if (item == nullptr || item->m_pData == nullptr) continue;
        plainchart::Series s;
        s.colour = item->m_nColor >= 0 ? static_cast<std::uint32_t>(item->m_nColor)
                                        : IGetColor(L"K-ZhiBiao" + std::to_wstring(++k) + L"YanSe");
        const std::wstring& name = item->m_strName;
        s.kind = name == L"VOLUME" ? plainchart::Series::Sticks
                 : name == L"MACD" ? plainchart::Series::ZeroSticks
                                   : plainchart::Series::Line;
        const CDataArray& a = *item->m_pData;
        for (int i = first; i <= last; ++i)
            s.values.push_back(i >= a.m_nBegin && i < a.m_nSize && a.m_nBegin >= 0 ? a.m_pData[i] : NAN);
        const double v = s.values.empty() ? 0 : s.values.back();
        block.legend.push_back(QString::fromStdWString(name) + ":" + QString::number(v, 'f', 2));
        block.legend_colours.push_back(s.colour);
        block.series.push_back(std::move(s));
    }
}

// The pane's picture after a new bar, as plain Qt numbers.
plainchart::Chart plainChart() {
    Pane pane;
    newBar(pane);
    // The pane's picture after one new bar, to compare against a change.
    if (const char* file = std::getenv("KLINE_BENCH_PICTURE")) pane.image.save(file);
    plainchart::Chart chart = themedChart(kWidth, kHeight);
    const CK_Data* k = pane.kline.main_graph()->data();
    const int first = k->get_FirstIndex(), last = k->get_LastIndex();
    const auto bars = k->get_FetchData();
    const int top = kHeight * 55 / 100, sub = (kHeight - top) / 3;
    plainchart::Block price;
    price.area = QRect(0, 0, kWidth, top);
    price.ticks = 16;
    double high = 0, low = 0;
    k->get_ValueRange(high, low);
    price.high = high;
    price.low = low;
    for (int i = first; i <= last; ++i) {
        const stHistory_T& b = bars->items[static_cast<std::size_t>(i)];
        price.candles.push_back({b.open / 100.0, b.high / 100.0, b.low / 100.0, b.close / 100.0});
    }
    for (const auto& g : pane.kline.indicators()) {
        price.legend.push_back(QString::fromStdWString(g->data()->get_IndexName()));
        price.legend_colours.push_back(0xFFFFFF);
        takeSeries(*g->data(), first, last, price);
    }
    chart.blocks.push_back(std::move(price));
    int at = top;
    for (CIndex_Block* b : {&pane.vol, &pane.macd, &pane.kdj}) {
        plainchart::Block block;
        block.area = QRect(0, at, kWidth, sub);
        at += sub;
        const CSelfGraph_Data* data = b->graph()->data();
        block.legend.push_back(QString::fromStdWString(data->get_IndexName()));
        block.legend_colours.push_back(0xFFFFFF);
        takeSeries(*data, first, last, block);
        double h = 0, l = 0;
        data->get_ValueRange(h, l);
        block.high = h;
        block.low = l;
        chart.blocks.push_back(std::move(block));
    }
    return chart;
}

void BM_PlainQtReference(benchmark::State& state) {
    setup();
    plainchart::Chart chart = plainChart();
    for (auto _ : state) chart.paint();
    if (const char* file = std::getenv("KLINE_BENCH_REFERENCE")) chart.image.save(QString::fromUtf8(file));
}
BENCHMARK(BM_PlainQtReference)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
