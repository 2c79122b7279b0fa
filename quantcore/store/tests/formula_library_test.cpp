// The system formula library: every source compiles with the real compiler,
// the expected classics are there, and the built file loads back.

#include "quantcore/store/formula_library.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "quantcore/store/archive_io.h"
#include "quantcore/store/formula_tree.h"
#include "quantcore/store/formula_tree_lookup.h"
#include "store_fixture.h"

namespace {

// Builds the whole library into tree; returns the errors.
std::vector<std::string> buildLibrary(CFormulaTree& tree, int& count) {
    std::vector<std::string> errors;
    count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(TALVOR_FORMULA_SOURCES)) {
        // The order in which a directory is walked is unspecified, so neither the errors nor the
        // order in which formulas enter the tree may be relied on by the tests.
        if (entry.path().extension() != ".fml") continue;
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(quantcore::readWholeFile(entry.path().string(), bytes));
        auto name = entry.path().filename().string();
        // Parser and builder append to the same list, so a bad file does not stop the loop, and
        // the caller sees the syntax and compile errors of the whole library together.
        auto parsed = quantcore::parse_formula_library(std::string(bytes.begin(), bytes.end()), name, errors);
        // The builder returns how many formulas it built. A block that fails to compile adds an
        // error and nothing to the count.
        count += quantcore::build_formula_library(std::move(parsed), tree, name, errors);
    }
    return errors;
}

}  // namespace

TEST(SystemLibrary, EveryFormulaCompiles) {
    quantcore::installFormulaTreeLookup();
    CFormulaTree tree;
    int count = 0;
    auto errors = buildLibrary(tree, count);
    // Each error becomes a failure of its own and the test goes on, so one run names all the
    // broken formulas instead of just the first.
    for (const auto& e : errors) ADD_FAILURE() << e;
    EXPECT_GT(count, 40);

    struct Row {
        const wchar_t* name;
        int kind;
        const wchar_t* group;
    } rows[] = {
        {L"MA", 0, L"趋势型"},         {L"EXPMA", 0, L"趋势型"},        {L"BBI", 0, L"趋势型"},
        {L"DMI", 0, L"趋势型"},        {L"DMA", 0, L"趋势型"},          {L"TRIX", 0, L"趋势型"},
        {L"MACD", 0, L"趋势型"},       {L"SAR", 0, L"趋势型"},          {L"KDJ", 0, L"超买超卖型"},
        {L"RSI", 0, L"超买超卖型"},    {L"WR", 0, L"超买超卖型"},       {L"CCI", 0, L"超买超卖型"},
        {L"BIAS", 0, L"超买超卖型"},   {L"ROC", 0, L"超买超卖型"},      {L"MTM", 0, L"超买超卖型"},
        {L"PSY", 0, L"超买超卖型"},    {L"BRAR", 0, L"能量型"},         {L"CR", 0, L"能量型"},
        {L"VR", 0, L"能量型"},         {L"OBV", 0, L"能量型"},          {L"ASI", 0, L"能量型"},
        {L"EMV", 0, L"能量型"},        {L"WVAD", 0, L"能量型"},         {L"VOL", 0, L"成交量型"},
        {L"MAVOL", 0, L"成交量型"},    {L"BOLL", 0, L"压力支撑型"},     {L"ENE", 0, L"压力支撑型"},
        {L"MACD金叉", 1, L"指标条件"}, {L"MA交易系统", 2, L"趋势交易"}, {L"早晨之星", 3, L"组合形态"},
    };
    for (const auto& row : rows) {
        CFormula* f = tree.GetFoumulaByName(row.name);
        // An assertion, not an expectation, because the next lines go through the pointer and
        // would crash on a missing name.
        ASSERT_TRUE(f) << "missing formula " << row.kind;
        EXPECT_EQ(f->m_nType, row.kind);
        EXPECT_EQ(f->m_strGroup, row.group);
        EXPECT_TRUE(f->m_bSystem);
        // A stored code size above zero shows that the record carries compiled code and not just
        // its source text.
        EXPECT_GT(f->m_nCodeSize, 0);
        EXPECT_FALSE(f->m_strDescription.empty());
        EXPECT_FALSE(f->m_strUsage.empty());
    }
    // Every kind has its formulas and the favourites' defaults all exist.
    for (int kind = 0; kind < 4; ++kind) {
        // The listing appends to its vector, so a fresh one per kind keeps the count from
        // including the kinds before it. The final false leaves out cloud records.
        std::vector<CFormula*> out;
        tree.get_formula(static_cast<enum_formula_type>(kind), out, false);
        EXPECT_GE(out.size(), 5u) << kind;
    }
    // The downcast is unchecked. It holds because the table above has already asserted that MACD
    // and BOLL exist and expects kind 0 for both.
    auto* macd = static_cast<CIndicator*>(tree.GetFoumulaByName(L"MACD"));
    EXPECT_EQ(macd->m_wParamCount, 3);
    EXPECT_EQ(macd->m_vecOutput.size(), 3u);
    EXPECT_EQ(static_cast<CIndicator*>(tree.GetFoumulaByName(L"BOLL"))->m_nMainOverlay, 1);
}

TEST(SystemLibrary, BuiltFileLoadsBack) {
    store_test::TempDir dir;
    CFormulaTree tree;
    int count = 0;
    buildLibrary(tree, count);
    // The tree holds one record per name, and a second one replaces the first. Save returning
    // exactly count therefore also shows that no built formula pushed out another.
    EXPECT_EQ(tree.Save(dir.file("SysFml.fal"), 1), count);
    CFormulaTree loaded;
    EXPECT_EQ(loaded.Load(dir.file("SysFml.fal")), count);
    // Group lists are compared as well, since equal record counts alone would not reveal a group
    // lost on the way through the file.
    EXPECT_EQ(loaded.get_formula_type(FORMULA_INDICATOR).groups.size(),
              tree.get_formula_type(FORMULA_INDICATOR).groups.size());
}

TEST(SystemLibrary, ParserReportsBadBlocks) {
    std::vector<std::string> errors;
    auto out = quantcore::parse_formula_library("formula: X\nkind: 7\nparam: N 1 2\nwhat: 1\nsource:\nX:C;\n",
                                                "t.fml", errors);
    // The size is asserted first because the checks below index up to element 3.
    ASSERT_EQ(errors.size(), 4u);
    EXPECT_EQ(errors[0], "t.fml:2: bad kind");
    EXPECT_EQ(errors[3], "t.fml:6: source without 'end'");
    CFormulaTree tree;
    std::vector<std::string> compileErrors;
    // This block is well formed for the parser but its formula assigns nothing to X. Both stages
    // share compileErrors, so a size of exactly one proves that parsing was silent and the
    // compiler spoke.
    auto bad =
        quantcore::parse_formula_library("formula: B\nkind: 0\nsource:\nX:=;\nend\n", "b.fml", compileErrors);
    EXPECT_EQ(quantcore::build_formula_library(std::move(bad), tree, "b.fml", compileErrors), 0);
    ASSERT_EQ(compileErrors.size(), 1u);
    EXPECT_NE(compileErrors[0].find("compile error"), std::string::npos);
}
