/*
 * Checks the series kernels against small hand-worked tables and against plain versions of the
 * same calculations. The run helper hides the differing argument orders of the kernels, and the
 * plainRun helpers do the same for the reference functions. Output buffers start filled with -123,
 * so a kernel that writes nothing can be told from one that writes missing values. Results are
 * compared bit by bit, so a fast form must also round exactly like the plain one.
 */
#include "datahelpers/kernels.h"

#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "missing_marker.h"
#include "plain_series.h"

namespace {

using Series = std::vector<double>;

// Bitwise equality, so a missing value or a rounding difference shows.
::testing::AssertionResult SameSeries(const Series& got, const Series& want) {
    // Must come first, since the loop indexes want by the size of got.
    if (got.size() != want.size()) return ::testing::AssertionFailure() << "sizes differ";
    for (std::size_t i = 0; i < got.size(); ++i)
        if (std::memcmp(&got[i], &want[i], sizeof(double)) != 0)
            return ::testing::AssertionFailure() << "bar " << i << ": " << got[i] << " vs " << want[i];
    return ::testing::AssertionSuccess();
}

enum class K { MA, FixedMA, EMA, SMA, LLV, HHV, SUM, REF };

// Each kernel takes output, input, count and n in its own order, and count and n are both int, so
// a swap would compile unnoticed. The status byte is passed on only if the caller asks for it.
Series run(K k, const Series& in, int n, std::uint8_t* result = nullptr) {
    Series out(in.size(), -123.0);
    const int c = static_cast<int>(in.size());
    std::uint8_t r = 0;
    switch (k) {
        case K::MA: r = CalcMA(out.data(), in.data(), c, n); break;
        case K::FixedMA: r = CalcFixedMA(out.data(), in.data(), c, n); break;
        case K::EMA: r = CalcEMA(in.data(), c, out.data(), n); break;
        case K::SMA: r = CalcSMA(in.data(), out.data(), c, n); break;
        case K::LLV: r = CalcLLV(out.data(), n, in.data(), c); break;
        case K::HHV: r = CalcHHV(out.data(), n, in.data(), c); break;
        case K::SUM: r = CalcSUM(out.data(), n, in.data(), c); break;
        case K::REF: r = CalcREF(c, out.data(), n, in.data()); break;
    }
    if (result) *result = r;
    return out;
}

TEST(KernelsTest, KnownValues) {
    struct Row {
        const char* what;
        K kernel;
        int n;
        Series in;
        Series out;
    };
    // CalcMA divides by the values present: 1 and 2 beside a gap give 1.5. CalcFixedMA always
    // divides by n and counts a gap as 0, so 2 and a gap give 1; it starts at the first bar with n
    // bars since the first present value. CalcEMA with n 3 weighs the new value by 2/(3+1), so 2
    // then 4 gives 3. Rows expecting -123 require the output to stay untouched.
    const Row rows[] = {
        {"MA", K::MA, 3, {M, 1, 2, 3, 4}, {M, 1, 1.5, 2, 3}},
        {"MA gap", K::MA, 3, {1, M, 3}, {1, 1, 2}},
        {"MA all-missing window", K::MA, 2, {1, M, M, 4}, {1, 1, M, 4}},
        {"FixedMA", K::FixedMA, 3, {M, 1, 2, 3, 4}, {M, M, M, 2, 3}},
        {"FixedMA missing as 0", K::FixedMA, 2, {2, M, 4}, {M, 1, 2}},
        {"EMA", K::EMA, 3, {M, 2, 4}, {M, 2, 3}},
        {"SMA", K::SMA, 2, {4, 2}, {4, 3}},
        {"SMA leading missing", K::SMA, 2, {M, 4, 2}, {M, 4, 3}},
        {"HHV", K::HHV, 3, {1, 5, 2}, {1, 5, 5}},
        {"LLV", K::LLV, 3, {1, 5, 2}, {1, 1, 1}},
        {"HHV keeps own missing", K::HHV, 3, {1, M, 2, 0}, {1, M, 2, 2}},
        {"LLV replaces own missing", K::LLV, 3, {3, M, M, M}, {3, 3, 3, M}},
        {"SUM", K::SUM, 2, {1, M, 3}, {1, 1, 3}},
        {"SUM n 0", K::SUM, 0, {1, 2}, {0, 0}},
        {"REF", K::REF, 2, {1, 2, 3, 4, 5}, {M, M, 1, 2, 3}},
        {"REF too far", K::REF, 5, {1, 2, 3, 4, 5}, {-123, -123, -123, -123, -123}},
        {"MA nothing present", K::MA, 3, {M, M}, {-123, -123}},
        {"FixedMA nothing present", K::FixedMA, 3, {M, M}, {-123, -123}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_TRUE(SameSeries(run(r.kernel, r.in, r.n), r.out));
    }
    std::uint8_t result = 0;
    run(K::REF, {1, 2, 3, 4, 5}, 5, &result);
    // A shift of 5 over 5 bars leaves nothing to copy, and the kernel reports 255 instead of 0.
    EXPECT_EQ(result, 255);
    run(K::REF, {1, 2, 3, 4, 5}, 2, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(CalcAbs(-2.5), 2.5);
}

TEST(KernelsTest, InPlaceWhereAllowed) {
    Series s = {M, 2, 4};
    CalcEMA(s.data(), 3, s.data(), 3);
    EXPECT_TRUE(SameSeries(s, {M, 2, 3}));
    s = {4, 2};
    CalcSMA(s.data(), s.data(), 2, 2);
    EXPECT_TRUE(SameSeries(s, {4, 3}));
    s = {1, 2, 3, 4};
    // A plain forward copy would fail here: bar 1 would become 1 before bar 2 reads it, giving 1,
    // 1, 1 after the first bar.
    CalcREF(4, s.data(), 1, s.data());
    EXPECT_TRUE(SameSeries(s, {M, 1, 2, 3}));
}

// Two helpers are needed because the reference functions come in two argument orders: this one
// passes count before n, the next passes n before the input.
Series plainRun(void (*f)(double*, const double*, int, int), const Series& in, int n) {
    Series out(in.size(), -123.0);
    f(out.data(), in.data(), static_cast<int>(in.size()), n);
    return out;
}
Series plainRun2(void (*f)(double*, int, const double*, int), const Series& in, int n) {
    Series out(in.size(), -123.0);
    f(out.data(), n, in.data(), static_cast<int>(in.size()));
    return out;
}

TEST(KernelsTest, FastFormsEqualThePlainDefinitions) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> price(1, 100);
    for (int round = 0; round < 200; ++round) {
        // Counts run from 0 to 89, so the empty series is included and n 100 is longer than every
        // series.
        int count = rng() % 90;
        int lead = rng() % 5;
        Series in(count);
        // Up to four leading bars are missing, then about one in seven, so windows start, end and
        // sit on gaps.
        for (int i = 0; i < count; ++i) in[i] = (i < lead || rng() % 7 == 0) ? M : price(rng);
        for (int n : {1, 2, 3, 4, 5, 7, 9, 13, 26, 100}) {
            SCOPED_TRACE(testing::Message() << "count " << count << " n " << n);
            // A running total that adds and subtracts can differ from a fresh sum in the last
            // bits, and that would fail here.
            ASSERT_TRUE(SameSeries(run(K::MA, in, n), plainRun(plain::MA, in, n)));
            ASSERT_TRUE(SameSeries(run(K::FixedMA, in, n), plainRun(plain::FixedMA, in, n)));
            ASSERT_TRUE(SameSeries(run(K::HHV, in, n), plainRun2(plain::HHV, in, n)));
            ASSERT_TRUE(SameSeries(run(K::LLV, in, n), plainRun2(plain::LLV, in, n)));
            ASSERT_TRUE(SameSeries(run(K::SUM, in, n), plainRun2(plain::SUM, in, n)));
        }
    }
}

// Long series, so the extremes cross the work chunks of the short-window
// method, with few distinct values: ties everywhere, zeros of both signs
// (the older one must win, then the bar's own value on a tie), missing runs
// longer than a window, and windows at and around powers of two.
TEST(KernelsTest, ExtremesOfLongSeriesWithTiesAndSignedZeros) {
    std::mt19937 rng(5);
    const double values[] = {-0.0, 0.0, 1, -1, 2.5, -2.5, 1e300, -1e300};
    for (int count : {1023, 1024, 1025, 2100, 5000}) {
        Series in(count);
        for (int i = 0; i < count; ++i) {
            const unsigned r = rng() % 20;
            // One bar in ten is missing. The rest draw from all eight values, and the bitwise
            // comparison tells -0.0 from 0.0 although they compare equal.
            in[i] = r < 2 ? M : values[r % 8];
        }
        for (int i = 300; i < 380 && i < count; ++i) in[i] = M;  // longer than any window below
        // The 80 missing bars above swallow windows of up to 65 whole, while the 250-bar window
        // reaches past them to older values.
        for (int n : {2, 3, 8, 9, 16, 20, 31, 32, 33, 64, 65, 250}) {
            SCOPED_TRACE(testing::Message() << "count " << count << " n " << n);
            ASSERT_TRUE(SameSeries(run(K::HHV, in, n), plainRun2(plain::HHV, in, n)));
            ASSERT_TRUE(SameSeries(run(K::LLV, in, n), plainRun2(plain::LLV, in, n)));
        }
    }
}

}  // namespace
