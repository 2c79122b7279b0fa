// The query pages' rows and cells: holdings summary and detail with their
// deposits and total line, the order and trade filters, the tick boxes and
// multi-cancel, the fund and commodity sheets, the conditional-order lists.
#include <limits>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "display/number_text.h"
#include "pages/condition_rows.h"
#include "pages/holding_lines.h"
#include "pages/query_copies.h"
#include "pages/query_rows.h"
#include "panel/condition_form.h"
#include "panel/order_entry_rules.h"
#include "panel/spin_steps.h"
#include "protocol/operation_table.h"
#include "store/query_result.h"
#include "ui/dialog_descriptions.h"

namespace {

// Hand-built holdings, orders, trades, fund sheets and conditions go through the page functions,
// which first choose, sort and total the rows and then turn one row and column into text. The
// tests check both stages without a window. Commodity data reaches the row builders through the
// lookup of Goods, and the number of price decimals through a second lookup. The test of
// QueryCopies differs: it goes through the process-wide QueryResult, so it resets that store
// before and after its work.
struct Goods {
    std::map<std::wstring, GoodsInfoRecord> records;
    // The function holds a pointer to this object and hands out pointers into its map, so the
    // Goods must outlive both. Map entries stay in place when others are added. A null answer
    // means an unknown code, whose holdings are left out of the rows.
    spot::GoodsLookup lookup() {
        return [this](const std::wstring& code) -> const GoodsInfoRecord* {
            auto it = records.find(code);
            return it == records.end() ? nullptr : &it->second;
        };
    }
    // MA_A selects how the deposit is worked out: 1 takes bma and sma as percentages of the
    // amount, 0 as money per lot. Adding a code again overwrites these fields of the same record.
    // The reference lets a test set further fields.
    GoodsInfoRecord& add(const std::wstring& code, int ma_a, int ct_s, double bma, double sma) {
        GoodsInfoRecord& g = records[code];
        g.CO_I = code;
        g.MA_A = ma_a;
        g.CT_S = ct_s;
        g.BMA = bma;
        g.SMA = sma;
        return g;
    }
};

// Holdings carry the code with a 99 prefix while the commodity records are stored without it, so
// the page code has to strip the prefix before it looks a commodity up.
holdingRec holding(const std::wstring& code, int buy, double buy_avg, int sell, double sell_avg) {
    holdingRec h;
    h.CO_I = L"99" + code;
    h.CU_I = L"C1";
    h.BU_H = buy;
    h.BU_A = buy_avg;
    h.SE_H = sell;
    h.SE_A = sell_avg;
    return h;
}

// Fixes the decimals at 2 for each code, so the expected texts do not depend on a price step.
const spot::DecimalsLookup twoDecimals = [](const std::wstring&) { return 2; };

TEST(HoldingsSummary, DepositsFollowTheMarginMethodAndSide) {
    Goods goods;
    goods.add(L"P", 1, 10, 20, 30);
    goods.add(L"F", 0, 10, 300, 400);
    // By percentage, 2 lots of 10 units at 50 make 1000, and 20% of that is 200. Per lot, 2 times
    // 300 is 600. With both sides held, the sell side counts 3 * 10 * 40 * 30% = 360 and the 500
    // of the buy side is not added.
    struct Case {
        holdingRec h;
        std::wstring deposit;
    } cases[] = {
        {holding(L"P", 2, 50, 0, 0), L"￥200.00"},
        {holding(L"F", 2, 50, 0, 0), L"￥600.00"},
        // Both sides held: the sell deposit at the seller's rate replaces the buy one.
        {holding(L"P", 5, 50, 3, 40), L"￥360.00"},
        {holding(L"F", 0, 0, 2, 40), L"￥800.00"},
        {holding(L"P", 0, 0, 0, 0), L"￥0.00"},
    };
    for (const Case& c : cases) {
        const auto lines = spot::summaryLines({c.h}, L"全部", goods.lookup());
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(spot::holdingCell(0, lines, 0, 6, twoDecimals), c.deposit) << c.h.CO_I;
    }
}

TEST(HoldingsSummary, TotalLineAppearsFromTwoLinesAndFiltersApply) {
    Goods goods;
    goods.add(L"P", 1, 10, 20, 20);
    goods.add(L"F", 0, 10, 300, 300);
    std::vector<holdingRec> holdings = {holding(L"P", 2, 50, 0, 0), holding(L"F", 0, 0, 1, 10),
                                        holding(L"X", 9, 1, 0, 0)};
    holdings[0].FL_P = 12.5;
    holdings[1].FL_P = -2.5;

    auto lines = spot::summaryLines(holdings, L"全部", goods.lookup());
    ASSERT_EQ(lines.size(), 3u);  // X has no commodity record
    // The total adds the deposits 200 and 300 and the results 12.5 and -2.5. Its average price
    // stays empty, and X counts neither in the lots nor in the 共2条.
    const struct {
        int column;
        std::wstring text;
    } total[] = {{0, L"合计"}, {1, L"共2条"}, {2, L"2"}, {3, L""}, {4, L"1"}, {6, L"￥500.00"}, {7, L"￥10.00"}, {8, L""}};
    for (const auto& c : total) EXPECT_EQ(spot::holdingCell(0, lines, 2, c.column, twoDecimals), c.text) << c.column;
    EXPECT_EQ(spot::holdingCell(0, lines, 0, 0, twoDecimals), L"P");
    // Decimals come from the lookup passed in, not from the row: with 1 the same average reads
    // 50.0.
    EXPECT_EQ(spot::holdingCell(0, lines, 0, 3, [](const std::wstring&) { return 1; }), L"￥50.0");
    // A row past the end gives an empty text instead of reading outside the lines.
    EXPECT_EQ(spot::holdingCell(0, lines, 3, 0, twoDecimals), L"");

    lines = spot::summaryLines(holdings, L"F", goods.lookup());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].CO_I, L"99F");
    // Without a lookup no commodity can be found, so the result is empty and not a crash.
    EXPECT_TRUE(spot::summaryLines(holdings, L"全部", nullptr).empty());
}

