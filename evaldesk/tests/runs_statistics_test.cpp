/*
 * Checks the arithmetic behind trade test summaries and signal success reports against figures
 * worked out by hand. A raw trade result goes through calc_Summary, with the test length taken
 * from the option; add_Result merges raw results, and TradeSummaryTotals gives a row per commodity
 * and an overall one. The success tests turn per-stock records into report text, list cells,
 * colours and sort order, and signal times into a distribution. Small builders supply the inputs,
 * and several cases aim at zero denominators.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "evaldesk/runs/success_report.h"
#include "evaldesk/runs/trade_summary.h"

namespace {

_stEvaluate_Option optionOfDays(int days) {
    _stEvaluate_Option option;
    option.test_days = days;
    return option;
}

// Consistent figures that divide easily: gross 3000 - 1000 gives the net 2000, which is 2 % of the
// capital. Several tests depend on these numbers, so a change here moves their expectations.
stTradeTestResult tradedResult() {
    stTradeTestResult r;
    r.commodity_id = 7;
    r.begin_time = 1'600'000'000;
    r.end_time = r.begin_time + 365 * 86400;
    r.capital = 100000;
    r.trades = 4;
    r.wins = 2;
    r.losses = 2;
    r.gross_profit = 3000;
    r.gross_loss = -1000;
    r.net_profit = 2000;
    r.win_bars = 10;
    r.loss_bars = 6;
    r.signals = 8;
    r.target_hits = 2;
    r.win5 = 3;
    r.win10 = 5;
    r.win20 = 1;
    r.win_target = 4;
    r.test_periods = 250;
    r.idle_periods = 50;
    r.fees = 100;
    return r;
}

stTradeTestSummary summarise(const stTradeTestResult& raw, int days) {
    stTradeTestSummary s;
    CIndex_TradeEvaluate(optionOfDays(days)).calc_Summary(s, raw);
    return s;
}

TEST(TradeSummary, YearsScaleTheAnnualFigures) {
    // The return compounds: (1 + net / capital) ^ (1 / years) - 1, in percent. Trades per year are
    // truncated: 4 trades over 1095 days are 1.33 a year, so 1.
    struct Case {
        int days;
        double netProfit;
        double annualReturn;
        int tradesPerYear;
    } cases[] = {
        {365, 2000, 2.0, 4},     // one year: the annual return is the net profit rate
        {730, 21000, 10.0, 2},   // 1.21 ^ 0.5 = 1.1
        {730, 0, 0.0, 2},
        {1095, -150000, -100.0, 1},  // more than everything lost: no root, a total loss
        {0, 2000, 0.0, 0},       // no test length: nothing per year
    };
    for (const Case& c : cases) {
        stTradeTestResult raw = tradedResult();
        raw.net_profit = c.netProfit;
        const stTradeTestSummary s = summarise(raw, c.days);
        EXPECT_NEAR(s.annual_return, c.annualReturn, 1e-4) << c.days << " " << c.netProfit;
        EXPECT_EQ(s.trades_per_year, c.tradesPerYear) << c.days;
        EXPECT_TRUE(std::isfinite(s.signals_per_year) && std::isfinite(s.hold_annual_return)) << c.days;
    }
    EXPECT_NEAR(summarise(tradedResult(), 365).net_profit_rate, 2.0, 1e-9);
}

TEST(TradeSummary, TradedCommodityFigures) {
    const stTradeTestSummary s = summarise(tradedResult(), 365);
    EXPECT_EQ(s.commodity_id, 7);
    EXPECT_DOUBLE_EQ(s.win_rate, 50.0);
    EXPECT_DOUBLE_EQ(s.avg_profit, 1500.0);
    EXPECT_DOUBLE_EQ(s.avg_loss, -500.0);
    EXPECT_DOUBLE_EQ(s.profit_loss_ratio, 3.0);
    EXPECT_DOUBLE_EQ(s.avg_trade_profit, 750.0);
    EXPECT_DOUBLE_EQ(s.win_loss_count_ratio, 1.0);
    // (10 + 6) bars over 4 trades; the two lines below divide by the 2 wins and the 2 losses
    // instead.
    EXPECT_DOUBLE_EQ(s.avg_hold_bars, 4.0);
    EXPECT_DOUBLE_EQ(s.avg_win_hold_bars, 5.0);
    EXPECT_DOUBLE_EQ(s.avg_loss_hold_bars, 3.0);
    EXPECT_DOUBLE_EQ(s.profit_factor, 0.5);  // (3000 - 1000) / (3000 + 1000)
    EXPECT_DOUBLE_EQ(s.fee_ratio, 5.0);
    EXPECT_DOUBLE_EQ(s.idle_ratio, 20.0);
    // The signal rates divide by the 8 signals, not by the 4 trades: 2 / 8 here, 3 / 8 for win5.
    EXPECT_DOUBLE_EQ(s.success_rate, 25.0);
    EXPECT_EQ(s.win5_rate, 37);  // 37.5 truncated
    EXPECT_EQ(s.win10_rate, 62);
    EXPECT_EQ(s.win20_rate, 12);
    EXPECT_DOUBLE_EQ(s.win_target_rate, 50.0);
    EXPECT_DOUBLE_EQ(s.signals_per_year, 8.0);
}

TEST(TradeSummary, EmptyFiguresAreZeroNotInfinite) {
    stTradeTestResult raw;  // no trades, signals, periods or capital
    stTradeTestSummary s = summarise(raw, 365);
    const double figures[] = {s.annual_return, s.win_rate, s.profit_loss_ratio, s.long_win_rate,
                              s.long_profit_loss_ratio, s.short_win_rate, s.short_profit_loss_ratio,
                              s.avg_trade_profit, s.net_profit_rate, s.win_loss_count_ratio, s.avg_profit,
                              s.avg_loss, s.avg_hold_bars, s.avg_win_hold_bars, s.avg_loss_hold_bars,
                              s.profit_factor, s.fee_ratio, s.idle_ratio, s.success_rate, s.win_target_rate};
    for (double f : figures) EXPECT_EQ(f, 0.0);
    EXPECT_EQ(s.win5_rate + s.win10_rate + s.win20_rate, 0);

    // Closed trades that all broke even, with a loss from fees only.
    raw.capital = 50000;
    // Three trades with neither wins nor losses leave the win and loss counts at zero while the
    // trade count is not. The fee ratio keeps the sign of the net result: 500 / -500 gives -100.
    raw.trades = 3;
    raw.net_profit = -500;
    raw.fees = 500;
    s = summarise(raw, 365);
    EXPECT_EQ(s.win_rate, 0.0);
    EXPECT_EQ(s.avg_hold_bars, 0.0);
    EXPECT_NEAR(s.annual_return, -1.0, 1e-9);
    EXPECT_DOUBLE_EQ(s.fee_ratio, -100.0);

    // Wins and losses of equal amount.
    raw.gross_profit = 800;
    raw.gross_loss = -800;
    EXPECT_EQ(summarise(raw, 365).profit_factor, 0.0);
}

TEST(TradeSummary, MergingSumsKeepsExtremesAndLeavesIdentity) {
    stTradeTestResult a = tradedResult();
    a.max_profit = 900;
    a.max_loss = -300;
    a.max_float_loss = -50;
    a.max_win_streak = 2;
    a.avg_position = 0.25f;
    a.hold_return = 12.5f;
    stTradeTestResult b = tradedResult();
    b.commodity_id = 9;
    b.begin_time = 1;
    b.max_profit = 400;
    b.max_loss = -700;
    b.max_float_loss = -20;
    b.max_win_streak = 5;
    b.avg_position = 0.5f;
    b.hold_return = -3;
    // b is folded into a: amounts and counts add up, extremes keep the stronger value, and id,
    // begin time and hold return stay those of a.
    CIndex_TradeEvaluate::add_Result(a, b);
    EXPECT_EQ(a.commodity_id, 7u);
    EXPECT_EQ(a.begin_time, 1'600'000'000);
    EXPECT_FLOAT_EQ(a.hold_return, 12.5f);
    EXPECT_EQ(a.trades, 8);
    EXPECT_DOUBLE_EQ(a.capital, 200000);
    EXPECT_DOUBLE_EQ(a.net_profit, 4000);
    EXPECT_EQ(a.win_bars, 20);
    // Positions are summed here; the mean is taken later, when the overall row is built.
    EXPECT_FLOAT_EQ(a.avg_position, 0.75f);
    EXPECT_DOUBLE_EQ(a.max_profit, 900);
    // Losses are negative, so the largest loss is the lower value.
    EXPECT_DOUBLE_EQ(a.max_loss, -700);
    EXPECT_DOUBLE_EQ(a.max_float_loss, -50);
    EXPECT_EQ(a.max_win_streak, 5);
}

TEST(TradeSummary, OverallStartsFromTheFirstContributor) {
    using evaldesk::TradeSummaryTotals;
    // Three commodities of which only the second and third produce results.
    TradeSummaryTotals totals(optionOfDays(365), 3);
    EXPECT_FALSE(totals.overall().has_value());
    stTradeTestResult second = tradedResult();
    second.commodity_id = 2;
    second.begin_time = 1'000'000'000;
    // The extra hour shows that the overall period count is in whole days: 100, taken from this
    // first result's time range and not from the summed test_periods.
    second.end_time = second.begin_time + 100 * 86400 + 3600;
    second.avg_position = 0.3f;
    second.avg_holding = 300;
    second.avg_idle = 6;
    second.hold_return = 40;
    stTradeTestResult third = tradedResult();
    third.commodity_id = 3;
    third.begin_time = 5;
    third.end_time = 10;
    third.avg_position = 0.6f;
    third.avg_holding = 0;
    third.avg_idle = 3;
    EXPECT_EQ(totals.take(second).commodity_id, 2);
    EXPECT_EQ(totals.take(third).commodity_id, 3);
    const auto overall = totals.overall();
    ASSERT_TRUE(overall.has_value());
    EXPECT_EQ(overall->commodity_id, 0);
    EXPECT_EQ(overall->test_periods, 100);
    // Averages divide by the 3 commodities given to the constructor, including the one without
    // results: (0.3 + 0.6) / 3 = 0.3, 300 / 3 = 100 and (6 + 3) / 3 = 3.
    EXPECT_NEAR(overall->avg_position, 0.3, 1e-6);
    EXPECT_DOUBLE_EQ(overall->avg_holding, 100);
    EXPECT_NEAR(overall->avg_idle, 3, 1e-6);
    EXPECT_EQ(overall->trades, 8);
    EXPECT_DOUBLE_EQ(overall->net_profit_rate, 2.0);
    // The hold returns and the idle ratio stay 0 in the overall row, although the second commodity
    // had a hold return of 40 and both had idle periods.
    EXPECT_EQ(overall->hold_return, 0);
    EXPECT_EQ(overall->hold_annual_return, 0);
    EXPECT_EQ(overall->idle_ratio, 0);

    // A single commodity has no overall row.
    TradeSummaryTotals single(optionOfDays(365), 1);
    single.take(second);
    EXPECT_FALSE(single.overall().has_value());
}

// gain1 and gain2 fill the averages that the report prints as 利润1 and 利润2.
tagEXPL_RESULT record(uint32_t id, int signals, int wins, int fails, int open, float rate, float gain1, float gain2) {
    tagEXPL_RESULT r;
    r.commodity_id = id;
    r.signal_count = signals;
    r.success_count = wins;
    r.fail_count = fails;
    r.open_count = open;
    r.success_rate = rate;
    r.avg_gain = gain1;
    r.avg_end_gain = gain2;
    return r;
}

TEST(SuccessReport, SumsSharesAndExtremes) {
    std::vector<tagEXPL_RESULT> records = {
        record(1, 4, 3, 1, 0, 75, 12, 4),
        record(2, 0, 0, 0, 0, 0, 0, 0),
        record(3, 2, 0, 0, 2, 0, -5, -9),  // all unfinished: not counted towards the 50 % share
        record(4, 4, 1, 3, 0, 25, 3, -2),
    };
    records[0].double_count = 2;
    records[3].triple_count = 1;
    records[3].end_loss_count = 4;
    // Success is 4 of 8 judged signals, with open ones left out, and one stock in four reaches 50
    // %. The gains are averaged over the 3 stocks with signals, unweighted: (12 - 5 + 3) / 3 =
    // 3.33 and (4 - 9 - 2) / 3 = -2.33. Multiples and end losses again divide by the 8 judged
    // signals.
    const std::wstring text = evaldesk::build_success_report(records);
    const wchar_t* expected[] = {
        L"测试证券数：4\t曾指示证券数：3\r\n",
        L"共发出指示：10  成功指示：4  失败指示：4  未完成指示：2\r\n",
        L"平均成功率：50.00%， 成功率达到50%的股票有：25.0%\r\n",
        L"利润1总平均：3.33%  利润1最大值：12.00%  利润1最小值：-5.00%\r\n",
        L"最高利润达到2倍目标利润以上指示: 2 (25.00%)\r\n最高利润达到3倍目标利润以上指示: 1 (12.50%)\r\n",
        L"利润2总平均: -2.33%  利润2最大值: 4.00%  利润2最小值: -9.00%\r\n",
        L"期末低于介入点指示: 4 (50.00%)\r\n",
    };
    for (const wchar_t* line : expected) EXPECT_NE(text.find(line), std::wstring::npos) << text.size();
    EXPECT_EQ(text.rfind(L"测试结果(利润1:", 0), 0u);

    // A stock without signals leaves no denominator, and the shares still print as zero.
    const std::wstring none = evaldesk::build_success_report({record(1, 0, 0, 0, 0, 0, 0, 0)});
    EXPECT_NE(none.find(L"平均成功率：0.00%， 成功率达到50%的股票有：0.0%"), std::wstring::npos);
    EXPECT_NE(none.find(L"利润1总平均：0.00%"), std::wstring::npos);
    EXPECT_NE(none.find(L"期末低于介入点指示: 0 (0.00%)"), std::wstring::npos);
    EXPECT_NE(evaldesk::build_success_report({}).find(L"测试证券数：0"), std::wstring::npos);
}

tagEXPL_ENTER_DETAIL entry(int64_t time, bool success) {
    tagEXPL_ENTER_DETAIL d;
    d.signal_time = time;
    d.success = success ? 1 : 0;
    return d;
}

TEST(SuccessReport, DistributionBucketsStayInside) {
    const int64_t begin = 1'000'000;
    const int64_t end = begin + 8001;  // width rounds up to 101
    evaldesk::SuccessDetailMap details;
    // Times map to (time - begin) / 101, limited to buckets 0 to 79. begin + 100 stays in bucket 0
    // and begin + 101 opens bucket 1; end falls in 8001 / 101 = 79. Signals outside the range go
    // to the nearest end bucket, so no entry is lost.
    details[1] = {entry(begin, true), entry(begin + 100, false), entry(begin + 101, true)};
    details[2] = {entry(end, true), entry(end + 5000, false), entry(begin - 10, false)};
    const auto d = evaldesk::build_success_distribution(begin, end, details);
    EXPECT_EQ(d.bucket_seconds, 101);
    EXPECT_EQ(d.bucket_start[1], begin + 101);
    EXPECT_EQ(d.counts[0][0], 1);
    // counts[0] holds successes and counts[1] failures; these two are begin + 100 and begin - 10,
    // from different stocks.
    EXPECT_EQ(d.counts[1][0], 2);
    EXPECT_EQ(d.counts[0][1], 1);
    EXPECT_EQ(d.counts[0][79], 1);
    EXPECT_EQ(d.counts[1][79], 1);
    EXPECT_EQ(d.total(0), 3);
    EXPECT_EQ(d.total(1), 3);
    EXPECT_EQ(d.largest(), 2);

    // An empty range (begin = end) does not divide by zero.
    const auto flat = evaldesk::build_success_distribution(begin, begin, details);
    EXPECT_EQ(flat.total(0) + flat.total(1), 6);
    EXPECT_EQ(evaldesk::build_success_distribution(begin, end, {}).largest(), 0);
}

TEST(SuccessReport, ListCellsColoursAndOrder) {
    using namespace evaldesk;
    // The gain 12.25 is exact in binary and prints as 12.2, since the tie goes to the even digit.
    tagEXPL_RESULT judged = record(1, 5, 3, 1, 1, 75, 12.25f, -1.5f);
    judged.best_gain = 30;
    // With no judged signal, rate and gains show as blanks, though the fields hold 0.
    const tagEXPL_RESULT open = record(2, 2, 0, 0, 2, 0, 0, 0);
    struct Case {
        const tagEXPL_RESULT* r;
        int column;
        const wchar_t* text;
    } cases[] = {
        {&judged, kSuccessCode, L"600000"}, {&judged, kSuccessName, L"浦发银行"}, {&judged, kSuccessWins, L"3"},
        {&judged, kSuccessFails, L"1"}, {&judged, kSuccessOpen, L"1"}, {&judged, kSuccessRate, L"75.0%"},
        {&judged, kSuccessBest, L"30.0%"}, {&judged, kSuccessGain1, L"12.2%"}, {&judged, kSuccessGain2, L"-1.5%"},
        {&open, kSuccessOpen, L"2"}, {&open, kSuccessRate, L""}, {&open, kSuccessGain2, L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(success_cell_text(*c.r, c.column, L"600000", L"浦发银行"), c.text) << c.column;

    EXPECT_EQ(success_row_colour(judged), 0x0000FFu);
    EXPECT_EQ(success_row_colour(record(3, 2, 0, 2, 0, 0, 0, 0)), 0x008000u);
    EXPECT_EQ(success_row_colour(open), 0u);

    // Rates and open counts sort with the larger value first, codes in ascending text. The code
    // check would fail if ids were compared, as open has the higher id.
    EXPECT_TRUE(success_row_before(judged, open, kSuccessRate, L"", L""));
    EXPECT_FALSE(success_row_before(open, judged, kSuccessRate, L"", L""));
    EXPECT_TRUE(success_row_before(open, judged, kSuccessCode, L"000001", L"600000"));
    EXPECT_TRUE(success_row_before(open, judged, kSuccessOpen, L"", L""));

    // Records carry an id but no code or name, so the caller supplies both. Blank cells keep their
    // tabs, which holds the columns in place for a stock without judged signals.
    const std::wstring copied = success_list_copy_text({judged, open}, [](uint32_t id) {
        return std::make_pair(L"60000" + std::to_wstring(id), std::wstring(L"股") + std::to_wstring(id));
    });
    EXPECT_EQ(copied,
              L"条件选股成功率测试结果\r\n代码\t名称\t成功\t失败\t未完\t成功率\t最大利润\t利润1\t利润2\t\r\n"
              L"600001\t股1\t3\t1\t1\t75.0%\t30.0%\t12.2%\t-1.5%\t\r\n"
              L"600002\t股2\t0\t0\t2\t\t\t\t\t\r\n");
}

}  // namespace
