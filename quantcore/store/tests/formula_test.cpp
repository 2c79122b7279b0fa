/*
 * Exercises a single formula record on its own, outside any tree or file. Each test makes fresh
 * records by kind, so the tests share no state. Two members work in stages whose order matters:
 * joined name lists are split on first use and then cached, and code moves from a live array to a
 * packed form and back. The last test covers which fields travel when a record is cloned or copied
 * into another kind.
 */
#include "quantcore/store/formula.h"

#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>

using namespace quantcore;

namespace {
// Takes ownership of the raw pointer from the factory. Kinds 0 to 3 give a record; 4 gives null,
// so an out-of-range kind must be tested before use.
std::unique_ptr<CFormula> make(int kind) { return std::unique_ptr<CFormula>(new_formula_of_kind(kind)); }
}  // namespace

TEST(Formula, KindsAndNames) {
    const wchar_t* tags[] = {L"INDI_MACD", L"EXPL_MACD", L"TRAD_MACD", L"CLRK_MACD"};
    for (int kind = 0; kind < 4; ++kind) {
        auto f = make(kind);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->type(), kind);
        f->set_name(L"MACD");
        EXPECT_EQ(f->GetLongName(), tags[kind]);
    }
    EXPECT_EQ(new_formula_of_kind(4), nullptr);
    auto f = make(0);
    f->set_name(L"KDJ");
    // With no description yet, the note falls back to the name.
    EXPECT_EQ(f->GetNote(), L"KDJ");
    f->m_strDescription = L"随机指标";
    EXPECT_EQ(f->GetNote(), L"随机指标");
}

TEST(Formula, JoinedListsSplitOnFirstUse) {
    auto f = make(0);
    // Asking while the joined text is empty leaves the cache empty too. That is why the draw
    // string set further down is still split.
    EXPECT_EQ(f->GetDrawString(0), L"");
    EXPECT_TRUE(f->m_arrDrawString.empty());
    // The separator ends a piece, so two in a row make an empty one: the pieces are a, empty and
    // b. Index 3 is past the end and gives empty text, while a negative index throws.
    f->m_strVarNames = L"a\uFFFF\uFFFFb\uFFFF";
    EXPECT_EQ(f->GetVarName(0), L"a");
    EXPECT_EQ(f->GetVarName(1), L"");
    EXPECT_EQ(f->GetVarName(2), L"b");
    EXPECT_EQ(f->GetVarName(3), L"");
    EXPECT_THROW(f->GetVarName(-1), std::invalid_argument);
    f->m_strVarNames = L"changed\uFFFF";  // the cache is kept
    EXPECT_EQ(f->GetVarName(0), L"a");
    // Records of version 258 and older separate draw strings with '9'.
    f->m_nVersion = 258;
    f->m_strDrawString = L"x9y9";
    EXPECT_EQ(f->GetDrawString(1), L"y");
}

TEST(Formula, ParamsPinyinPeriodAndCloud) {
    auto f = make(0);
    f->m_wParamCount = 2;
    f->m_strParamName[0] = L"N";
    f->m_strParamName[1] = L"M";
    float values[] = {12.f, 26.5f};
    // Each name=value pair ends with a blank, the last one included.
    EXPECT_EQ(f->GetParamsEquStr(values), L"N=12 M=26.5 ");
    f->set_name(L"工商银行");
    // The initials are worked out from the name here and merely read by get_py, so this call has
    // to follow set_name.
    f->GetPY();
    EXPECT_EQ(f->get_py(), L"GSYH");
    EXPECT_EQ(CFormula::transform_qvPeriod(8), 1);
    EXPECT_EQ(CFormula::transform_qvPeriod(2), 11);
    // Codes outside the known range, such as -1 and 21, map to 0.
    EXPECT_EQ(CFormula::transform_qvPeriod(-1), 0);
    EXPECT_EQ(CFormula::transform_qvPeriod(21), 0);
    f->set_cloud(true);
    EXPECT_TRUE(f->is_cloud());
    EXPECT_EQ(f->m_dwFlags & 0x8, 0x8u);
    EXPECT_EQ(f->m_bSaveToFile, 0);
    f->set_cloud(false);
    // Switching cloud off leaves the flag bit as it was.
    EXPECT_EQ(f->m_dwFlags & 0x8, 0x8u);
}

