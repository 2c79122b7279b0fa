/*
 * Checks the text and time helpers beneath the formula records, mostly with tables of inputs and
 * expected results. They turn numbers and dates into text, round, derive pinyin initials, split
 * joined strings, convert between wide text and GBK, and tell whether two times share a bar. The
 * helpers are called directly, with no record or tree involved. Dates and bar limits are computed
 * in local time, and the expected values are those of China time, so the tests need that zone set.
 */
#include "quantcore/store/formula_text.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "quantcore/store/ansi_text.h"

using namespace quantcore;

// The text has as many decimals as the value needs, up to four here. 12.000001 is close enough to
// a whole number to become 12, 1.125 keeps three decimals, and 0.12345 is rounded to 0.1235.
TEST(NumberText, ChoosesShortestFaithfulForm) {
    struct Case {
        float value;
        const wchar_t* text;
    } cases[] = {
        {12.000001f, L"12"}, {26.5f, L"26.5"}, {0.33f, L"0.33"}, {0.12345f, L"0.1235"},
        {-2.5f, L"-2.5"},    {0.f, L"0"},      {-7.f, L"-7"},     {1.125f, L"1.125"},
    };
    for (const auto& c : cases) EXPECT_EQ(number_text(c.value), c.text) << c.value;
}

TEST(NumberText, RoundsHalvesAwayFromZero) {
    EXPECT_EQ(round_half_away(2.5f), 3);
    EXPECT_EQ(round_half_away(-2.5f), -3);
    EXPECT_EQ(round_half_away(2.4f), 2);
    EXPECT_EQ(round_half_away(-0.4f), 0);
}

TEST(NumberText, ValuesBeyondTheIntRange) {
    // Literals such as 123456789012 reach these routines; none may convert
    // out of range.
    struct Case {
        float value;
        // Rounding clamps to the int limits: 2147483648 is one too large and gives 2147483647. The
        // text is not clamped; it shows the float's own value, so 123456789012 appears as
        // 123456790528, the nearest float.
        int rounded;
        const wchar_t* text;
    } cases[] = {
        {123456789012.f, 2147483647, L"123456790528"},
        {-123456789012.f, -2147483647 - 1, L"-123456790528"},
        {2147483648.f, 2147483647, L"2147483648"},
        {-2147483648.f, -2147483647 - 1, L"-2147483648"},
        {3.0e38f, 2147483647, nullptr},
        {2147483520.f, 2147483520, L"2147483520"},  // the largest float below 2^31
    };
    for (const auto& c : cases) {
        EXPECT_EQ(round_half_away(c.value), c.rounded) << c.value;
        // A null text marks the value whose digits are not spelled out; its length is checked
        // below instead, as 39 digits.
        if (c.text) {
            EXPECT_EQ(number_text(c.value), c.text) << c.value;
        }
    }
    // NaN has no nearest limit to clamp to and gives 0, while infinity clamps like a large number.
    EXPECT_EQ(round_half_away(std::nanf("")), 0);
    EXPECT_EQ(round_half_away(std::numeric_limits<float>::infinity()), 2147483647);
    EXPECT_EQ(number_text(3.0e38f).size(), 39u);
}

TEST(NumberText, ValueListAndMembership) {
    float values[] = {1.f, 2.5f};
    EXPECT_EQ(value_list_text(2, values), L"(1,2.5)");
    EXPECT_EQ(value_list_text(0, values), L"");
    // Without values the brackets and commas remain, so three missing values leave two commas.
    EXPECT_EQ(value_list_text(3, nullptr), L"(,,)");
    // The list ends at its first zero, which is why 0 itself is not found in it.
    int32_t list[] = {5, 9, 0};
    EXPECT_EQ(int_list_contains(list, 9), 1);
    EXPECT_EQ(int_list_contains(list, 0), 0);
    float a = 1, b = 2;
    // Both comparators follow the qsort convention: 1 puts the second value first, so 1 against 2
    // gives 1 in descending order and -1 in ascending.
    EXPECT_EQ(compare_float_desc(&a, &b), 1);
    EXPECT_EQ(compare_float_asc(&a, &b), -1);
    EXPECT_EQ(compare_float_asc(&a, &a), 0);
}

