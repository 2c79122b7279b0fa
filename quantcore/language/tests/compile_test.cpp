/*
 * Compiles short sources and compares the resulting record, code items or error with exact
 * expectations. The fixture's compile call makes a fresh record named TEST unless told otherwise,
 * and the formula store supplies the few formulas that quoted references can name. Later tests
 * work directly on a record or a CParser, to check symbol numbering and the code preparation done
 * before a run.
 */
#include <gtest/gtest.h>

#include "compile_fixture.h"
#include "quantcore/language/compile_errors.h"
#include "quantcore/language/data_array.h"
#include "quantcore/language/symtab.h"

using namespace quantcore;
using namespace quantcore::testing;

namespace {

class CompileTest : public ::testing::Test {
protected:
    // Runs before each test; the store is a function-local static, so it is built once and later
    // calls just set the same lookup again.
    void SetUp() override { FormulaStore::install(); }
};

std::wstring repeat(const std::wstring& s, int n) {
    std::wstring out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// One source with the record kind to compile it as, since some errors depend on the kind, and the
// error expected.
struct ErrorCase {
    const wchar_t* source;
    int kind;
    int error;
};

}  // namespace

// One row per error the compiler raises, with the construct that raises it.
TEST_F(CompileTest, ErrorTable) {
    // Some rows lean on the fixture. TEST.A refers to itself because compile names the record
    // TEST, and NOPE is absent from the store. MA(C,5,1) reports a parenthesis error rather than a
    // count error, since a closing one is expected after the second argument.
    const ErrorCase cases[] = {
        {L"", 0, 0 + ERR_NO_OUTPUT},
        {L"A:=1;", 0, ERR_NO_OUTPUT},
        {L"IF C>O THEN X:=1;", 0, ERR_SYNTAX},
        {L"C > O > H;", 0, ERR_SYNTAX},
        {L"BREAK;", 0, ERR_SYNTAX},
        {L"REPEAT X:=1;", 0, ERR_SYNTAX},
        {L"X: C ! O;", 0, ERR_SYNTAX},
        {L"INPUT N(5); X:C;", 0, ERR_SYNTAX},
        {L"\"MACD.HIGH\";", 0, ERR_SYNTAX},
        {L"X:\"MACD;\";", 0, ERR_SYNTAX},
        {L"A:=C X:=O;", 0, ERR_MISSING_SEMICOLON},
        {L"MA(C,5,1);", 0, ERR_PARENTHESIS},
        {L"(C+O;", 0, ERR_PARENTHESIS},
        {L"\"MACD.DIF;", 0, ERR_QUOTE},
        {L"MA(5,10);", 0, ERR_KIND},
        {L"X: 'a' + 1;", 0, ERR_KIND},
        {L"X: C AND 'a';", 0, ERR_KIND},
        {L"X: IF(C>O,'a',1);", 0, ERR_KIND},
        {L"X: 1.;", 0, ERR_NUMBER},
        {L"X: 123456789012345678901234567890123456789;", 0, ERR_NUMBER},
        {L"MA;", 0, ERR_ARG_COUNT},
        {L"MA(C);", 0, ERR_ARG_COUNT},
        {L"MA:=1;", 0, ERR_RESERVED_TARGET},
        {L"ABCDEFGHIJKLMNOPQ:=1;", 0, ERR_WORD_TOO_LONG},
        {L"A: B + 1; B := 2;", 0, ERR_UNDEFINED},
        {L"X:C; X:O;", 0, ERR_DUPLICATE_OUTPUT},
        {L"X: \"MACD.DIF#MIN2\";", 0, ERR_PERIOD},
        {L"X: \"NOPE.DIF\";", 0, ERR_NO_SUCH_FORMULA},
        {L"X: \"NOPE#WEEK\";", 0, ERR_NO_SUCH_FORMULA},
        {L"INPUT: N(5,10,20); X:C;", 0, ERR_DEFAULT_RANGE},
        {L"INPUT: N(5,0,4); X:C;", 0, ERR_DEFAULT_RANGE},
        {L"INPUT: N(5,0,10,0); X:C;", 0, ERR_STEP},
        {L"X:C; Y:O;", 1, ERR_EXPLORATION_OUTPUTS},
        {L"X: C;", 2, ERR_TRADE_OUTPUT},
        {L"C>O;", 2, ERR_TRADE_OUTPUT},
        {L"X: \"600000$FOO\";", 0, ERR_DATA_NAME},
        {L"DRAWTEXT(C>O,L,'up');", 1, ERR_DRAWING_KIND},
        {L"X: 'abc';", 0, ERR_OUTPUT_KIND},
        {L"INPUT: N(1,0,10,1,5); X:C;", 0, ERR_PARAM_VALUES},
        {L"VARIABLE: A[3]=0; A[1]:=C; X:C;", 0, ERR_ELEMENT_VALUE},
        {L"X[1];", 0, ERR_SUBSCRIPT},
        {L"X: SORT(C,1,1,1);", 0, ERR_FIRST_ARG_VARIABLE},
        {L"X: \"TEST.A\";", 0, ERR_SELF_REFERENCE},
    };
    for (const auto& c : cases) {
        auto r = compile(c.source, c.kind);
        // Copying wide characters one by one into a narrow string works here because the sources
        // in the table are plain ASCII.
        EXPECT_EQ(r.error, c.error) << std::string(c.source, c.source + wcslen(c.source));
    }
}

TEST_F(CompileTest, LongStringAndTooManyStrings) {
    // A literal may hold 1000 characters; the next one is refused.
    EXPECT_EQ(compile(L"X: STRLEN('" + std::wstring(1001, L'a') + L"');").error, ERR_STRING_TOO_LONG);
    EXPECT_EQ(compile(L"X: STRLEN('" + std::wstring(1000, L'a') + L"');").error, 0);
    // Literals in a REFLINE section are collected without code items, so the
    // string numbers can pass 65535 there.
    std::wstring source = L"REFLINE: ";
    // These literals take the numbers 0 to 65535, and each is different, so sharing equal strings
    // could not lower the count. That leaves 65536 for 'last', one past what 16 bits hold.
    for (int i = 0; i <= 65535; ++i) source += L"'" + std::to_wstring(i) + L"',";
    source += L"1; X: STRLEN('last');";
    EXPECT_EQ(compile(source).error, ERR_TOO_MANY_STRINGS);
}

TEST_F(CompileTest, LimitsOfTheStoredForm) {
    // More code than a stored formula can restore.
    EXPECT_EQ(compile(L"X: 1" + repeat(L"+1", 32000) + L";").error, ERR_NOT_STORABLE);
    // Each +1 adds two items, a number and an addition, so this source comes to about 62000 items
    // and still fits.
    EXPECT_EQ(compile(L"X: 1" + repeat(L"+1", 31000) + L";").error, 0);
    // A seventeenth parameter.
    std::wstring params = L"INPUT: ";
    // Builds P0(1) to P16(1), with a semicolon instead of a comma after the last.
    for (int i = 0; i < 17; ++i) params += L"P" + std::to_wstring(i) + L"(1)" + (i < 16 ? L"," : L";");
    EXPECT_EQ(compile(params + L"X:C;").error, ERR_TOO_MANY_PARAMS);
    // A reference whose number does not fit item 70's byte.
    EXPECT_EQ(compile(L"X: 0" + repeat(L"+\"KDJ#DAY\"", 256) + L";").error, 0);
    // The 256 references above take the numbers 0 to 255; the 257th would need 256.
    EXPECT_EQ(compile(L"X: 0" + repeat(L"+\"KDJ#DAY\"", 257) + L";").error, ERR_NOT_STORABLE);
    // Nesting deeper than the parser recurses.
    EXPECT_EQ(compile(L"X: " + repeat(L"(", 5000) + L"1" + repeat(L")", 5000) + L";").error, ERR_NOT_STORABLE);
    // The depth limit is reached before the missing END words could matter, so the error is the
    // same as for the parentheses.
    EXPECT_EQ(compile(repeat(L"BEGIN ", 5000)).error, ERR_NOT_STORABLE);
}

TEST_F(CompileTest, ErrorPositionsCountGbkBytes) {
    // Lines count from 0. The first line is five characters and a line break, so the second starts
    // at 6, and its six characters put the stop at 12, just past the semicolon.
    auto r = compile(L"X:=1;\nY:=ZZ;\nZ:C;");
    EXPECT_EQ(r.error, ERR_UNDEFINED);
    EXPECT_EQ(r.line, 1);
    EXPECT_EQ(r.lineStart, 6);
    EXPECT_EQ(r.stop, 12);
    // A Chinese character takes two bytes.
    r = compile(L"收盘:=C;\n甲:ZZ;");
    EXPECT_EQ(r.error, ERR_UNDEFINED);
    // The first line is two characters of two bytes, then four ASCII characters and the line
    // break: 4 + 4 + 1 = 9. Counted in characters it would be 7.
    EXPECT_EQ(r.lineStart, 9);
    EXPECT_EQ(r.stop, 15);
    r = compile(L"");
    EXPECT_EQ(r.error, ERR_NO_OUTPUT);
    // A sum of 0 stands for three zeros here, as an empty source has no place to report.
    EXPECT_EQ(r.lineStart + r.stop + r.line, 0);
    EXPECT_TRUE(r.code().empty());
}

TEST_F(CompileTest, FailedStatementLeavesRecordCleared) {
    // Y:C is valid by itself, but the error in the first statement must leave no output or
    // variable behind, so a caller cannot run a half-filled record.
    auto r = compile(L"X:ZZ; Y:C;");
    EXPECT_EQ(r.error, ERR_UNDEFINED);
    EXPECT_TRUE(r.formula->m_vecOutput.empty());
    EXPECT_EQ(r.formula->m_pdwVarIndex, nullptr);
    EXPECT_EQ(r.formula->m_nCodeSize, 0);
    EXPECT_TRUE(r.formula->m_strVarNames.empty());
}

TEST_F(CompileTest, NumberLiteralsBeyondTheIntRangeBeforeAttributes) {
    // The number before a comma is in hand while the attributes are read; a
    // literal no int can hold must neither upset them nor fail the line.
    struct Case {
        const wchar_t* source;
        // Red is in the low byte, so COLORRED is 0x0000FF and COLORBLUE 0xFF0000. A 0 here means
        // the source gives no colour and the check is skipped.
        int32_t colour;
        // Twice the LINETHICK number, as m_nOffset stores it: LINETHICK3 gives 6, and 0 means it
        // was not given.
        int8_t thick;
    } cases[] = {
        {L"X:123456789012,COLORRED;", 0x0000FF, 0},
        {L"X:-123456789012,COLORGREEN,LINETHICK3;", 0x00FF00, 6},
        {L"X:999999999999999999999999999999999999,COLORBLUE;", 0xFF0000, 0},
        {L"X:C*123456789012,LINETHICK2;", 0, 4},
    };
    for (const auto& c : cases) {
        auto r = compile(c.source);
        ASSERT_EQ(r.error, 0) << r.error;
        // This has to stop the test when it fails, because the lines below read output 0.
        ASSERT_EQ(r.formula->m_vecOutput.size(), 1u);
        if (c.colour) {
            EXPECT_EQ(r.formula->m_vecOutput[0]->m_nColor, c.colour);
        }
        EXPECT_EQ(r.formula->m_vecOutput[0]->m_nOffset, c.thick);
    }
}

TEST_F(CompileTest, RecordFilledOnSuccess) {
    // The source holds each form of statement: := makes a plain variable, a colon a named output,
    // and a bare expression an unnamed output. A is used by B, so the variable must resolve before
    // the output is compiled.
    auto r = compile(L"A:=C-O; B:MA(A,5),COLORRED,LINETHICK2; C>O,NOAXIS,PRECISION2; T:=ADVANCE+BIDPRICE(1);");
    ASSERT_EQ(r.error, 0);
    CFormula& f = *r.formula;
    ASSERT_EQ(f.m_vecOutput.size(), 2u);
    EXPECT_EQ(f.m_vecOutput[0]->m_strName, L"B");
    EXPECT_EQ(f.m_vecOutput[0]->m_nColor, 0x0000FF);
    EXPECT_EQ(f.m_vecOutput[0]->m_nOffset, 4);
    EXPECT_EQ(f.m_vecOutput[1]->m_strName, L"");
    EXPECT_EQ(f.m_vecOutput[1]->m_bNoAxis, 1);
    EXPECT_EQ(f.m_vecOutput[1]->m_nPrecision, 3);
    // A, B, the unnamed line, T: outputs count up, other variables carry bit 16.
    ASSERT_EQ(f.m_nVarIndexCount, 4);
    EXPECT_EQ(f.m_pdwVarIndex[0], 0x10000u);
    EXPECT_EQ(f.m_pdwVarIndex[1], 0u);
    EXPECT_EQ(f.m_pdwVarIndex[2], 1u);
    EXPECT_EQ(f.m_pdwVarIndex[3], 0x10001u);
    EXPECT_EQ(f.m_strVarNames, L"\uFFFFA\uFFFFT\uFFFF");
    EXPECT_EQ(f.m_wUseFlags, 0x60);
    EXPECT_GT(f.m_nCodeSize, 4);
    EXPECT_EQ(f.m_nLabelCount, 0);
    // The stored code decodes to the live code.
    std::vector<tagCODE> restored(kCodeCapacity);
    // The buffer is sized for the largest code because DecodeCode is given no length. The count is
    // asserted first, so the byte comparison covers items that were really decoded.
    ASSERT_EQ(f.DecodeCode(restored.data()), f.m_nCodeCount);
    EXPECT_EQ(std::memcmp(restored.data(), f.m_pCode.get(), f.m_nCodeCount * sizeof(tagCODE)), 0);
}

TEST_F(CompileTest, CompilingTwiceGivesTheSameItems) {
    std::unique_ptr<CFormula> f(new_formula_of_kind(0));
    f->m_strSource = L"INPUT: N(5,1,50); M:=N*2; X:MA(C,N)+M;";
    int a, b, c;
    ASSERT_EQ(complieFormula(f.get(), a, b, c), 0);
    // The items are copied because the second compile replaces the record's own.
    std::vector<tagCODE> first(f->m_pCode.get(), f->m_pCode.get() + f->m_nCodeCount);
    ASSERT_EQ(complieFormula(f.get(), a, b, c), 0);
    // On the second run the record already has N from the first. Declaring it again must reuse
    // that parameter, or the count would be 2 and the variables' numbers would shift.
    EXPECT_EQ(f->m_wParamCount, 1);
    ASSERT_EQ(f->m_nCodeCount, static_cast<int>(first.size()));
    EXPECT_EQ(std::memcmp(first.data(), f->m_pCode.get(), first.size() * sizeof(tagCODE)), 0);
    EXPECT_EQ(f->m_param[0].fMin, 1);
    EXPECT_EQ(f->m_param[0].fMax, 50);
}

TEST_F(CompileTest, InputDefaults) {
    struct Case {
        const wchar_t* source;
        float def, min, max, step;
    } cases[] = {
        {L"INPUT: N(5); X:C;", 5, 0, 100, 1},
        {L"INPUT: N(200); X:C;", 200, 0, 200, 1},
        {L"INPUT: N(-3); X:C;", -3, -3, 100, 1},
        {L"INPUT: N(5,1,10,0.5); X:C;", 5, 1, 10, 0.5f},
    };
    // A range that is not given is 0 to 100 with step 1, widened to take in the default: 200
    // raises the maximum to 200 and -3 lowers the minimum to -3.
    for (const auto& c : cases) {
        auto r = compile(c.source);
        ASSERT_EQ(r.error, 0);
        const tagPARAM& p = r.formula->m_param[0];
        EXPECT_EQ(p.fDefault, c.def);
        EXPECT_EQ(p.fMin, c.min);
        EXPECT_EQ(p.fMax, c.max);
        EXPECT_EQ(p.fStep, c.step);
        EXPECT_EQ(r.formula->m_fParamValue[0], c.def);
    }
    // ErrorTable expects ERR_STEP for this same source; the record still receives the smallest
    // step, 0.0001.
    auto r = compile(L"INPUT: N(5,0,10,0); X:C;");
    EXPECT_EQ(r.formula->m_param[0].fStep, 0.0001f);
}

TEST_F(CompileTest, ExistingParametersAreTheFirstSymbols) {
    std::unique_ptr<CFormula> f(new_formula_of_kind(0));
    // The parameters are set on the record and the source has no INPUT, so the compiler must take
    // them from there.
    f->m_wParamCount = 2;
    f->m_strParamName[0] = L"N";
    f->m_strParamName[1] = L"M";
    f->m_strSource = L"X: MA(C,N)+M;";
    int a, b, c;
    ASSERT_EQ(complieFormula(f.get(), a, b, c), 0);
    const tagCODE* code = f->m_pCode.get();
    // The items run C, N, MA, M, so the two parameters sit at 1 and 3.
    EXPECT_EQ(code[1].nOpr, OP_PARAM);
    EXPECT_EQ(code[1].Index(), 0);
    EXPECT_EQ(code[3].nOpr, OP_PARAM);
    EXPECT_EQ(code[3].Index(), 1);
    // X alone is counted, as parameters have no entry in the variable index.
    EXPECT_EQ(f->m_nVarIndexCount, 1);
}

// A is symbol 0 when its assignment is compiled. Declaring N puts the parameter in front, so items
// already emitted for A have to be renumbered to 1, or they would point at N.
TEST_F(CompileTest, ParameterDeclaredAfterVariablesKeepsTheirNumbers) {
    auto r = compile(L"A:=C; INPUT: N(5); X: A+N;");
    ASSERT_EQ(r.error, 0);
    auto code = r.code();
    // A:=C stores into A, which is now symbol 1 after the parameter N.
    EXPECT_EQ(code[1].nOpr, OP_ASSIGN);
    EXPECT_EQ(code[1].Index(), 1);
    EXPECT_EQ(code[2].nOpr, OP_VAR);
    EXPECT_EQ(code[2].Index(), 1);
    EXPECT_EQ(code[3].nOpr, OP_PARAM);
    EXPECT_EQ(code[3].Index(), 0);
}

namespace {
// A code item reduced to its operation and raw value, so expected code can be written as plain
// pairs.
struct Item {
    int32_t opr;
    uint32_t value;
};
std::vector<Item> items(const Compiled& r) {
    std::vector<Item> out;
    for (const auto& c : r.code()) out.push_back({c.nOpr, c.dwValue});
    return out;
}
// Gives the float's bits as a code item holds them, so number items can be compared as integers.
uint32_t f32(float f) {
    tagCODE c{};
    c.SetFloat(f);
    return c.dwValue;
}
// This and PrintTo must stay in Item's own namespace, where the vector comparison and gtest find
// them through argument-dependent lookup.
bool operator==(const Item& a, const Item& b) { return a.opr == b.opr && a.value == b.value; }
void PrintTo(const Item& i, std::ostream* os) { *os << "{" << i.opr << "," << i.value << "}"; }
}  // namespace

TEST_F(CompileTest, EmittedCode) {
    struct Case {
        const wchar_t* source;
        std::vector<Item> expected;
    } cases[] = {
        // A*-B: the negation of B as 0 - B; A*-5 as the constant -5.
        {L"X:C*-O;", {{5, 0}, {65, f32(0)}, {2, 0}, {32, 0}, {33, 0}, {68, 0}}},
        {L"X:C*-5;", {{5, 0}, {65, f32(-5)}, {33, 0}, {68, 0}}},
        {L"-C;", {{65, f32(0)}, {5, 0}, {32, 0}, {68, 0}}},
        {L"X:5%;", {{72, f32(5)}, {68, 0}}},
        {L"IF(C>O,1,0);", {{5, 0}, {2, 0}, {41, 0}, {65, f32(1)}, {65, f32(0)}, {29, 0}, {68, 0}}},
        {L"X:DATA3.CLOSE;", {{864, packBytes(1, 3, 0, 0)}, {68, 0}}},
        {L"X:\"MACD.DIF\";", {{70, packBytes(0, 0, 0, 0)}, {68, 0}}},
        {L"X:\"MACD.DIF##WEEK\"(1,2,3);",
         {{65, f32(1)}, {65, f32(2)}, {65, f32(3)}, {70, packBytes(0, kPeriodWeek, 3, 1)}, {68, 0}}},
        {L"X:\"600000$CLOSE\";", {{70, packBytes(0, 0, 0, 64) | (3u << 8)}, {68, 0}}},
        {L"X:\"KDJ#MIN5\"+\"MYLIB@FUNC\"(C);",
         {{70, packBytes(0, kPeriodMin5, 0, 0)}, {5, 0}, {70, packBytes(1, 0, 1, 128)}, {31, 0}, {68, 0}}},
        {L"X:\"EXPLORER.PICK\";", {{70, packBytes(0, 0, 0, 2)}, {68, 0}}},
        {L"X:=0; IF X>1 THEN X:=2; Y:X;",
         {{65, f32(0)}, {68, packIndex(0, 1)}, {67, 0}, {65, f32(1)}, {41, 0}, {784, 0}, {768, 9},
          {65, f32(2)}, {68, packIndex(0, 1)}, {67, 0}, {68, 1}}},
        {L"X:=0; IF X>1 THEN X:=2; ELSE X:=3; Y:X;",
         {{65, f32(0)}, {68, packIndex(0, 1)}, {67, 0}, {65, f32(1)}, {41, 0}, {784, 0}, {768, 11},
          {65, f32(2)}, {68, packIndex(0, 1)}, {789, 0}, {769, 13}, {65, f32(3)}, {68, packIndex(0, 1)},
          {67, 0}, {68, 1}}},
        {L"S:=0; FOR I=1 TO 3 DO S:=S+I; X:S;",
         {{65, f32(0)}, {68, packIndex(0, 1)}, {65, f32(1)}, {68, packIndex(1, 1)}, {67, 1}, {65, f32(3)},
          {44, 0}, {794, 0}, {768, 17}, {786, 0}, {67, 0}, {67, 1}, {31, 0}, {68, packIndex(0, 1)},
          {773, 1}, {787, 0}, {769, 4}, {67, 0}, {68, 2}}},
        {L"I:=0; WHILE I<9 DO BEGIN I:=I+1; IF I>5 THEN BREAK; END; X:I;",
         {{65, f32(0)}, {68, packIndex(0, 1)}, {67, 0}, {65, f32(9)}, {43, 0}, {794, 0}, {768, 21}, {786, 0},
          {67, 0}, {65, f32(1)}, {31, 0}, {68, packIndex(0, 1)}, {67, 0}, {65, f32(5)}, {41, 0}, {784, 0},
          {768, 19}, {797, 0}, {769, 21}, {787, 0}, {769, 2}, {67, 0}, {68, 1}}},
        {L"VARIABLE: A[3]='x', B=1; X:B+STRLEN(A[1]);",
         {{819, 0}, {65, f32(3)}, {848, packIndex(0, 0, 1)}, {71, 0}, {849, packIndex(0, 1)}, {65, f32(1)},
          {68, packIndex(1, 1)}, {820, 0}, {67, 1}, {65, f32(1)}, {67, packIndex(0, 1)}, {45318, 0}, {31, 0},
          {68, 2}}},
        {L"X:=C; X[2];", {{5, 0}, {68, packIndex(0, 1)}, {65, f32(2)}, {67, packIndex(0, 1, 1)}, {68, 1}}},
        {L"X:=C; Y:X[2]+1;", {{5, 0}, {68, packIndex(0, 1)}, {65, f32(2)}, {67, packIndex(0, 1)}, {65, f32(1)},
                              {31, 0}, {68, 1}}},
        {L"X:=C; X[1]+2;", {{5, 0}, {68, packIndex(0, 1)}, {65, f32(1)}, {67, packIndex(0, 1)}, {65, f32(2)},
                            {31, 0}, {68, 1}}},
        {L"X:=C; Y:SORT(X,1,0,1);",
         {{5, 0}, {68, packIndex(0, 1)}, {65, f32(0)}, {65, f32(1)}, {65, f32(0)}, {65, f32(1)}, {65289, 0},
          {68, 1}}},
        {L"X:C; <%print(1)%> EXIT;", {{5, 0}, {68, 0}, {65281, 0}, {770, 0}}},
    };
    for (const auto& c : cases) {
        auto r = compile(c.source);
        EXPECT_EQ(r.error, 0) << std::string(c.source, c.source + wcslen(c.source));
        // The whole sequence is compared, so an extra marker or a shifted jump target fails the
        // case.
        EXPECT_EQ(items(r), c.expected) << std::string(c.source, c.source + wcslen(c.source));
    }
}

TEST_F(CompileTest, BreakLeavesTheInnermostLoop) {
    auto r = compile(L"I:=0; WHILE I<3 DO BEGIN WHILE I<2 DO BREAK; BREAK; END; X:I;");
    ASSERT_EQ(r.error, 0);
    auto code = r.code();
    std::vector<uint32_t> breaks;
    // The jump that carries the target is the item after OP_BREAK, which is why the loop stops one
    // short of the end.
    for (size_t i = 0; i + 1 < code.size(); ++i)
        if (code[i].nOpr == OP_BREAK) breaks.push_back(code[i + 1].dwValue);
    ASSERT_EQ(breaks.size(), 2u);
    // The inner BREAK comes first in the code and must land inside the outer loop, so its target
    // lies before the outer one's.
    EXPECT_LT(breaks[0], breaks[1]);
}

TEST_F(CompileTest, FormulaKinds) {
    auto r = compile(L"ENTERLONG: CROSS(C, MA(C,5)); EXITLONG: CROSS(MA(C,5), C),TFILTER;", 2);
    ASSERT_EQ(r.error, 0);
    EXPECT_EQ(r.formula->m_vecOutput.size(), 2u);
    r = compile(L"X:C>O;", 3);
    ASSERT_EQ(r.error, 0);
    // No colour is given in the source; 255 comes from compiling as kind 3.
    EXPECT_EQ(r.formula->m_vecOutput[0]->m_nColor, 255);
    r = compile(L"REFLINE: 20, -80; X:C;", 0);
    ASSERT_EQ(r.error, 0);
    // The axis lines belong to CIndicator, and this unchecked cast relies on kind 0 making one.
    // The minus sign must be kept.
    EXPECT_EQ(static_cast<CIndicator&>(*r.formula).m_arrAxisLine, (std::vector<float>{20, -80}));
    r = compile(L"REFLINE: 20, 80; X:C;", 1);
    EXPECT_EQ(r.error, 0);
    r = compile(L"X:C,STICK,COLOR00FF00,SHIFT3,PXDN4,ALIGN2;", 0);
    ASSERT_EQ(r.error, 0);
    const auto& line = *r.formula->m_vecOutput[0];
    // ALIGN2 is stored as -2 and replaces the style STICK had set; in the same way PXDN4 is stored
    // below as -4.
    EXPECT_EQ(line.m_nStyle, -2);
    EXPECT_EQ(line.m_nColor, 0x00FF00);
    EXPECT_EQ(line.m_nShift, 3);
    EXPECT_EQ(line.m_nOffset, -4);
}

// IF opens a statement when a THEN belongs to it and is otherwise a function call. The second
// source has a THEN further on, but it belongs to the later IF, so the first remains an unnamed
// output beside Y.
TEST_F(CompileTest, IfWordChoosesStatementOrFunction) {
    EXPECT_EQ(compile(L"X:=0; IF 1 THEN X:=1; Y:X;").error, 0);
    // A standalone IF between the function and the THEN keeps the first a function.
    auto r = compile(L"IF(C>O,1,0); X:=0; IF X THEN X:=1; Y:X;");
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(r.formula->m_vecOutput.size(), 2u);
}

TEST(CompileErrors, Texts) {
    EXPECT_EQ(get_ErrorByErrCode(0), L"没有错误");
    EXPECT_EQ(get_ErrorByErrCode(1), L"名称为空或已存在");
    EXPECT_EQ(get_ErrorByErrCode(2), L"必须至少有一个公式输出表达式");
    EXPECT_EQ(get_ErrorByErrCode(31), L"参数缺省值超出范围");
    EXPECT_EQ(get_ErrorByErrCode(32), L"测试步长过小");
    EXPECT_EQ(get_ErrorByErrCode(52), L"被引用公式不存在该输出变量");
    // A code past the last text or below 0 gives an empty string instead of reading outside the
    // texts.
    EXPECT_EQ(get_ErrorByErrCode(53), L"");
    EXPECT_EQ(get_ErrorByErrCode(-1), L"");
}

TEST_F(CompileTest, SymbolSearchKeepsParametersApart) {
    CParser parser;
    std::unique_ptr<CFormula> f(new_formula_of_kind(0));
    f->m_wParamCount = 1;
    f->m_strParamName[0] = L"N";
    parser.m_pFormula = f.get();
    // The record must be set first, since LoadParams takes the names and their count from it. N
    // becomes symbol 0.
    parser.LoadParams();
    // A variable may share a parameter's name. It gets number 1, and the kind of search decides
    // which of the two is found; a search of everything meets the parameter first.
    int variable = parser.AddSymbol(L"N", 0);
    int unnamed = parser.AddSymbol(L"", 1);
    EXPECT_EQ(parser.FindSymbol(L"N", CParser::kSearchParams), 0);
    EXPECT_EQ(parser.FindSymbol(L"N", CParser::kSearchVariables), variable);
    EXPECT_EQ(parser.FindSymbol(L"N", CParser::kSearchAll), 0);
    EXPECT_EQ(parser.FindSymbol(L"", CParser::kSearchVariables), unnamed);
    EXPECT_EQ(parser.FindSymbol(L"M", CParser::kSearchAll), -1);
    // Three symbols exist so far, so asking for number 5 adds default nodes 3, 4 and 5, which
    // makes six.
    EXPECT_EQ(parser.GetNode(5)->m_nKind, kKindNumber);
    EXPECT_EQ(parser.SymbolCount(), 6);
}

// Records of an older compiler keep label numbers in their jumps; the code
// preparation before a run turns them into code indexes once.
TEST_F(CompileTest, PrepareCodeResolvesOldLabelPlaces) {
    auto r = compile(L"X:=0; IF X>1 THEN X:=2; Y:X;");
    ASSERT_EQ(r.error, 0);
    CFormula& f = *r.formula;
    std::vector<tagCODE> resolved = r.code();
    // The source has a single IF, so one conditional jump is found; its resolved target is the
    // value the steps below must restore.
    int jump = -1;
    for (size_t i = 0; i < resolved.size(); ++i)
        if (resolved[i].nOpr == OP_JUMP_FALSE) jump = static_cast<int>(i);
    ASSERT_GE(jump, 0);

    CParser parser;
    parser.m_pFormula = &f;
    f.clean_code();
    parser.PrepareCode();  // no label places: only the live code comes back
    ASSERT_EQ(f.m_nCodeCount, static_cast<int>(resolved.size()));
    EXPECT_EQ(f.m_pCode[jump].dwValue, resolved[jump].dwValue);

    // Recreates the older form: the jump holds label 1, and the second entry of the places gives
    // that label's index.
    f.m_pCode[jump].dwValue = 1;  // label number 1
    f.m_nLabelCount = 2;
    f.m_piLabelPlace.reset(new int32_t[2]{0, static_cast<int32_t>(resolved[jump].dwValue)});
    // The altered items must be stored before the live ones are dropped, otherwise PrepareCode
    // would start again from the resolved code.
    f.save_code();
    f.clean_code();
    parser.PrepareCode();
    EXPECT_EQ(f.m_nLabelCount, 0);
    EXPECT_EQ(f.m_pCode[jump].dwValue, resolved[jump].dwValue);
    // Dropping the live code once more shows that the stored form was rewritten, not just the
    // items in memory.
    f.clean_code();
    f.generate_code();  // stored again with code indexes
    EXPECT_EQ(f.m_pCode[jump].dwValue, resolved[jump].dwValue);
}

TEST_F(CompileTest, VariableNamesListedOnce) {
    auto r = compile(L"X:=1; X:=2; FOR I=1 TO 2 DO X:=X+I; Y:X;");
    ASSERT_EQ(r.error, 0);
    // X is assigned three times and listed once, followed by the loop variable I; Y is an output
    // and stays out of the list.
    EXPECT_EQ(r.formula->m_strVarNames, L"\uFFFFX\uFFFFI\uFFFF");
    EXPECT_EQ(r.formula->GetVarName(1), L"X");
    r = compile(L"VARIABLE: A=1, B='s'; X:A;");
    ASSERT_EQ(r.error, 0);
    // Names from a VARIABLE declaration are listed without the leading separator that assigned
    // names have.
    EXPECT_EQ(r.formula->m_strVarNames, L"A\uFFFFB\uFFFF");
    // The initial text of B is kept among the record's strings as number 0.
    EXPECT_EQ(r.formula->GetDrawString(0), L"s");
}
