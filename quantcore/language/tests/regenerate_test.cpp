/*
 * Turns formulas back into source text and compares it with fixed expectations, then checks that
 * compiling the regenerated text yields the same code bytes as the first source. A last test
 * covers the translation of built-in names in both directions. The tests that regenerate source
 * call FormulaStore::install() before anything else.
 */
#include <gtest/gtest.h>

#include "compile_fixture.h"
#include "quantcore/language/fnc_parser.h"
#include "quantcore/store/ansi_text.h"

using namespace quantcore;
using namespace quantcore::testing;

namespace {

std::wstring regenerate(const std::wstring& source, int kind = 0) {
    std::unique_ptr<CFormula> f(new_formula_of_kind(kind));
    f->m_strSource = source;
    f->set_name(L"REGEN");
    // generate_source() returns narrow text, widened here to compare with the wide literals.
    return string2wstring(f->generate_source());
}

std::string narrow(const std::wstring& w) { return wstring2string(w); }

}  // namespace

TEST(Regenerate, Texts) {
    FormulaStore::install();
    // Parentheses come back only where the grouping needs them: (C-O)-H loses them because
    // subtraction groups from the left, while C-(O-H) keeps them. A negative right operand gains a
    // pair, as in CLOSE*(-5). FOR has no form of its own and returns as an assignment, a WHILE
    // loop and an explicit increment. The COLORRED attribute does not reappear.
    struct Case {
        const wchar_t* source;
        const wchar_t* text;
    } cases[] = {
        // Built-ins come back under their table names.
        {L"A:=C-O; B:MA(A,5),COLORRED;", L"A:=CLOSE-OPEN;\r\nB:MA(A,5);\r\n"},
        {L"X:(C-O)-H;", L"X:CLOSE-OPEN-HIGH;\r\n"},
        {L"X:C-(O-H);", L"X:CLOSE-(OPEN-HIGH);\r\n"},
        {L"X:-C;", L"X:-CLOSE;\r\n"},
        {L"X:-(C+O);", L"X:-(CLOSE+OPEN);\r\n"},
        {L"X:(C+O)*H>L AND C<O OR C=O;", L"X:(CLOSE+OPEN)*HIGH>LOW AND CLOSE<OPEN OR CLOSE=OPEN;\r\n"},
        {L"X:C*-5;", L"X:CLOSE*(-5);\r\n"},
        {L"X:5%;", L"X:5%;\r\n"},
        {L"VARIABLE: A=1, B=2; X:A+B;", L"VARIABLE:\r\n  A=1,\r\n  B=2;\r\nX:A+B;\r\n"},
        {L"INPUT: N(5,1,10,0.5); X:MA(C,N);", L"INPUT:\r\n  N(5, 1, 10, 0.5);\r\nX:MA(CLOSE,N);\r\n"},
        {L"REFLINE: 20,80; X:C;", L"REFLINE:20,80;\r\nX:CLOSE;\r\n"},
        {L"X:=0; IF X>1 THEN X:=2; ELSE X:=3; Y:X;", L"X:=0;\r\nIF X>1 THEN\r\nX:=2;\r\nELSE\r\nX:=3;\r\nY:X;\r\n"},
        {L"S:=0; FOR I=1 TO 3 DO S:=S+I; X:S;",
         L"S:=0;\r\nI:=1;\r\nWHILE I<=3 DO\r\nBEGIN\r\nS:=S+I;\r\nI:=I+1;\r\nEND;\r\nX:S;\r\n"},
        {L"X:\"MACD.DIF##WEEK\"(1,2,3)+\"600000$CLOSE\"+\"KDJ#MIN5\";",
         L"X:\"MACD.DIF##WEEK\"(1,2,3)+\"600000$CLOSE\"+\"KDJ#MIN5\";\r\n"},
        {L"X:DATA2.VOL+STRLEN('ab');", L"X:DATA2.VOL+STRLEN('ab');\r\n"},
        {L"X:=C; Y:SORT(X,1,0,1);", L"X:=CLOSE;\r\nY:SORT(X,1,0,1);\r\n"},
        {L"C>O; <%go()%>", L"CLOSE>OPEN;\r\n<%\r\ngo()\r\n%>\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(regenerate(c.source), c.text) << narrow(c.source);
}

// Regenerated source compiles back to the same code.
TEST(Regenerate, RoundTripsToTheSameCode) {
    FormulaStore::install();
    const wchar_t* sources[] = {
        L"INPUT: N(12,2,200), M(26.5); DIF:EMA(C,N)-EMA(C,M); DEA:EMA(DIF,9); (DIF-DEA)*2,COLORSTICK;",
        L"VARIABLE: A[3]=0, B='x'; A[1]:=5; X:A[1]+STRLEN(B);",
        L"I:=0; WHILE I<9 DO BEGIN I:=I+1; IF I>5 THEN BREAK; END; X:I;",
        L"X:IF(C>O,C-O,-(O-C))/2;",
        L"X:\"MACD.DIF#DAY\"(1,2,3)*2;",
    };
    for (const wchar_t* source : sources) {
        auto first = compile(source);
        // Both compilations must succeed first, or two failures with equally empty code could pass
        // as a match.
        ASSERT_EQ(first.error, 0) << narrow(source);
        std::wstring text = regenerate(source);
        auto second = compile(text);
        ASSERT_EQ(second.error, 0) << narrow(text);
        auto a = first.code(), b = second.code();
        // Equal sizes are asserted before memcmp(), which would otherwise read past the end of the
        // shorter code.
        ASSERT_EQ(a.size(), b.size()) << narrow(text) << " from " << narrow(source);
        // Compares whole records, so every byte of tagCODE has to be the same in both runs,
        // including any padding.
        EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(tagCODE)), 0) << narrow(text);
    }
}

TEST(Translate, BetweenEnglishAndChinese) {
    // Each row is translated both ways, so it may contain only names that survive the return trip.
    // Names inside strings and brace comments stay as they are, but a name after // is translated.
    struct Case {
        const wchar_t* english;
        const wchar_t* chinese;
    } cases[] = {
        {L"MA(CLOSE,5)", L"简单移动平均(收盘价,5)"},
        {L"X:MA(CLOSE,5.5){MA}+STRLEN('MA');", L"X:简单移动平均(收盘价,5.5){MA}+字符串长度('MA');"},
        {L"\"MACD.DIF\"+VOL", L"\"MACD.DIF\"+成交量"},
        {L"A1:=HIGH-LOW; // HIGH", L"A1:=最高价-最低价; // 最高价"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(translateFormula(c.english, true), c.chinese) << narrow(c.english);
        EXPECT_EQ(translateFormula(c.chinese, false), c.english) << narrow(c.english);
    }
    // One direction only: C and o are accepted as short and lower-case forms, but translating back
    // would give CLOSE and OPEN.
    EXPECT_EQ(translateFormula(L"C+o", true), L"收盘价+开盘价");
    EXPECT_EQ(translateFormula(L"", true), L"");
}
