// Repainting the "查委托" page over 500 stored orders: the page rebuilds its
// rows from the order copy (filters, sort by time, eleven cell texts each,
// ticks kept) and paints. The reference fills a bare list view of the same
// size with the same 500 x 11 prepared texts and paints it, so ratio =
// page / reference is what the page's rules add. Target: the page under
// 5 ms (its Time column, in milliseconds).
//
//   QT_QPA_PLATFORM=offscreen build/bin/bench_spot_pages --benchmark_min_time=0.5

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "facade/spot_trade_mgr.h"
#include "pages/query_copies.h"
#include "pages/query_rows.h"
#include "platform/ui/application.h"
#include "platform/ui/controls/list_view.h"
#include "protocol/operation_table.h"
#include "store/query_result.h"
#include "ui/order_pages.h"

namespace {

constexpr int kOrders = 500;
constexpr plat::Rect kPage{0, 0, 1060, 237};

void app() {
    static int argc = 1;
    static char name[] = "bench_spot_pages";
    static char* argv[] = {name, nullptr};
    static plat::Application* application = new plat::Application(argc, argv);
    (void)application;
}

my_order_queryOutput orders() {
    my_order_queryOutput out;
    for (int i = 0; i < kOrders; ++i) {
        orderREC o;
        o.OR_N = 5000000000LL + i;
        o.TIME = L"2026-12-14 " + std::to_wstring(10 + i % 5) + L":" + std::to_wstring(10 + i % 50) + L":" +
                 std::to_wstring(10 + i % 49);
        o.TR_I = 801;
        o.CO_I = L"99" + std::to_wstring(600 + i % 8);
        o.TYPE = 1 + i % 2;
        o.SE_F = 1 + i % 3 / 2;
        o.PRI = 4500 + i;
        o.QTY = 1 + i % 9;
        o.BAL = i % 9;
        o.STA = 1 + i % 6;
        out.list.push_back(o);
    }
    out.TTLREC = kOrders;
    return out;
}

void BM_OrderPageRepaint(benchmark::State& state) {
    app();
    QueryResult::instance()->set_orders_week(orders());
    spot::QueryCopies copies;
    copies.refresh(kRefreshAll);
    CSpotTrade_Mgr facade;
    plat::Window host;
    host.create(nullptr, kPage, plat::ws::Frameless);
    CQuery_Entrust page(copies);
    page.createPage(host, kPage);
    page.setFacade(&facade);
    page.show(plat::ShowCommand::ShowNoActivate);
    host.show(plat::ShowCommand::ShowNoActivate);
    for (auto _ : state) {
        page.rebuild();
        page.invalidate();
        page.list().invalidate(true);
        page.update();
    }
    state.counters["rows"] = page.list().itemCount();
}
BENCHMARK(BM_OrderPageRepaint)->Unit(benchmark::kMillisecond);

void BM_BareListReference(benchmark::State& state) {
    app();
    const my_order_queryOutput all = orders();
    std::vector<std::vector<std::wstring>> texts;
    for (const orderREC& o : all.list) {
        std::vector<std::wstring> row;
        for (int c = 0; c < spot::kOrderColumns; ++c) row.push_back(spot::orderCell(o, c, 1, {}));
        texts.push_back(std::move(row));
    }
    plat::Window host;
    host.create(nullptr, kPage, plat::ws::Frameless);
    plat::ListView list;
    list.create(host, 3034, kPage, plat::LVS_REPORT | plat::LVS_SINGLESEL);
    list.setExtendedStyle(plat::LVS_EX_GRIDLINES | plat::LVS_EX_FULLROWSELECT | plat::LVS_EX_CHECKBOXES);
    for (int c = 0; c < spot::kOrderColumns; ++c) list.insertColumn(c, spot::orderColumnTitle(c, 1), 94);
    host.show(plat::ShowCommand::ShowNoActivate);
    for (auto _ : state) {
        list.setRedraw(false);
        list.deleteAllItems();
        for (const auto& row : texts) {
            const int item = list.insertItem(-1, L"");
            for (int c = 1; c < spot::kOrderColumns; ++c) list.setItemText(item, c, row[static_cast<std::size_t>(c)]);
        }
        list.setRedraw(true);
        list.invalidate(true);
    }
}
BENCHMARK(BM_BareListReference)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
