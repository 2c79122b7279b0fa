/*
 * Checks decoding, comparing and building of prices packed into 32 bits, and the range check for
 * time stamps. The top byte of a price holds an empty flag (0x80), a sign flag (0x40) and a
 * six-bit decimal exponent; the low 24 bits hold the magnitude. The same number can therefore have
 * several encodings, which is why equality and order have their own functions. Time stamps count
 * microseconds, with a Julian day number as the day part.
 */
#include "packed_price.h"

#include <cmath>

#include <gtest/gtest.h>

#include "time_stamp.h"

namespace {

// The magnitude is not masked, so it must stay within 24 bits or it would spill into the top byte.
PackedPrice P(std::uint32_t topByte, std::uint32_t magnitude) { return (topByte << 24) | magnitude; }

}  // namespace

// The exponent is a signed six-bit number: 0x3E is -2, so 1234 reads as 12.34, and 0x37 is -9, so
// 1 reads as 1e-9. 0x7E is 0x3E with the sign flag added.
TEST(PackedPrice, DecodesTheFormatExamples) {
    struct Case {
        PackedPrice price;
        double value;
    } cases[] = {
        {P(0x3E, 1234), 12.34}, {P(0x7E, 1234), -12.34}, {P(0x00, 1234), 1234.0}, {P(0x3F, 1), 0.1},
        {P(0x37, 1), 1e-9},     {P(0x40, 0), 0.0},        {P(0x7E, 0), 0.0},      {P(0x00, 0xFFFFFF), 16777215.0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(PackedPriceToFloat64(c.price), c.value) << std::hex << c.price;
        EXPECT_FLOAT_EQ(PackedPriceToFloat(c.price), static_cast<float>(c.value)) << std::hex << c.price;
    }
    // A negative flag on zero never gives -0.
    EXPECT_FALSE(std::signbit(PackedPriceToFloat(P(0x7E, 0))));
    EXPECT_FALSE(std::signbit(PackedPriceToFloat64(P(0x40, 0))));
}

TEST(PackedPrice, EmptyIsNaNWhateverTheOtherBits) {
    for (PackedPrice p : {P(0x80, 0), P(0x80, 1234), P(0xFE, 77)}) {
        EXPECT_TRUE(std::isnan(PackedPriceToFloat(p)));
        EXPECT_TRUE(std::isnan(PackedPriceToFloat64(p)));
    }
}

// Any price is greater than empty, yet empty is not less than any price, so Less is not Greater
// with its arguments swapped. Two empties are equal, although both decode to NaN.
TEST(PackedPrice, ComparisonsOnIntegers) {
    const PackedPrice empty = P(0x80, 0);
    struct Case {
        PackedPrice a, b;
        bool equal, greater, less;
    } cases[] = {
        {P(0x3E, 10), P(0x3F, 1), true, false, false},      // 0.10 == 0.1
        {P(0x3E, 1234), P(0x3F, 123), false, true, false},  // 12.34 > 12.3
        {P(0x7E, 1234), P(0x3E, 1), false, false, true},    // -12.34 < 0.01
        {P(0x3E, 1234), empty, false, true, false},
        {empty, P(0x3E, 1234), false, false, false},
        {empty, empty, true, false, false},
        {P(0x00, 12), P(0x3E, 1200), true, false, false},   // 12 == 12.00
        {P(0x37, 0), P(0x00, 0), true, false, false},       // zeros of any scale
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PackedPriceEqual(c.a, c.b), c.equal) << std::hex << c.a << " " << c.b;
        EXPECT_EQ(PackedPriceGreater(c.a, c.b), c.greater) << std::hex << c.a << " " << c.b;
        EXPECT_EQ(PackedPriceLess(c.a, c.b), c.less) << std::hex << c.a << " " << c.b;
    }
}

TEST(PackedPrice, ZeroTest) {
    EXPECT_TRUE(PackedPriceIsZero(0));
    EXPECT_TRUE(PackedPriceIsZero(P(0x3E, 0)));
    EXPECT_TRUE(PackedPriceIsZero(P(0x7F, 0)));
    // Empty is not zero, even when its magnitude is 0.
    EXPECT_FALSE(PackedPriceIsZero(P(0x80, 0)));
    EXPECT_FALSE(PackedPriceIsZero(P(0x3F, 1)));
}

TEST(PackedPrice, MakingRefusesTooLargeMagnitudes) {
    EXPECT_EQ(MakePackedPrice(1234, 2), P(0x3E, 1234));
    EXPECT_EQ(MakePackedPrice(-1234, 2), P(0x7E, 1234));
    EXPECT_EQ(MakePackedPrice(0, 0), 0u);
    try {
        // 0xFFFFFF is the largest magnitude, so this is the first one refused. The exception is a
        // plain C string, hence the catch by const char*.
        MakePackedPrice(0x1000000, 0);
        FAIL() << "no exception";
    } catch (const char* text) {
        EXPECT_STREQ(text, "exceed the max price");
    }
}

TEST(TimeStamp, UsableRange) {
    // Julian day 2232400 is 1 January 1400, the first usable day; one microsecond earlier is
    // refused.
    const std::int64_t first = 2232400LL * 86400000000LL;
    struct Case {
        std::int64_t stamp;
        bool usable;
        int date, time;
    } cases[] = {
        {0, false, 0, 0},
        {kTimeNoDate, false, 0, 0},
        {kTimePlusInfinity, false, 0, 0},
        {kTimeMinusInfinity, false, 0, 0},
        {first - 1, false, 0, 0},
        {first, true, 14000101, 0},
        {MakeTimeStamp(2013, 10, 8, 9, 30, 5, 123), true, 20131008, 93005},
        {MakeTimeStamp(9999, 12, 31, 23, 59, 59, 999999), true, 99991231, 235959},
        {MakeTimeStamp(9999, 12, 31, 23, 59, 59, 999999) + 1, false, 0, 0},
    };
    for (const auto& c : cases) {
        int date = 0, time = 0;
        EXPECT_EQ(TimeStampUsable(c.stamp, &date, &time), c.usable) << c.stamp;
        // Date and time come back as decimal digits, 20131008 and 93005 for 09:30:05, without the
        // microseconds. They are compared for usable stamps only.
        if (c.usable) {
            EXPECT_EQ(date, c.date);
            EXPECT_EQ(time, c.time);
        }
    }
    EXPECT_EQ(JulianDay(1970, 1, 1), 2440588);
}
