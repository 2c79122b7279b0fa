/*
 * Checks numeric, logical, bar-counting and array functions by running short formulas and
 * comparing single bars with hand-computed results. Constant expressions go through a table and
 * are read at the last bar. Series tests also check the first valid index, because a function has
 * to carry the start of its input along. The closes are chosen so that each expected value can be
 * counted by hand.
 */
#include <gtest/gtest.h>

#include "run_fixture.h"

using namespace rt_test;

namespace {
struct Case {
    const wchar_t* expression;
    float expected;
};
}  // namespace

TEST(MathTest, NumberFunctions) {
    // The rows fix edge choices: ROUND goes away from zero at a half while INTPART cuts towards
    // it, BETWEEN excludes its bounds but accepts them in either order, and COLORRGB keeps red in
    // the low byte, so blue 255 is 255 * 65536 = 16711680.
    const Case cases[] = {
        {L"LOG(0)", -100}, {L"LN(0)", -100}, {L"EXP(100)", 3.4028235e38f}, {L"SQRT(-4)", 0},
        {L"NOT(0.5)", 1}, {L"SGN(0.00004)", 0}, {L"SGN(-3)", -1}, {L"ROUND(-2.5)", -3}, {L"INTPART(-2.7)", -2},
        {L"FRACPART(2.75)", 0.75f}, {L"CEILING(1.2)", 2}, {L"FLOOR(-1.2)", -2}, {L"ASIN(2)", 1.5707964f},
        {L"MOD(7, 3)", 1}, {L"MOD(-7, 3)", -1}, {L"MOD(7, 0.5)", 0}, {L"MAX(2, 5)", 5}, {L"MIN(2, 5)", 2},
        {L"POW(2, 10)", 1024}, {L"BETWEEN(5, 5, 10)", 0}, {L"BETWEEN(7, 10, 5)", 1}, {L"RANGE(7, 10, 5)", 0},
        {L"COLORRGB(255, 0, 0)", 255}, {L"COLORRGB(0, 0, 255)", 16711680},
        {L"COLORRGB(256, 0, 0)", 0},
    };
    for (const Case& c : cases) {
        auto r = evaluate(c.expression);
        EXPECT_FLOAT_EQ(r->last(), c.expected) << narrow(c.expression);
    }
}

TEST(MathTest, RandStaysInRange) {
    for (int i = 0; i < 20; ++i) {
        auto r = evaluate(L"RAND(6)");
        EXPECT_GE(r->last(), 1);
        EXPECT_LE(r->last(), 6);
    }
}

TEST(MathTest, SeriesFormsKeepFirstValidBar) {
    auto r = evaluate(L"ABS(REF(C, 3) - 100)");
    EXPECT_EQ(r->begin(0), 3);
    // The same 0.5 as a plain number gives 1 in the table above; numbers and series follow
    // different zero tests.
    auto n = evaluate(L"NOT(REF(C, 2) * 0 + 0.5)");
    EXPECT_EQ(n->begin(0), 2);
    EXPECT_FLOAT_EQ(n->last(), 0);  // a series bar of 0.5 is not zero
    auto m = evaluate(L"MOD(REF(C, 5), 0)");
    EXPECT_EQ(m->begin(0), 5);
    EXPECT_FLOAT_EQ(m->at(0, 0), 0);  // bars before the first valid bar are written too
}

TEST(MathTest, BarsCounters) {
    std::vector<float> closes(20, 10.0f);
    auto r = std::make_unique<Runner>(makeCloses(closes));
    // A holds at indexes 7 and 11. BARSLAST restarts at each hit, so index 10 gives 3 and index 11
    // gives 0; BARSSINCE keeps counting from the first, so index 19 gives 12.
    ASSERT_EQ(r->run(L"A := BARPOS = 8 OR BARPOS = 12; X: BARSLAST(A); Y: BARSSINCE(A); Z: BARSCOUNT(REF(C, 4));"), 0);
    EXPECT_EQ(r->begin(0), 7);
    EXPECT_FLOAT_EQ(r->at(0, 7), 0);
    EXPECT_FLOAT_EQ(r->at(0, 10), 3);
    EXPECT_FLOAT_EQ(r->at(0, 11), 0);
    EXPECT_EQ(r->begin(1), 7);
    EXPECT_FLOAT_EQ(r->at(1, 19), 12);
    EXPECT_EQ(r->begin(2), 4);
    EXPECT_FLOAT_EQ(r->at(2, 4), 1);
}

