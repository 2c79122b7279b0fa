/*
 * Checks the statistical and option built-ins against values that can be worked out by hand. Most
 * cases go through formula source and the fixture, while the option model is also called directly,
 * so its results can be fed back into it.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "quantcore/language/runtime/option_model.h"
#include "run_fixture.h"

using namespace rt_test;
using quantcore::runtime::optionModel;

TEST(StatsTest, WindowStatistics) {
    struct Case {
        const wchar_t* expression;
        int bar;
        float expected;
    } cases[] = {
        {L"STD(C, 1)", 5, 0},       {L"VAR(C, 1)", 5, 0},      {L"STDP(C, 1)", 5, 0},
        {L"STD(C, 4)", 9, 1.2909944f}, {L"STDP(C, 4)", 9, 1.118034f}, {L"VARP(C, 4)", 9, 1.25f},
        {L"AVEDEV(C, 4)", 9, 1},    {L"DEVSQ(C, 4)", 9, 5},    {L"FORCAST(C, 1)", 7, 8},
        {L"SLOPE(C, 1)", 7, 0},     {L"FORCAST(C, 5)", 9, 10}, {L"SLOPE(C, 5)", 9, 1},
        {L"RELATE(C, C, 5)", 9, 1}, {L"RELATE(C * 0 + 3, C, 5)", 9, 1}, {L"COVAR(C, C, 4)", 9, 1.25f},
        {L"BETA2(C * 2, C, 4)", 9, 2},
    };
    // Closes run 1 to 10. At bar 9 a window of 4 holds 7, 8, 9, 10 with mean 8.5 and squared
    // deviations summing to 5, so STD is sqrt(5/3) and VARP is 5/4. A constant series has no
    // variance, and RELATE is expected to give 1 for it.
    std::vector<float> ramp(10);
    for (int i = 0; i < 10; ++i) ramp[i] = static_cast<float>(i + 1);
    for (const auto& c : cases) {
        auto r = evaluate(c.expression, makeCloses(ramp));
        EXPECT_NEAR(r->at(0, c.bar), c.expected, 1e-5) << narrow(c.expression);
    }
}

TEST(StatsTest, SlopeOfTwoIsTheDifference) {
    auto r = std::make_unique<Runner>(makeDaily(30));
    ASSERT_EQ(r->run(L"X: SLOPE(C, 2); Y: C - REF(C, 1); Z: RELATE(C, O, 0);"), 0);
    // A line fitted through two points has their difference as its slope.
    for (int i = 1; i < 30; ++i) EXPECT_NEAR(r->at(0, i), r->at(1, i), 1e-4) << i;
    EXPECT_EQ(r->begin(2), 29);  // all the valid bars
}

TEST(StatsTest, BetaWithoutIndexHasNoValues) {
    auto r = evaluate(L"BETA(1)");
    EXPECT_EQ(r->begin(0), -1);
}

TEST(StatsTest, OptionModel) {
    double price = optionModel(0, 0, 100, 22, 20, 6, 15, 0);
    EXPECT_GT(price, 2.0);
    EXPECT_LT(price, 3.5);
    // The first argument picks the result: 0 gives a price from a volatility, 6 a volatility from
    // a price, and the seventh argument carries whichever is the input.
    double vol = optionModel(6, 0, 100, 22, 20, 6, price, 0);
    EXPECT_NEAR(vol, 15, 0.01);  // the price the model gives at 15 % comes back as 15
    EXPECT_NEAR(optionModel(1, 1, 100, 22, 20, 6, 15, 0), optionModel(1, 0, 100, 22, 20, 6, 15, 0) - 1, 1e-12);
    // Zero volatility yields the smallest normal float, the value a new CSymtabNode also starts
    // with.
    EXPECT_FLOAT_EQ(static_cast<float>(optionModel(0, 0, 100, 22, 20, 6, 0, 0)), 1.1754944e-38f);
    // A price no volatility reaches ends the bounded iteration with 0.
    EXPECT_EQ(optionModel(6, 0, 100, 22, 20, 6, 1000, 0), 0);
}

TEST(StatsTest, OptionBuiltins) {
    auto n = evaluate(L"OPTION(0, 100, 22, 20, 6, 15, 0)");
    EXPECT_EQ(n->begin(0), 0);
    // The result starts with its latest starting argument, here REF(C, 3) at bar 3.
    auto s = evaluate(L"OPTION(0, 100, REF(C, 3), 20, 6, 15, 0)");
    EXPECT_EQ(s->begin(0), 3);
}

TEST(StatsTest, Volatility) {
    auto r = evaluate(L"VOLO(C, 10, 250)", makeDaily(40));
    // Ten changes between closes need eleven bars, hence index 10.
    EXPECT_EQ(r->begin(0), 10);
    EXPECT_GT(r->last(), 0);
    auto one = evaluate(L"VOLO(C, 1, 250)", makeDaily(40));
    EXPECT_FLOAT_EQ(one->last(), 0);  // no division by zero
}
