/*
 * Pins the values formulas read from the calendar and from bar fields. One test evaluates a table
 * of expressions on a single hand-built bar; the other runs six lines over ten generated bars and
 * checks values and where lines start.
 */
#include <gtest/gtest.h>

#include "run_fixture.h"

using namespace rt_test;

TEST(MarketTest, CalendarAndConversions) {
    CStkHisData h(PERIOD_DAY, DIVIDED_FORWARD);
    tagSTKDATA b;
    b.time = day(2006, 6, 15);
    b.open = b.close = b.high = b.low = 1;
    h.bars().push_back(b);
    // Dates are coded (year - 1900) * 10000 + month * 100 + day, so 2006-06-15 gives 1060615.
    // Times read as hhmmss: 3661 seconds is 01:01:01, hence 10101.
    struct Case {
        const wchar_t* expression;
        float expected;
    } cases[] = {
        {L"DATE", 1060615}, {L"MINUTE", 0}, {L"TIME", 0}, {L"YEAR", 2006}, {L"WEEKDAY", 4},
        {L"BARSTATUS", 2}, {L"D1970TODATE(0)", 700102}, {L"T0TOTIME(3661)", 10101}, {L"TIMETOT0(10101)", 3661},
        {L"DATETOD1970(700102)", 1}, {L"DATEDIFF(1060614, 1060615)", 1}, {L"DATEDIFF(1060615, 1060614)", -1},
        {L"DRAWNULL", 3.4028235e38f}, {L"DATATYPE", 1}, {L"ISSPLIT", 1}, {L"DATACOUNT", 1},
        {L"DAYS1970", static_cast<float>((day(2006, 6, 15) + 28800) / 86400)}, {L"TIME0", 0},
        {L"FINDINDEXBYTIME('99:99')", 0},
    };
    for (const auto& c : cases) {
        auto r = evaluate(c.expression, h);
        EXPECT_FLOAT_EQ(r->last(), c.expected) << narrow(c.expression);
    }
}

TEST(MarketTest, BarFields) {
    auto r = std::make_unique<Runner>(makeDaily(10));
    ASSERT_EQ(r->run(L"A: ADVANCE; T: TR; P: BARPOS; U: ISUP; Q: BIDPRICE(1); S: LYEAR;"), 0);
    EXPECT_EQ(r->begin(0), -1);  // not an index
    EXPECT_EQ(r->begin(1), 1);
    // BARPOS counts from 1, so index 9 holds 10.
    EXPECT_FLOAT_EQ(r->at(2, 9), 10);
    EXPECT_EQ(r->begin(4), -1);  // no order book
    EXPECT_FLOAT_EQ(r->at(5, 0), 2019);  // 2020-01-02 lies in lunar 2019
}
