/*
 * Checks how CMovingCost spreads shares over prices, first on the object itself and then through
 * formulas run by the fixture. The direct tests call Reset with the bars, their count and a
 * capital of 1000, then feed bars in index order or ask for one bar's turnover. The formula test
 * looks at where each output line starts and at a few last values.
 */
#include <gtest/gtest.h>

#include "quantcore/language/runtime/chip_cost.h"
#include "run_fixture.h"

using namespace rt_test;

namespace {
tagSTKDATA flatBar(float price, float volume) {
    tagSTKDATA b;
    b.open = b.high = b.low = b.close = price;
    b.volume = volume;
    return b;
}
}  // namespace

TEST(ChipTest, FlatHistoryUsesOneBucket) {
    std::vector<tagSTKDATA> bars(5, flatBar(10, 100));
    CMovingCost cost;
    cost.Reset(bars.data(), 5, 1000);
    for (int k = 0; k < 5; ++k) cost.AddBar(bars.data(), k);
    EXPECT_FLOAT_EQ(cost.ShareBelow(10.0f), 1);  // at the highest bucket in use
    EXPECT_FLOAT_EQ(cost.ShareBelow(9.0f), 0);
    EXPECT_NEAR(cost.PriceAt(0), cost.PriceAt(0.0001f), 1e-6);
    EXPECT_NEAR(cost.PriceAt(100), cost.PriceAt(99.9999f), 1e-6);
}

// The bar trades 5000 against a capital of 1000, a ratio of 5, yet the expected turnover is 0.99.
TEST(ChipTest, TurnoverAboveCapitalCounts099) {
    std::vector<tagSTKDATA> bars{flatBar(10, 5000)};
    CMovingCost cost;
    cost.Reset(bars.data(), 1, 1000);
    EXPECT_FLOAT_EQ(cost.Turnover(bars[0]), 0.99f);
}

TEST(ChipTest, BuiltinsFirstValidBars) {
    // A begin of -1 marks a line with no valid bar, as for PPART(60) here.
    struct Case {
        const wchar_t* expression;
        int begin;
    } cases[] = {
        {L"COST(50)", 0}, {L"WINNER(C)", 0}, {L"WINNER(REF(C, 3))", 3}, {L"PWINNER(5, C)", 5},
        {L"LWINNER(3, C)", 3}, {L"PPART(0)", 0}, {L"PPART(60)", -1}, {L"LWINNER(0, C)", -1},
    };
    for (const auto& c : cases) {
        auto r = evaluate(c.expression);
        EXPECT_EQ(r->begin(0), c.begin) << narrow(c.expression);
    }
    auto p = evaluate(L"PPART(0)");
    EXPECT_FLOAT_EQ(p->last(), 1);
    auto w = evaluate(L"WINNER(C * 100)");
    EXPECT_FLOAT_EQ(w->last(), 1);
    auto low = evaluate(L"WINNER(C * 0.9)");
    EXPECT_LE(low->last(), 0.99999f);
}
