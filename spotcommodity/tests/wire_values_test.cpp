/*
 * Checks how text becomes numbers and numbers become text. The strict readers give an empty
 * optional unless the text, apart from surrounding whitespace, is one decimal number in range; the
 * lenient ones take the leading number, or 0 if there is none. The last test alone changes shared
 * state, the process's numeric locale, and sets it to "C" at its end.
 */
#include "protocol/wire_values.h"

#include <clocale>
#include <limits>

#include <gtest/gtest.h>

using namespace spot::wire;

TEST(WireValues, StrictIntegersTakeOnlyAWholeNumber) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> value;
    } cases[] = {
        {"7", 7}, {" 7 ", 7}, {"-201", -201}, {"+5", 5}, {"\t42\n", 42},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"7a", std::nullopt}, {"", std::nullopt}, {"  ", std::nullopt}, {"+-3", std::nullopt},
        {"9223372036854775808", std::nullopt}, {"1 2", std::nullopt}, {"0x10", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(strictInt64(c.text), c.value) << "'" << c.text << "'";
    // One past the 32-bit maximum still fits 64 bits, so the narrower reader needs its own range
    // check.
    EXPECT_EQ(strictInt32("2147483648"), std::nullopt);
    EXPECT_EQ(strictInt32("-2147483648"), std::numeric_limits<std::int32_t>::min());
}

TEST(WireValues, LenientIntegersReadLikeAtoiAndSaturate) {
    struct Case {
        const char* text;
        std::int32_t as32;
        std::int64_t as64;
    } cases[] = {
        {"12abc", 12, 12}, {"", 0, 0}, {"abc", 0, 0}, {"  -3", -3, -3}, {"+8", 8, 8},
        {"4294967296", std::numeric_limits<std::int32_t>::max(), 4294967296LL},
        {"-99999999999", std::numeric_limits<std::int32_t>::min(), -99999999999LL},
        {"99999999999999999999", std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int64_t>::max()},
    };
    // Each width clamps to its own limits: 4294967296 is 2^32, which plain truncation to 32 bits
    // would turn into 0.
    for (const auto& c : cases) {
        EXPECT_EQ(lenientInt32(c.text), c.as32) << c.text;
        EXPECT_EQ(lenientInt64(c.text), c.as64) << c.text;
    }
}

TEST(WireValues, RealsReadAndWriteInTheClassicFormWhateverTheLocale) {
    // A locale with a decimal comma must change nothing.
    const char* german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    struct Case {
        double value;
        const char* text;
    } written[] = {{12.5, "12.5"}, {0.1, "0.1"}, {385, "385"}, {38.5, "38.5"}, {-0.25, "-0.25"}, {1e20, "1e+20"}};
    for (const auto& c : written) EXPECT_EQ(formatReal(c.value), c.text);
    EXPECT_DOUBLE_EQ(lenientReal("38.5"), 38.5);
    // Reading stops at the comma; a locale-aware parse under the German setting would give 12.34.
    EXPECT_DOUBLE_EQ(lenientReal("12,34"), 12.0);
    EXPECT_DOUBLE_EQ(lenientReal(" 7.25xyz"), 7.25);
    EXPECT_DOUBLE_EQ(lenientReal(""), 0.0);
    EXPECT_DOUBLE_EQ(lenientReal("abc"), 0.0);
    EXPECT_DOUBLE_EQ(lenientReal("+-3"), 0.0);
    EXPECT_DOUBLE_EQ(lenientReal("+2.5"), 2.5);
    EXPECT_DOUBLE_EQ(lenientReal("0x10"), 16.0);
    EXPECT_DOUBLE_EQ(lenientReal("1e-400"), 0.0);
    EXPECT_EQ(formatInt(-977), "-977");
    // A null pointer means the locale was unavailable and nothing changed. The checks above are
    // EXPECT, not ASSERT, so a failure still reaches this reset.
    if (german) std::setlocale(LC_NUMERIC, "C");
}