TEST(HoldingsDetail, OpeningTradesSplitOffLotsAndTheRemainderKeepsItsAverage) {
    Goods goods;
    goods.add(L"P", 1, 1, 10, 10);
    const std::vector<holdingRec> holdings = {holding(L"P", 10, 100, 2, 90)};
    queryTradeRec buy;
    buy.CO_I = L"99P";
    buy.TY = 1;
    buy.SE_F = 1;
    buy.QTY = 4;
    buy.PR = 110;
    queryTradeRec closing = buy;
    closing.SE_F = 2;  // a closing trade splits nothing
    const std::vector<queryTradeRec> trades = {buy, closing};

    // The 10 lots at an average of 100 cost 1000. The opening trade takes 4 lots at 110, or 440,
    // so the other 6 keep 560 / 6 = 93.33. The lines are the split lot, the buy remainder, the
    // sell side and the total.
    auto lines = spot::detailLines(holdings, trades, L"全部", 0, goods.lookup());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(spot::holdingCell(1, lines, 0, 2, twoDecimals), L"4");
    EXPECT_EQ(spot::holdingCell(1, lines, 0, 4, twoDecimals), L"￥110.00");
    // The deposit of a split lot uses the trade's own price: 4 * 110 * 10% = 44.
    EXPECT_EQ(spot::holdingCell(1, lines, 0, 5, twoDecimals), L"￥44.00");
    EXPECT_EQ(spot::holdingCell(1, lines, 1, 2, twoDecimals), L"6");
    EXPECT_EQ(spot::holdingCell(1, lines, 1, 3, twoDecimals), L"买入");
    EXPECT_EQ(spot::holdingCell(1, lines, 1, 4, twoDecimals), L"￥93.33");
    EXPECT_EQ(spot::holdingCell(1, lines, 2, 3, twoDecimals), L"卖出");
    EXPECT_EQ(spot::holdingCell(1, lines, 2, 5, twoDecimals), L"￥18.00");
    // The total counts both sides when the box shows every side.
    EXPECT_EQ(spot::holdingCell(1, lines, 3, 2, twoDecimals), L"12");
    EXPECT_EQ(spot::holdingCell(1, lines, 3, 1, twoDecimals), L"共3条");

    lines = spot::detailLines(holdings, trades, L"全部", 2, goods.lookup());
    ASSERT_EQ(lines.size(), 1u);  // the sell remainder only: no total for one line
    EXPECT_EQ(lines[0].SE_H, 2);
    EXPECT_EQ(lines[0].BU_H, 0);

    std::vector<holdingRec> two = holdings;
    two.push_back(holding(L"P", 0, 0, 3, 80));
    lines = spot::detailLines(two, trades, L"全部", 2, goods.lookup());
    ASSERT_EQ(lines.size(), 3u);
    // With the box set to the sell side the total counts only that side, 2 + 3 lots, and leaves
    // out the 10 bought ones.
    EXPECT_EQ(spot::holdingCell(1, lines, 2, 2, twoDecimals), L"5");
}

// A trade belongs to one position: it splits off the first holding of its
// commodity once, however many holdings of that commodity there are.
TEST(HoldingsDetail, EachTradeSplitsOffOnceFromTheFirstHoldingOfItsCommodity) {
    Goods goods;
    goods.add(L"P", 1, 1, 10, 10);
    queryTradeRec buy;
    buy.CO_I = L"99P";
    buy.TY = 1;
    buy.SE_F = 1;
    buy.QTY = 2;
    buy.PR = 110;
    // Both trades take 2 lots from the first holding of 5 and leave 1 of it; the second holding
    // stays whole at 5. If the trades split off both holdings, lots would be listed twice and the
    // total would no longer be 10.
    auto lines = spot::detailLines({holding(L"P", 5, 100, 0, 0), holding(L"P", 5, 100, 0, 0)}, {buy, buy}, L"全部", 0,
                                   goods.lookup());
    ASSERT_EQ(lines.size(), 5u);
    const std::vector<std::wstring> lots = {L"2", L"2", L"1", L"5", L"10"};
    for (std::size_t row = 0; row < lots.size(); ++row)
        EXPECT_EQ(spot::holdingCell(1, lines, row, 2, twoDecimals), lots[row]) << row;
    EXPECT_EQ(spot::holdingCell(1, lines, 4, 1, twoDecimals), L"共4条");

    // 2,000 holdings and 2,000 trades of one commodity: 2,000 lines, not
    // four million.
    buy.QTY = 1;
    const std::vector<holdingRec> holdings(2000, holding(L"P", 1, 100, 0, 0));
    const std::vector<queryTradeRec> trades(2000, buy);
    lines = spot::detailLines(holdings, trades, L"全部", 0, goods.lookup());
    ASSERT_EQ(lines.size(), 2001u);
    // The 2000 lots held are still 2000 in the total, so no lot is lost or counted twice between
    // trades and remainders.
    EXPECT_EQ(lines.back().BU_H, 2000);
    EXPECT_EQ(spot::linesLeftOut(lines), 0u);
}

