/*
 * Tests the lunar calendar, the names of its cycles and the divination functions built on them.
 * Calendar functions are called directly with solar dates and checked against known lunar dates,
 * while a singleton table is looked up by day index. The divination codes are checked through
 * formulas, which take numbers and return numbers on each bar. The last test feeds the formulas
 * values far too large for an integer.
 */
#include "quantcore/language/runtime/lunar.h"

#include <cmath>

#include <gtest/gtest.h>

#include "run_fixture.h"

using namespace rt_test;

TEST(LunarTest, CalendarSamples) {
    uint16_t y, m, d;
    EXPECT_EQ(CLunarCalender::GetLunarDate(2020, 1, 25, y, m, d), 0);
    EXPECT_EQ(y, 2020);
    EXPECT_EQ(m, 1);
    EXPECT_EQ(d, 1);
    // Solar terms are numbered from 1 at the start of January: 6 January is term 1 and 20 January
    // term 2.
    EXPECT_EQ(CLunarCalender::l_GetLunarHolDay(2020, 1, 6), 1);
    EXPECT_EQ(CLunarCalender::l_GetLunarHolDay(2020, 1, 20), 2);
    EXPECT_EQ(CLunarCalender::WeekDay(2024, 1, 1), 1);
    // Counts from the second date to the first: 31 days of January and 18 of February make 49.
    EXPECT_EQ(CLunarCalender::CalcDateDiff(1901, 2, 19, 1901, 1, 1), 49);
    // The low 16 bits hold the length of the ordinary fourth month and the high 16 bits that of
    // the leap month after it.
    EXPECT_EQ(CLunarCalender::LunarMonthDays(2020, 4), 30 | (29 << 16));
    EXPECT_EQ(CLunarCalender::LunarYearDays(1901), 354);
    // A leap year has a thirteenth month, hence 383 days against 354 for 1901.
    EXPECT_EQ(CLunarCalender::LunarYearDays(1903), 383);
    EXPECT_EQ(CLunarCalender::GetLeapMonth(2023), 2);
    EXPECT_EQ(CLunarCalender::GetLeapMonth(2033), 11);
    // A day in the leap fourth month of 2020.
    CLunarCalender::GetLunarDate(2020, 6, 1, y, m, d);
    // The leap month comes back under the plain number 4.
    EXPECT_EQ(m, 4);
    // Years past the tables are refused, not read past.
    EXPECT_EQ(CLunarCalender::GetLeapMonth(2051), 0);
    EXPECT_EQ(CLunarCalender::l_GetLunarHolDay(2060, 1, 6), 0);
}

// Each date is a lunar new year, so the lunar year must equal the solar one and the month and day
// must be 1.
TEST(LunarTest, SpringFestivals) {
    const int days[][3] = {{1901, 2, 19}, {1950, 2, 17}, {1984, 2, 2}, {2000, 2, 5}, {2008, 2, 7},
                           {2024, 2, 10}, {2026, 2, 17}, {2050, 1, 23}};
    for (const auto& x : days) {
        uint16_t y, m, d;
        CLunarCalender::GetLunarDate(static_cast<uint16_t>(x[0]), static_cast<uint16_t>(x[1]),
                                     static_cast<uint16_t>(x[2]), y, m, d);
        EXPECT_EQ(y, x[0]);
        EXPECT_EQ(m, 1) << x[0];
        EXPECT_EQ(d, 1) << x[0];
    }
}

TEST(LunarTest, Names) {
    std::wstring s;
    // The 64 hexagrams take 0 to 63 and the solar terms follow, so 64 is the first term.
    gGetGuaStr(64, s);
    EXPECT_EQ(s, L"小寒");
    gGetGanZhiStr(59, s);
    EXPECT_EQ(s, L"癸亥");
    gGetGanZhiStr(0, s);
    EXPECT_EQ(s, L"甲子");
    gGetGuaStr(63, s);
    EXPECT_EQ(s, L"坤为地");
    // s still holds the previous name, so an index out of range has to clear it.
    gGetGuaStr(200, s);
    EXPECT_TRUE(s.empty());
}

