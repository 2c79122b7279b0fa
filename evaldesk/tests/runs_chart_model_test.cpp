/*
 * Checks the figures behind the evaluation charts and the text cells of the trade detail table,
 * without opening a window. Small helpers build trades from a date and a return;
 * prepare_eval_chart turns them, with a trade count, a date range and a starting capital, into
 * bands, running profits and scale tops. The tests read these directly or pass the prepared data
 * on to eval_chart_caption, which depends on the same day and band indexes. The table tests fill a
 * detail record by hand and reuse the date helper.
 */
#include <cmath>
#include <ctime>

#include <gtest/gtest.h>

#include "evaldesk/runs/evaluation_chart_model.h"

namespace {

using evaldesk::EvalChartData;

int64_t localDate(int year, int month, int day) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    // Noon keeps the calendar day right when a test adds multiples of 86400 seconds across a
    // daylight saving change. The -1 below leaves it to mktime to find out whether daylight saving
    // applies.
    tm.tm_hour = 12;
    tm.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&tm));
}

// A closed long trade of 100 shares at `price` with the given return (percent).
stTradeTestResultDetail closed(int64_t time, float returnPercent, float price = 10.0f) {
    stTradeTestResultDetail t;
    t.kind = TRADE_EXIT_SIGNAL;
    t.time = time;
    t.price = price;
    t.quantity = -100;
    // The profit is derived backwards from the return: 10 % at a price of 10 is 0.1 * 100 * 10 =
    // 100. The model has to arrive at the same percentage from profit, quantity and price.
    t.profit = returnPercent / 100.0f * 100 * price;
    return t;
}

// An opening trade, which must not show up in the bands or in the count of closed trades.
stTradeTestResultDetail entered(int64_t time) {
    stTradeTestResultDetail t;
    t.kind = TRADE_ENTER;
    t.time = time;
    t.price = 10;
    t.quantity = 100;
    return t;
}

TEST(EvalChartModel, ReturnBandsAndScaleTops) {
    const int64_t start = localDate(2023, 1, 2);
    const int64_t end = localDate(2023, 12, 29);
    // Five trades are passed with a count of 4: the count is that of the closed ones, and the
    // entry at the front does not use it up.
    const auto data = evaldesk::prepare_eval_chart(
        {entered(start), closed(start, -0.4f), closed(start, 0.6f), closed(start, -1.2f), closed(start, 23.0f)}, 4,
        start, end, 100000);
    EXPECT_EQ(data.band_half, 30);  // largest return 23 %
    // 30 bands on each side of the middle, one percent each. The index is 30 plus the return cut
    // towards zero: 23 gives 53, -1.2 gives 29.
    ASSERT_EQ(data.bins.size(), 60u);
    EXPECT_EQ(data.bins[30], 2);  // -0.4 % and +0.6 % share the zero band
    EXPECT_EQ(data.bins[29], 1);
    EXPECT_EQ(data.bins[53], 1);
    EXPECT_NEAR(data.max_return, 23.0f, 1e-3);

    struct Case {
        int fullest;
        int largestBin;
    } cases[] = {{7, 20}, {10, 20}, {25, 30}};
    for (const Case& c : cases) {
        // Equal returns of 5 % all fall into one band, so the number of trades is the height of
        // the fullest band. A height of exactly 10 already moves the top on to 20.
        std::vector<stTradeTestResultDetail> trades(static_cast<size_t>(c.fullest), closed(start, 5.0f));
        EXPECT_EQ(evaldesk::prepare_eval_chart(trades, c.fullest, start, end, 1000).largest_bin, c.largestBin)
            << c.fullest;
    }
}