// Initials are capped at seven characters and punctuation is skipped. Full-width capitals and
// digits become plain ones, but full-width small letters are dropped. 重 counts as C and 藏 as Z,
// the readings used in these names.
TEST(PinyinInitials, Table) {
    struct Case {
        const wchar_t* name;
        const char* initials;
    } cases[] = {
        {L"工商银行", "GSYH"}, {L"重庆啤酒", "CQPJ"},    {L"西藏药业", "XZYY"}, {L"ａｂ12", "12"},
        {L"ABC", "ABC"},       {L"macd", "MACD"},        {L"１２Ａ", "12A"},    {L"⑴⑵", "12"},
        {L"ABCDEFGHIJ", "ABCDEFG"}, {L"A-B_C", "ABC"},
    };
    for (const auto& c : cases) EXPECT_EQ(pinyin_initials(wstring2string(c.name)), c.initials) << c.initials;
}

TEST(SplitJoinedText, PiecesAndSeparators) {
    std::vector<std::wstring> pieces;
    // The literal is broken after the escape because b is a hex digit and would otherwise be read
    // as part of it.
    split_joined_text("a\xFF" "b\xFF", pieces, "\xFF");
    EXPECT_EQ(pieces, (std::vector<std::wstring>{L"a", L"b"}));
    // A separator at the very end adds no empty piece, and the last piece needs none after it.
    // Empty pieces in the middle are kept, so positions stay right.
    split_joined_text("a\xFF\xFF" "b", pieces, "\xFF");
    EXPECT_EQ(pieces, (std::vector<std::wstring>{L"a", L"", L"b"}));
    // The vector still holds three pieces here; splitting empty text must clear them.
    split_joined_text("", pieces, "\xFF");
    EXPECT_TRUE(pieces.empty());
    // A trailing GBK ellipsis and all after it are dropped from the last piece.
    split_joined_text("x\xFF" "abc\xA1\xAD" "def", pieces, "\xFF");
    EXPECT_EQ(pieces, (std::vector<std::wstring>{L"x", L"abc"}));
    split_joined_text(wstring2string(L"收盘\uFFFF价"), pieces, "\xFF");
    EXPECT_EQ(pieces, (std::vector<std::wstring>{L"收盘", L"价"}));
}

TEST(AnsiText, SeparatorMapsToByteFF) {
    std::wstring wide = L"均线\uFFFFMA\uFFFF";
    std::string narrow = wstring2string(wide);
    // FF is neither a lead nor a trail byte in GBK, so it cannot be mistaken for half of a
    // character, and the way back restores U+FFFF.
    EXPECT_EQ(narrow, std::string("\xBE\xF9\xCF\xDF\xFFMA\xFF"));
    EXPECT_EQ(string2wstring(narrow), wide);
}

TEST(ComparePeriodTime, Table) {
    // 2024-03-05 10:00:00 in China time.
    const int64_t t = 1709604000;
    struct Case {
        int64_t a, b;
        // The result is 0 for the same bar, -1 when a is earlier and 1 when it is later. With
        // period 8, bars last 300 seconds: t+1 and t+299 share one, t+301 falls in the next. With
        // period 1 the day counts, and 14 hours after 10:00 is already 00:00 of the next day.
        int period, expected;
    } cases[] = {
        {0, 0, 6, 0},
        {0, t, 6, -1},
        {t, 86400, 6, 1},
        {t, t + 30, 6, 0},
        {t + 59, t + 60, 6, -1},
        {t + 60, t + 59, 6, 1},
        {t + 1, t + 299, 8, 0},
        {t + 1, t + 301, 8, -1},
        {t, t + 3600 * 5, 1, 0},
        {t, t + 3600 * 14, 1, -1},  // past midnight local time
        {t, t + 86400 * 3, 2, 0},   // Tuesday and Friday of one week
        {t, t + 86400 * 6, 2, -1},  // the next Monday
        {t, t + 86400 * 20, 3, 0},
        {t, t + 86400 * 200, 5, 0},
        {t, t + 10, 4, -1},  // quarter: never the same bar
        {t + 10, t, 0, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(compare_period_time(c.a, c.b, c.period), c.expected) << c.a << " " << c.b << " " << c.period;
}

TEST(DateText, LocalDate) {
    EXPECT_EQ(date_text(0), L"19700101");
    EXPECT_EQ(date_text(1709604000), L"20240305");
    // A time too large for a calendar date gives empty text.
    EXPECT_EQ(date_text(INT64_MAX), L"");
}
