#include <gtest/gtest.h>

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
        b.time = 1700000000 + i * 86400;
        b.volume = 250;
        CStkData::instance().push_back_data(9001, b, PERIOD_DAY, DIVIDED_FORWARD);
    }
    EXPECT_FLOAT_EQ(s->GetLtg(0), 40 * 250 / 100.0f);
    s->set_fin_data(7, 1234);
    EXPECT_FLOAT_EQ(s->GetLtg(0), 1234);
    CStkData::instance().clean();
}

TEST(StkTest, OpenMinutes) {
    stExchangeInfo x;
    x.interval_count = 2;
    x.open_begin[0] = 570;
    x.open_end[0] = 690;
    x.open_begin[1] = 780;
    x.open_end[1] = 900;
    x.trade_mins = 240;
    CStk s;
    s.set_exchange(x, "SH", 0);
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
