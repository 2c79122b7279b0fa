// A runner defers bar field copies, recurrences (EMA, SMA), arithmetic over
// pending series and copies of pending variables while other work waits,
// and then runs them together a tile of bars at a time. Over histories many
// tiles long, with windows reading back across tile edges and series
// starting late, every output line must have the bits the same formula gives
// when each statement is computed over whole series as it is met.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quantcore/language/runtime/deferred_recurrences.h"
#include "run_fixture.h"

using namespace rt_test;
using quantcore::runtime::DeferredRecurrences;

namespace {

const wchar_t* const kDeferredFormulas[] = {
    // MACD, KDJ, RSI, BOLL.
    L"DIFF: EMA(C, 12) - EMA(C, 26); DEA: EMA(DIFF, 9); MACD: (DIFF - DEA) * 2;",
    L"RSV := (C - LLV(L, 9)) / (HHV(H, 9) - LLV(L, 9)) * 100; K: SMA(RSV, 3, 1); D: SMA(K, 3, 1); J: 3 * K - 2 * D;",
    L"LC := REF(C, 1); RSI1: SMA(MAX(C - LC, 0), 6, 1) / SMA(ABS(C - LC), 6, 1) * 100;"
    L"RSI2: SMA(MAX(C - LC, 0), 12, 1) / SMA(ABS(C - LC), 12, 1) * 100;"
    L"RSI3: SMA(MAX(C - LC, 0), 24, 1) / SMA(ABS(C - LC), 24, 1) * 100;",
    L"BOLL: MA(C, 20); UB: BOLL + 2 * STD(C, 20); LB: BOLL - 2 * STD(C, 20);",
    // COUNT over a comparison, windows over pending arithmetic and late starts.
    L"X: COUNT(C > O, 20); Y: COUNT(EMA(C, 5) > REF(C, 300), 260); Z: SUM(ABS(C - O) * V, 300);",
    L"A := EMA(C, 7) - MA(C, 30); B := REF(A, 257); X: HHV(A - B, 130) + LLV(MIN(A, B), 300); Y: MAX(A, 0) - MIN(0, B);",
    // IF and CROSS over pending values; variables read while pending and reassigned.
    L"M1 := EMA(C, 5); M2 := EMA(C, 20); X: IF(M1 > M2, M1 - M2, ABS(M2 - M1) / 2); Y: CROSS(M1, M2) + CROSS(M2, M1) * 2;",
    L"A := C - O; B := A * 2; A := H - L; X: A + B; Y: SMA(MAX(A, B), 9, 2) - ABS(B); Z: REF(X, 3) - REF(Y, 256);",
    L"K := SMA(C, 3, 1); D := SMA(K, 3, 1); X: (K - D) / (ABS(K) + 1) + MAX(K, D) * MIN(K, D); Y: 100 - X;",
    // The same sub-expression met again and again, variables read straight
    // from their series, MAX, MIN and ABS waiting with the rest, operands
    // given up after their last read.
    L"LC := REF(C, 1); D := C - LC; X: SMA(MAX(C - LC, 0), 6, 1) / SMA(ABS(C - LC), 6, 1) * 100;"
    L"Y: MAX(D, 0) + MIN(C - LC, 0) * D - MAX(C - LC, 0.5); Z: ABS(D) - ABS(C - LC) + SMA(ABS(D), 9, 2);",
    L"A := C - O; X: SMA(A - C, 5, 1) + MAX(A, 1); A := H - L; Y: ABS(A) * X; A := A * 2;"
    L"Z: MIN(A - X, 0.5) / ABS(X - A); W: 2 * C - C / 3 + MAX(0, C - O) + MIN(EMA(C, 3) - C, 0);",
    L"X: EMA(C, 5) - EMA(C, 9) - EMA(C, 13) + (SMA(C, 4, 1) - SMA(O, 6, 1)) / SMA(ABS(H - L), 8, 1);"
    L"Y: SMA(ABS(C - O), 4, 1) / SMA(MAX(H - L, 0), 8, 1) - SMA(MIN(C - REF(C, 2), 0), 30, 1);",
};

struct DeferredLine {
    int begin;
    std::vector<unsigned> bits;  // from begin on
};

// The output lines of the runner's last run: first valid bar and bits.
std::vector<DeferredLine> deferredLinesOf(const CFncRunner& runner) {
    std::vector<DeferredLine> lines;
    for (int i = 0; i < runner.m_nResultCount; ++i) {
        const CDataArray* d = runner.m_pResults[i]->m_pData;
        DeferredLine line{d ? d->m_nBegin : -2, {}};
        for (int b = std::max(line.begin, 0); d && line.begin >= 0 && b < d->m_nSize; ++b) {
            unsigned u;
            std::memcpy(&u, &d->m_pData[b], sizeof u);
            line.bits.push_back(u);
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<DeferredLine> runDeferredLines(const CFormula& formula, const CStkHisData& history) {
    CStkHisData bars = history;
    CStk stock;
    CFncRunner runner;
    runner.SetStock(&stock);
    runner.SetFormula(const_cast<CFormula*>(&formula));
    runner.SetHisData(&bars);
    EXPECT_EQ(runner.Run(), 0);
    return deferredLinesOf(runner);
}

class DeferredWorkTest : public ::testing::Test {
protected:
    void TearDown() override {
        DeferredRecurrences::deferWork(true);
        DeferredRecurrences::useWideVectors(true);
    }
};

TEST_F(DeferredWorkTest, TiledRunsGiveTheBitsOfWholeSeriesRuns) {
    // Lengths off the tiles' sizes and a few tiles long, a long one, and a
    // history shorter than the windows that reach furthest back.
    const std::vector<CStkHisData> histories = {makeDaily(3001, 3), makeDaily(777, 5), makeDaily(20000, 7),
                                                makeDaily(250, 9)};
    for (const wchar_t* source : kDeferredFormulas) {
        auto formula = compileFormula(source);
        for (const CStkHisData& history : histories) {
            DeferredRecurrences::deferWork(false);
            const std::vector<DeferredLine> whole = runDeferredLines(*formula, history);
            DeferredRecurrences::deferWork(true);
            for (bool wide : {true, false}) {
                DeferredRecurrences::useWideVectors(wide);
                const std::vector<DeferredLine> tiled = runDeferredLines(*formula, history);
                ASSERT_EQ(tiled.size(), whole.size()) << narrow(source);
                for (size_t i = 0; i < whole.size(); ++i) {
                    EXPECT_EQ(tiled[i].begin, whole[i].begin)
                        << narrow(source) << " line " << i << " over " << history.get_hisdata_count() << " bars";
                    EXPECT_TRUE(tiled[i].bits == whole[i].bits)
                        << narrow(source) << " line " << i << " over " << history.get_hisdata_count() << " bars"
                        << (wide ? " (wide)" : " (narrow)");
                }
            }
        }
    }
}

TEST_F(DeferredWorkTest, ARunnerRunAgainGivesTheSameBits) {
    // The runner keeps its series between runs: a second run over the same
    // history writes the same buffers and must give the same values.
    const CStkHisData history = makeDaily(5000, 11);
    for (const wchar_t* source : kDeferredFormulas) {
        auto formula = compileFormula(source);
        CStkHisData bars = history;
        CStk stock;
        CFncRunner runner;
        runner.SetStock(&stock);
        runner.SetFormula(formula.get());
        runner.SetHisData(&bars);
        std::vector<std::vector<DeferredLine>> runs;
        for (int k = 0; k < 2; ++k) {
            ASSERT_EQ(runner.Run(), 0);
            runs.push_back(deferredLinesOf(runner));
        }
        ASSERT_EQ(runs[0].size(), runs[1].size());
        for (size_t i = 0; i < runs[0].size(); ++i)
            EXPECT_TRUE(runs[0][i].begin == runs[1][i].begin && runs[0][i].bits == runs[1][i].bits)
                << narrow(source) << " line " << i;
    }
}

}  // namespace