TEST(HoldingsSummary, PastTheBoundTheFirstLinesShowAndTheTotalSumsThemAll) {
    Goods goods;
    goods.add(L"P", 0, 1, 3, 3);
    // Five holdings more than the page shows: the total line comes on top of the bound, which is
    // why the size below is the bound plus 1.
    const std::size_t all = spot::kMaxShownLines + 5;
    const auto lines = spot::summaryLines(std::vector<holdingRec>(all, holding(L"P", 2, 100, 0, 0)), L"全部",
                                          goods.lookup());
    ASSERT_EQ(lines.size(), spot::kMaxShownLines + 1);
    EXPECT_TRUE(lines.back().total);
    EXPECT_EQ(spot::linesLeftOut(lines), 5u);
    EXPECT_EQ(spot::holdingCell(0, lines, spot::kMaxShownLines, 1, twoDecimals), L"共" + std::to_wstring(all) + L"条");
    EXPECT_EQ(lines.back().BU_H, static_cast<int>(2 * all));
    // 2 lots at 3 per lot give 6 a line, counted for the hidden lines too. Summing only the
    // visible lines would understate what is held.
    EXPECT_DOUBLE_EQ(lines.back().deposit, 6.0 * all);

    const struct {
        std::size_t shown, all;
        // The caption changes only when rows were left out; an empty list keeps the plain title.
        const wchar_t* caption;
    } cases[] = {{3, 3, L"订货查询"}, {0, 0, L"订货查询"}, {10000, 12000, L"订货查询（共12000条，仅显示10000条）"}};
    for (const auto& c : cases) EXPECT_EQ(spot::boundedCaption(L"订货查询", c.shown, c.all), c.caption);
}

TEST(HoldingsPage, SelectionDoubleClickAndHeldQuantities) {
    Goods goods;
    goods.add(L"P", 0, 1, 1, 1);
    const auto lines = spot::summaryLines({holding(L"P", 0, 0, 3, 10), holding(L"P", 2, 10, 0, 0),
                                           holding(L"P", 0, 0, 0, 0)},
                                          L"全部", goods.lookup());
    ASSERT_EQ(lines.size(), 4u);
    // Row 2 holds nothing, row 3 is the total line and row 9 does not exist, so only row 0 is left
    // of the four selected.
    const auto chosen = spot::selectedHoldings(lines, {0, 2, 3, 9});
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].SE_H, 3);

    ordersubmit order;
    // Closing a short position means buying: the 3 lots sold become an order with BUY_SELL 1 and
    // SETTLE_BASIS 2. The total line yields no order, since it stands for no single position.
    ASSERT_TRUE(spot::closingOrderFor(lines[0], order));
    EXPECT_EQ(order.COMMODITY_ID, L"99P");
    EXPECT_EQ(order.BUY_SELL, 1);
    EXPECT_EQ(order.QTY, 3);
    EXPECT_EQ(order.SETTLE_BASIS, 2);
    EXPECT_FALSE(spot::closingOrderFor(lines[3], order));

    long buy = -1, sell = -1;
    // When the code is not held, both outputs keep what the caller put in, so a caller must set
    // them beforehand.
    spot::heldQuantities({holding(L"P", 1, 1, 2, 2), holding(L"P", 4, 1, 5, 1)}, L"Q", buy, sell);
    EXPECT_EQ(buy, -1);
    EXPECT_EQ(sell, -1);
    // With two holdings of one code the later one wins, giving 4 and 5; they are not added to 5
    // and 7.
    spot::heldQuantities({holding(L"P", 1, 1, 2, 2), holding(L"P", 4, 1, 5, 1)}, L"P", buy, sell);
    EXPECT_EQ(buy, 4);
    EXPECT_EQ(sell, 5);
}

TEST(HoldingsPage, NothingHeldPrefillsNothingAndTotalsDoNotOverflow) {
    Goods goods;
    goods.add(L"P", 0, 1, 1, 1);
    constexpr int kMax = std::numeric_limits<std::int32_t>::max();
    constexpr int kMin = std::numeric_limits<std::int32_t>::min();
    const auto lines = spot::summaryLines(
        {holding(L"P", -3, 10, 0, 0), holding(L"P", 0, 0, -2, 10), holding(L"P", kMax, 1, 0, 0), holding(L"P", kMax, 1, kMin, 1)},
        L"全部", goods.lookup());
    ASSERT_EQ(lines.size(), 5u);
    ordersubmit order;
    // A marker value: after the two refusals QTY must still be 77, so a refused call leaves the
    // caller's order as it was.
    order.QTY = 77;
    EXPECT_FALSE(spot::closingOrderFor(lines[0], order)) << "no order of 0 or fewer lots";
    EXPECT_FALSE(spot::closingOrderFor(lines[1], order));
    EXPECT_EQ(order.QTY, 77);
    EXPECT_TRUE(spot::selectedHoldings(lines, {0, 1}).empty());
    // Two holdings of the largest 32-bit value, less the 3, are far above what an int can hold, so
    // the sum has to be taken in a wider type or checked before each addition. The sell side meets
    // the lower end in the same way.
    EXPECT_EQ(lines[4].BU_H, kMax) << "clamped, not wrapped";
    EXPECT_EQ(lines[4].SE_H, kMin);

    // A sell trade against a short holding at the bottom of the range does
    // not wrap round to a holding of 1.
    queryTradeRec sold;
    sold.CO_I = L"99P";
    sold.TY = 2;
    sold.SE_F = 1;
    sold.QTY = kMax;
    sold.PR = 1;
    // In 32 bits, -2147483648 minus 2147483647 would wrap to 1 and show a lot that nobody holds. A
    // remainder of 0 or below gives no line, so the whole result is empty.
    const auto detail = spot::detailLines({holding(L"P", 0, 0, kMin, 1)}, {sold}, L"全部", 0, goods.lookup());
    EXPECT_TRUE(detail.empty());
}

