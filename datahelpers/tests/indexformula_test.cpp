/*
 * Checks CIndexFormula and its built-in indicators at three levels: the table entries that Load
 * copies, small inputs whose results can be worked out by hand, and random series compared with
 * plain reference forms. The Calc helper takes an indicator through the order the class needs,
 * which is Load, parameters, Input, Calculate, and hands back the lines. Missing values are the
 * marker M on both sides, so an expected gap is compared like a number.
 */
#include "datahelpers/indexformula.h"

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datahelpers/indicators.h"
#include "datahelpers/qvtime.h"
#include "missing_marker.h"
#include "plain_series.h"
#include "zone.h"

namespace {

using Series = std::vector<double>;

::testing::AssertionResult Same(const double* got, const double* want, int n) {
    // Compares bytes, not values, so 0 and -0 differ and a rounding difference in the last bit
    // fails. The first bar that differs is reported.
    for (int i = 0; i < n; ++i)
        if (std::memcmp(&got[i], &want[i], sizeof(double)) != 0)
            return ::testing::AssertionFailure() << "bar " << i << ": " << got[i] << " vs " << want[i];
    return ::testing::AssertionSuccess();
}

// Loads, feeds and calculates an indicator; inputs in table order.
struct Calc {
    CIndexFormula f;
    // Owned here so that the pointers handed to Input stay valid while Calculate runs.
    std::vector<Series> inputs;
    Calc(const wchar_t* name, std::vector<Series> in, std::vector<std::uint16_t> params = {})
        : inputs(std::move(in)) {
        EXPECT_EQ(f.Load(name), 0);
        // Must follow Load, which sets the defaults, and come before Calculate. Parameters that
        // are not given keep their defaults: {5, 0, 20} for MA changes three of five.
        for (std::size_t k = 0; k < params.size(); ++k) f.m_paramValues[k] = params[k];
        std::vector<double*> pointers;
        for (auto& s : inputs) pointers.push_back(s.data());
        // The first series sets the bar count, so the others must be at least as long.
        const int n = inputs.empty() ? 0 : static_cast<int>(inputs[0].size());
        std::vector<std::uint32_t> dates(n);
        // From the 32nd bar on these are not calendar dates, such as 20130732. The tests that use
        // Calc compare by bar and never look at the times.
        for (int i = 0; i < n; ++i) dates[i] = 20130701 + i;
        f.Input(n, dates.data(), pointers.data());
        EXPECT_EQ(f.Calculate(), 0);
    }
    Series out(int k) const { return Series(f.m_lines[k], f.m_lines[k] + f.m_outputBars); }
};

// The rows stand in table order, because the expected number is counted up from 1 with each row.
// Kind, counts and order are therefore fixed together, and an indicator put in the middle would
// shift the numbers after it.
TEST(IndexFormulaTest, TheBuiltInTable) {
    struct Row {
        const wchar_t* name;
        int kind;
        int params;
        int inputs;
        int outputs;
    };
    const Row rows[] = {
        {L"MACD", 0, 3, 1, 3}, {L"TRIX", 0, 2, 1, 2},   {L"BOLL", 0, 2, 1, 3},   {L"RSI", 0, 3, 1, 3},
        {L"KDJ", 0, 3, 3, 3},  {L"DMI", 0, 2, 3, 4},    {L"BIAS", 0, 3, 1, 3},   {L"DMA", 0, 3, 1, 2},
        {L"CR", 0, 4, 3, 4},   {L"OBOS", 0, 1, 2, 2},   {L"PSY", 0, 1, 1, 1},    {L"MA", 1, 5, 1, 5},
        {L"MAVOL", 2, 2, 3, 4}, {L"AVGVOL", 3, 0, 4, 3}, {L"VOLRATE", 3, 0, 3, 1}, {L"SAR", 0, 1, 4, 2},
    };
    int number = 0;
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << number + 1);
        CIndexFormula f;
        ASSERT_EQ(f.Load(r.name), 0);
        EXPECT_EQ(f.m_number, ++number);
        EXPECT_STREQ(f.m_name, r.name);
        EXPECT_EQ(f.m_kind, r.kind);
        EXPECT_EQ(f.m_paramCount, r.params);
        EXPECT_EQ(f.m_inputCount, r.inputs);
        EXPECT_EQ(f.m_outputCount, r.outputs);
        // Load alone leaves the result at 255; it becomes 0 with a successful Calculate.
        EXPECT_EQ(f.m_result, 255);
        EXPECT_FALSE(f.Save());
        if (r.kind >= 2) {
            // The usage text of these kinds is the single word for "none".
            EXPECT_EQ(f.Usage(), L"无");
        } else {
            EXPECT_GE(f.m_usageLength, 89);
            EXPECT_LE(f.m_usageLength, 345);
        }
        // Name and description are the same text, and a fresh load starts with the default as the
        // value.
        for (const auto& p : f.m_params) {
            EXPECT_STREQ(p.name, p.desc);
            EXPECT_EQ(p.def, p.value);
        }
    }
}

