/*
 * Checks what a CStk derives for one commodity: circulating capital, split events, earlier closes,
 * minutes into the session and the stock kind. Cases that need outside data fill a FakeDataService
 * and keep a ScopedDataService over it while the stock is queried. CStkData and exchange_mgr are
 * reached through shared instances, so a case that adds to the former empties it again, and the
 * session case refreshes the latter before it builds its stock.
 */
#include <gtest/gtest.h>

#include "fake_data_api.h"
#include "quantcore/data/kdata_mgr.h"
#include "quantcore/data/stk_data.h"

TEST(StkTest, DefaultObject) {
    CStk s;
    EXPECT_EQ(s.get_commodity().scale, 100u);
    EXPECT_TRUE(s.GetLabel().empty());
    EXPECT_FALSE(s.is_index());
}

TEST(StkTest, CirculatingCapital) {
    stCommodity c{};
    c.id = 9001;
    c.type = 1;
    CStkData::instance().add_stk(c);
    CStk* s = CStkData::instance().get_stock_by_id(9001);
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->GetLtg(0), 5000);  // no bars, no value
    EXPECT_FLOAT_EQ(s->GetLtg(1), 0);
    for (int i = 0; i < 40; ++i) {
        tagSTKDATA b;
        // Steps of 86400 seconds put each bar on a day of its own, so the day period holds 40
        // separate bars.
        b.time = 1700000000 + i * 86400;
        b.volume = 250;
        CStkData::instance().push_back_data(9001, b, PERIOD_DAY, DIVIDED_FORWARD);
    }
    // 40 bars of 250 make 10000, and dividing by 100 gives 100, which replaces the 5000 answered
    // without bars.
    EXPECT_FLOAT_EQ(s->GetLtg(0), 40 * 250 / 100.0f);
    CStkData::instance().clean();
}

TEST(StkTest, CirculatingCapitalFromFinancialValues) {
    qdata_test::FakeDataService service;
    std::vector<double> values(CKDataMgr::kFinanceCount, 0);
    // The other entries stay 0, so 1234 can only come from index 7.
    values[7] = 1234;
    service.finance[9002] = values;
    qdata_test::ScopedDataService scope(service);
    CStk s(qdata_test::commodity(9002, L"600001", L"X", 2, 1));
    EXPECT_FLOAT_EQ(s.GetLtg(0), 1234);
}

TEST(StkTest, SplitEventsAndCloseBefore) {
    qdata_test::FakeDataService service;
    stAllocate_T e;
    // Digits run year, month, day, then time down to milliseconds: 2023-06-12 at midnight.
    e.dividend_date = 20230612000000000LL;
    e.alloc_interest = 50;  // 0.5 at scale 100
    e.give = 0.2;
    e.extend = 0.1;
    e.match = 0.05;
    e.exact_match_price = 800;
    service.allocations[9003] = {e};
    stHistory_T older, newer;
    older.close = 1050;
    newer.close = 990;
    service.bars[9003] = {older, newer};
    qdata_test::ScopedDataService scope(service);
    CStk s(qdata_test::commodity(9003, L"600002", L"Y", 2, 1));
    std::vector<tagSPLITDATA> out;
    s.GetSplitDataQv(out);
    ASSERT_EQ(out.size(), 1u);
    // Give and extend add up, 0.2 + 0.1; match stays out of the bonus.
    EXPECT_FLOAT_EQ(out[0].bonus_ratio, 0.3f);
    // Prices are integers at scale 100, so 800 reads as 8.
    EXPECT_FLOAT_EQ(out[0].rights_price, 8);
    EXPECT_FLOAT_EQ(out[0].cash_dividend, 0.5f);
    std::tm tm{};
    // The event time is read back in local time, so the expected day 12 holds in whatever zone the
    // test runs.
    std::time_t t = static_cast<std::time_t>(out[0].time);
    localtime_r(&t, &tm);
    EXPECT_EQ(tm.tm_mday, 12);
    EXPECT_FLOAT_EQ(s.GetCloseBeforHandleSplit(0), 10.5f);
    EXPECT_FLOAT_EQ(s.GetCloseBeforHandleSplit(1), 0);
}

TEST(StkTest, OpenMinutes) {
    stExchangeInfo x;
    x.interval_count = 2;
    x.open_begin[0] = 570;
    x.open_end[0] = 690;
    x.open_begin[1] = 780;
    x.open_end[1] = 900;
    x.trade_mins = 240;
    x.code = 2;
    qdata_test::FakeDataService service;
    service.exchanges[2] = x;
    qdata_test::ScopedDataService scope(service);
    exchange_mgr::instance().update_exchange();
    CStk s(qdata_test::commodity(9004, L"600000", L"Z", 2, 1));
    EXPECT_EQ(s.GetLongLabel(), "SH600000");
    EXPECT_EQ(s.get_main_index_id(), 2318u);
    // The sessions are minutes of the day: 570 to 690 is 9:30 to 11:30, 780 to 900 is 13:00 to
    // 15:00. The opening minute already counts as 1, noon stays at the 120 of the morning, and
    // 13:15 gives 120 + 15.
    const std::pair<long, int> cases[] = {{93000, 1}, {100000, 30}, {120000, 120}, {131500, 135}, {150000, 240}};
    for (auto [t, m] : cases) EXPECT_EQ(s.GetOpenMinutes(t), m) << t;
}

TEST(StkTest, StockKinds) {
    const std::pair<int, unsigned long> cases[] = {{1, 1}, {2, 2}, {3, 0}, {7, 3}, {8, 4}, {9, 11}, {10, 7}, {11, 13}, {30, 5}};
    for (auto [type, kind] : cases) {
        stCommodity c{};
        c.type = type;
        EXPECT_EQ(CStk(c).GetStkType(), kind) << type;
    }
}
