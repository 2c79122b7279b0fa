// A full repaint of a 1920 x 1080 quote grid in virtual mode (100,000 rows,
// one header row, two fixed columns, 16 columns of 24 px rows): every
// visible cell asked of the owner and drawn. The reference draws the same
// cells (fill and text) straight onto a canvas of the same size, so
// ratio = repaint / reference is what the grid adds. Target: a repaint under
// 8 ms (the Time column, in milliseconds).
//
//   QT_QPA_PLATFORM=offscreen build/bin/kits_bench --benchmark_min_time=0.5

#include <cwchar>
#include <stdlib.h>

#include <benchmark/benchmark.h>

#include "grid_ctrl.h"
#include "ui/image.h"
#include "ui_home.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080, kCols = 16, kRowHeight = 24, kColWidth = 120;

std::wstring cellText(int row, int col) {
    wchar_t text[32];
    if (row == 0) std::swprintf(text, 32, L"栏目%d", col);
    else if (col == 1) std::swprintf(text, 32, L"%06d", row);
    else std::swprintf(text, 32, L"%.2f", (row * 31 + col * 17) % 10000 / 100.0);
    return text;
}

bool answer(GV_DISPINFO* info, plat::LParam) {
    info->item.strText = cellText(info->item.row, info->item.col);
    info->item.crFgClr = (info->item.row + info->item.col) % 3 == 0 ? 0x004848F0 : 0x006AC426;
    return true;
}

void BM_GridFullRepaint(benchmark::State& state) {
    testkit::uiApp();
    plat::Window frame;
    frame.create(nullptr, plat::Rect{0, 0, kWidth, kHeight}, plat::ws::Frameless);
    CGridCtrl grid;
    grid.SetVirtualMode(true);
    grid.SetColumnCount(kCols);
    grid.SetRowCount(100001);
    grid.SetFixedRowCount(1);
    grid.SetFixedColumnCount(2);
    grid.SetListMode(true);
    for (int c = 0; c < kCols; ++c) grid.SetColumnWidth(c, kColWidth);
    for (int r = 0; r < 100001; ++r) grid.SetRowHeight(r, kRowHeight);
    grid.GetDefaultCell(false, false)->SetFormat(plat::DT_RIGHT | plat::DT_VCENTER | plat::DT_SINGLELINE);
    grid.SetCallbackFunc(answer, 0);
    grid.Create(plat::Rect{0, 0, kWidth, kHeight}, &frame, 1);
    grid.SetSelectedRange(10, 2, 10, kCols - 1);
    int top = 0;
    for (auto _ : state) {
        grid.SetScrollPos32(SB_VERT, top);  // a new page each time, as a quote board pages
        top = (top + 45) % 90000;
        grid.invalidate(true);
    }

}

void BM_Reference_CellsOnACanvas(benchmark::State& state) {
    testkit::uiApp();
    plat::Image target(kWidth, kHeight);
    const plat::Font font{L"宋体", 12};
    int top = 0;
    for (auto _ : state) {
        plat::Canvas c(target);
        c.setFont(font);
        c.setBkMode(plat::BkMode::Transparent);
        c.fillRect(plat::Rect{0, 0, kWidth, kHeight}, 0x00171108);
        for (int y = 0, row = 0; y < kHeight; y += kRowHeight, ++row) {
            for (int col = 0; col < kCols; ++col) {
                const plat::Rect r = plat::Rect::fromSize(col * kColWidth, y, kColWidth - 1, kRowHeight - 1);
                c.fillRect(r, 0x00171108);
                c.setTextColor((row + col) % 3 == 0 ? 0x004848F0 : 0x006AC426);
                c.drawText(cellText(row == 0 ? 0 : top + row, col), plat::Rect{r.left + 4, r.top, r.right - 4, r.bottom},
                           plat::DT_RIGHT | plat::DT_VCENTER | plat::DT_SINGLELINE | plat::DT_NOPREFIX);
            }
        }
        top = (top + 45) % 90000;
    }
}

BENCHMARK(BM_Reference_CellsOnACanvas)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridFullRepaint)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testkit::UiHome home;
    qvtheme::load(qvtheme::installedThemeFile());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