// Lower case or a trailing space is enough for a name not to be found. A failed Load leaves number
// 0 and no parameters, and Calculate then answers 255 without making lines.
TEST(IndexFormulaTest, LoadIsExact) {
    CIndexFormula f;
    EXPECT_EQ(f.Load(L"macd"), 255);
    EXPECT_EQ(f.m_number, 0);
    EXPECT_EQ(f.m_result, 255);
    EXPECT_EQ(f.Calculate(), 255);
    EXPECT_EQ(f.m_lines, nullptr);
    ASSERT_EQ(f.Load(L"MACD"), 0);
    EXPECT_STREQ(f.m_title, L"指数平滑异同平均线");
    ASSERT_EQ(f.m_params.size(), 3u);
    EXPECT_EQ(f.m_params[0].value, 12);
    EXPECT_EQ(f.m_params[1].value, 26);
    EXPECT_EQ(f.m_params[2].value, 9);
    EXPECT_STREQ(f.m_outputs[2].name, L"MACD");
    EXPECT_EQ(f.m_outputs[2].style, 4);
    EXPECT_EQ(f.Load(L"MACD "), 255);  // a second Load replaces everything
    EXPECT_EQ(f.m_params.size(), 0u);
}

TEST(IndexFormulaTest, InputTimesAndCopies) {
    Series close = {1, 2, 3, 4, 5, 6};
    double* in[] = {close.data()};
    CIndexFormula f;
    ASSERT_EQ(f.Load(L"MA"), 0);
    // The element type picks the overload: 64-bit values are read as qvtime, the 32-bit ones
    // further down as qvdate.
    const std::uint64_t times[] = {20130702093000000ULL, 20130702093100000ULL, 20130702093200000ULL,
                                   20130702093300000ULL, 20130702093400000ULL, 20130702093500000ULL};
    EXPECT_EQ(f.Input(6, times, in), 0);
    // 09:30 in UTC+8 is 01:30 UTC; the sixth bar is five minutes, or 300 seconds, later.
    EXPECT_EQ(f.m_times[0], 1372728600);
    EXPECT_EQ(f.m_times[5], 1372728900);
    const std::uint32_t dates[] = {20130702, 20130703, 20130704, 20130705, 20130708, 20130709};
    // A second Input replaces the times of the first.
    EXPECT_EQ(f.Input(6, dates, in), 0);
    EXPECT_EQ(f.m_times[1], qvdate_to_time_t(20130703));
    // With a period of 2 the last bar is (5 + 6) / 2 = 5.5, the value followed through the copies
    // below.
    f.m_paramValues[0] = 2;
    ASSERT_EQ(f.Calculate(), 0);

    CIndexFormula copy;
    copy = f;
    ASSERT_NE(copy.m_lines, nullptr);
    EXPECT_NE(copy.m_lines[0], f.m_lines[0]);  // deep: nothing freed twice
    EXPECT_EQ(copy.m_lines[0][5], 5.5);
    // Changing the source must not show in the copy, which proves that the values are not shared.
    f.m_lines[0][5] = 0;
    EXPECT_EQ(copy.m_lines[0][5], 5.5);
    CIndexFormula second(copy);
    // The output entries point into the lines, so a copy has to point them at its own lines and
    // not at those of its source.
    EXPECT_EQ(second.m_outputs[0].values, second.m_lines[0]);
}