// An opening order of 5 lots; type is the side (1 buys, 2 sells). The tests below rely on statuses
// 1 and 2 being cancellable, 3 being filled and 5 being cancelled.
orderREC order(std::int64_t id, const std::wstring& time, int type, int status, const std::wstring& code = L"P") {
    orderREC r;
    r.OR_N = id;
    r.TIME = time;
    r.TYPE = type;
    r.STA = status;
    r.CO_I = L"99" + code;
    r.SE_F = 1;
    r.QTY = 5;
    r.TR_I = 12;
    return r;
}

TEST(OrderPage, FiltersSortAndCells) {
    const std::vector<orderREC> all = {order(1, L"2013-01-05 09:59:59", 1, 1), order(2, L"2013-01-05 10:00:01", 2, 5),
                                       order(3, L"2013-01-05 09:00:00", 1, 2, L"Q")};
    // Rows come back latest time first whatever the order of the input: 10:00:01, 09:59:59,
    // 09:00:00. The cancellable filter drops order 2 because of its status 5 and keeps the
    // statuses 1 and 2.
    struct Case {
        std::wstring code;
        int buySell, cancellable;
        std::vector<std::int64_t> ids;
    } cases[] = {{L"全部", 0, 0, {2, 1, 3}}, {L"全部", 0, 1, {1, 3}}, {L"全部", 2, 0, {2}},
                 {L"Q", 0, 0, {3}},          {L"Z", 0, 0, {}}};
    for (const Case& c : cases) {
        std::vector<std::int64_t> ids;
        for (const orderREC& r : spot::orderRows(all, c.code, c.buySell, c.cancellable)) ids.push_back(r.OR_N);
        EXPECT_EQ(ids, c.ids) << c.code << c.buySell << c.cancellable;
    }
    const orderREC& r = all[1];
    // The trader number 12 is shown with two zeros added, as 1200. The time cell is the stored
    // text from behind the date on, which is why it begins with a blank.
    const struct {
        int column;
        std::wstring text;
    } cells[] = {{1, L"2"},     {2, L" 10:00:01"}, {3, L"1200"},     {4, L"P"},   {5, L"卖出"},
                 {6, L"订立"},  {7, L"￥0.00"},     {8, L"5"},        {10, L"全部撤单"}};
    for (const auto& c : cells) EXPECT_EQ(spot::orderCell(r, c.column, 1, twoDecimals), c.text) << c.column;
    EXPECT_EQ(spot::orderCell(r, 6, 0, twoDecimals), L"开仓");
    EXPECT_EQ(std::wstring(spot::orderColumnTitle(6, 0)), L"开仓/平仓");
    // A text too short to hold a date is shown whole instead of being cut to nothing.
    EXPECT_EQ(spot::timeText(L"10:00"), L"10:00");
}

TEST(OrderPage, TicksToggleAllAndCancelOnlyCancellableRows) {
    const std::vector<orderREC> rows = {order(1, L"a", 1, 1), order(2, L"b", 1, 3), order(3, L"c", 1, 2),
                                        order(0, L"d", 1, 1)};
    spot::TickBoxes ticks;
    ticks.resize(rows.size());
    EXPECT_TRUE(spot::ordersToCancel(rows, ticks).empty());
    // The returned caption names what the next click will do, not what was just done: after
    // ticking all it offers to untick them.
    EXPECT_EQ(std::wstring(ticks.toggleAll()), L"全不选");
    // All four rows are ticked, but order 2 is already filled and the last row has no order
    // number, so neither may be sent as a cancel.
    EXPECT_EQ(spot::ordersToCancel(rows, ticks), (std::vector<std::int64_t>{1, 3}));
    EXPECT_EQ(std::wstring(ticks.toggleAll()), L"全选");
    EXPECT_FALSE(ticks.ticked(0));
    ticks.set(2, true);
    EXPECT_EQ(spot::ordersToCancel(rows, ticks), (std::vector<std::int64_t>{3}));
    // A refresh keeps the ticks by position; a filter change clears them.
    ticks.resize(rows.size());
    EXPECT_TRUE(ticks.ticked(2));
    ticks.clear();
    EXPECT_FALSE(ticks.ticked(2));
    EXPECT_EQ(std::wstring(ticks.caption()), L"全选");
}

TEST(OrderPage, DoubleClickCancelsOrPrefillsAClosingOrder) {
    ordersubmit closing;
    // The result tells the page what to do: 1 cancels the order, 2 opens the prefilled closing
    // order, 0 does nothing.
    EXPECT_EQ(spot::orderDoubleClick(order(1, L"", 1, 1), closing), 1);
    EXPECT_EQ(spot::orderDoubleClick(order(0, L"", 1, 3), closing), 0);
    orderREC closed = order(2, L"", 1, 3);
    closed.SE_F = 2;
    // This order was itself a close, so there is no position left behind it to close.
    EXPECT_EQ(spot::orderDoubleClick(closed, closing), 0);
    ASSERT_EQ(spot::orderDoubleClick(order(4, L"", 1, 3), closing), 2);
    // The bought lots are closed by selling the same 5.
    EXPECT_EQ(closing.BUY_SELL, 2);
    EXPECT_EQ(closing.QTY, 5);
    EXPECT_EQ(closing.SETTLE_BASIS, 2);
    EXPECT_EQ(closing.COMMODITY_ID, L"99P");
}

