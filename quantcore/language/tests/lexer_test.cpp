/*
 * Lexes short formula sources and compares the tokens, their values and the error codes with
 * literal expectations. Most tests go through lex(), which builds a formula of a given kind, hands
 * it to a CFncParser and pulls tokens until TOKEN_END. The peek and raw-mode tests drive the
 * parser by hand because they look at its state between calls. The source must be set and
 * new_code() called before SetSource(), and NextToken() must run before Token() is read.
 */
#include <memory>

#include <gtest/gtest.h>

#include "quantcore/language/compile_errors.h"
#include "quantcore/language/fnc_parser.h"
#include "quantcore/language/tokens.h"
#include "quantcore/store/formula.h"
#include "text/text.h"

using namespace quantcore;

namespace {

struct Tok {
    int token;
    float value;  // number value for numbers and attribute words, id for built-ins, else 0
};
// Exact float comparison is enough here: the expected values are whole numbers or 5.5, which a
// float holds exactly.
bool operator==(const Tok& a, const Tok& b) { return a.token == b.token && a.value == b.value; }
void PrintTo(const Tok& t, std::ostream* os) { *os << "{" << t.token << "," << t.value << "}"; }

struct Lexed {
    std::vector<Tok> tokens;
    int error;
};

Lexed lex(const std::wstring& source, int kind = 0) {
    // Declared before the parser, so the formula outlives the raw pointer that SetSource()
    // receives.
    std::unique_ptr<CFormula> f(new_formula_of_kind(kind));
    f->m_strSource = source;
    f->new_code();
    CFncParser p;
    p.SetSource(f.get());
    Lexed out;
    // The bound turns a lexer that never reaches TOKEN_END into a failed comparison instead of a
    // hang.
    for (int guard = 0; guard < 100; ++guard) {
        p.NextToken();
        int t = p.Token();
        if (t == TOKEN_END) break;
        float v = 0;
        // Which accessor holds the value depends on the token: COLORFF gives {656, 255} through
        // NumberValue(), CLOSE gives {688, 5} through AuxValue(). Anything else keeps 0.
        if (t == TOKEN_NUMBER || t == TOKEN_PERCENT || (t >= TOKEN_COLOR && t <= TOKEN_PXDN)) v = p.NumberValue();
        if (t == TOKEN_FUNCTION) v = static_cast<float>(p.AuxValue());
        if (t == TOKEN_STRING) v = static_cast<float>(p.StringNumber());
        out.tokens.push_back({t, v});
    }
    out.error = p.m_nError;
    return out;
}

}  // namespace

TEST(Lexer, TokenTable) {
    // Attribute numbers are clamped: LINETHICK12 gives 8, PRECISION9 gives 7, SHIFT300 gives 255
    // and PXUP200 gives 127. 5% is a single token, but 5.5% splits into the number 5.5 and a token
    // 67. Equal strings share a number, so 'ab' 'cd' 'ab' gives 0, 1, 0. Brace comments nest: if
    // the first closing brace ended the comment, b would show up as a token.
    struct Case {
        const wchar_t* source;
        std::vector<Tok> tokens;
    } cases[] = {
        {L"COLOR000000 COLORBLACK COLORFF COLORRED COLORXYZ", {{656, 1}, {656, 0x010000}, {656, 255}, {656, 255}, {656, 1}}},
        {L"LINETHICK0 LINETHICK12 LINETHICK LINETHICK3", {{657, -1}, {657, 8}, {657, -1}, {657, 3}}},
        {L"PRECISION9 SHIFTX SHIFT300 ALIGN5 PXUP200 PXDN3", {{663, 7}, {665, 0}, {665, 255}, {664, 5}, {666, 127}, {667, 3}}},
        {L"0x1F 5x1F 0XfF", {{65, 31}, {65, 31}, {65, 255}}},
        {L"10x5", {{65, 10}, {67, 0}}},
        {L"5% 5.5%", {{72, 5}, {65, 5.5f}, {67, 0}}},
        {L"'ab' 'cd' 'ab'", {{71, 0}, {71, 1}, {71, 0}}},
        {L"收盘价 O c 简单移动平均 IIF", {{688, 5}, {688, 2}, {688, 5}, {688, 23}, {688, 29}}},
        {L"STICK NOAXIS TFILTER AND OR DATA2", {{688, 674}, {684, 0}, {687, 0}, {45, 0}, {46, 0}, {864, 0}}},
        {L"MIN5 ENTERLONG IF THEN", {{67, 0}, {67, 0}, {688, 29}, {788, 0}}},
        {L"+ - * / = <> > >= < <= && || & |", {{31, 0}, {32, 0}, {33, 0}, {34, 0}, {39, 0}, {40, 0}, {41, 0},
                                              {42, 0}, {43, 0}, {44, 0}, {45, 0}, {46, 0}, {640, 0}, {640, 0}}},
        {L"( ) , ; := : \" . @ # $ ## [ ] ! ?", {{641, 0}, {642, 0}, {643, 0}, {644, 0}, {645, 0}, {646, 0}, {647, 0},
                                                {648, 0}, {649, 0}, {650, 0}, {651, 0}, {652, 0}, {653, 0}, {654, 0},
                                                {640, 0}, {640, 0}}},
        {L"C {a {nested} b} O // to the end\nH", {{688, 5}, {688, 2}, {688, 3}}},
        {L"C // no line feed", {{688, 5}}},
        {L"C <% x = 1\n %> O", {{688, 5}, {65281, 0}, {688, 2}}},
    };
    for (const auto& c : cases) {
        auto r = lex(c.source);
        // The label narrows each character by itself, so Chinese text is garbled in a failure
        // message; the comparison is not affected.
        EXPECT_EQ(r.tokens, c.tokens) << std::string(c.source, c.source + wcslen(c.source));
        EXPECT_EQ(r.error, 0);
    }
}

