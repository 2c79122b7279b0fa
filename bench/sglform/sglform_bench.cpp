// The single-stock panel's refresh after a quote push.
//   BM_PushRefresh        the five-level order book (PanKou_5.dat) takes a
//                         push (45426): fetches its 33 columns, writes the
//                         changed cells and repaints the panel (target:
//                         under 1 ms); reference: the same 33 texts drawn
//                         straight into the panel's rectangle.
// Ratio: Time / the reference's Time of the same run.
//
//   TZ=CST-8 QT_QPA_PLATFORM=offscreen build/bin/sglform_bench --benchmark_min_time=0.5

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "sgl_fixture.h"
#include "single_stock_view.h"
#include "ui/canvas.h"
#include "ui/image.h"
#include "ui/window.h"
#include "ui_home.h"

namespace {

namespace fs = std::filesystem;

struct OrderBook {
    testkit::UiHome home;
    sgltest::QuoteApi api;
    plat::Window host;
    std::unique_ptr<CSingleStock_Content> panel;
    int tick = 0;

    OrderBook() {
        testkit::uiApp();
        const char* bin = std::getenv("TALVOR_TEST_BIN");
        const fs::path sys = fs::path(bin ? bin : ".") / "sys";
        std::error_code ec;
        fs::copy(sys / "pic", home.root() / "sys" / "pic", fs::copy_options::recursive, ec);
        fs::copy_file(sys / "PanKou_5.dat", home.root() / "sys" / "PanKou_5.dat", ec);
        api.commodity(1, 1, u"600000", u"浦发银行");
        set(0);
        host.create(nullptr, plat::Rect::fromSize(0, 0, 300, 212), plat::ws::Frameless);
        panel = std::make_unique<CSingleStock_Content>(2);
        panel->SetFileName("PanKou_5.dat");
        panel->Create(&host);
        panel->SetRect({0, 0, 300, 212});
        panel->RecvLinkInfo({1, 0});
    }
    // A quote of the order book; each push moves the best levels.
    void set(int step) {
        auto& row = api.values[1];
        row[95] = {L"12.50%", 2};
        row[96] = {L"1250", 2};
        for (int level = 0; level < 5; ++level) {
            const double bid = 12.30 - 0.01 * level - 0.01 * (step % 3);
            row[44 + level] = {std::to_wstring(bid).substr(0, 5), 1};
            row[54 + level] = {std::to_wstring(bid + 0.02 + 0.01 * level).substr(0, 5), 2};
            row[64 + level] = {std::to_wstring(100 + 37 * level + step % 11), 0};
            row[74 + level] = {std::to_wstring(90 + 41 * level + step % 7), 0};
        }
    }
};

OrderBook& orderBook() {
    static OrderBook* book = new OrderBook;
    return *book;
}

void BM_PushRefresh(benchmark::State& state) {
    auto& b = orderBook();
    plat::Image image(300, 212);
    plat::Canvas dc(image);
    for (auto _ : state) {
        b.set(++b.tick);
        b.panel->DealCustomizedMessage(45426, MSG_PARAM{1, 1});
        b.panel->Paint(&dc, {0, 0, 300, 212});
    }
}
BENCHMARK(BM_PushRefresh)->Unit(benchmark::kMicrosecond);

void BM_PushRefreshReference(benchmark::State& state) {
    auto& b = orderBook();
    plat::Image image(300, 212);
    plat::Canvas dc(image);
    std::vector<std::wstring> texts;
    for (const auto& [id, value] : b.api.values[1]) texts.push_back(value.text);
    dc.setFont(plat::Font{L"宋体", 14, 400});
    for (auto _ : state) {
        dc.fillRect({0, 0, 300, 212}, 0);
        int y = 0;
        for (const std::wstring& t : texts) {
            dc.drawText(t, plat::Rect{150, y, 296, y + 19}, plat::DT_RIGHT | plat::DT_VCENTER | plat::DT_SINGLELINE);
            y = (y + 19) % 209;
        }
    }
}
BENCHMARK(BM_PushRefreshReference)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
