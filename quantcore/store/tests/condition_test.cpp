// Selection conditions: texts, the ".sscc" bytes and the manager.

#include <fstream>

#include <gtest/gtest.h>

#include "quantcore/store/formula_tree.h"
#include "quantcore/store/select_condition.h"
#include "store_fixture.h"

using namespace std::string_literals;

namespace {

// Formulas in the process-wide tree that the condition texts look up.
class ConditionTest : public ::testing::Test {
protected:
    // The suite has no tear-down, so the three formulas stay in the process-wide tree after the
    // last test; the CT_ prefix keeps their names apart from library formulas.
    static void SetUpTestSuite() {
        CFormulaTree* tree = CFormulaTree::instance();
        auto* ind = new CIndicator();
        ind->m_strName = L"CT_IND";
        ind->m_wParamCount = 2;
        for (int i = 0; i < 3; ++i) ind->m_vecOutput.push_back(std::make_unique<CFormulaResultItem>());
        ind->m_vecOutput[0]->m_strName = L"DIF";
        tree->AddFormula(ind);
        auto* ts = new CTradeSystem();
        ts->m_strName = L"CT_SYS";
        // The order matters: for a trade system line_index counts from 1, with 0 standing for any
        // signal. Index 2 reaches EXITLONG and reads 多头卖出, while index 3 reaches OTHER, which has
        // no signal text and adds nothing.
        for (const wchar_t* n : {L"ENTERLONG", L"EXITLONG", L"OTHER"}) {
            ts->m_vecOutput.push_back(std::make_unique<CFormulaResultItem>());
            ts->m_vecOutput.back()->m_strName = n;
        }
        tree->AddFormula(ts);
        auto* ex = new CExploration();
        ex->m_strName = L"CT_EXP";
        ex->m_strDescription = L"选股说明";
        tree->AddFormula(ex);
    }
    // Leaves param_count at its default, which is why the texts below show (0,0) for CT_IND: the
    // number of values printed follows the indicator's own m_wParamCount of 2.
    static st_conditon_param param(const std::wstring& formula, int line, int compare) {
        st_conditon_param p;
        p.formula_name = formula;
        p.line_index = line;
        p.compare_type = compare;
        p.period = 1;
        return p;
    }
};

}  // namespace

TEST_F(ConditionTest, Texts) {
    auto p = param(L"CT_IND", 1, 3);
    p.param_count = 2;
    p.params[0] = 12;
    p.params[1] = 26.5f;
    p.value1 = 10;
    p.value2 = 20;
    EXPECT_EQ(p.to_string(true, false), L"(日线)技术指标:CT_IND(12,26.5)第2条指标线介于10与20之间");
    // With the first argument false the comparison is dropped and the text stops after the line.
    EXPECT_EQ(p.to_string(false, false), L"(日线)技术指标:CT_IND(12,26.5)第2条指标线");
    // The rows cover the fallbacks: a line index beyond the outputs (9) leaves out the line name,
    // an exploration shows its description just when note is set and ignores the compare type, and
    // a formula that is not in the tree gives an empty text.
    struct Row {
        st_conditon_param p;
        bool note;
        const wchar_t* text;
    } rows[] = {
        {param(L"CT_IND", 0, 4), false, L"(日线)技术指标:CT_IND(0,0)指标线DIF上穿0"},
        {param(L"CT_IND", 9, 0), false, L"(日线)技术指标:CT_IND(0,0)大于0"},
        {param(L"CT_SYS", 0, -1), false, L"(日线)交易系统:CT_SYS任意交易信号"},
        {param(L"CT_SYS", 2, -1), false, L"(日线)交易系统:CT_SYS多头卖出"},
        {param(L"CT_SYS", 3, -1), false, L"(日线)交易系统:CT_SYS"},
        {param(L"CT_EXP", 0, -1), true, L"(日线)条件选股:CT_EXP(选股说明)"},
        {param(L"CT_EXP", 0, 9), false, L"(日线)条件选股:CT_EXP"},
        {param(L"MISSING", 0, 0), false, L""},
    };
    for (const auto& row : rows) EXPECT_EQ(row.p.to_string(true, row.note), row.text);
    // For type 6 value1 is a number of periods and value2 the level crossed. As value2_is_line is
    // set, the 1 is a zero-based line index and reads as the second line.
    auto lines = param(L"CT_IND", 0, 6);
    lines.value1 = 3;
    lines.value2_is_line = true;
    lines.value2 = 1;
    EXPECT_EQ(lines.to_string(true, false), L"(日线)技术指标:CT_IND(0,0)指标线DIF维持3周期后上穿第2条指标线");
}