TEST(EvalChartModel, DaysCumulateAndStayInside) {
    const int64_t start = localDate(2023, 3, 1);
    // Both end days count, so an offset of 9 days makes a day_count of 10.
    const int64_t end = start + 9 * 86400;  // ten days
    const std::vector<stTradeTestResultDetail> trades = {
        closed(start - 5 * 86400, 10.0f),  // before the start: day 0
        closed(start + 3 * 86400, -30.0f),
        closed(end + 40 * 86400, 5.0f),  // past the end: the last day
        closed(start + 4 * 86400, 7.0f),  // beyond the trade count
    };
    // The count of 3 stops before the fourth trade; its profit of 70 would otherwise show in every
    // value from day 4 on.
    const auto d = evaldesk::prepare_eval_chart(trades, 3, start, end, 1000);
    EXPECT_EQ(d.day_count, 10);
    EXPECT_EQ(d.days, (std::vector<int>{0, 3, 9}));
    // The values are running totals carried over days without a trade: 100 from day 0, 100 - 300 =
    // -200 from day 3, and -200 + 50 = -150 on day 9.
    EXPECT_NEAR(d.day_values[0], 100, 1e-3);
    EXPECT_NEAR(d.day_values[5], -200, 1e-3);
    EXPECT_NEAR(d.day_values[9], -150, 1e-3);
    // The tops are taken from absolute amounts: the deepest total, -200, gives 200, which is 20 %
    // of the capital of 1000, and the single loss of 300 is the largest profit figure.
    EXPECT_NEAR(d.max_cum_profit, 200, 1e-3);
    EXPECT_NEAR(d.max_cum_rate, 20, 1e-3);
    EXPECT_NEAR(d.max_profit, 300, 1e-3);
}

TEST(EvalChartModel, DegenerateInputsGiveFiniteScales) {
    const int64_t start = localDate(2023, 3, 1);
    stTradeTestResultDetail free = closed(start, 0);
    free.price = 0;  // nothing paid: a return of 0, not a division by zero
    free.profit = 50;
    // A capital of 0 leaves the cumulative rate without a base, and equal start and end still make
    // one day. All four tops must nevertheless be finite and above 0.
    const auto d = evaldesk::prepare_eval_chart({free}, 1, start, start, 0);  // no capital, one day
    ASSERT_EQ(d.returns.size(), 1u);
    EXPECT_EQ(d.returns[0], 0.0f);
    EXPECT_EQ(d.day_count, 1);
    for (float v : {d.max_return, d.max_cum_rate, d.max_cum_profit, d.max_profit}) {
        EXPECT_TRUE(std::isfinite(v));
        EXPECT_GT(v, 0.0f);
    }
    // Every cumulative profit 0: the tops stay above 0 for the scales.
    const auto even = evaldesk::prepare_eval_chart({closed(start, 0)}, 1, start, start + 86400, 1000);
    EXPECT_GT(even.max_cum_rate, 0.0f);
    EXPECT_GT(even.max_cum_profit, 0.0f);
    // Without trades nothing is derived.
    EXPECT_EQ(evaldesk::prepare_eval_chart({}, 0, start, start, 1000).day_count, 0);
}

TEST(EvalChartModel, CaptionsOfYearsAndBands) {
    const int64_t start = localDate(2022, 12, 30);
    const int64_t end = localDate(2023, 12, 29);
    const std::vector<stTradeTestResultDetail> trades = {
        closed(start, 10.0f), closed(localDate(2023, 2, 1), -5.0f), closed(localDate(2023, 6, 1), 20.0f),
        closed(localDate(2023, 7, 1), 0.0f)};
    // In money the four trades are +100 in 2022, then -50, +200 and 0 in 2023. The zero trade
    // tests how an even result is counted.
    const auto d = evaldesk::prepare_eval_chart(trades, 4, start, end, 1000);
    uint32_t colour = 0;
    // An index of -1 means that the mouse is over nothing, which gives the hint. The second
    // argument chooses the chart; the third is a day for charts 0 and 1 and a band for chart 2.
    EXPECT_EQ(evaldesk::eval_chart_caption(d, 1, -1, &colour), L"在图中移动鼠标查看详细信息");
    EXPECT_EQ(colour, 0xFF0000u);
    EXPECT_EQ(evaldesk::eval_chart_caption(d, 1, 0), L"2022年平仓 1 次,盈亏比 1/0,胜率 100.0%");
    // The even trade is among the 3 closings but counts neither as a win nor as a loss: 1/1, and a
    // rate of 1 in 3.
    EXPECT_EQ(evaldesk::eval_chart_caption(d, 1, 100), L"2023年平仓 3 次,盈亏比 1/1,胜率 33.3%");
    // 2023: from day 2 (1 January, equity 1000 + 100) to the last day (1000 + 100 - 50 + 200).
    EXPECT_EQ(evaldesk::eval_chart_caption(d, 0, 200, &colour), L"2023年收益 1100-1250 = 150 (13.6%)");
    EXPECT_EQ(colour, 0x0000FFu);
    // Bands of 10 %: the largest return 20 % gives 30 bands on each side.
    EXPECT_EQ(evaldesk::eval_chart_caption(d, 2, 34, &colour), L"收益分布在 [0%, 10%] 之间的交易共 1 次");
    EXPECT_EQ(colour, 0x0000FFu);
    EXPECT_EQ(evaldesk::eval_chart_caption(d, 2, 45), L"收益分布在 [10%, 20%] 之间的交易共 1 次");
    EXPECT_EQ(evaldesk::eval_chart_caption(d, 2, 25, &colour), L"收益分布在 [-10%, 0%] 之间的交易共 1 次");
    EXPECT_EQ(colour, 0x008000u);
}

}  // namespace

