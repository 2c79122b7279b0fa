/*
 * Runs formulas to check the interpreter's value stack at both ends, and how subscripted writes
 * and filtered signals land on bars. The stack tests push code items by hand, while the others
 * give source to the fixture's Runner.
 */
#include <gtest/gtest.h>

#include "run_fixture.h"

using namespace rt_test;

TEST(StackTest, FullStackIsError115) {
    // Code of 1024 number pushes: the stack holds 1023 values.
    std::unique_ptr<CFormula> f(new_formula_of_kind(0));
    f->new_code();
    for (int i = 0; i < 1024; ++i) {
        tagCODE item{quantcore::OP_NUMBER, 0};
        item.SetFloat(1);
        f->push_code(item);
    }
    CStkHisData bars = makeDaily(5);
    CFncRunner runner;
    runner.SetFormula(f.get());
    runner.SetHisData(&bars);
    EXPECT_EQ(runner.Run(), RUN_STACK_FULL);
}

TEST(StackTest, PopBelowFloorIsError108) {
    std::unique_ptr<CFormula> f(new_formula_of_kind(0));
    f->new_code();
    // The addition finds no operands because nothing was pushed before it.
    f->push_code(tagCODE{quantcore::OP_ADD, 0});
    CStkHisData bars = makeDaily(5);
    CFncRunner runner;
    runner.SetFormula(f.get());
    runner.SetHisData(&bars);
    EXPECT_EQ(runner.Run(), RUN_BAD_CODE);
}

TEST(StackTest, SubscriptedSeriesWrites) {
    Runner r;
    EXPECT_EQ(r.run(L"S[3] := 5; X: S;"), 0);
    EXPECT_EQ(r.begin(0), 2);
    // Subscripts count from 1, so S[3] writes index 2 and the series starts there.
    EXPECT_FLOAT_EQ(r.at(0, 2), 5);
    EXPECT_FLOAT_EQ(r.at(0, 3), 0);
    Runner bad;
    EXPECT_EQ(bad.run(L"S[3] := 5; S[1] := 1; X: S;"), RUN_BAD_SUBSCRIPT);
}

TEST(StackTest, TradeSignalFilter) {
    Runner r;
    ASSERT_EQ(r.run(L"ENTERLONG: BARPOS = 6 OR BARPOS = 8 OR BARPOS = 13, TFILTER; EXITLONG: BARPOS = 10;", 2), 0);
    const CDataArray* e = r.line(0);
    // BARPOS counts from 1. The entry at 6 shows at index 5, the one at 8 is dropped as no exit
    // came between, and the exit at 10 lets 13 through at index 12.
    for (int i = 0; i < 20; ++i) EXPECT_FLOAT_EQ(e->m_pData[i], (i == 5 || i == 12) ? 1.0f : 0.0f) << i;
    EXPECT_EQ(r.formula().m_vecOutput[0]->m_nOffset, 2);
}
