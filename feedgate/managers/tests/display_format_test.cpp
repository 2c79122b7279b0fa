/*
 * Pins down the text that a number turns into for display, given its format, commodity type, price
 * scale and title. A table of cases runs through both FormatValueString and FormatString, which
 * must agree. Separate tests cover values too long to write out, not-a-number dates, and the
 * formatter as installed in the shared store services.
 */
#include "feedgate/managers/display_format.h"

#include <cfloat>
#include <cmath>

#include <gtest/gtest.h>

#include "feedgate/netio/data_service.h"
#include "feedgate/store/static_services.h"

namespace {

// The first five fields are passed on in this order as arguments, so a row reads like a call
// followed by its result.
struct FormatCase {
    double value;
    int32_t type;
    int32_t format;
    uint32_t scale;
    int32_t title;
    const wchar_t* expected;
};

class DisplayFormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(DisplayFormatTest, GivesTheText) {
    const FormatCase& c = GetParam();
    EXPECT_EQ(FormatValueString(c.value, c.type, c.format, c.scale, c.title), c.expected);
    EXPECT_EQ(FormatString(c.value, c.type, c.format, c.scale, c.title), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Values, DisplayFormatTest,
    ::testing::Values(
        // Missing values.
        FormatCase{DBL_MAX, 0, 1, 100, 5, L"--"}, FormatCase{DBL_MAX, 0, 3, 100, 5, L"--"},
        FormatCase{DBL_MAX, 0, 13, 100, 5, L"--"}, FormatCase{0, 0, 1, 100, 258, L"--"},
        FormatCase{0, 0, 4, 100, 257, L"--"}, FormatCase{0.5, 0, 1, 100, 258, L"0.50"},
        // Prices by scale.
        FormatCase{0, 0, 1, 100, 5, L"0.00"}, FormatCase{0, 0, 1, 0, 5, L"--"},
        FormatCase{12.3456, 0, 1, 1000, 5, L"12.346"}, FormatCase{7, 0, 1, 1, 5, L"7"},
        FormatCase{0, 0, 1, 0, 90, L"0.00"}, FormatCase{3.5, 0, 1, 0, 5, L"3.50"},
        // Volumes in lots.
        FormatCase{123456, 0, 2, 100, 5, L"1235"}, FormatCase{1.23456789e9, 0, 2, 100, 5, L"1235万"},
        FormatCase{123456, 22, 2, 100, 5, L"123456"}, FormatCase{123456, 8, 2, 100, 5, L"12346"},
        FormatCase{123456, 10, 2, 100, 5, L"12.35万"}, FormatCase{123456, 14, 2, 100, 5, L"12.35万"},
        FormatCase{1.5e10, 0, 2, 100, 5, L"15000万"}, FormatCase{1.5e11, 0, 2, 100, 5, L"15.00亿"}, FormatCase{1.5e13, 0, 2, 100, 5, L"1500亿"},
        // Amounts.
        FormatCase{123456789, 0, 3, 100, 5, L"1.23亿"}, FormatCase{9999, 0, 3, 100, 5, L"9999.00"},
        FormatCase{12345, 0, 3, 100, 5, L"1.23万"}, FormatCase{-12345, 0, 3, 100, 5, L"-1.23万"},
        FormatCase{2.5e12, 0, 3, 100, 5, L"2.50万亿"},
        // Plain and scaled numbers.
        FormatCase{3.14159, 0, 4, 100, 5, L"3.14"}, FormatCase{1234, 0, 8, 100, 5, L"12.34"},
        FormatCase{1234, 0, 9, 100, 5, L"12.34%"}, FormatCase{-50, 0, 9, 100, 5, L"-0.50%"},
        // Large counts.
        FormatCase{2e11, 0, 10, 100, 5, L"2000亿"}, FormatCase{99999, 0, 10, 100, 5, L"99999"},
        FormatCase{123456, 0, 10, 100, 5, L"12.35万"}, FormatCase{5e7, 0, 10, 100, 5, L"5000万"},
        // Dates and times.
        FormatCase{20240131093000.0, 0, 5, 100, 5, L"2024-01-31"}, FormatCase{93000, 0, 6, 100, 5, L"09:30:00"},
        FormatCase{20240131093000.0, 0, 7, 100, 5, L"2024-01-31 09:30:00"},
        // Whole numbers.
        FormatCase{42.9, 0, 11, 100, 5, L"42"}, FormatCase{-42.9, 0, 11, 100, 5, L"-42"},
        FormatCase{5, 0, 12, 100, 5, L"+5"}, FormatCase{0, 0, 12, 100, 5, L"0"}, FormatCase{-3, 0, 12, 100, 5, L"-3"},
        // A value that rounds to zero has no sign.
        FormatCase{-0.003, 0, 1, 100, 202, L"0.00"}, FormatCase{-0.001, 0, 4, 100, 5, L"0.00"},
        FormatCase{-0.2, 0, 8, 100, 97, L"0.00"}, FormatCase{-0.4, 0, 9, 100, 5, L"0.00%"},
        FormatCase{-0.001, 0, 3, 100, 5, L"0.00"}, FormatCase{-0.3, 0, 12, 100, 5, L"0"},
        FormatCase{-0.006, 0, 1, 100, 202, L"-0.01"},
        // Formats outside 1 to 12.
        FormatCase{3.14159, 0, 13, 100, 5, L"3.14"}, FormatCase{3.14159, 0, 0, 100, 5, L"3.14"},
        FormatCase{3.14159, 0, -1, 100, 5, L"3.14"}));

TEST(DisplayFormat, TextThatWouldNotFitIsMissing) {
    EXPECT_EQ(FormatValueString(1e100, 0, 4, 100, 5), L"--");
    // Written out, this value has more than 300 digits. The check accepts any text of up to 63
    // characters and does not fix which one.
    EXPECT_LE(FormatValueString(-1.7e308 / 2, 0, 11, 100, 5).size(), 63u);
}

TEST(DisplayFormat, NotANumberDoesNotBreakDates) {
    // The date path must cope with a value that has no digits to split. No particular text is
    // promised, just that there is some.
    EXPECT_FALSE(FormatValueString(std::nan(""), 0, 7, 100, 5).empty());
}

TEST(DisplayFormat, InstalledIntoTheStoreServices) {
    WireStoreServices(fgstore::storeServices());
    EXPECT_EQ(fgstore::storeServices().formatString(1234, 0, 9, 100, 5), L"12.34%");
    // The services are shared by the whole process, so the formatter must be taken out again
    // before other tests run.
    fgstore::resetStoreServices();
}

}  // namespace
