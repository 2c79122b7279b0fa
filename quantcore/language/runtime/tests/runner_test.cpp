#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "run_fixture.h"

using namespace rt_test;

namespace {

struct NumberCase {
    const wchar_t* source;
    float expected;
};

}  // namespace

// Operators and conventions of the evaluation loop, on numbers.
TEST(RunnerTest, NumberExpressions) {
    const NumberCase cases[] = {
        {L"X: 1 + 2 * 3;", 7},
        {L"X: 7 / 0;", 0},
        {L"X: 7 / 0.000001;", 0},
        {L"X: 1 = 1.00004;", 1},
        {L"X: 1 < 1.00004;", 0},
        {L"X: 1 < 1.00006;", 1},
        {L"X: 0.5 AND 1;", 0},
        {L"X: 0.5 OR 1;", 1},
        {L"X: IF(0.9, 1, 2);", 1},
        {L"A := 2; IF 0.9 THEN A := 1; X: A;", 2},
    };
    for (const NumberCase& c : cases) {
        Runner r;
        ASSERT_EQ(r.run(c.source), 0);
        ASSERT_EQ(r.begin(0), 0);
        EXPECT_FLOAT_EQ(r.last(), c.expected) << std::string(c.source, c.source + wcslen(c.source));
    }
}

TEST(RunnerTest, SeriesArithmeticAndOr) {
    Runner r;
    ASSERT_EQ(r.run(L"A := REF(C, 10) > 0; B := REF(C, 3) * 0 + 2.7; X: A OR B; Y: C / 0;"), 0);
    EXPECT_EQ(r.begin(0), 3);
    EXPECT_FLOAT_EQ(r.at(0, 3), 2);  // the integer part of B where only B has values
    EXPECT_FLOAT_EQ(r.at(0, 20), 1);
    EXPECT_EQ(r.begin(1), 0);
    EXPECT_FLOAT_EQ(r.at(1, 5), 0);
}

TEST(RunnerTest, UnassignedOutputHasNoValues) {
    Runner r;
    ASSERT_EQ(r.run(L"X: 1 / POW(2, 126);"), 0);
    EXPECT_EQ(r.begin(0), -1);
}

TEST(RunnerTest, ExitEndsRunWithoutError) {
    Runner r;
    ASSERT_EQ(r.run(L"X: C; EXIT; Y: O;"), 0);
    EXPECT_EQ(r.begin(0), 0);
}

// The bar fields read the history's shared columns: a run after the bars
// changed sees the new bars, and a variable moved out of the stack keeps its
// values when the same run reads the field again.
TEST(RunnerColumnsTest, RunsSeeBarsChangedBetweenRuns) {
    rt_test::Runner r(rt_test::makeDaily(30));
    ASSERT_EQ(r.run(L"A := C; B := A * 2; X: A; Y: C + B;"), 0);
    const float close = r.history().get_data().back().close;
    EXPECT_EQ(r.last(0), close);
    EXPECT_EQ(r.last(1), close + close * 2);
    tagSTKDATA next = r.history().get_data().back();
    next.time += 86400 * 3;
    next.close = close + 7;
    r.history().add_data(next);
    r.runner().SetHisData(&r.history());
    ASSERT_EQ(r.runner().Run(), 0);
    EXPECT_EQ(r.last(0), close + 7);
    EXPECT_EQ(r.last(1), (close + 7) + (close + 7) * 2);
    r.history().bars().back().close = 1;
    ASSERT_EQ(r.runner().Run(), 0);
    EXPECT_EQ(r.last(0), 1.0f);
}