TEST(OrderListPage, WorkingOrdersAboveAndTheirFillsBelow) {
    const std::vector<orderREC> orders = {order(1, L"2013-01-05 09:00:00", 1, 1), order(2, L"2013-01-05 09:30:00", 1, 2),
                                          order(3, L"2013-01-05 09:10:00", 2, 3), order(4, L"2013-01-05 09:20:00", 2, 5),
                                          order(5, L"2013-01-05 09:40:00", 1, 6)};
    std::vector<queryTradeRec> fills;
    const struct {
        std::int64_t trade, order;
        const wchar_t* time;
    } made[] = {{71, 2, L"2013-01-05 09:31:00"}, {72, 3, L"2013-01-05 09:11:00"}, {73, 3, L"2013-01-05 09:12:00"},
                {74, 4, L"2013-01-05 09:21:00"}, {75, 5, L"2013-01-05 09:41:00"}};
    for (const auto& m : made) {
        queryTradeRec t;
        t.TR_N = m.trade;
        t.OR_N = m.order;
        t.TI = m.time;
        t.CO_I = L"99P";
        // Trade 72 is the only closing one, so it alone should show the price at which its
        // position was opened.
        t.SE_F = m.trade == 72 ? 2 : 1;
        t.O_PR = 9.5;
        t.PR = 9.8;
        fills.push_back(t);
    }
    // A fill is listed by the status of its order: those of orders 2, 3 and 5 appear, that of
    // order 4 (status 5) does not. Both lists run from the latest time to the earliest.
    const spot::EntrustLists lists = spot::entrustLists(orders, &fills);
    std::vector<std::int64_t> working, filled;
    for (const auto& o : lists.working) working.push_back(o.OR_N);
    for (const auto& f : lists.fills) filled.push_back(f.TR_N);
    EXPECT_EQ(working, (std::vector<std::int64_t>{2, 1}));
    // A partly filled order shows in both; a cancelled one's fill does not.
    EXPECT_EQ(filled, (std::vector<std::int64_t>{75, 71, 73, 72}));
    EXPECT_TRUE(spot::entrustLists(orders, nullptr).fills.empty());
    // For a closing fill the opening price is the separate field O_PR, 9.50; for an opening fill
    // it is the fill's own price, 9.80.
    EXPECT_EQ(spot::fillCell(lists.fills[3], 9, 1, twoDecimals), L"￥9.50");
    EXPECT_EQ(spot::fillCell(lists.fills[0], 9, 1, twoDecimals), L"￥9.80") << "an opening fill opened at its price";
    EXPECT_EQ(spot::fillCell(lists.fills[0], 2, 1, twoDecimals), L" 09:41:00");
    EXPECT_EQ(spot::workingCell(lists.working[0], 0, 1, twoDecimals), L"2");
    EXPECT_EQ(spot::workingCell(lists.working[0], 9, 1, twoDecimals), L"部分成交");
    EXPECT_EQ(std::wstring(spot::workingColumnTitle(5, 0)), L"开仓/平仓");
    EXPECT_EQ(std::wstring(spot::fillColumnTitle(9, 0)), L"开仓价");
    EXPECT_EQ(std::wstring(spot::fillColumnTitle(6, 1)), L"订立/转让");
}

// Orders that share a number bring its fills once; each list keeps its
// latest rows up to the bound and counts them all.
TEST(OrderListPage, EachFillOnceAndBothListsBounded) {
    // Matching each of the 2000 orders against each of the 2000 fills would give four million
    // rows, so a number that repeats may be used only once.
    const std::vector<orderREC> same(2000, order(77, L"2013-01-05 09:00:00", 1, 3));
    queryTradeRec fill;
    fill.OR_N = 77;
    fill.CO_I = L"99P";
    const std::vector<queryTradeRec> fills(2000, fill);
    auto lists = spot::entrustLists(same, &fills);
    EXPECT_EQ(lists.fills.size(), 2000u);
    EXPECT_EQ(lists.allFills, 2000u);

    std::vector<orderREC> working;
    // The times rise with the order number and start at 100000, so they have equal width and sort
    // the same as text and as numbers. The three earliest orders are the ones that drop out.
    for (std::size_t i = 0; i < spot::kMaxShownLines + 3; ++i)
        working.push_back(order(static_cast<std::int64_t>(i + 1), L"2013-01-05 " + std::to_wstring(100000 + i), 1, 1));
    lists = spot::entrustLists(working, nullptr);
    ASSERT_EQ(lists.working.size(), spot::kMaxShownLines);
    EXPECT_EQ(lists.allWorking, spot::kMaxShownLines + 3);
    EXPECT_EQ(lists.working.front().OR_N, static_cast<std::int64_t>(spot::kMaxShownLines + 3)) << "latest first";
}

TEST(TradePage, LastTradeFirstAndSettleFilter) {
    // No times are set on these trades, yet the expected rows run from the last trade to the
    // first. Trade 2 is the only opening one.
    std::vector<queryTradeRec> trades(3);
    for (int i = 0; i < 3; ++i) {
        trades[i].TR_N = i + 1;
        trades[i].CO_I = L"99P";
        trades[i].TY = 1;
        trades[i].SE_F = i == 1 ? 1 : 2;
        trades[i].FI_I = 7;
    }
    auto ids = [](const std::vector<queryTradeRec>& rows) {
        std::vector<std::int64_t> out;
        for (const auto& r : rows) out.push_back(r.TR_N);
        return out;
    };
    EXPECT_EQ(ids(spot::tradeRows(trades, L"全部", 0, 0)), (std::vector<std::int64_t>{3, 2, 1}));
    EXPECT_EQ(ids(spot::tradeRows(trades, L"全部", 0, 2)), (std::vector<std::int64_t>{3, 1}));
    EXPECT_TRUE(spot::tradeRows(trades, L"全部", 2, 0).empty());
    EXPECT_EQ(spot::tradeCell(trades[0], 2, 1, twoDecimals), L"700");
    EXPECT_EQ(std::wstring(spot::tradeColumnTitle(8, 0)), L"平仓盈亏");
    EXPECT_EQ(std::wstring(spot::tradeColumnTitle(9, 0)), L"开仓价");
    EXPECT_EQ(std::wstring(spot::tradeColumnTitle(5, 1)), L"订立/转让");
    ordersubmit closing;
    // Only an opening trade leads to a closing order: trade 1 was a close and is refused, trade 2
    // bought and so prefills a sale.
    EXPECT_FALSE(spot::tradeDoubleClick(trades[0], closing));
    EXPECT_TRUE(spot::tradeDoubleClick(trades[1], closing));
    EXPECT_EQ(closing.BUY_SELL, 2);
}

