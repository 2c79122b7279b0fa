/*
 * Checks the tables behind the language, namely built-in functions, reserved words, indexed names,
 * system parameters and tips, against fixed counts, ids and texts. The function and reserved-word
 * tables are walked through a pointer up to an end row whose text is null. Lookups in the function
 * table return a row index, or -1, which functionRow() turns into the record. Tests that bind a
 * handler or set parameter 1 put the shared state back at the end.
 */
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "quantcore/language/function_table.h"
#include "quantcore/language/language_tables.h"

using namespace quantcore;

TEST(FunctionTable, RowsAndEndRow) {
    tagINNER_FNC* rows = nullptr;
    gGetFncInfo(&rows);
    ASSERT_NE(rows, nullptr);
    int count = 0;
    while (rows[count].pszName) ++count;
    EXPECT_EQ(count, 321);
    // The end row has an id too, but findFunctionById() must not find it, as the lookup test
    // checks.
    EXPECT_EQ(rows[count].nID, 65535);
    std::set<int> ids;
    std::set<std::wstring> names;
    for (int i = 0; i < count; ++i) {
        const tagINNER_FNC& r = rows[i];
        EXPECT_GE(r.nType, 1);
        EXPECT_LE(r.nType, 22);
        EXPECT_LE(r.nParamCount, 7);
        EXPECT_EQ(r.nFlags, 0);
        ASSERT_NE(r.pszUsage, nullptr);
        EXPECT_NE(std::wstring(r.pszUsage).find(L"\r\n"), std::wstring::npos);
        // Help-only rows share one id, so they have to be skipped before the uniqueness checks
        // below.
        if (r.nID == kHelpOnlyId) continue;
        EXPECT_TRUE(ids.insert(r.nID).second) << r.nID;
        EXPECT_TRUE(names.insert(r.pszName).second);
        const FunctionSignature& sig = functionSignature(i);
        if (!sig.defined) continue;
        // A mask of 0 would leave a declared parameter with no accepted kind of argument.
        for (int a = 0; a < r.nParamCount; ++a) EXPECT_NE(sig.masks[a], 0) << r.nID;
    }
}

TEST(FunctionTable, LookupByWord) {
    // An id of -1 marks words that must not be found. The lookup takes the word as spelled: ma
    // fails although MA is in the table.
    struct Case {
        const wchar_t* word;
        int id;
    } cases[] = {
        {L"CLOSE", 5},       {L"C", 5},          {L"收盘价", 5},       {L"O", 2},          {L"IIF", 29},
        {L"EXIST", 41473},   {L"CORR", 45065},   {L"期貨三大法人", 52743}, {L"STICK", 674}, {L"DATA2", -1},
        {L"COLORRED", -1},   {L"NOAXIS", -1},    {L"ma", -1},          {L"CATEGORY", 41219},
    };
    for (const auto& c : cases) {
        int row = findFunctionByWord(c.word);
        // A negative row must not reach functionRow(), so it is mapped to -1 first.
        EXPECT_EQ(row < 0 ? -1 : functionRow(row).nID, c.id) << c.id;
    }
    EXPECT_EQ(functionRow(findFunctionById(23)).nParamCount, 2);
    EXPECT_EQ(findFunctionById(65535), -1);
    EXPECT_TRUE(isDrawingFunction(335));
    EXPECT_TRUE(isDrawingFunction(53137));
    EXPECT_FALSE(isDrawingFunction(337));
}

TEST(FunctionTable, InterpreterBindsImplementations) {
    // Static, so the lambda can count without a capture and still convert to a plain function
    // pointer.
    static int calls;
    calls = 0;  // a repeated run starts again from none
    BuiltinHandler h = [](void*, const tagINNER_FNC&) { return ++calls; };
    EXPECT_EQ(builtinHandler(23), nullptr);
    bindBuiltin(23, h);
    ASSERT_EQ(builtinHandler(23), h);
    builtinHandler(23)(nullptr, functionRow(findFunctionById(23)));
    EXPECT_EQ(calls, 1);
    // Handlers outlive the test; without unbinding, a repeated run would fail the null check
    // above.
    bindBuiltin(23, nullptr);
}