#include "evaldesk/runs/trade_detail_rows.h"

namespace {

TEST(TradeDetailRows, CellsPicturesAndColours) {
    tagEXPL_ENTER_DETAIL done;
    done.signal_time = localDate(2024, 3, 5);
    done.entry_time = localDate(2024, 3, 6);
    done.entry_price = 10.456f;
    done.gain = 12.34f;
    done.end_gain = -2.0f;
    done.high = 11.75f;
    done.low = 9.5f;
    done.end_close = 10.25f;
    done.success = 1;
    done.complete = 1;
    const wchar_t* cells[] = {L"24/03/05", L"24/03/06", L"10.46", L"12.3%", L"-2.0%", L"11.75", L"9.50", L"10.25"};
    for (int c = 0; c < evaldesk::kTradeDetailColumns; ++c) EXPECT_EQ(evaldesk::trade_detail_cell(done, c), cells[c]) << c;
    EXPECT_EQ(evaldesk::trade_detail_picture(done), 8);
    EXPECT_EQ(evaldesk::trade_detail_colour(done), 0x0000FFu);
    // A copy that differs in the success flag alone, so picture and colour can depend on nothing
    // else here.
    tagEXPL_ENTER_DETAIL failed = done;
    failed.success = 0;
    EXPECT_EQ(evaldesk::trade_detail_picture(failed), 9);
    EXPECT_EQ(evaldesk::trade_detail_colour(failed), 0x008000u);

    // No entry price: only the signal date, black, picture 10.
    tagEXPL_ENTER_DETAIL unpriced = done;
    // The success flag stays set, which shows that the missing price outweighs it for the cells,
    // the picture and the colour.
    unpriced.entry_price = 0;
    EXPECT_EQ(evaldesk::trade_detail_cell(unpriced, 0), L"24/03/05");
    for (int c = 1; c < evaldesk::kTradeDetailColumns; ++c) EXPECT_EQ(evaldesk::trade_detail_cell(unpriced, c), L"");
    EXPECT_EQ(evaldesk::trade_detail_picture(unpriced), 10);
    EXPECT_EQ(evaldesk::trade_detail_colour(unpriced), 0u);

    tagEXPL_RESULT r;
    r.success_count = 3;
    r.fail_count = 1;
    r.open_count = 2;
    r.success_rate = 75;
    r.best_gain = 30;
    // 12.25 lies exactly halfway between two tenths, and the expected text has the even one, 12.2.
    r.avg_gain = 12.25f;
    r.avg_end_gain = -1.5f;
    EXPECT_EQ(evaldesk::trade_detail_summary(L"浦发银行", r),
              L"浦发银行  成功：3 失败：1 未完：2 成功率：75.0% 最大利润：30.0% 利润1：12.2% 利润2：-1.5%");
}

}  // namespace