TEST(LunarTest, DailyTableLimits) {
    const CLunarDateInfo& t = CLunarDateInfo::instance();
    ASSERT_TRUE(t.Loaded());
    EXPECT_EQ(t.DayIndex(day(1970, 1, 5)), 0);
    EXPECT_EQ(t.DayIndex(day(2040, 1, 5)), t.Count() - 1);
    const tagLUNARDAY& d = t.Day(t.DayIndex(day(2020, 1, 25)));
    EXPECT_EQ(d.year, 2020);
    EXPECT_EQ(d.month, 1);
    EXPECT_EQ(d.day, 1);
    // Saturday as 7 fits a week that starts with Sunday as 1.
    EXPECT_EQ(d.weekday, 7);  // a Saturday
}

TEST(DivinationTest, Codes) {
    struct Case {
        const wchar_t* expression;
        float expected;
    } cases[] = {
        {L"WUXING(0, 0)", 2}, {L"WUXING(8, 1)", 0}, {L"WUXING(6, 2)", 1}, {L"DZGX(0, 6)", 3},
        {L"DZGX(6, 0)", 3}, {L"DZGX(1, 7)", 3}, {L"DZGX(0, 7)", 4}, {L"DZGX(2, 5)", 4}, {L"DZGX(4, 4)", 5},
        {L"WXLD(3, 1)", 4}, {L"WXSS(1, 10)", 3}, {L"NUMBERSUM(9.53, 2)", 17}, {L"WXGX(1, 2)", 0},
    };
    for (const auto& c : cases) {
        auto r = evaluate(c.expression);
        EXPECT_FLOAT_EQ(r->last(), c.expected) << narrow(c.expression);
    }
    auto dz = std::make_unique<Runner>();
    // Swapping the first two arguments flips the sign of the result, so their order matters.
    ASSERT_EQ(dz->run(L"A: DZXH(8, 0, 4, -1); B: DZXH(0, 8, 4, -1);"), 0);
    EXPECT_FLOAT_EQ(dz->last(0), 1);
    EXPECT_FLOAT_EQ(dz->last(1), -1);
}

TEST(DivinationTest, CandleTrigramsAndGanzhi) {
    auto up = evaluate(L"KGUA(0, 0)", makeCloses({1, 2, 3, 4}));
    // The figure is read from three bars, so bar 2 is the first with a value. Rising closes give 1
    // and falling ones 8.
    EXPECT_EQ(up->begin(0), 2);
    EXPECT_FLOAT_EQ(up->last(), 1);
    auto down = evaluate(L"KGUA(0, 0)", makeCloses({4, 3, 2, 1}));
    EXPECT_FLOAT_EQ(down->at(0, 3), 8);
    // The date is 1984-06-01, with its year counted from 1900.
    auto gz = evaluate(L"GANZHI(840601, 120000, 0)", makeCloses({1, 2}));
    EXPECT_FLOAT_EQ(gz->last(), 0);  // a day of lunar 1984, a 甲子 year
    // As a float 9.53 lies slightly below 9.53, and cutting it to 9.52 would give 16; the digits
    // 9, 5 and 3 give 17.
    auto sum = evaluate(L"NUMBERSUM(C, 2)", makeCloses({9.53f}));
    EXPECT_FLOAT_EQ(sum->last(), 17);
}

// Dates, hours and switches far past the integer range (a formula can give
// any number) are converted without undefined behaviour: every bar still
// gets a value from the table's ends.
TEST(DivinationTest, NumbersPastTheIntegerRangeStillGiveValues) {
    // The factors multiply to 1e24, which a float can hold but a 64-bit integer cannot.
    const wchar_t* expressions[] = {
        L"LSOLARTERM(C * 1000000000000 * 1000000000000)",
        L"LSOLARTERMDAY(C * -1000000000000 * 1000000000000)",
        L"GANZHI(C * 1000000000000 * 1000000000000, C * -1000000000000 * 1000000000000, 3)",
        L"KGUA(1000000000000 * 1000000000000, -1000000000000 * 1000000000000)",
    };
    for (const wchar_t* expression : expressions) {
        auto r = evaluate(expression, makeCloses({1, 2, 3, 4, 5, 6, 7, 8}));
        EXPECT_GE(r->begin(0), 0) << narrow(expression);
        EXPECT_TRUE(std::isfinite(r->last())) << narrow(expression);
    }
}