TEST(LanguageTables, ReservedWords) {
    tagRESERVED_WORD* words = nullptr;
    gGetReserveWord(&words);
    int count = 0;
    while (words[count].pszWord) ++count;
    EXPECT_EQ(count, 67);
    // Two words share id 725, so the way back is not symmetric: OPENINT leads to 725, but 725
    // leads to AMOUNT.
    EXPECT_EQ(findReservedWord("OPENINT"), 725);
    EXPECT_STREQ(reservedWordOfId(725), "AMOUNT");
    // Here an unknown word gives 0, not the -1 of the function table.
    EXPECT_EQ(findReservedWord("ENTERLONG"), 0);
    EXPECT_EQ(reservedWordOfId(65535), nullptr);
}

TEST(LanguageTables, NamesByIndex) {
    std::wstring s;
    gGetFunctionType(s, 0);
    EXPECT_EQ(s, L"所有函数");
    gGetFunctionType(s, 22);
    EXPECT_EQ(s, L"投资管理帐户");
    // One past the last type. The string still holds the previous name, so this also shows that a
    // bad index clears it.
    gGetFunctionType(s, 23);
    EXPECT_EQ(s, L"");
    gGetFncSysParamName(s, 5);
    EXPECT_EQ(s, L"画面上光标数值");
    gGetGALDataName(s, 9);
    EXPECT_EQ(s, L"三大法人买卖超总计");
    gGetFGNDataName(s, 6);
    EXPECT_EQ(s, L"法令投资上限比率");
    gGetLONDataName(s, 13);
    EXPECT_EQ(s, L"全市场融资余额金额");
    gGetTOPDataName(s, 7);
    EXPECT_EQ(s, L"券商卖出家数");
    gGetTOPDataName(s, -1);
    EXPECT_EQ(s, L"");
}

TEST(LanguageTables, SystemParameters) {
    gSetSysParamValue(1, 42.5f);
    EXPECT_EQ(sysParamValue(1), 42.5f);
    // Parameter 6 ignores the assignment and still reads 0.
    gSetSysParamValue(6, 1.f);
    EXPECT_EQ(sysParamValue(6), 0.f);
    gSetSysParamValue(1, 0.f);
}

TEST(LanguageTables, Tips) {
    const tagINNER_FNC& ma = functionRow(findFunctionById(23));
    std::wstring expected = std::wstring(L"MA ") + ma.pszChinese + L"\r\n" + ma.pszUsage;
    // The second argument is a character position: 0 and 1 both lie in MA, while 4 is the comma
    // and gives no tip. Case does not matter here, and a position past the end gives empty text.
    EXPECT_EQ(gGetFncTip(L"MA(C,5)", 1), expected);
    EXPECT_EQ(gGetFncTip(L"MA(C,5)", 0), expected);
    EXPECT_EQ(gGetFncTip(L"MA(C,5)", 4), L"");
    EXPECT_EQ(gGetFncTip(L"X:ma(C,5)", 3), expected);
    EXPECT_EQ(gGetFncTip(L"STICK", 2).substr(0, 6), L"STICK ");
    EXPECT_EQ(gGetFncTip(L"X,COLORRED", 4).substr(0, 9), L"COLORRED ");
    EXPECT_EQ(gGetFncTip(L"A[1]", 1).substr(0, 3), L"[] ");
    std::wstring sys = gGetFncTip(L"SYSPARAM(1)", 0);
    EXPECT_NE(sys.find(L"SYSPARAM(6) 画面上光标数值\r\n"), std::wstring::npos);
    EXPECT_EQ(gGetFncTip(L"", 0), L"");
    EXPECT_EQ(gGetFncTip(L"MA", 9), L"");
}
