/*
 * Checks the rules behind small dialogs on plain objects, with no window open: the text form of a
 * number, the choices of a buy signal, and the refusal of a group move. The signal tests build an
 * indicator, write a choice into it and look at its condition and flag, or read the choice back.
 */
#include "evaldesk/small_dialog_rules.h"

#include <memory>

#include <gtest/gtest.h>

#include "evaldesk/value_text.h"
#include "quantcore/store/formula.h"
#include "quantcore/store/select_condition.h"

namespace {

// The rows show at most four decimals, rounded, with no trailing zeros: 1.23456 becomes 1.2346 and
// 5.0 becomes 5. Large values stay free of an exponent.
TEST(ValueText, ShortestForm) {
    struct Case {
        float value;
        const wchar_t* text;
    } cases[] = {
        {5.0f, L"5"}, {-3.0f, L"-3"}, {0.5f, L"0.5"}, {2.25f, L"2.25"}, {0.125f, L"0.125"},
        {1.23456f, L"1.2346"}, {0.0f, L"0"}, {-0.05f, L"-0.05"}, {100000.0f, L"100000"},
    };
    for (const Case& c : cases) EXPECT_EQ(evaldesk::valueText(c.value), c.text) << c.value;
}

// Makes one output per name, in the given order, so an operand's line number is an index into this
// list. The group set here is the one the group test compares with.
std::unique_ptr<CIndicator> indicator(std::vector<std::wstring> lines) {
    auto f = std::make_unique<CIndicator>();
    f->set_name(L"MACD");
    f->SetGroup(L"趋势");
    for (const auto& name : lines) {
        f->m_vecOutput.push_back(std::make_unique<CFormulaResultItem>());
        f->m_vecOutput.back()->m_strName = name;
    }
    return f;
}

TEST(BuySignal, LineNamesAndLayout) {
    auto f = indicator({L"DIF", L"", L"MACD"});
    // An unnamed line gets a name made from its position counted from one, so index 1 reads
    // 第2条指标线.
    EXPECT_EQ(evaldesk::outputLineNames(*f), (std::vector<std::wstring>{L"DIF", L"第2条指标线", L"MACD"}));
    struct Case {
        int relation;
        bool second;
        const wchar_t* between;
        const wchar_t* after;
    } cases[] = {{0, false, L"", L""}, {3, true, L"与", L"之间"}, {4, false, L"", L""},
                 {6, true, L"周期后上穿", L""}, {7, true, L"周期后下破", L""}};
    for (const Case& c : cases) {
        const auto layout = evaldesk::buySignalLayout(c.relation);
        EXPECT_EQ(layout.showSecond, c.second) << c.relation;
        // The two texts stand around the second operand, so they are compared only where that
        // operand is shown.
        if (c.second) {
            EXPECT_EQ(layout.between, c.between) << c.relation;
            EXPECT_EQ(layout.after, c.after) << c.relation;
        }
    }
    EXPECT_EQ(evaldesk::buySignalRelations().size(), 8u);
    EXPECT_EQ(evaldesk::buySignalRelations()[5], L"下破");
}

TEST(BuySignal, WriteRules) {
    using Op = evaldesk::BuySignalOperand;
    struct Case {
        const char* what;
        evaldesk::BuySignalChoice choice;
        bool accepted;
    } cases[] = {
        {"上穿 with the indicator line itself", {true, 0, 4, Op{0, L""}, Op{}}, false},
        {"上穿 another line", {true, 0, 4, Op{1, L""}, Op{}}, true},
        {"维持 with a line as first operand", {true, 0, 6, Op{1, L""}, Op{-1, L"5"}}, false},
        {"维持 with a typed number", {true, 0, 6, Op{-1, L"3"}, Op{1, L""}}, true},
        {"second operand the line itself", {true, 1, 3, Op{-1, L"1"}, Op{1, L""}}, false},
        {"disabled is always accepted", {false, 0, 4, Op{0, L""}, Op{}}, true},
    };
    for (const Case& c : cases) {
        // Each row needs a new indicator; a condition left by an accepted row would break the
        // unchanged check of a refused one.
        auto f = indicator({L"DIF", L"DEA"});
        EXPECT_EQ(evaldesk::writeBuySignal(*f, c.choice), c.accepted) << c.what;
        if (!c.accepted) {
            EXPECT_EQ(f->m_bHasCondition, 0) << c.what;  // unchanged when refused
            EXPECT_EQ(f->m_pCondition, nullptr) << c.what;
        }
    }
}

TEST(BuySignal, RoundTripThroughTheFormula) {
    auto f = indicator({L"DIF", L"DEA"});
    evaldesk::BuySignalChoice choice{true, 0, 3, {-1, L"1.5"}, {1, L""}};
    ASSERT_TRUE(evaldesk::writeBuySignal(*f, choice));
    ASSERT_NE(f->m_pCondition, nullptr);
    EXPECT_EQ(f->m_pCondition->compare_type, 3);
    EXPECT_FALSE(f->m_pCondition->value1_is_line);
    EXPECT_EQ(f->m_pCondition->value1, 1.5f);
    EXPECT_TRUE(f->m_pCondition->value2_is_line);
    EXPECT_EQ(f->m_pCondition->value2, 1.0f);
    const auto back = evaldesk::readBuySignal(*f);
    EXPECT_TRUE(back.enabled);
    EXPECT_EQ(back.relation, 3);
    EXPECT_EQ(back.first.line, -1);
    EXPECT_EQ(back.first.text, L"1.5");
    EXPECT_EQ(back.second.line, 1);
    // Switching it off keeps the condition but clears the flag.
    ASSERT_TRUE(evaldesk::writeBuySignal(*f, {false, 0, 0, {}, {}}));
    EXPECT_FALSE(evaldesk::readBuySignal(*f).enabled);
}

// The result is the reason for refusing; an empty string means the move is allowed.
TEST(GroupMove, SameGroupIsRefused) {
    auto f = indicator({});
    EXPECT_EQ(evaldesk::groupMoveRefusal(*f, L"趋势"), L"与原来同公式组");
    EXPECT_EQ(evaldesk::groupMoveRefusal(*f, L"其它"), L"");
}

}  // namespace