TEST(FundAndCommoditySheets, LabelsValuesAndRules) {
    InformationRecord fund;
    fund.FI = L"F01";
    fund.CM = 12.345;
    fund.UF = 1000;
    EXPECT_EQ(spot::fundCell(fund, 0, 1), L"F01");
    EXPECT_EQ(spot::fundCell(fund, 2, 1), L"12.35");
    // Padded to 21 display columns, a CJK character counting two.
    EXPECT_EQ(spot::fundCell(fund, 2, 0), L"       +上日保证金   ");
    EXPECT_EQ(spot::fundCell(fund, 2, 2), L"      -当日保证金    ");
    EXPECT_EQ(spot::fundCell(fund, 7, 0), L"当日可用资金         ");
    // A label cell without text is still filled with 21 blanks, so the column keeps its width.
    EXPECT_EQ(spot::fundCell(fund, 0, 2), std::wstring(21, L' '));
    EXPECT_EQ(spot::fundCell(fund, 7, 1), L"1000.00");
    EXPECT_EQ(spot::fundCell(fund, 9, 3), L"99.99999%");
    EXPECT_EQ(spot::fundCell(fund, 1, 3), L"");

    GoodsInfoRecord g;
    g.CO_I = L"P";
    g.SPREAD = 0.01;
    g.SP_U = 12.3;
    g.FE_A = 1;
    g.BCFFE = 0.0003;
    g.MA_A = 1;
    g.BMA = 20;
    g.SMA = 25;
    EXPECT_EQ(spot::commodityCell(&g, 2, 1), L"￥12.30");
    // FE_A 1 makes the fee a rate, so 0.0003 reads 0.03%; FE_A 2 makes it money per lot. MA_A
    // switches the deposit between percentage and money in the same way.
    EXPECT_EQ(spot::commodityCell(&g, 1, 3), L"0.03%");
    EXPECT_EQ(spot::commodityCell(&g, 3, 3), L"20%");
    EXPECT_EQ(spot::commodityCell(&g, 4, 1), L"25%");
    g.FE_A = 2;
    g.BCFFE = 5;
    g.MA_A = 0;
    EXPECT_EQ(spot::commodityCell(&g, 1, 3), L"￥5.00");
    EXPECT_EQ(spot::commodityCell(&g, 3, 3), L"￥20.00");
    // Without a record the labels still show and the values are blank, so the sheet can be drawn
    // before a commodity is known.
    EXPECT_EQ(spot::commodityCell(nullptr, 0, 0), L"商品码");
    EXPECT_EQ(spot::commodityCell(nullptr, 0, 1), L"");
}

TEST(NumberText, FixedUpToItsBoundThenTheExponentForm) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    // Fixed notation holds while the text is short: 1e20 with two decimals has 24 characters and
    // stays, 1e22 would have 26 and switches. The nearest double to 0.005 lies slightly above it,
    // hence -0.01, while 2.5 is an exact tie and rounds to the even 2.
    struct Case {
        double value;
        int decimals;
        std::wstring text;
    } cases[] = {
        {12.3, 2, L"12.30"},
        {12.3, 0, L"12"},
        {-0.005, 2, L"-0.01"},
        {2.5, -3, L"2"},  // no negative places
        {0.1, 40, L"0.100000000000000"},  // at most 15 places
        {1e15, 2, L"1000000000000000.00"},
        {1e20, 2, L"100000000000000000000.00"},  // 24 characters: still fixed
        {1e22, 2, L"1.00e+22"},
        {1e61, 2, L"1.00e+61"},
        {-1e300, 2, L"-1.00e+300"},
        {1e300, 0, L"1e+300"},
        {kInf, 2, L"inf"},
        {-kInf, 2, L"-inf"},
        {std::numeric_limits<double>::quiet_NaN(), 2, L"nan"},
    };
    for (const Case& c : cases) EXPECT_EQ(spot::fixedText(c.value, c.decimals), c.text) << c.value;
    EXPECT_EQ(spot::moneyText(1e300, 2), L"￥1.00e+300");
    EXPECT_EQ(spot::cellText(std::wstring(5000, L'A')).size(), spot::kCellTextMax);
}

