// The main view at 1920x1080 with a page of five panes, each a content that
// draws a 16 x 6 table of texts over a filled background.
//   BM_ViewFullRepaint   the whole view invalidated and rendered into an
//                        image, through the page to every pane (target:
//                        under 16 ms);
//   BM_DirectDraw        reference: the same five tables drawn straight onto
//                        a canvas of the view's size.
// Ratio: Time of BM_ViewFullRepaint / Time of BM_DirectDraw of the same run.
//
//   QT_QPA_PLATFORM=offscreen build/bin/terminal_bench --benchmark_min_time=0.5

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "content_factory.h"
#include "qvnodepanel.h"
#include "terminal/shell/main_frame.h"
#include "ui_home.h"

namespace {

void drawTable(plat::Canvas& dc, const plat::Rect& r) {
    dc.fillRect(r, plat::rgb(16, 18, 22));
    dc.setBkMode(plat::BkMode::Transparent);
    dc.setFont(plat::Font{L"宋体", 14});
    const int rowHeight = std::max(1, r.height() / 16);
    const int colWidth = std::max(1, r.width() / 6);
    for (int row = 0; row < 16; ++row)
        for (int col = 0; col < 6; ++col) {
            dc.setTextColor(col % 3 == 0 ? plat::rgb(255, 80, 80) : col % 3 == 1 ? plat::rgb(80, 220, 80) : plat::rgb(220, 220, 220));
            const plat::Rect cell = plat::Rect::fromSize(r.left + col * colWidth, r.top + row * rowHeight, colWidth, rowHeight);
            dc.drawText(std::to_wstring(row * 100 + col) + L".25", cell, plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
        }
}

class TableContent : public QvContent {
public:
    DECLARE_QV_CONTENT(TableContent)
    void Paint(plat::Canvas* dc, const plat::Rect&) override {
        if (dc) drawTable(*dc, rect);
        ++paints;
    }
    static inline int paints = 0;
};
IMPLEMENT_QV_CONTENT(TableContent, QvContent)

struct FivePaneView {
    testkit::UiHome home;
    shell::CMainFrame frame;
    FivePaneView() {
        testkit::uiApp();
        frame.Create(plat::Rect{0, 0, 1920, 1080}, nullptr, {});
        frame.show();
        QvNodePanel* page = frame.GetView()->GetPage();
        QvNodePanel::SetAppMode(APPMODE_OPERATE);
        const std::vector<double> rows{0.5};
        page->CutActiveNode(UM_CUT2ROWS, &rows);
        const std::vector<QvNode*> halves = page->GetLeafNodes();
        page->SetActiveNodeInMyChild(halves[0]);
        page->CutActiveNode(UM_CUT2COLS);
        page->SetActiveNodeInMyChild(halves[1]);
        page->CutActiveNode(UM_CUT3COLS);
        QvNodePanel::SetAppMode(APPMODE_VIEW);
        for (QvNode* leaf : page->GetLeafNodes()) {
            page->SetActiveNodeInMyChild(leaf);
            auto* table = new TableContent;
            table->Create(frame.GetView());
            page->SetContent(table);
        }
        page->SetRect(frame.GetView()->clientRect());
    }
};

void BM_ViewFullRepaint(benchmark::State& state) {
    static FivePaneView* view = new FivePaneView;
    const int before = TableContent::paints;
    for (auto _ : state) {
        view->frame.GetView()->invalidate();
        benchmark::DoNotOptimize(view->frame.GetView()->grab());
    }
    if (TableContent::paints - before < 5 * static_cast<int>(state.iterations()))
        state.SkipWithError("the panes were not painted");
    state.counters["pane_paints"] = double(TableContent::paints - before) / double(state.iterations());
}
BENCHMARK(BM_ViewFullRepaint)->Unit(benchmark::kMillisecond);

void BM_DirectDraw(benchmark::State& state) {
    testkit::uiApp();
    plat::Image target(1918, 943);
    const plat::Rect panes[] = {{0, 0, 959, 471}, {959, 0, 1918, 471}, {0, 471, 639, 943}, {639, 471, 1278, 943},
                                {1278, 471, 1918, 943}};
    for (auto _ : state) {
        plat::Canvas dc(target);
        for (const plat::Rect& r : panes) drawTable(dc, r);
    }
}
BENCHMARK(BM_DirectDraw)->Unit(benchmark::kMillisecond);

}  // namespace


BENCHMARK_MAIN();
