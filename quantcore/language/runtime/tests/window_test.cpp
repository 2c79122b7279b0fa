#include <gtest/gtest.h>

#include "run_fixture.h"

using namespace rt_test;

namespace {

std::vector<float> ramp(int n) {
    std::vector<float> v(n);
    for (int i = 0; i < n; ++i) v[i] = static_cast<float>(i + 1);
    return v;
}

struct BeginCase {
    const wchar_t* expression;
    int begin;  // -1: no values
};

}  // namespace

// First valid bars and the "no values" rules, on 30 bars; X = REF(C, 5)
// starts at bar 5.
TEST(WindowTest, FirstValidBars) {
    // MA needs its whole window, so five bars over a series starting at 5 begin at 9, while HHV
    // begins at once. Periods just under a whole number count as that number: 4.95 acts as 5 and
    // begins at 4, but 4.89 acts as 4 and begins at 3.
    const BeginCase cases[] = {
        {L"REF(C, 0)", 0},           {L"REF(C, 30)", -1},        {L"REF(C, 29)", 29},
        {L"REF(C, BARPOS * 0 + 5)", 5}, {L"COUNT(C > 0, 0)", 0},  {L"SUM(REF(C, 5), 0)", 5},
        {L"SUM(C, 31)", -1},         {L"HHV(REF(C, 5), 5)", 5},  {L"MA(REF(C, 5), 5)", 9},
        {L"MA(C, 4.95)", 4},         {L"MA(C, 4.89)", 3},        {L"EMA(C, 1)", 0},
        {L"SMA(C, 5, 5)", -1},       {L"SMA(REF(C, 5), 5, 1)", 6}, {L"WMA(C, 3)", 2},
        {L"HHVBARS(C, 3)", 2},       {L"MD(C, 3)", 3},           {L"HOD(C, 4)", 3},
        {L"REFX(C, 2)", 0},          {L"BACKSET(C > 0, 3)", 0},  {L"DMA(C, 2)", 0},
        {L"SUMBARS(VOL, 900000000)", -1}, {L"FFT(C, 1)", 0},
    };
    for (const BeginCase& c : cases) {
        auto r = evaluate(c.expression, makeDaily(30));
        EXPECT_EQ(r->begin(0), c.begin) << narrow(c.expression);
    }
}

TEST(WindowTest, ValuesOnARamp) {
    struct Case {
        const wchar_t* expression;
        int bar;
        float expected;
    } cases[] = {
        {L"REF(C, 2)", 9, 8},       {L"REFX(C, 2)", 9, 10},      {L"REFX(C, 2)", 0, 3},
        {L"SUM(C, 3)", 9, 27},      {L"SUM(C, 0)", 9, 55},       {L"MA(C, 4)", 9, 8.5f},
        {L"HHV(C, 3)", 1, 2},       {L"LLV(C, 3)", 9, 8},        {L"COUNT(C > 5, 4)", 9, 4},
        {L"EMA(C, 3)", 1, 1.5f},    {L"SMA(C, 3, 1)", 1, 4.0f / 3}, {L"WMA(C, 3)", 2, 14.0f / 6},
        {L"DMA(C, 0.5)", 1, 1.5f},  {L"LLVBARS(C, 4)", 9, 3},    {L"HOD(C, 3)", 9, 1},
        {L"LOD(C, 3)", 9, 3},       {L"BARSCOUNT(C)", 9, 10},    {L"SUMBARS(C, 19)", 9, 2},
        {L"TMA(C, 0.5, 0.5)", 1, 1.25f},
    };
    // With closes 1 to 10, SMA(C, 3, 1) at bar 1 is (2*1 + 1*2) / 3. SUMBARS(C, 19) at bar 9 needs
    // 10 + 9, two bars. REFX past the end holds the last close, 10. TMA gives 1.25 where DMA gives
    // 1.5, since its first value is already scaled to 0.5.
    for (const Case& c : cases) {
        auto r = evaluate(c.expression, makeCloses(ramp(10)));
        EXPECT_FLOAT_EQ(r->at(0, c.bar), c.expected) << narrow(c.expression);
    }
}

TEST(WindowTest, ExtremesWithEqualValues) {
    auto r = evaluate(L"HHVBARS(C, 4)", makeCloses({1, 5, 2, 5, 3}));
    EXPECT_FLOAT_EQ(r->at(0, 4), 3);  // among equal maxima the older counts
    auto z = evaluate(L"HHVBARS(C, 0)", makeCloses({1, 5, 2, 5, 3}));
    EXPECT_FLOAT_EQ(z->at(0, 4), 1);  // the running form counts from the newer
    auto h = evaluate(L"HHV(C, 3)", makeCloses({5, 1, 1, 4, 2, 1}));
    // The leading 5 stays the maximum through bar 2 and leaves the window at bar 3, where 4 takes
    // over.
    const float expected[] = {5, 5, 5, 4, 4, 4};
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(h->at(0, i), expected[i]) << i;
}

TEST(WindowTest, BacksetAndSetval) {
    auto r = evaluate(L"BACKSET(BARPOS = 10, 3)", makeCloses(ramp(10)));
    // The signal is at index 9, and a count of 3 marks that bar and the two before it.
    for (int i = 0; i < 10; ++i) EXPECT_FLOAT_EQ(r->at(0, i), i >= 7 ? 1.0f : 0.0f) << i;
    auto s = evaluate(L"SETVAL(BARPOS = 3, 0, 2, 9)", makeCloses(ramp(8)));
    // The signal is at index 2; the 9s fall on the two bars after it, and the signal bar itself
    // stays 0.
    const float expected[] = {0, 0, 0, 9, 9, 0, 0, 0};
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(s->at(0, i), expected[i]) << i;
}

TEST(WindowTest, SeriesParameters) {
    // The period is read at each bar: at index 3 it is 0, giving 1+2+3+4 = 10, and at index 9 it
    // is 2, giving 9+10 = 19.
    auto r = evaluate(L"SUM(C, IF(BARPOS > 5, 2, 0))", makeCloses(ramp(10)));
    EXPECT_FLOAT_EQ(r->at(0, 3), 10);  // 0: the running sum
    EXPECT_FLOAT_EQ(r->at(0, 9), 19);
    // Multiplying by 0 makes a series whose period is 3 on each bar, which must match a plain 3.
    auto m = evaluate(L"MA(C, BARPOS * 0 + 3)", makeCloses(ramp(10)));
    EXPECT_EQ(m->begin(0), 2);
    EXPECT_FLOAT_EQ(m->at(0, 9), 9);
}

TEST(WindowTest, FftReproducesInput) {
    auto r = evaluate(L"FFT(C, 1)", makeCloses(ramp(100)));
    for (int i = 0; i < 100; i += 7) EXPECT_NEAR(r->at(0, i), static_cast<float>(i + 1), 1e-3) << i;
}