// What an exchange sends, however large, shows in a short cell, caption or
// question.
TEST(NumberText, ExchangeValuesStayShortWhereverTheyShow) {
    orderREC o = order(1, L"2013-01-05 09:00:00", 1, 3);
    o.PRI = 1e300;
    EXPECT_EQ(spot::orderCell(o, 7, 0, twoDecimals), L"￥1.00e+300");
    queryTradeRec t;
    t.CO_I = L"99P";
    t.PR = 1e61;
    t.LIQPL = -1e300;
    t.O_PR = 1e62;
    t.SE_F = 2;
    EXPECT_EQ(spot::tradeCell(t, 6, 0, twoDecimals), L"￥1.00e+61");
    EXPECT_EQ(spot::tradeCell(t, 8, 0, twoDecimals), L"￥-1.00e+300");
    EXPECT_EQ(spot::fillCell(t, 9, 0, twoDecimals), L"￥1.00e+62");

    Goods goods;
    goods.add(L"P", 1, 10, 20, 30);
    const auto lines = spot::summaryLines({holding(L"P", 2, 1e300, 0, 0)}, L"全部", goods.lookup());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(spot::holdingCell(0, lines, 0, 3, twoDecimals), L"￥1.00e+300");
    // The deposit is worked out from the huge price, 2 * 10 * 1e300 * 20% = 4e300, so computed
    // values need the short form as much as received ones.
    EXPECT_EQ(spot::holdingCell(0, lines, 0, 6, twoDecimals), L"￥4.00e+300");

    InformationRecord fund;
    // Names and codes are cut as numbers are shortened: 1000 characters come out as kCellTextMax.
    fund.FI = std::wstring(1000, L'F');
    fund.EQT = 1e300;
    EXPECT_EQ(spot::fundCell(fund, 9, 1), L"1.00e+300");
    EXPECT_EQ(spot::fundCell(fund, 0, 1).size(), spot::kCellTextMax);

    GoodsInfoRecord g;
    g.CO_I = L"99P";
    g.CO_N = std::wstring(5000, L'银');
    g.SP_U = 12.3;
    g.SP_D = 1e300;
    // A step finer than single precision: 2 decimals, not 0.
    g.SPREAD = 1e-40;
    EXPECT_EQ(spot::commodityCell(&g, 2, 1), L"￥12.30");
    EXPECT_EQ(spot::commodityCell(&g, 3, 1), L"￥1.00e+300");
    EXPECT_EQ(spot::commodityCell(&g, 1, 1).size(), spot::kCellTextMax);

    ConditionRec rec;
    rec.price = 1e62;
    EXPECT_EQ(spot::conditionCell(false, rec, 2, L"", 0), L"￥1.00e+62");
    spot::ConditionForm form;
    form.code = L"P";
    form.priceMode = -1;
    form.orderPrice = 1e300;
    EXPECT_EQ(spot::conditionHeader(form), L"P， 价格 1.00e+300， 数量 1");
    EXPECT_EQ(spot::spinText(1e300, spot::SpinRange{0, 1e301, 0.01}), L"1.00e+300");
    g.SP_U = 1e300;
    // The step of 1e-40 is 0 units at two decimals, so the tick check is skipped although the
    // price itself is far beyond 2^53 units. That is why the order reaches the limit check and
    // reports the upper limit.
    const auto above = spot::checkOrder(1e301, 1, 10, &g, 2);
    EXPECT_EQ(above.check, spot::OrderCheck::AboveLimit);
    EXPECT_NE(above.message.find(L"大于1.00e+300，"), std::wstring::npos);
    ordersubmit placed;
    placed.PRICE = 1e300;
    EXPECT_NE(spot::orderConfirmation(L"P", placed, 0).find(L"1.00e+300"), std::wstring::npos);
}