TEST(IndexFormulaTest, KnownValues) {
    {
        // Period 5 has its first value at bar 4, (1 + 2 + 3 + 4 + 5) / 5 = 3. A period of 0 and
        // one longer than the seven bars give missing values throughout.
        Calc r(L"MA", {{1, 2, 3, 4, 5, 6, 7}}, {5, 0, 20});
        EXPECT_TRUE(Same(r.out(0).data(), Series{M, M, M, M, 3, 4, 5}.data(), 7));
        for (int k = 1; k < 5; ++k) EXPECT_TRUE(Same(r.out(k).data(), Series(7, M).data(), 7)) << k;
    }
    {
        Calc r(L"PSY", {Series{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}});
        EXPECT_TRUE(Same(r.out(0).data(), Series(10, M).data(), 10));
        // Share of rising bars among the last two changes. Bar 2 has one rise and one fall, so 50;
        // bar 4 has two rises, so 100. Bar 1 has a single change and stays missing.
        Calc s(L"PSY", {Series{1, 2, 1, 2, 3}}, {2});
        EXPECT_TRUE(Same(s.out(0).data(), Series{M, M, 50, 50, 100}.data(), 5));
    }
    {
        // The differences are 2, 4 and 0. Their average over up to two bars is 2, then (2 + 4) / 2
        // = 3, then (4 + 0) / 2 = 2.
        Calc r(L"OBOS", {{3, 5, 4}, {1, 1, 4}}, {2});
        EXPECT_TRUE(Same(r.out(0).data(), Series{2, 3, 2}.data(), 3));
        EXPECT_TRUE(Same(r.out(1).data(), Series{0, 0, 0}.data(), 3));
    }
    {
        // V, C, O
        Calc r(L"MAVOL", {{10, 20, 30}, {5, 5, 6}, {4, 6, 6}}, {2, 0});
        EXPECT_TRUE(Same(r.out(0).data(), Series{10, 20, 30}.data(), 3));
        EXPECT_TRUE(Same(r.out(1).data(), Series{2, 1, 0}.data(), 3));
        EXPECT_TRUE(Same(r.out(2).data(), Series{10, 15, 25}.data(), 3));
        EXPECT_TRUE(Same(r.out(3).data(), Series(3, M).data(), 3));
    }
    {
        // V, C, PC, A
        Calc r(L"AVGVOL", {{0, 2, 2}, {5, 6, 6}, {6, 0, 0}, {0, 40, 20}});
        EXPECT_TRUE(Same(r.out(1).data(), Series{1, 2, 0}.data(), 3));
        EXPECT_TRUE(Same(r.out(2).data(), Series{M, 20, 15}.data(), 3));
    }
    {
        // V, column 99, column 373
        Calc r(L"VOLRATE", {{1, 3}, {2, 0}, {4, 0}});
        EXPECT_TRUE(Same(r.out(0).data(), Series{2, 4}.data(), 2));
        // A first value of 0 in column 99 would be the divisor, so the line is missing instead.
        Calc z(L"VOLRATE", {{1, 3}, {0, 0}, {4, 0}});
        EXPECT_TRUE(Same(z.out(0).data(), Series{M, M}.data(), 2));
    }
    {
        // KDJ with N = 1 and no smoothing: K = RSV. A bar whose high equals its
        // low gives 0, or 100 when the high rose on that bar.
        Series hl = {10, 12, 12, 11};
        Calc r(L"KDJ", {hl, hl, hl}, {1, 1, 1});
        EXPECT_TRUE(Same(r.out(0).data(), Series{0, 100, 0, 0}.data(), 4));
        // Without smoothing D equals K, so 3K - 2D is K again.
        EXPECT_TRUE(Same(r.out(2).data(), Series{0, 100, 0, 0}.data(), 4));
    }
    {
        // DMI with N = 1: bar 1's high rose exactly as much as its low fell.
        Calc r(L"DMI", {{9, 9, 9}, {10, 12, 15}, {8, 6, 6}}, {1, 1});
        EXPECT_EQ(r.out(0)[1], 0);
        EXPECT_EQ(r.out(1)[1], 0);
        // The high rose by 3 and the low stayed, so the upward move is 3. The true range is the
        // largest of 15 - 6, 15 - 9 and 9 - 6, which is 9.
        EXPECT_DOUBLE_EQ(r.out(0)[2], 3.0 / 9 * 100);
        EXPECT_EQ(r.out(1)[2], 0);
    }
}

