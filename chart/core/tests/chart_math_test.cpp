// The headless chart math: empty markers, value rows, tick steps, the axis
// bounds rule, bar geometry and session minutes, with the worked examples.
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "axis_scale.h"
#include "bar_geometry.h"
#include "chart_values.h"
#include "feedgate/api/commodity_records.h"
#include "trade_minutes.h"

namespace {

// The double marker is compared exactly, with no tolerance: the next double below the largest
// finite one already counts as an ordinary value. NaN is not a marker either, so an is_EmptyValue
// check does not filter out a NaN.
TEST(ChartValues, EmptyMarkersMatchOnlyTheLargestValues) {
    EXPECT_TRUE(is_EmptyValue(1.7976931348623157e308));
    EXPECT_FALSE(is_EmptyValue(std::nextafter(1.7976931348623157e308, 0.0)));
    EXPECT_FALSE(is_EmptyValue(std::nan("")));
    // This literal rounds to the largest finite float, so the float marker follows the same exact
    // rule as the double one.
    EXPECT_TRUE(is_EmptyFloat(3.4028235e38f));
    EXPECT_FALSE(is_EmptyFloat(std::nextafter(3.4028235e38f, 0.0f)));
    EXPECT_FALSE(is_EmptyFloat(std::nanf("")));
}

TEST(ChartValues, ValueToRowMapsHighToTheTopOfTheUsableArea) {
    struct Case {
        double high, span, value;
        stValueAxisFrame axis;
        int row;
    };
    // The first flag keeps 20 rows free at the top: on 0..100 the high lands on row 20 and the low
    // still on 100. The second flag takes the last number off the bottom, so 100 - 2 = 98. On
    // 50..150 the middle value 5 gives 50 + (10 - 5) / 10 * 100 = 100. When these margins use up
    // the height (20 - 20, or 10 - 12), the result is kNoRow and not a clamped row.
    const Case cases[] = {
        {10, 10, 0, {0, 100, false, false, 0}, 100},
        {10, 10, 0, {0, 100, true, false, 0}, 100},
        {10, 10, 10, {0, 100, true, false, 0}, 20},
        {10, 10, 5, {50, 150, false, false, 0}, 100},
        {10, 10, 0, {0, 100, false, true, 2}, 98},
        {10, 10, 0, {0, 20, true, false, 0}, kNoRow},   // no usable height
        {10, 10, 0, {0, 10, false, true, 12}, kNoRow},
    };
    for (const auto& c : cases)
        EXPECT_EQ(value_to_Y(&c.high, c.span, &c.value, c.axis), c.row)
            << c.value << " on " << c.axis.top << ".." << c.axis.bottom;
}

// Below 10 the step is either 5 or 10, with 5 itself already going to 10. From 10 on, halves round
// up, so 150 gives 200 and 250 gives 300. Past 100000000 the rounding ends: 100000001 gives
// 1000000000, although one significant digit would give 100000000.
TEST(ChartValues, NiceStepRoundsToOneSignificantDigit) {
    const std::pair<double, int> cases[] = {
        {4.9, 5},  {5, 10},    {9.99, 10},   {10, 10},       {37, 40},         {12, 10},
        {100, 100}, {101, 100}, {150, 200},   {250, 300},     {1234, 1000},     {99999999, 100000000},
        {100000000, 100000000}, {100000001, 1000000000},
    };
    for (const auto& [x, step] : cases) EXPECT_EQ(nice_Step(x), step) << x;
}

TEST(ChartValues, NormalizeOrdersCorners) {
    // Both pairs are reversed here, 10 with 0 and 20 with 5, and each is swapped within its own
    // axis. The second check shows that ordered corners pass through unchanged.
    EXPECT_EQ(normalize_Rect({10, 20, 0, 5}), (plat::Rect{0, 5, 10, 20}));
    EXPECT_EQ(normalize_Rect({0, 5, 10, 20}), (plat::Rect{0, 5, 10, 20}));
}

stCommodity commodity(int type, const std::u16string& name) {
    stCommodity c;
    c.type = type;
    // std::u16string::copy writes no terminating zero. A 32-character name therefore fills the
    // field completely, and a shorter one relies on what constructing stCommodity left in the rest
    // of it.
    name.copy(c.name, std::min<std::size_t>(name.size(), 32));
    return c;
}

TEST(ChartValues, PriceLimitKindByTypeAndName) {
    struct Case {
        int type;
        std::u16string name;
        int kind;
    };
    // Type and name decide together. The ST mark is matched as leading characters, with or without
    // the star, so "STAR" also gives 2. For types 3 and 8 the result is 0 even though their names
    // carry a mark that counts elsewhere.
    const Case cases[] = {
        {1, u"N新股", 3}, {2, u"*ST中天", 2}, {6, u"平安银行", 1}, {14, u"STAR", 2},
        {3, u"N新股", 0}, {8, u"ST", 0},
        // A name filling the whole field (no terminating zero) is read within it.
        {1, std::u16string(32, u'A'), 1},
    };
    for (const auto& c : cases) EXPECT_EQ(get_PriceLimitKind(commodity(c.type, c.name)), c.kind) << c.type;
}

// The digits are the power of ten in the multiplier, so 1000 gives 3, and price_ScaleOf goes the
// other way. A multiplier of 0 has no such power and must give 0 digits.
TEST(ChartValues, PriceDigitsOfMultiplier) {
    EXPECT_EQ(price_DigitsOf(100), 2);
    EXPECT_EQ(price_DigitsOf(1000), 3);
    EXPECT_EQ(price_DigitsOf(1), 0);
    EXPECT_EQ(price_DigitsOf(0), 0);
    EXPECT_FLOAT_EQ(price_ScaleOf(3), 1000.0f);
}

// ---- Axis scale ----------------------------------------------------------------

TEST(AxisScale, MadeEmptyWithFillRatio) {
    const auto s = make_AxisScale(90, L"MACD", true);
    EXPECT_EQ(s.divisions, 10);
    EXPECT_FLOAT_EQ(s.fill_ratio, 0.9f);
    EXPECT_EQ(s.name, L"MACD");
    EXPECT_TRUE(s.round);
    // All six bounds start as the empty marker, so a scale that has not been given a range can be
    // told from one whose range is 0..0.
    for (double bound : {s.last_high, s.last_low, s.tick_high, s.tick_low, s.shown_high, s.shown_low})
        EXPECT_TRUE(is_EmptyValue(bound));
}

TEST(AxisScale, RangeWithinToleranceChangesNothingEvenAfterClearing) {
    auto s = make_AxisScale(100, L"", false);
    set_AxisScaleRange(s, 20, 10);
    EXPECT_DOUBLE_EQ(s.shown_high, 20);
    EXPECT_DOUBLE_EQ(s.shown_low, 10);
    set_AxisScaleRange(s, kEmptyDouble, 10);  // clears the bounds, keeps the last range
    EXPECT_TRUE(is_EmptyValue(s.tick_high));
    EXPECT_TRUE(is_EmptyValue(s.shown_low));
    EXPECT_DOUBLE_EQ(s.last_high, 20);
    EXPECT_DOUBLE_EQ(s.last_low, 10);
    // The new range is compared with the last range, which clearing left at 20 and 10. A
    // difference of 1e-7 is within the tolerance, so the call returns without recalculating and
    // the shown bounds stay empty. Passing the same range again does not bring back a cleared
    // scale.
    set_AxisScaleRange(s, 20 + 1e-7, 10 - 1e-7);
    EXPECT_TRUE(is_EmptyValue(s.shown_high));
    // A high of 21 is outside the tolerance, so the bounds are calculated anew. With fill 1 and no
    // rounding they equal the data.
    set_AxisScaleRange(s, 21, 10);
    EXPECT_DOUBLE_EQ(s.shown_high, 21);
    EXPECT_DOUBLE_EQ(s.tick_low, 10);
}

TEST(AxisScale, BoundsRuleWorkedExamples) {
    struct Case {
        const wchar_t* name;
        bool round;
        int percent;
        double high, low;
        double tick_high, tick_low;
    };
    // In the 50% case the range 10 - 1 = 9 grows to 18 around the centre 5.5, giving 14.5 and
    // -3.5; the high rounds up to 15 and the low is held at 0. RSI gets 0..100 whatever the data,
    // fill or rounding. The volume names and OPEN_INTEREST keep the high and start at 0, while
    // MACD keeps its negative low.
    const Case cases[] = {
        // A flat unnamed range is widened by single-precision factors.
        {L"", false, 100, 5, 5, 5 * static_cast<double>(1.1f), 5 * static_cast<double>(0.9f)},
        {L"", false, 100, 0, 0, static_cast<double>(0.0001f), 0},
        // A named flat range is not widened.
        {L"MA", false, 100, 5, 5, 5, 5},
        // Rounding with fill 1: the high snaps with unit 0.1, then the low.
        {L"", true, 100, 12.34, 10.01, 12.4, 10.0},
        // A positive series whose centred low would fall below 0 keeps 0.
        {L"", true, 50, 10, 1, 15, 0},
        {L"RSI", true, 90, 80, 20, 100, 0},
        {L"RSI", false, 100, 300, -5, 100, 0},
        {L"VOL", false, 100, 5000, 1000, 5000, 0},
        {L"VOL1", true, 100, 5000, 1000, 5000, 0},
        {L"OPEN_INTEREST", false, 100, 5000, 1000, 5000, 0},
        {L"MACD", false, 100, 1.5, -2.5, 1.5, -2.5},
    };
    for (const auto& c : cases) {
        auto s = make_AxisScale(c.percent, c.name, c.round);
        calc_AxisBounds(s, c.high, c.low);
        // The tolerance is tight enough to tell the float factor from a double one: 5 * 1.1f is
        // about 1.2e-7 above 5.5, so changing the factors to double would fail here.
        EXPECT_NEAR(s.tick_high, c.tick_high, 1e-12) << c.high << " " << c.low;
        EXPECT_NEAR(s.tick_low, c.tick_low, 1e-12) << c.high << " " << c.low;
    }
}

TEST(AxisScale, RoundAxisValueSnapsUnlessJustAboveAGridLine) {
    struct Case {
        bool up;
        double value, range, result;
    };
    const Case cases[] = {
        {false, 10.05, 2, 10.0},    {true, 10.0005, 2, 10.0005}, {true, 10.05, 2, 10.1},
        {true, 0.0123, 0.05, 0.013}, {false, 1234.5, 5000, 1200}, {true, 1234.5, 5000, 1300},
        {true, 5e9 + 1.5e7, 2e9, 5.1e9}, {false, 3.55e-6, 5e-6, 3.5e-6},
    };
    for (const auto& c : cases) EXPECT_NEAR(round_AxisValue(c.up, c.value, c.range), c.result, 1e-9) << c.value;
}

// ---- Bar geometry ---------------------------------------------------------------

TEST(BarGeometry, BodyIsOddWhereAPixelCanMove) {
    struct Case {
        bool add_two;
        int pixels, bars;
        float body;
        int gap;
    };
    // The pitch is pixels divided by bars, split into body and gap: 560 / 40 = 14 becomes 11 + 3.
    // An odd body has a middle pixel column. At narrow pitches the body may be fractional, as in
    // 250 / 100 = 2.5 = 1.5 + 1, and at pitch 1 the gap disappears.
    const Case cases[] = {
        {false, 700, 100, 5.0f, 2}, {false, 800, 100, 7.0f, 1}, {false, 560, 40, 11.0f, 3},
        {false, 250, 100, 1.5f, 1}, {false, 100, 100, 1.0f, 0}, {true, 800, 98, 7.0f, 1},
    };
    for (const auto& c : cases) {
        float body = 0;
        int gap = 0;
        calc_BarWidth(c.add_two, body, gap, c.pixels, c.bars);
        EXPECT_NEAR(body, c.body, 1e-4) << c.pixels << "/" << c.bars;
        EXPECT_EQ(gap, c.gap) << c.pixels << "/" << c.bars;
        // With add_two the width is shared among two more bars than are passed, so 800 pixels for
        // 98 bars give a pitch of 8.
        const int n = c.add_two ? c.bars + 2 : c.bars;
        EXPECT_NEAR(body + gap, static_cast<float>(c.pixels) / n, 1e-3) << "pitch";
    }
}

TEST(BarGeometry, BarCentresStepByThePitch) {
    // The centre is left + index * (body + gap) + (body - 1) / 2, so bar 0 is at 100 + 3 and bar 3
    // at 100 + 3 * 8 + 3 = 127.
    EXPECT_FLOAT_EQ(bar_CenterX(100, 7.0f, 1, 0), 103.0f);
    EXPECT_FLOAT_EQ(bar_CenterX(100, 7.0f, 1, 3), 127.0f);
}

// ---- Session minutes -------------------------------------------------------------

TEST(TradeMinutes, SessionMinutesAcrossTheClock) {
    struct Case {
        short open, close;
        int minutes;
    };
    // Times are hour * 100 + minute, so they can't be subtracted directly: 930 to 1130 is 120
    // minutes, not 200. A close earlier than the open lies on the next day: 2100 to 230 is 26:30 -
    // 21:00 = 330. Negative times count by their size.
    const Case cases[] = {
        {930, 1130, 120}, {1300, 1500, 120}, {2100, 230, 330}, {2100, 2330, 150}, {930, 945, 15},
        {2100, 0, 1440},  {2100, 2400, 180}, {-930, -1130, 120},
        // Trading that opens at midnight counts from hour 24, never past the clock.
        {0, 230, 150},    {0, 30, 30},
    };
    for (const auto& c : cases) EXPECT_EQ(get_SessionMinutes({c.open, c.close}), c.minutes) << c.open;
}

TEST(TradeMinutes, DayTotalSkipsEmptyStretches) {
    EXPECT_EQ(get_TradeMinutes({{930, 1130}, {1300, 1500}}), 240);
    // The night stretch comes first and runs past midnight. Stretches are measured one by one and
    // summed, so the breaks between them add nothing.
    EXPECT_EQ(get_TradeMinutes({{2100, 230}, {900, 1015}, {1030, 1130}, {1330, 1500}}), 330 + 75 + 60 + 90);
    // A stretch whose open equals its close adds 0, not a whole day.
    EXPECT_EQ(get_TradeMinutes({{930, 930}, {1300, 1500}}), 120);
    EXPECT_EQ(get_TradeMinutes({}), 0);
}

}  // namespace