TEST(ConditionLists, CellsOfThePendingAndTriggeredListsAndThePrompt) {
    // The two records differ in each field that has its own wording: paused is a buy to open at a
    // price kind for the day, typed is a sale of type 3 at a typed price without end.
    ConditionRec paused;
    paused.state = kConditionPaused;
    paused.t_code = L"AG01";
    paused.t_direction = 1;
    paused.t_type = 1;
    paused.price_mode = 0;
    paused.volume = 2;
    paused.valid_idx = 0;
    paused.tri_time = 0;
    ConditionRec typed = paused;
    typed.state = kConditionRunning;
    typed.cnd_idx = 2;
    typed.t_direction = 2;
    typed.t_type = 3;
    typed.price_mode = -1;
    typed.price = 3400.5;
    typed.valid_idx = 1;
    typed.tri_time = 1765600000;  // 2025-12-13 12:26:40 in China
    // names picks the wording: 1 says 订立 and 转让, while 0 and -1 both say 开仓 and 平仓. Column 1 shows
    // the condition text handed in by the caller. In the triggered list column 0 becomes the
    // trigger time, blank for 0, and column 7 is empty.
    struct Case {
        const ConditionRec* rec;
        bool triggered;
        int column, names;
        std::wstring cell;
    } cases[] = {
        {&paused, false, 0, 1, L"暂停"},
        {&typed, false, 0, 1, L"运行中"},
        {&paused, false, 1, 1, L"text"},
        {&paused, false, 2, 1, L"对手价"},
        {&typed, false, 2, 1, L"￥3400.50"},
        {&paused, false, 3, 1, L"买入订立  2手"},
        {&paused, false, 3, -1, L"买入开仓  2手"},
        {&typed, false, 3, 0, L"卖出平仓  2手"},  // "平今" is worded as a close
        {&typed, false, 3, 1, L"卖出转让  2手"},
        {&paused, false, 4, 1, L""},
        {&paused, false, 7, 1, L"当日有效"},
        {&typed, false, 7, 1, L"永久有效"},
        {&typed, true, 0, 1, L"2025-12-13 12:26:40"},
        {&paused, true, 0, 1, L""},  // never fired
        {&typed, true, 7, 1, L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(spot::conditionCell(c.triggered, *c.rec, c.column, L"text", c.names), c.cell)
            << c.column << (c.triggered ? " triggered" : " pending");

    // The prompt describes the same record in other columns; the fifth is the word for deleting,
    // and the last is left without text.
    const std::wstring prompt[] = {L"价格触发", L"AG01", L"2", L"with order", L"删除", L""};
    for (int column = 0; column < spot::kPromptColumns; ++column)
        EXPECT_EQ(spot::promptCell(paused, column, L"with order"), prompt[column]) << column;
    ConditionRec opening = paused;
    opening.cnd_idx = 1;
    EXPECT_EQ(spot::promptCell(opening, 0, L""), L"开盘触发");
    EXPECT_EQ(spot::promptCell(typed, 0, L""), L"定时触发");
}

TEST(ConditionLists, ColumnWidthsFollowTheListWidth) {
    // The widths are shares of one unit, and 818 pixels make that unit a round 100. The first two
    // columns share two units, 45 + 155; the triggered list gives its second column 145 instead.
    const auto pending = spot::conditionColumns(false, 818);  // w = 100
    ASSERT_EQ(pending.size(), static_cast<std::size_t>(spot::kConditionColumns));
    EXPECT_EQ(pending[0].width, 45);
    EXPECT_EQ(pending[1].width, 155);
    EXPECT_EQ(pending[7].width, 100);
    EXPECT_EQ(std::wstring(pending[0].title), L"状态");
    const auto triggered = spot::conditionColumns(true, 818);
    EXPECT_EQ(std::wstring(triggered[0].title), L"触发时间");
    EXPECT_EQ(triggered[1].width, 145);
    EXPECT_EQ(triggered[5].width, 85);
    const auto prompt = spot::promptColumns(758);
    ASSERT_EQ(prompt.size(), static_cast<std::size_t>(spot::kPromptColumns));
    EXPECT_EQ(prompt[3].width, 400);
    EXPECT_EQ(prompt[5].width, 100);
}

TEST(ConditionLists, PauseButtonRunsOrPausesAndNamesTheNextClick) {
    EXPECT_EQ(spot::stateForPauseButton(L"启用"), kConditionRunning);
    EXPECT_EQ(spot::stateForPauseButton(L"暂停"), kConditionPaused);
    // An empty caption pauses, so only the exact word 启用 can set a condition running.
    EXPECT_EQ(spot::stateForPauseButton(L""), kConditionPaused);
    EXPECT_EQ(std::wstring(spot::pauseButtonCaption(kConditionPaused)), L"启用");
    EXPECT_EQ(std::wstring(spot::pauseButtonCaption(kConditionRunning)), L"暂停");
}

TEST(DialogDescriptions, EveryIdOnceAndSizesInDialogUnits) {
    std::map<int, int> seen;
    for (const spot::DialogDescription& d : spot::kDialogDescriptions) {
        // The counter is raised on each visit, so a repeated id reaches 2 and fails here, naming
        // the id.
        EXPECT_EQ(++seen[d.id], 1) << d.id;
        EXPECT_GT(d.cx, 0) << d.id;
        EXPECT_GT(d.cy, 0) << d.id;
    }
    // These ids must be present, though the table may hold others. count() is used because
    // indexing the map would add a missing id.
    for (int id : {3004, 3006, 3007, 3010, 3012, 3015, 3021, 3046, 3049, 3050, 3052, 8001, 8002})
        EXPECT_EQ(seen.count(id), 1u) << id;
    // An id without a description gives a size of 0 by 0 instead of an error.
    struct Case {
        int id;
        plat::Size pixels;
    } cases[] = {{3004, {615, 244}}, {8001, {207, 244}}, {3021, {727, 205}}, {8002, {336, 225}}, {9999, {0, 0}}};
    for (const Case& c : cases) EXPECT_EQ(spot::dialogPixels(c.id), c.pixels) << c.id;
    ASSERT_TRUE(spot::dialogDescription(3046));
    EXPECT_EQ(std::wstring(spot::dialogDescription(3046)->caption), L"条件单设置");
    EXPECT_TRUE(spot::dialogDescription(3050)->child);
    EXPECT_FALSE(spot::dialogDescription(8002)->child);
}

}  // namespace

// A new commodity list of the same length as the last one (the exchange's
// list after a change of listings) is found code by code, and so is a code
// written into the list the pages hand out.
TEST(QueryCopies, EachListInTurnIsFoundCodeByCode) {
    QueryResult& store = *QueryResult::instance();
    // The store is one object for the whole process, so anything an earlier test left in it would
    // be found here.
    store.reset_for_test();
    const auto listOf = [](std::initializer_list<const wchar_t*> codes) {
        GoodsInfoRecordOutput out;
        // The steps 0.01, 0.1 and 1 give the three positions 2, 1 and 0 decimals. A lookup that
        // lands on the wrong record therefore shows in the decimals as well as in the code.
        double step = 0.01;
        for (const wchar_t* code : codes) {
            GoodsInfoRecord g;
            g.CO_I = code;
            g.SPREAD = step;
            step *= 10;
            out.list.push_back(g);
        }
        return out;
    };
    spot::QueryCopies copies;
    // All lists have three entries, so a changed length cannot reveal a new list. The last one
    // also moves A3 from the third place to the first and B1 from the first to the second, which a
    // remembered position would get wrong.
    const std::vector<std::vector<const wchar_t*>> rounds = {
        {L"A1", L"A2", L"A3"}, {L"B1", L"B2", L"B3"}, {L"A3", L"B1", L"C9"}};
    for (const std::vector<const wchar_t*>& codes : rounds) {
        store.set_commodities(listOf({codes[0], codes[1], codes[2]}));
        copies.refresh(kQueryCommodity);
        for (std::size_t i = 0; i < codes.size(); ++i) {
            const GoodsInfoRecord* g = copies.commodity(codes[i]);
            ASSERT_NE(g, nullptr) << codes[i];
            EXPECT_EQ(g->CO_I, codes[i]);
            EXPECT_EQ(copies.decimals(codes[i]), static_cast<int>(2 - i)) << codes[i];
        }
    }
    EXPECT_EQ(copies.commodity(L"A1"), nullptr) << "a code the new list lacks";
    // The caller changes the list in place and does not refresh, so a position remembered for C9
    // is now wrong. The lookup has to compare the code it finds there and search again.
    copies.commodities().list[2].CO_I = L"D4";
    ASSERT_NE(copies.commodity(L"D4"), nullptr);
    EXPECT_EQ(copies.commodity(L"C9"), nullptr);
    // Leaves the shared store empty for whichever test runs next in this process.
    store.reset_for_test();
}