TEST(IndexFormulaTest, SarStartsFromTheFirstWindow) {
    // C, H, L, PC over 11 bars with N = 10: only bar 10 is computed.
    Series c(11), h(11), l(11), pc(11, 0);
    for (int i = 0; i < 11; ++i) c[i] = 10 + i, h[i] = 11 + i, l[i] = 9 + i;
    pc[0] = 9;  // PC[0] < C[0]: up trend, SAR = lowest low of bars 0 to 9
    Calc r(L"SAR", {c, h, l, pc});
    Series sar = r.out(0), mark = r.out(1);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(sar[i], M) << i;
    EXPECT_EQ(sar[10], 9);
    EXPECT_EQ(mark[10], 2);
    // Ten bars fill the first window but leave no bar after it, so nothing is computed.
    Calc s(L"SAR", {Series(c.begin(), c.begin() + 10), Series(h.begin(), h.begin() + 10),
                   Series(l.begin(), l.begin() + 10), Series(pc.begin(), pc.begin() + 10)});
    EXPECT_TRUE(Same(s.out(0).data(), Series(10, M).data(), 10));
}

TEST(IndexFormulaTest, CrShiftsItsAverages) {
    // A fixed seed makes a failing run repeatable.
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> d(10, 20);
    const int n = 80;
    Series c(n), h(n), l(n);
    for (int i = 0; i < n; ++i) {
        c[i] = d(rng);
        h[i] = c[i] + 1;
        l[i] = c[i] - 1;
    }
    Calc r(L"CR", {c, h, l});
    Series cr = r.out(0);
    const int shifts[] = {3, 5, 9};
    const int periods[] = {5, 10, 20};
    for (int k = 0; k < 3; ++k) {
        Series ma(n, M);
        CalcMA(ma.data(), cr.data(), n, periods[k]);
        Series out = r.out(k + 1);
        // Bars before the shift have no average to show yet.
        for (int i = 0; i < shifts[k]; ++i) EXPECT_EQ(out[i], M);
        EXPECT_TRUE(Same(out.data() + shifts[k], ma.data(), n - shifts[k])) << k;
    }
}

