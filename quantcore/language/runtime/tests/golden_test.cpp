// Classic indicators written in the formula language against the built-in
// native indicators over the same bars. The native kernels work in double
// precision and fill their warm-up bars differently, so values are compared
// after the warm-up, relative to their size.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "datahelpers/indexformula.h"
#include "datahelpers/qvtime.h"
#include "run_fixture.h"

using namespace rt_test;

namespace {

constexpr int kBars = 400;
constexpr int kFrom = 150;  // recursions started at different bars have converged by then

struct Golden {
    const wchar_t* native;
    const wchar_t* source;
    std::vector<int> lines;  // native output i against formula line lines[i] (-1: not compared)
};

class GoldenTest : public ::testing::Test {
protected:
    void SetUp() override {
        runner = std::make_unique<Runner>(makeDaily(kBars, 7));
        const auto& bars = runner->history().get_data();
        for (const tagSTKDATA& b : bars) {
            dates.push_back(time_t_to_qvdate(b.time));
            close.push_back(b.close);
            high.push_back(b.high);
            low.push_back(b.low);
        }
    }

    // Native outputs of an indicator with its default parameters.
    std::vector<std::vector<double>> native(const wchar_t* name) {
        CIndexFormula f;
        EXPECT_EQ(f.Load(name), 0);
        std::vector<double*> inputs;
        for (const stIndexInput& in : f.m_inputs)
            inputs.push_back(in.column == 40 ? close.data() : in.column == 37 ? high.data() : low.data());
        f.Input(kBars, dates.data(), inputs.data());
        EXPECT_EQ(f.Calculate(), 0);
        std::vector<std::vector<double>> out;
        for (int i = 0; i < f.m_outputCount; ++i) out.emplace_back(f.m_lines[i], f.m_lines[i] + kBars);
        return out;
    }

    void compare(const Golden& g) {
        ASSERT_EQ(runner->run(g.source), 0) << narrow(g.native);
        auto expected = native(g.native);
        for (size_t k = 0; k < g.lines.size(); ++k) {
            int line = g.lines[k];
            if (line < 0) continue;
            ASSERT_LE(runner->begin(line), kFrom) << narrow(g.native) << " line " << line;
            for (int i = kFrom; i < kBars; ++i) {
                double want = expected[k][i];
                float got = runner->at(line, i);
                EXPECT_NEAR(got, want, 1e-3 * std::max(1.0, std::fabs(want)))
                    << narrow(g.native) << " line " << line << " bar " << i;
            }
        }
    }

    std::unique_ptr<Runner> runner;
    std::vector<uint32_t> dates;
    std::vector<double> close, high, low;
};

}  // namespace

TEST_F(GoldenTest, ClassicIndicatorsMatchNativeOnes) {
    const Golden cases[] = {
        {L"MA", L"MA5: MA(C, 5); MA10: MA(C, 10); MA20: MA(C, 20); MA30: MA(C, 30); MA60: MA(C, 60);",
         {0, 1, 2, 3, 4}},
        {L"MACD",
         L"DIFF: EMA(C, 12) - EMA(C, 26); DEA: EMA(DIFF, 9); MACD: (DIFF - DEA) * 2;", {0, 1, 2}},
        {L"KDJ",
         L"RSV := (C - LLV(L, 9)) / (HHV(H, 9) - LLV(L, 9)) * 100; K: SMA(RSV, 3, 1); D: SMA(K, 3, 1); J: 3 * K - 2 * D;",
         {0, 1, 2}},
        {L"RSI",
         L"LC := REF(C, 1); RSI1: SMA(MAX(C - LC, 0), 6, 1) / SMA(ABS(C - LC), 6, 1) * 100;"
         L"RSI2: SMA(MAX(C - LC, 0), 12, 1) / SMA(ABS(C - LC), 12, 1) * 100;"
         L"RSI3: SMA(MAX(C - LC, 0), 24, 1) / SMA(ABS(C - LC), 24, 1) * 100;",
         {0, 1, 2}},
        // The native bands use the population deviation.
        {L"BOLL", L"MID: MA(C, 20); UPPER: MID + 2 * STDP(C, 20); LOWER: MID - 2 * STDP(C, 20);", {0, 1, 2}},
        {L"DMI",
         L"TR1 := SUM(MAX(MAX(H - L, ABS(H - REF(C, 1))), ABS(L - REF(C, 1))), 14);"
         L"HD := H - REF(H, 1); LD := REF(L, 1) - L;"
         L"DMP := SUM(IF(HD > 0 AND HD > LD, HD, 0), 14); DMM := SUM(IF(LD > 0 AND LD > HD, LD, 0), 14);"
         L"PDI: DMP * 100 / TR1; MDI: DMM * 100 / TR1; ADX: MA(ABS(MDI - PDI) / (MDI + PDI) * 100, 6);",
         {0, 1, 2, -1}},
    };
    for (const Golden& g : cases) compare(g);
}

// EMA, SMA and CCI have no native indicator: against values computed here
// in double precision from their definitions.
TEST_F(GoldenTest, EmaSmaCciAgainstDefinitions) {
    ASSERT_EQ(runner->run(L"E: EMA(C, 10); S: SMA(C, 10, 2);"
                          L"TYP := (H + L + C) / 3; CCI: (TYP - MA(TYP, 14)) / (0.015 * AVEDEV(TYP, 14));"),
              0);
    double e = close[0], s = close[0];
    for (int i = 1; i < kBars; ++i) {
        e = (2 * close[i] + 9 * e) / 11;
        s = (8 * s + 2 * close[i]) / 10;
        EXPECT_NEAR(runner->at(0, i), e, 1e-4 * e) << i;
        EXPECT_NEAR(runner->at(1, i), s, 1e-4 * s) << i;
    }
    for (int i = 13; i < kBars; ++i) {
        double typ[14], mean = 0, dev = 0;
        for (int k = 0; k < 14; ++k) {
            int j = i - 13 + k;
            typ[k] = (high[j] + low[j] + close[j]) / 3;
            mean += typ[k] / 14;
        }
        for (double t : typ) dev += std::fabs(t - mean) / 14;
        double cci = (typ[13] - mean) / (0.015 * dev);
        EXPECT_NEAR(runner->at(2, i), cci, 2e-2 + 1e-3 * std::fabs(cci)) << i;
    }
}