TEST(MathTest, IfForms) {
    auto strings = std::make_unique<Runner>();
    ASSERT_EQ(strings->run(L"S := IF(C > 0, 'up', 'down'); X: STRLEN(S);"), 0);
    EXPECT_FLOAT_EQ(strings->last(), 2);
    // The condition already holds from index 10, but REF(C, 20) has no value before index 20, so
    // the result starts there.
    auto series = evaluate(L"IF(BARPOS > 10, REF(C, 20), 1)");
    EXPECT_EQ(series->begin(0), 20);  // a bar before A's start took A
    auto plain = evaluate(L"IF(BARPOS > 10, 2, 1)");
    EXPECT_FLOAT_EQ(plain->at(0, 3), 1);
    EXPECT_FLOAT_EQ(plain->at(0, 30), 2);
}

TEST(MathTest, CrossAndFilters) {
    std::vector<float> closes{1, 2, 3, 2, 1, 2, 3, 4, 3, 2};
    auto r = std::make_unique<Runner>(makeCloses(closes));
    // C rises through 2.5 at indexes 2 and 6, each time after two bars below it, which also
    // satisfies LONGCROSS. FILTER keeps a hit and drops the next three, leaving indexes 0, 4 and
    // 8.
    ASSERT_EQ(r->run(L"X: CROSS(C, 2.5); Y: CROSS(C, C); Z: FILTER(C > 0, 3); W: LONGCROSS(C, 2.5, 2);"), 0);
    const float cross[] = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    for (int i = 0; i < 10; ++i) {
        EXPECT_FLOAT_EQ(r->at(0, i), cross[i]) << i;
        EXPECT_FLOAT_EQ(r->at(1, i), 0);
        EXPECT_FLOAT_EQ(r->at(2, i), i % 4 == 0 ? 1.0f : 0.0f) << i;
    }
    EXPECT_FLOAT_EQ(r->at(3, 2), 1);
    EXPECT_FLOAT_EQ(r->at(3, 6), 1);
}

TEST(MathTest, AnyAllLastValueWhen) {
    std::vector<float> closes{1, 0, 0, 5, 0, 0, 0, 7, 7, 7};
    auto r = std::make_unique<Runner>(makeCloses(closes));
    // C > 4 first holds at index 3, so VALUEWHEN gives 0 before it and BARPOS 4 at index 5. LAST
    // at index 9 sees only sevens; at index 4 zeros break it.
    ASSERT_EQ(r->run(L"X: ANY(C, 3); Y: ALL(C, 3); Z: VALUEWHEN(C > 4, BARPOS); W: LAST(C, 2, 0);"), 0);
    EXPECT_FLOAT_EQ(r->at(0, 2), 1);
    EXPECT_FLOAT_EQ(r->at(0, 6), 0);
    EXPECT_FLOAT_EQ(r->at(1, 1), 0);  // the window reaches before the data
    EXPECT_FLOAT_EQ(r->at(1, 9), 1);
    EXPECT_FLOAT_EQ(r->at(2, 2), 0);
    EXPECT_FLOAT_EQ(r->at(2, 5), 4);
    EXPECT_FLOAT_EQ(r->at(2, 9), 10);
    EXPECT_FLOAT_EQ(r->at(3, 9), 1);
    EXPECT_FLOAT_EQ(r->at(3, 4), 0);
}

TEST(MathTest, ArraysSubscriptsAndSort) {
    Runner r;
    // Sorting elements 1 to 3 turns 5, 3, 9 into 3, 5, 9. The subscript 1.95 reads element 2, not
    // element 1.
    ASSERT_EQ(r.run(L"VARIABLE: A[5] := 0; A[1] := 5; A[2] := 3; A[3] := 9; N := SORT(A, 0, 1, 3); X: A[1]; Y: A[1.95]; Z: N;"), 0);
    EXPECT_FLOAT_EQ(r.last(0), 3);
    EXPECT_FLOAT_EQ(r.last(1), 5);
    EXPECT_FLOAT_EQ(r.last(2), 3);
}

// Values far outside any bar count or integer range never crash a function.
TEST(MathTest, HugeArgumentsAreSafe) {
    const wchar_t* expressions[] = {
        L"MOD(DRAWNULL * C, -2)", L"MOD(-DRAWNULL, -1.5)", L"FILTER(C > 0, DRAWNULL)",
        L"FILTERX(C > 0, C * DRAWNULL)", L"REF(C, C * DRAWNULL)", L"SUM(C, -DRAWNULL)", L"ANY(C, C * DRAWNULL)",
        L"LONGCROSS(C, O, C * DRAWNULL)", L"HHV(C, DRAWNULL)", L"DZGX(DRAWNULL, -DRAWNULL)",
    };
    // The values are not compared, but evaluate still expects each formula to compile and run with
    // result 0.
    for (const wchar_t* e : expressions) {
        auto r = evaluate(e);
        (void)r;
    }
}
