// Drives dispatch_reply with arbitrary reply bodies (read by their own name
// and as the answer to a holdings query), then makes every cell
// the query pages would show of what was stored. No request thread runs
// here: the harness takes its place, so the readers' follow-ups are queued
// as on that thread (never waiting), and drains them after each input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "display/number_text.h"
#include "pages/holding_lines.h"
#include "pages/query_rows.h"
#include "panel/order_entry_rules.h"
#include "protocol/operations.h"
#include "store/query_result.h"
#include "transport/exchange_timer.h"
#include "transport/request_queue.h"

namespace {

// Every cell of the stored orders, trades, holdings, funds and commodities;
// a cell that grows past its bound traps.
void showCells() {
    QueryResult* store = QueryResult::instance();
    my_order_queryOutput orders;
    store->get_orders_today(orders);
    queryTradeOutput trades;
    store->get_trades(trades);
    holding_queryOutput holdings;
    store->get_holdings(holdings);
    GoodsInfoRecordOutput goods;
    store->get_commodities(goods);
    firm_infoOutput firm;
    store->get_firm(firm);

    const auto decimals = [&goods](const std::wstring& code) {
        for (const auto& g : goods.list)
            if (spot::displayCode(g.CO_I) == code) return spot::decimalsForStep(g.SPREAD);
        return 2;
    };
    // Holdings come without their commodities here: each finds one.
    static const GoodsInfoRecord kAnyGoods = [] {
        GoodsInfoRecord g;
        g.MA_A = 1;
        g.CT_S = 10;
        g.BMA = g.SMA = 20;
        return g;
    }();
    const auto lookup = [&goods](const std::wstring& code) -> const GoodsInfoRecord* {
        for (const auto& g : goods.list)
            if (spot::displayCode(g.CO_I) == code) return &g;
        return &kAnyGoods;
    };
    const auto check = [](const std::wstring& cell) {
        if (cell.size() > 2 * spot::kCellTextMax) __builtin_trap();
    };
    for (const auto& o : orders.list)
        for (int c = 0; c < spot::kOrderColumns; ++c) check(spot::orderCell(o, c, 0, decimals));
    for (const auto& t : trades.list)
        for (int c = 0; c < spot::kTradeColumns; ++c) {
            check(spot::tradeCell(t, c, 0, decimals));
            check(spot::fillCell(t, c, 1, decimals));
        }
    for (const auto& f : firm.list)
        for (int r = 0; r < spot::kFundRows; ++r)
            for (int c = 0; c < 4; ++c) check(spot::fundCell(f, r, c));
    for (const auto& g : goods.list)
        for (int r = 0; r < spot::kCommodityRows; ++r)
            for (int c = 0; c < 4; ++c) check(spot::commodityCell(&g, r, c));
    for (int mode = 0; mode < 2; ++mode) {
        const auto lines = mode == 0 ? spot::summaryLines(holdings.list, L"全部", lookup)
                                     : spot::detailLines(holdings.list, trades.list, L"全部", 0, lookup);
        for (std::size_t row = 0; row < lines.size(); ++row)
            for (int c = 0; c < spot::kSummaryColumns; ++c) check(spot::holdingCell(mode, lines, row, c, decimals));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool harnessReady = [] {
        spot::set_timer_thread_starter([] {});
        spot::adopt_request_thread();
        return true;
    }();
    (void)harnessReady;
    const std::string body(reinterpret_cast<const char*>(data), size);
    // Each body as a reply read by its own name, then as the answer to a
    // holdings query, which refuses a reply of any other operation.
    for (const std::string_view request : {std::string_view{}, std::string_view{"holding_query"}}) {
        std::int64_t retcode = -1;
        dispatch_reply(0, body, retcode, request);
        spot::flush_requests();  // the drain
        showCells();
        QueryResult::instance()->clear();
    }
    return 0;
}