// The limit is 16 characters, not bytes: 16 Chinese characters pass although they fill 32 GBK
// bytes, and the 17th fails.
TEST(Lexer, WordLengthCountsCharacters) {
    EXPECT_EQ(lex(L"ABCDEFGHIJKLMNOP").error, 0);
    EXPECT_EQ(lex(L"ABCDEFGHIJKLMNOPQ").error, ERR_WORD_TOO_LONG);
    EXPECT_EQ(lex(L"甲乙丙丁戊己庚辛").error, 0);
    EXPECT_EQ(lex(L"甲乙丙丁戊己庚辛壬癸子丑寅卯辰巳").error, 0);
    EXPECT_EQ(lex(L"甲乙丙丁戊己庚辛壬癸子丑寅卯辰巳午").error, ERR_WORD_TOO_LONG);
}

// A decimal point needs a digit after it. At most 38 digits are accepted on both sides of the
// point together: 20 + 18 passes, 20 + 19 fails, and the point itself does not count.
TEST(Lexer, NumberErrors) {
    EXPECT_EQ(lex(L"1.").error, ERR_NUMBER);
    EXPECT_EQ(lex(L"1.x").error, ERR_NUMBER);
    EXPECT_EQ(lex(std::wstring(38, L'9')).error, 0);
    EXPECT_EQ(lex(std::wstring(39, L'9')).error, ERR_NUMBER);
    EXPECT_EQ(lex(L"12345678901234567890.123456789012345678").error, 0);
    EXPECT_EQ(lex(L"12345678901234567890.1234567890123456789").error, ERR_NUMBER);
}

TEST(Lexer, BraceAsTrailByteOpensNoComment) {
    // 0x81 0x7B is one GBK character whose second byte is '{'.
    std::wstring ch = plat::text::fromGbk("\x81\x7B");
    ASSERT_EQ(ch.size(), 1u);
    // If the trail byte opened a comment, the C behind it would be swallowed and only one token
    // would remain.
    auto r = lex(L"A" + ch + L" C");
    ASSERT_EQ(r.tokens.size(), 2u);
    EXPECT_EQ(r.tokens[0].token, TOKEN_VARIABLE);
    EXPECT_EQ(r.tokens[1], (Tok{688, 5}));
}

// The second argument is the formula kind: kind 0 accepts drawing words, kinds 2 and 3 report
// ERR_DRAWING_KIND.
TEST(Lexer, DrawingFunctionsOnlyInIndicators) {
    EXPECT_EQ(lex(L"DRAWTEXT", 0).error, 0);
    EXPECT_EQ(lex(L"DRAWTEXT", 2).error, ERR_DRAWING_KIND);
    EXPECT_EQ(lex(L"PLAYSOUND", 3).error, ERR_DRAWING_KIND);
}

TEST(Lexer, PeekRestoresTheToken) {
    std::unique_ptr<CFormula> f(new_formula_of_kind(0));
    f->m_strSource = L"X := 5";
    f->new_code();
    CFncParser p;
    p.SetSource(f.get());
    p.NextToken();
    // Peeking must leave both Token() and Word() on X, and the following NextToken() must still
    // deliver the assignment that was peeked.
    EXPECT_EQ(p.PeekToken(), TOKEN_ASSIGN);
    EXPECT_EQ(p.Token(), TOKEN_VARIABLE);
    EXPECT_EQ(p.Word(), "X");
    p.NextToken();
    EXPECT_EQ(p.Token(), TOKEN_ASSIGN);
}

TEST(Lexer, RawModeKeepsPlainWords) {
    std::unique_ptr<CFormula> f(new_formula_of_kind(0));
    f->m_strSource = L"MIN5 600000 CLOSE macd";
    f->new_code();
    CFncParser p;
    p.SetSource(f.get());
    p.SetRawMode(true);
    // Raw mode classifies words differently: MIN5 gives 708 here but 67 in the token table, and
    // 600000 comes back as a plain word, with the same token as macd, rather than as a number.
    int expected[] = {708, 689, 723, 689};
    for (int t : expected) {
        p.NextToken();
        EXPECT_EQ(p.Token(), t);
    }
    EXPECT_EQ(p.Word(), "MACD");
}