// Every indicator with an intermediate series equals its plain multi-pass
// form bit for bit, with missing closes at the start and gaps inside.
TEST(IndexFormulaTest, FastFormsEqualThePlainDefinitions) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> price(10, 20);
    for (int round = 0; round < 40; ++round) {
        // From 1 to 120 bars, so some rounds are shorter than an indicator's period and must come
        // out missing.
        const int n = 1 + rng() % 120;
        const int lead = rng() % 4;
        Series c(n), h(n), l(n);
        for (int i = 0; i < n; ++i) {
            c[i] = price(rng);
            h[i] = c[i] + price(rng) / 10;
            l[i] = c[i] - price(rng) / 10;
        }
        // Closes with gaps, for the indicators that read the close alone; those that also read
        // high and low get the complete series, as do RSI and PSY.
        Series cm = c;
        for (int i = 0; i < n; ++i)
            if (i < lead || rng() % 9 == 0) cm[i] = M;
        SCOPED_TRACE(testing::Message() << "round " << round << " bars " << n);
        // Expected lines start out missing, so a bar that the plain form does not write is
        // expected to be missing.
        auto outs = [n](int k) { return std::vector<Series>(k, Series(n, M)); };
        {
            // No parameters are passed, so this also ties the table defaults to the 12, 26 and 9
            // given to the plain form.
            Calc r(L"MACD", {cm});
            auto w = outs(3);
            plain::MACD(cm.data(), n, 12, 26, 9, w[0].data(), w[1].data(), w[2].data());
            for (int k = 0; k < 3; ++k) ASSERT_TRUE(Same(r.out(k).data(), w[k].data(), n)) << "MACD " << k;
        }
        {
            // Short periods, so that values also appear in rounds with few bars.
            Calc r(L"TRIX", {cm}, {3, 4});
            auto w = outs(2);
            plain::TRIX(cm.data(), n, 3, 4, w[0].data(), w[1].data());
            for (int k = 0; k < 2; ++k) ASSERT_TRUE(Same(r.out(k).data(), w[k].data(), n)) << "TRIX " << k;
        }
        {
            Calc r(L"BOLL", {cm}, {7, 2});
            auto w = outs(3);
            plain::BOLL(cm.data(), n, 7, 2, w[0].data(), w[1].data(), w[2].data());
            for (int k = 0; k < 3; ++k) ASSERT_TRUE(Same(r.out(k).data(), w[k].data(), n)) << "BOLL " << k;
        }
        {
            Calc r(L"RSI", {c});
            auto w = outs(3);
            // The defaults of the table, repeated for the plain form; the two must agree.
            const int p[] = {6, 12, 24};
            double* o[] = {w[0].data(), w[1].data(), w[2].data()};
            plain::RSI(c.data(), n, p, o);
            for (int k = 0; k < 3; ++k) ASSERT_TRUE(Same(r.out(k).data(), w[k].data(), n)) << "RSI " << k;
        }
        {
            Calc r(L"KDJ", {c, h, l});
            auto w = outs(3);
            plain::KDJ(c.data(), h.data(), l.data(), n, 9, 3, 3, w[0].data(), w[1].data(), w[2].data());
            for (int k = 0; k < 3; ++k) ASSERT_TRUE(Same(r.out(k).data(), w[k].data(), n)) << "KDJ " << k;
        }
        {
            Calc r(L"DMI", {c, h, l}, {5, 3});
            auto w = outs(4);
            double* o[] = {w[0].data(), w[1].data(), w[2].data(), w[3].data()};
            plain::DMI(c.data(), h.data(), l.data(), n, 5, 3, o);
            for (int k = 0; k < 4; ++k) ASSERT_TRUE(Same(r.out(k).data(), w[k].data(), n)) << "DMI " << k;
        }
        {
            Calc r(L"BIAS", {cm});
            auto w = outs(3);
            const int p[] = {6, 12, 24};
            double* o[] = {w[0].data(), w[1].data(), w[2].data()};
            plain::BIAS(cm.data(), n, p, o);
            for (int k = 0; k < 3; ++k) ASSERT_TRUE(Same(r.out(k).data(), w[k].data(), n)) << "BIAS " << k;
        }
        {
            Calc r(L"DMA", {cm}, {4, 9, 3});
            auto w = outs(2);
            plain::DMA(cm.data(), n, 4, 9, 3, w[0].data(), w[1].data());
            for (int k = 0; k < 2; ++k) ASSERT_TRUE(Same(r.out(k).data(), w[k].data(), n)) << "DMA " << k;
        }
        {
            Calc r(L"CR", {c, h, l});
            auto w = outs(4);
            // The period of the ratio itself, then those of its three averages.
            const int p[] = {26, 5, 10, 20};
            double* o[] = {w[0].data(), w[1].data(), w[2].data(), w[3].data()};
            plain::CR(c.data(), h.data(), l.data(), n, p, o);
            for (int k = 0; k < 4; ++k) ASSERT_TRUE(Same(r.out(k).data(), w[k].data(), n)) << "CR " << k;
        }
        {
            Calc r(L"PSY", {c}, {5});
            Series w(n, M);
            plain::PSY(c.data(), n, 5, w.data());
            ASSERT_TRUE(Same(r.out(0).data(), w.data(), n));
        }
    }
}

// Goes through the whole table, so an indicator added there is covered without a change here.
TEST(IndexFormulaTest, EmptyAndMissingInputsGiveMissingOutputs) {
    for (int i = 0; i < indicators::kCount; ++i) {
        const indicators::Definition& def = indicators::Table()[i];
        SCOPED_TRACE(testing::Message() << i + 1);
        // Thirty bars with nothing but the missing marker in each input.
        std::vector<Series> in(def.inputCount, Series(30, M));
        Calc r(def.name, in);
        for (int k = 0; k < def.outputCount; ++k)
            for (double v : r.out(k)) {
                // Never left-over memory; only AVGVOL divides the sums of
                // missing values (inf / inf), as its definition does.
                if (std::wstring(def.name) != L"AVGVOL") {
                    EXPECT_FALSE(std::isnan(v)) << k;
                }
            }
        // With no bars at all Calculate must still answer 0, which Calc checks, and give no output
        // bars.
        Calc empty(def.name, std::vector<Series>(def.inputCount));
        EXPECT_EQ(empty.f.m_outputBars, 0);
    }
}

}  // namespace