TEST(Formula, CodeStoredAndRestored) {
    auto f = make(0);
    f->new_code();
    for (int i = 0; i < 300; ++i) {
        tagCODE item{i % 7 == 0 ? 65 : 31, 0};
        item.SetFloat(static_cast<float>(i));
        f->push_code(item);
    }
    // The packed form starts with a four-byte count, so a size above 4 means that items were
    // stored behind it.
    EXPECT_GT(f->save_code(), 4);
    // The copy has to be taken now: clean_code drops the live array, and get_code then returns
    // null until generate_code unpacks it again.
    std::vector<tagCODE> live(f->get_code(), f->get_code() + f->get_code_size());
    f->clean_code();
    EXPECT_EQ(f->get_code(), nullptr);
    f->generate_code();
    ASSERT_EQ(f->get_code_size(), 300);
    EXPECT_EQ(std::memcmp(f->get_code(), live.data(), 300 * sizeof(tagCODE)), 0);

    f->set_code_opertor(300, 1);  // out of range: ignored
    f->set_code_byte_4(0, 0x7F);
    // Byte counts from zero, so byte 4 of the setter is Byte(3).
    EXPECT_EQ(f->get_code()[0].Byte(3), 0x7F);
    f->set_code_value(1, 2.5f);
    EXPECT_EQ(f->get_code()[1].GetFloat(), 2.5f);
    f->EncodeCode(nullptr, 0);
    EXPECT_EQ(f->m_nCodeSize, 4);  // only the zero count
    tagCODE buffer[4];
    EXPECT_EQ(f->DecodeCode(buffer), 0);
}

TEST(Formula, CloneAndCopyBetweenKinds) {
    auto trade = make(2);
    auto& t = static_cast<CTradeSystem&>(*trade);
    t.set_name(L"T1");
    t.m_nTradePrice[2] = 7;
    t.m_crSignal[0] = 0x123456;
    t.m_stopSet.m_nTrailingBars = 9;
    t.m_wParamCount = 1;
    t.m_strParamName[0] = L"N";
    t.m_param[0] = {5, 1, 10, 1};
    t.m_vecOutput.push_back(std::make_unique<CFormulaResultItem>());
    t.m_vecOutput.back()->m_strName = L"ENTERLONG";
    t.m_vecReference.emplace_back(L"MA", L"");
    // These two get values unlike the defaults, so that the clone showing 0 and -1 proves they
    // were left behind.
    t.m_abReserved[0] = 9;
    t.m_nID = 77;

    std::unique_ptr<CFormula> copy(trade->clone());
    auto& c = static_cast<CTradeSystem&>(*copy);
    EXPECT_EQ(c.m_strName, L"T1");
    EXPECT_EQ(c.m_nTradePrice[2], 7);
    EXPECT_EQ(c.m_crSignal[0], 0x123456u);
    EXPECT_EQ(c.m_stopSet.m_nTrailingBars, 9);
    EXPECT_EQ(c.m_param[0].fMax, 10);
    ASSERT_EQ(c.m_vecOutput.size(), 1u);
    // Output lines are owned through unique pointers, so the clone must hold its own objects with
    // equal contents.
    EXPECT_NE(c.m_vecOutput[0].get(), t.m_vecOutput[0].get());
    EXPECT_EQ(c.m_vecOutput[0]->m_strName, L"ENTERLONG");
    EXPECT_EQ(c.m_vecReference.size(), 1u);
    EXPECT_EQ(c.m_abReserved[0], 0);  // not copied
    EXPECT_EQ(c.m_nID, -1);           // not copied

    auto indicator = make(0);
    static_cast<CIndicator&>(*indicator).m_arrAxisLine = {20, 80};
    // Copying from a trade system into an indicator moves the common fields such as the name. The
    // axis lines belong to the indicator alone and stay at two.
    indicator->CopyFrom(trade.get());
    EXPECT_EQ(indicator->m_strName, L"T1");
    EXPECT_EQ(static_cast<CIndicator&>(*indicator).m_arrAxisLine.size(), 2u);  // kind part untouched
}
