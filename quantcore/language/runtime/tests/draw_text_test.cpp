/*
 * Runs drawing statements and string functions and checks what they leave behind. A drawing
 * statement yields a result line whose draw item holds a type, a first bar, a text and its data
 * series, and the tests read these straight from the runner. String functions are checked by their
 * number on the last bar, with text compared inside the formula.
 */
#include <gtest/gtest.h>

#include "run_fixture.h"

using namespace rt_test;

namespace {
// Call it only after a successful run, since line indexes that run's results.
const CFncDrawItem* drawItem(Runner& r, int line) { return r.runner().m_pResults[line]->m_pDrawItem; }
}  // namespace

TEST(DrawTest, DrawTextRecord) {
    Runner r;
    ASSERT_EQ(r.run(L"DRAWTEXT(REF(C, 2) > O, L, 'up');"), 0);
    ASSERT_EQ(r.runner().m_nResultCount, 1);
    const CFncDrawItem* d = drawItem(r, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->m_nType, 5);
    // REF(C, 2) has no value on bars 0 and 1, so the record starts at bar 2.
    EXPECT_EQ(d->m_nBegin, 2);
    EXPECT_EQ(d->m_strText, L"up");
    // Series 1 is the price argument, here L.
    EXPECT_FLOAT_EQ(d->m_arData[1].m_pData[10], r.history().get_data(10).low);
}

// Icon numbers 7 and 0 are expected to be stored as 4 and 1. A named icon puts its name in the
// text, and its number is then 0 for EXPLAINICON but -1 for DRAWICON.
TEST(DrawTest, IconsAndExplainIcons) {
    struct Case {
        const wchar_t* source;
        float param;
        const wchar_t* text;
    } cases[] = {
        {L"EXPLAINICON(C > O, 7);", 4, L""},
        {L"EXPLAINICON(C > O, 0);", 1, L""},
        {L"EXPLAINICON(C > O, 'MyBMP');", 0, L"MyBMP"},
        {L"DRAWICON(C > O, L, 'MyICON');", -1, L"MyICON"},
        {L"DRAWICON(C > O, L, 4);", 4, L""},
    };
    for (const Case& c : cases) {
        Runner r;
        ASSERT_EQ(r.run(c.source), 0) << narrow(c.source);
        const CFncDrawItem* d = drawItem(r, 0);
        ASSERT_NE(d, nullptr);
        EXPECT_FLOAT_EQ(d->m_fParam1, c.param) << narrow(c.source);
        EXPECT_EQ(d->m_strText, c.text);
    }
}

TEST(DrawTest, SecondRunReusesRecords) {
    Runner r;
    ASSERT_EQ(r.run(L"STICKLINE(C > O, C, O, 2, 0); POLYLINE(C > 0, C);"), 0);
    const CFncDrawItem* first = drawItem(r, 0);
    ASSERT_EQ(r.runner().Run(), 0);
    // The same address shows the record was refilled in place, and the count of 2 below shows it
    // does not add up over runs.
    EXPECT_EQ(drawItem(r, 0), first);
    EXPECT_EQ(drawItem(r, 0)->m_nType, 4);
    EXPECT_EQ(drawItem(r, 1)->m_nType, 3);
    EXPECT_EQ(r.runner().m_nDrawCount, 2);
}

// Positions count from 1: searching ABCABC for C from position 4 gives 6. STRLEN counts a Chinese
// character as two, and NUMTOSTR with -1 decimals leaves just the digit 3.
TEST(TextTest, StringFunctions) {
    struct Case {
        const wchar_t* expression;
        float expected;
    } numbers[] = {
        {L"STRFIND('ABCABC', 'C', 4)", 6}, {L"STRFIND('ABC', 'X', 1)", 0}, {L"STRLEN('中国')", 4},
        {L"STRTONUM('1,234.5')", 1234.5f}, {L"STRCMP('a', 'b')", -1}, {L"STRCMP('b', 'b')", 0},
        {L"STRLEN(STRMID('ABCDEF', 2, 3))", 3}, {L"STRLEN(STRMID('ABCDEF', 0, 0))", 6},
        {L"STRLEN(NUMTOSTR(3.14159, 2))", 4}, {L"STRLEN(NUMTOSTR(3.14159, -1))", 1},
        {L"STRCMP(STRMID('ABCDEF', 2, 3), 'BCD')", 0}, {L"STRCMP(UPPERSTR('abc'), 'ABC')", 0},
        {L"STRCMP(STRLEFT('ABCDEF', 2), 'AB')", 0}, {L"STRCMP(STRRIGHT('ABCDEF', 2), 'EF')", 0},
        {L"STRCMP(LTRIM('  A'), 'A')", 0}, {L"STRCMP(INDINOTE('NONE', 0), '无此指标。')", 0},
    };
    for (const auto& c : numbers) {
        auto r = evaluate(c.expression);
        EXPECT_FLOAT_EQ(r->last(), c.expected) << narrow(c.expression);
    }
}
