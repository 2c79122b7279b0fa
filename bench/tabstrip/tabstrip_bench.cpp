// The main category tab with 8 categories of 12 items each, 1200 pixels
// wide.
//   BM_StripLayoutAndPaint  a size change (categories, the current
//                           category's items, the sub bar) and a full
//                           paint of the strip into an image;
//   BM_DirectDraw           reference: the same captions and item texts
//                           drawn straight onto a canvas of the strip's
//                           size over a filled band.
// Ratio: Time of BM_StripLayoutAndPaint / Time of BM_DirectDraw of the
// same run.
//
//   QT_QPA_PLATFORM=offscreen build/bin/tabstrip_bench --benchmark_min_time=0.5

#include <string>

#include <benchmark/benchmark.h>

#include "tabstrip/main_tab_ctrl.h"
#include "tabstrip/tab_strip_layout.h"
#include "testkit/support/ui_home.h"
#include "ui/message.h"

namespace {

constexpr int kBenchWidth = 1200;

// Answers the strip's callbacks without doing any work, so nothing a host program would do gets
// into the times. TakePendingRequest returns null, so no request is handed out that would need
// freeing later.
class TabstripBenchHandler : public ui::CTalvorMainTabCtrlEventHandler {
public:
    void OnClose() override {}
    void OnMaximize() override {}
    void OnMinimize() override {}
    void OnLogo() override {}
    void OnHelp() override {}
    void OnTradeSetup() override {}
    void OnTradeOptions() override {}
    void OnTradeHelp() override {}
    void OnTradeChannel(int, const std::wstring&) override {}
    void OnSuggest() override {}
    void OnSpotTradePage() override {}
    int OnSelect(int, int, int) override { return 1; }
    void OnToolButton(int, int, int, int) override {}
    int OnMenuOpening() override { return 1; }
    void* TakePendingRequest(int, int, int, int) override { return nullptr; }
    void ReplayRequest(int, int, int, int, void*) override {}
    void FreeRequest(int, int, int, int, void*) override {}
    void OnCloudGroupItem(int, const std::wstring&) override {}
};

std::wstring categoryText(int c) { return L"分类" + std::to_wstring(c); }
std::wstring itemText(int c, int i) { return L"栏目" + std::to_wstring(c) + L"-" + std::to_wstring(i); }

// Members are destroyed in reverse order of declaration, so the strip would go before the handler
// and the frame whose addresses it was given; keep it last.
struct TabstripBenchStrip {
    plat::Window frame;
    TabstripBenchHandler handler;
    ui::CTalvorMainTabCtrl strip;
    TabstripBenchStrip() {
        testkit::uiApp();
        frame.create(nullptr, plat::Rect::fromSize(0, 0, kBenchWidth, 300), plat::ws::Frameless);
        strip.SetEventHandler(&handler);
        strip.Create(&frame, plat::Rect::fromSize(0, 0, kBenchWidth, ui::kTabStripHeight));
        // Item numbers start again at 0 in each category, so an item is told apart by its number
        // and category together: 8 x 12 = 96 items.
        for (int c = 0; c < 8; ++c) {
            strip.AddCategory(c, categoryText(c), 0);
            for (int i = 0; i < 12; ++i) strip.AddItem(i, c, itemText(c, i));
        }
        // Category 2 is the one whose items BM_DirectDraw draws with itemText(2, i); change both
        // together or the ratio compares different texts.
        strip.SetCurrent(2, 5, -1, 0);
        frame.show();
    }
};

void BM_StripLayoutAndPaint(benchmark::State& state) {
    // Built on the first call and kept, because the library may call this function several times
    // while it settles the iteration count. The setup stays outside the timed loop.
    static TabstripBenchStrip* bench = new TabstripBenchStrip;
    int width = kBenchWidth;
    for (auto _ : state) {
        // Within a run the width goes 1184, 1200, 1184 and so on, so each size message differs
        // from the one before it.
        width = width == kBenchWidth ? kBenchWidth - 16 : kBenchWidth;
        bench->strip.dispatch(plat::WM_SIZE, 0, plat::sizeToLParam(width, ui::kTabStripHeight));
        plat::Image shot = bench->strip.grab();
        benchmark::DoNotOptimize(shot.width());
    }
}
BENCHMARK(BM_StripLayoutAndPaint)->Unit(benchmark::kMicrosecond);

void BM_DirectDraw(benchmark::State& state) {
    // Needed here as well, since a benchmark filter can run this function without the other one.
    testkit::uiApp();
    for (auto _ : state) {
        // Made anew in each round, so the cost of an image is in this time too, as it is with
        // grab() in the other benchmark.
        plat::Image shot(kBenchWidth, ui::kTabStripHeight);
        {
            // The inner block ends the canvas before the image is read below.
            plat::Canvas dc(shot);
            dc.fillRect(plat::Rect::fromSize(0, 0, kBenchWidth, 50), plat::rgb(31, 36, 46));
            dc.fillRect(plat::Rect::fromSize(0, 50, kBenchWidth, 29), plat::rgb(212, 220, 233));
            dc.setBkMode(plat::BkMode::Transparent);
            dc.setFont(plat::Font{L"宋体", 12});
            for (int c = 0; c < 8; ++c) {
                dc.drawText(categoryText(c), plat::Rect::fromSize(127 + c * 60, 23, 60, 27),
                            plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
            }
            // The current category's items that fit.
            for (int i = 0; i < 12; ++i) {
                // Cells of 80 pixels at a step of 82 leave gaps of 2; the last starts at 102 + 11
                // * 82 = 1004 and ends at 1084, inside the 1200 pixels.
                dc.drawText(itemText(2, i), plat::Rect::fromSize(102 + i * 82, 53, 80, 22),
                            plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
            }
        }
        benchmark::DoNotOptimize(shot.width());
    }
}
BENCHMARK(BM_DirectDraw)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