// One runner run again and again, over histories of different lengths and
// with a formula changed in between, gives at every run the bits of a fresh
// runner; a run repeated over the same history writes the same buffer for
// the first line of these formulas.
TEST(RunnerColumnsTest, RunsAgainGiveTheBitsOfAFreshRunner) {
    const wchar_t* sources[] = {
        L"X: REF(C, 5);",
        L"A := REF(C, 3); B := A + H; A := SUM(B, 4); X: A; Y: REF(A, 2); Z: EMA(B, 5);",
        L"A := C; B := HHV(A, 6); X: B - REF(L, 1); Y: COUNT(C > O, 3); Z: MA(A, 4) * 2;",
        L"D := SMA(C, 5, 1); X: REF(D, 2); E := D; Y: LLV(E, 3); Z: C;",
    };
    const int lengths[] = {40, 25, 40, 3, 40};
    auto sameBits = [](const CDataArray* a, const CDataArray* b, int count) {
        if (!a || !b || a->m_nBegin != b->m_nBegin) return false;
        if (a->m_nBegin < 0) return true;
        return std::memcmp(a->m_pData + a->m_nBegin, b->m_pData + b->m_nBegin,
                           sizeof(float) * static_cast<size_t>(count - a->m_nBegin)) == 0;
    };
    std::vector<CStkHisData> histories;
    for (int n : lengths) histories.push_back(rt_test::makeDaily(n, static_cast<unsigned>(n)));
    CStk stock;
    CFncRunner reused;
    reused.SetStock(&stock);
    for (const wchar_t* source : sources) {
        const bool sameBuffer = source == sources[0] || source == sources[2];
        auto formula = rt_test::compileFormula(source);
        reused.SetFormula(formula.get());
        for (size_t h = 0; h < histories.size(); ++h) {
            rt_test::Runner fresh(histories[h]);
            ASSERT_EQ(fresh.run(source), 0);
            reused.SetHisData(&histories[h]);
            ASSERT_EQ(reused.Run(), 0);
            ASSERT_EQ(reused.m_nResultCount, fresh.runner().m_nResultCount);
            for (int i = 0; i < reused.m_nResultCount; ++i)
                EXPECT_TRUE(sameBits(reused.m_pResults[i]->m_pData, fresh.line(i), fresh.count()))
                    << rt_test::narrow(source) << " line " << i << " history " << h;
        }
        const float* first = reused.m_pResults[0]->m_pData->m_pData;
        ASSERT_EQ(reused.Run(), 0);
        if (sameBuffer) { EXPECT_EQ(reused.m_pResults[0]->m_pData->m_pData, first) << rt_test::narrow(source); }
    }
}

// A fresh runner takes its series from memory that is not cleared first:
// its results, from each line's first valid index on, are the same bits
// whatever that memory held before.
TEST(RunnerColumnsTest, SeriesFromUnclearedMemoryGiveTheSameBits) {
    const wchar_t* sources[] = {
        L"RSV := (C - LLV(L, 9)) / (HHV(H, 9) - LLV(L, 9)) * 100; K: SMA(RSV, 3, 1); D: SMA(K, 3, 1); J: 3 * K - 2 * D;",
        L"DIFF: EMA(C, 12) - EMA(C, 26); DEA: EMA(DIFF, 9); MACD: (DIFF - DEA) * 2;",
        L"LC := REF(C, 1); X: SMA(MAX(C - LC, 0), 6, 1) / SMA(ABS(C - LC), 6, 1) * 100;",
        L"A := REF(C, 3); B := A + H; X: SUM(B, 4); Y: REF(X, 2) + 1; Z: IF(C > O, C, O);",
        L"X: C; X[5] := 7; Y: H * 2 - L;",
    };
    constexpr int kBars = 60;
    // Leaves the freed heap blocks of a series' size (and of the stack's
    // and variables' other sizes) holding `value`.
    auto dirtyTheHeap = [](float value) {
        std::vector<float*> blocks;
        for (int round = 0; round < 64; ++round)
            for (int n : {kBars, kBars + 1, kBars * 2}) {
                auto* p = static_cast<float*>(std::malloc(sizeof(float) * static_cast<size_t>(n)));
                ASSERT_NE(p, nullptr);
                for (int i = 0; i < n; ++i) p[i] = value;
                blocks.push_back(p);
            }
        for (float* p : blocks) std::free(p);
    };
    for (const wchar_t* source : sources) {
        std::vector<std::vector<float>> first;
        for (float garbage : {std::nanf(""), 3.0e38f, -1.0f}) {
            dirtyTheHeap(garbage);
            rt_test::Runner run(rt_test::makeDaily(kBars, 7));
            ASSERT_EQ(run.run(source), 0) << rt_test::narrow(source);
            std::vector<std::vector<float>> lines;
            for (int i = 0; i < run.runner().m_nResultCount; ++i) {
                const CDataArray* line = run.line(i);
                ASSERT_NE(line, nullptr);
                ASSERT_GE(line->m_nBegin, 0) << rt_test::narrow(source) << " line " << i;
                lines.emplace_back(line->m_pData + line->m_nBegin, line->m_pData + kBars);
                lines.back().insert(lines.back().begin(), static_cast<float>(line->m_nBegin));
            }
            if (first.empty()) first = lines;
            ASSERT_EQ(lines.size(), first.size());
            for (size_t i = 0; i < lines.size(); ++i)
                EXPECT_EQ(std::memcmp(lines[i].data(), first[i].data(), sizeof(float) * lines[i].size()), 0)
                    << rt_test::narrow(source) << " line " << i << " after memory holding " << garbage;
        }
    }
}