TEST_F(ConditionTest, GroupsAndCombinedTexts) {
    select_stock_condition c;
    auto p = param(L"CT_SYS", 0, -1);
    c.set_param(p);
    auto refused = param(L"CT_IND", 0, 0);
    // set_param refuses a count of 16 and leaves the earlier parameters in place, so the name read
    // back is still CT_SYS.
    refused.param_count = 16;
    c.set_param(refused);
    EXPECT_EQ(c.param().formula_name, L"CT_SYS");

    select_stock_condition_group g;
    g.add(c);
    g.set_and(false);
    g.set_pre_period_range(5, 10);
    // A group's own text holds the period range and the and/or rule but not its conditions; the
    // combined text adds those, numbered 1.1 under group 1.
    EXPECT_EQ(g.to_string(), L"向前5-10周期之间 下列条件之一成立");
    select_stock_combine_condition all;
    all.add(g);
    all.set_name(L"组合");
    EXPECT_EQ(all.to_string(),
              L"1.向前5-10周期之间 下列条件之一成立\r\n  1.1 (日线)交易系统:CT_SYS任意交易信号\r\n\r\n");
    // Removing by text, by index, by name.
    select_stock_condition other;
    other.set_param(param(L"CT_IND", 0, 0));
    g.add(other);
    // The pointer is to the local object, not to the copy held by the group, so the match cannot
    // rest on the address. The CT_SYS condition has another text and stays.
    g.remove(&other);
    EXPECT_EQ(g.get_count(), 1);
    // An index past the end is ignored by remove and answered with a null pointer by get.
    g.remove(5);
    EXPECT_EQ(g.get_count(), 1);
    EXPECT_EQ(g.get(3), nullptr);
    // The copy added to the combination earlier has no name, so removing N takes out just the
    // second one.
    g.set_name(L"N");
    all.add(g);
    all.remove(L"N");
    EXPECT_EQ(all.get_count(), 1);
    all.remove(all.get(0));
    EXPECT_EQ(all.get_count(), 0);
}

namespace {
// Builds two contrasting groups from one reused p and c. This works because add stores a copy: the
// later changes to p do not reach g1. In g2 the formula id 3 and period 1 carry over, but with
// param_count 0 the old values 12, 26 and 0.1 are not written.
select_stock_combine_condition sample(const std::wstring& name) {
    select_stock_condition_group g1, g2;
    st_conditon_param p;
    p.formula_id = 3;
    p.formula_name = L"MACD";
    p.period = 1;
    p.param_count = 3;
    p.params[0] = 12;
    p.params[1] = 26;
    p.params[2] = 0.1f;
    p.line_index = 0;
    p.compare_type = 4;
    p.value1 = 0;
    select_stock_condition c;
    c.set_param(p);
    g1.add(c);
    g1.set_and(true);
    p.formula_name = L"";
    p.compare_type = -1;
    p.param_count = 0;
    c.set_param(p);
    g2.add(c);
    g2.set_and(false);
    g2.set_name(L"not saved");
    g2.set_pre_period_range(1, 3);
    select_stock_combine_condition all;
    all.set_name(name);
    all.set_and(true);
    all.add(g1);
    all.add(g2);
    return all;
}
}  // namespace

TEST_F(ConditionTest, SsccBytes) {
    std::string bytes = write_combine_condition(sample(L"AB"));
    // After the signature come name length and raw UTF-16 text, the and flag and the group count;
    // then for each group its and flag, condition count and conditions. An empty formula name
    // writes length 0 and no text, hence the two blanks in a row. The s suffix is needed because a
    // plain literal would end at the first zero byte.
    const std::string expected =
        "22 serialization::archive 9 2 A\0B\0 1 2 1 1 3 4 M\0A\0C\0D\0 1 3 12 26 0.1 0 4 0 0 0 0"
        " 0 1 3 0  1 0 0 -1 0 0 0 0\r\n"s;
    EXPECT_EQ(bytes, expected);
    select_stock_combine_condition back;
    read_combine_condition(bytes, back);
    EXPECT_EQ(write_combine_condition(back), bytes);
    // Group names and look-back ranges are not part of the file, so they come back as defaults
    // although sample set both. Callers cannot rely on them after a reload.
    EXPECT_EQ(back.get(1)->get_name(), L"");
    EXPECT_EQ(back.get(1)->get_pre_end_period(), 0);
    EXPECT_FALSE(back.get(1)->is_and());
}

TEST_F(ConditionTest, SsccLineFeedsInsideRawWideText) {
    // U+0A0D has the bytes 0D 0A; U+000A has 0A 00; both pass the rule.
    std::wstring name = L"x\u0A0D\u000A\u1A1Ay";
    std::string bytes = write_combine_condition(sample(name));
    // Writing puts 0D before each 0A byte, even inside a character: 0D 0A 0A 00 becomes 0D 0D 0A
    // 0D 0A 00. The length 6 is given because the pattern ends in a zero byte.
    EXPECT_NE(bytes.find(std::string("\x0D\x0D\x0A\x0D\x0A\x00", 6)), std::string::npos);
    select_stock_combine_condition back;
    read_combine_condition(bytes, back);
    EXPECT_EQ(back.get_name(), name);
    EXPECT_EQ(write_combine_condition(back), bytes);
}

