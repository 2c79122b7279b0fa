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
