#include <gtest/gtest.h>

#include "run_fixture.h"

using namespace rt_test;

namespace {

struct NumberCase {
    const wchar_t* source;
    float expected;
};

}  // namespace

// Operators and conventions of the evaluation loop, on numbers.
TEST(RunnerTest, NumberExpressions) {
    const NumberCase cases[] = {
        {L"X: 1 + 2 * 3;", 7},
        {L"X: 7 / 0;", 0},
        {L"X: 7 / 0.000001;", 0},
        {L"X: 1 = 1.00004;", 1},
        {L"X: 1 < 1.00004;", 0},
        {L"X: 1 < 1.00006;", 1},
        {L"X: 0.5 AND 1;", 0},
        {L"X: 0.5 OR 1;", 1},
        {L"X: IF(0.9, 1, 2);", 1},
        {L"A := 2; IF 0.9 THEN A := 1; X: A;", 2},
    };
    for (const NumberCase& c : cases) {
        Runner r;
        ASSERT_EQ(r.run(c.source), 0);
        ASSERT_EQ(r.begin(0), 0);
        EXPECT_FLOAT_EQ(r.last(), c.expected) << std::string(c.source, c.source + wcslen(c.source));
    }
}

TEST(RunnerTest, SeriesArithmeticAndOr) {
    Runner r;
    ASSERT_EQ(r.run(L"A := REF(C, 10) > 0; B := REF(C, 3) * 0 + 2.7; X: A OR B; Y: C / 0;"), 0);
    EXPECT_EQ(r.begin(0), 3);
    EXPECT_FLOAT_EQ(r.at(0, 3), 2);  // the integer part of B where only B has values
    EXPECT_FLOAT_EQ(r.at(0, 20), 1);
    EXPECT_EQ(r.begin(1), 0);
    EXPECT_FLOAT_EQ(r.at(1, 5), 0);
}

TEST(RunnerTest, UnassignedOutputHasNoValues) {
    Runner r;
    ASSERT_EQ(r.run(L"X: 1 / POW(2, 126);"), 0);
    EXPECT_EQ(r.begin(0), -1);
}

TEST(RunnerTest, ExitEndsRunWithoutError) {
    Runner r;
    ASSERT_EQ(r.run(L"X: C; EXIT; Y: O;"), 0);
    EXPECT_EQ(r.begin(0), 0);
}

// The bar fields read the history's shared columns: a run after the bars
// changed sees the new bars, and a variable moved out of the stack keeps its
// values when the same run reads the field again.
TEST(RunnerColumnsTest, RunsSeeBarsChangedBetweenRuns) {
    rt_test::Runner r(rt_test::makeDaily(30));
    ASSERT_EQ(r.run(L"A := C; B := A * 2; X: A; Y: C + B;"), 0);
    const float close = r.history().get_data().back().close;
    EXPECT_EQ(r.last(0), close);
    EXPECT_EQ(r.last(1), close + close * 2);
    tagSTKDATA next = r.history().get_data().back();
    next.time += 86400 * 3;
    next.close = close + 7;
    r.history().add_data(next);
    r.runner().SetHisData(&r.history());
    ASSERT_EQ(r.runner().Run(), 0);
    EXPECT_EQ(r.last(0), close + 7);
    EXPECT_EQ(r.last(1), (close + 7) + (close + 7) * 2);
    r.history().bars().back().close = 1;
    ASSERT_EQ(r.runner().Run(), 0);
    EXPECT_EQ(r.last(0), 1.0f);
}