TEST_F(ConditionTest, SsccMalformed) {
    std::string good = write_combine_condition(sample(L"AB"));
    // The three cases are a wrong signature length, a cut after the first group's and flag where
    // its condition count should follow, and a name length of 99 with two characters left.
    for (const std::string& bad : {std::string("23 serialization::archive 9"), good.substr(0, 40),
                                   std::string("22 serialization::archive 9 99 AB")}) {
        select_stock_combine_condition c;
        EXPECT_THROW(read_combine_condition(bad, c), quantcore::archive_exception);
    }
    // More than 16 parameter values are passed over and the condition keeps a new one's.
    std::string many = "22 serialization::archive 9 1 A\0 1 1 1 1 7 1 M\0 1 17"s;
    for (int i = 0; i < 17; ++i) many += " 1";
    many += " 2 3 0 5 1 6\r\n";
    select_stock_combine_condition c;
    read_combine_condition(many, c);
    EXPECT_EQ(c.get(0)->get(0)->param().formula_name, L"");
    EXPECT_EQ(c.get(0)->get(0)->param().compare_type, -1);
}

TEST_F(ConditionTest, ManagerFilesAndNames) {
    store_test::TempDir dir;
    const std::wstring folder = dir.file("Condition") + L"/";
    select_stock_combine_condition_mgr m;
    m.set_path(folder);
    m.save(sample(L"A1"));
    m.save(sample(L"B2"));
    // save has already put A1 in the list, and add refuses a name that is held.
    EXPECT_FALSE(m.add(sample(L"A1")));
    EXPECT_EQ(m.get_count(), 2);
    auto edited = sample(L"A1");
    edited.set_and(false);
    m.save(edited);  // the held condition is written, not the given one
    select_stock_combine_condition_mgr r;
    r.set_path(folder);
    r.load();
    ASSERT_EQ(r.get_count(), 2);
    EXPECT_TRUE(r.get(L"A1")->is_and());
    EXPECT_EQ(r.get(0)->get_count(), 2);

    // Names that would leave the folder have no file.
    m.save(sample(L"../escape"));
    m.save(sample(L"a/b"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "escape.sscc"));
    // This path would lead to the existing A1 file, so the refusal comes from the name and not
    // from a missing file. The plain name A1 still deletes it further down.
    EXPECT_FALSE(m.delete_file(L"../Condition/A1"));
    EXPECT_EQ(m.get_count(), 4);  // held all the same

    m.remove(*m.get(L"B2"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "Condition" / "B2.sscc"));
    EXPECT_FALSE(m.delete_file(L"B2"));
    EXPECT_TRUE(m.delete_file(L"A1"));

    // A stray file stops the load at that file (names in sorted order).
    m.save(sample(L"A0"));
    m.save(sample(L"C3"));
    // By now A1 and B2 are gone, leaving A0.sscc, B.txt and C3.sscc. The .txt file is read too, so
    // A0 is loaded and C3 is not reached.
    std::ofstream((dir.path() / "Condition" / "B.txt").string()) << "not a condition";
    select_stock_combine_condition_mgr s;
    s.set_path(folder);
    s.load();
    ASSERT_EQ(s.get_count(), 1);
    EXPECT_EQ(s.get(0)->get_name(), L"A0");
    select_stock_combine_condition_mgr none;
    none.set_path(dir.file("nowhere") + L"/");
    none.load();
    EXPECT_EQ(none.get_count(), 0);
}

TEST(ConditionRecord, BinaryRecordAndClone) {
    st_conditon_param p;
    p.formula_name = L"X";
    p.line_index = 2;
    p.compare_type = 6;
    p.value1_is_line = true;
    p.value1 = 3;
    p.value2 = 4.5f;
    p.period = 7;
    // Both archives get false, which leaves out the archive header, so the 22 bytes belong to the
    // record alone.
    quantcore::BinaryOutArchive out(false);
    p.save(out);
    EXPECT_EQ(out.data().size(), 22u);
    st_conditon_param q;
    quantcore::BinaryInArchive in(out.data().data(), out.data().size(), false);
    q.load(in);
    EXPECT_EQ(q.compare_type, 6);
    EXPECT_TRUE(q.value1_is_line);
    EXPECT_EQ(q.value2, 4.5f);
    EXPECT_EQ(q.period, 0);  // not part of the record
    st_conditon_param c;
    c.formula_name = L"keep";
    // clone copies the settings, the period included, but the target keeps its own formula name.
    c.clone(p);
    EXPECT_EQ(c.formula_name, L"keep");
    EXPECT_EQ(c.period, 7);
    EXPECT_EQ(condition_period_name(10), L"小时线");
    EXPECT_EQ(condition_period_name(11), L"");
}
