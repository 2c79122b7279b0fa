/*
 * Checks functions that find turns or draw lines through price series: zigzag, peaks and troughs,
 * SAR and LINEVALUE. Closes are mostly built by hand so that the turning bars are known in
 * advance. SAR runs on generated bars instead, so only its start and the form of its turn flags
 * are checked.
 */
#include <gtest/gtest.h>

#include "run_fixture.h"

using namespace rt_test;

namespace {
// Up 10 %, down 10 %, up again: peaks at bars 4 and 12, a trough at 8.
std::vector<float> waves() {
    return {10, 10.3f, 10.6f, 10.9f, 11.2f, 10.8f, 10.4f, 10.0f, 9.6f, 10.0f, 10.4f, 10.8f, 11.3f, 10.9f, 10.5f, 10.1f};
}
}  // namespace

TEST(PatternTest, ZigStraightWithoutTurns) {
    std::vector<float> rising;
    // The whole rise is from 10 to 10.19, under the 5 % threshold, so no turn forms. REF shifts it
    // by three bars: index 19 holds rising[16].
    for (int i = 0; i < 20; ++i) rising.push_back(10 + 0.01f * i);
    auto r = evaluate(L"ZIG(REF(C, 3), 5)", makeCloses(rising));
    EXPECT_EQ(r->begin(0), 3);  // anchored at the series' first valid bar
    EXPECT_NEAR(r->at(0, 3), rising[0], 1e-5);
    EXPECT_NEAR(r->last(), rising[16], 1e-4);
}

TEST(PatternTest, ZigTurningPoints) {
    auto r = std::make_unique<Runner>(makeCloses(waves()));
    ASSERT_EQ(r->run(L"Z: ZIG(C, 5); P: PEAK(C, 5, 1); PB: PEAKBARS(C, 5, 1); T: TROUGH(C, 5, 1); P2: PEAK(C, 5, 2);"), 0);
    EXPECT_FLOAT_EQ(r->at(0, 4), 11.2f);
    EXPECT_FLOAT_EQ(r->at(0, 8), 9.6f);
    EXPECT_EQ(r->begin(1), 4);
    EXPECT_FLOAT_EQ(r->at(1, 6), 11.2f);
    EXPECT_FLOAT_EQ(r->at(2, 4), 0);
    // Three bars after the peak at index 4.
    EXPECT_FLOAT_EQ(r->at(2, 7), 3);
    EXPECT_EQ(r->begin(3), 8);
    EXPECT_FLOAT_EQ(r->at(3, 10), 9.6f);
    // The pending peak at bar 12 counts: it is not the last bar.
    EXPECT_EQ(r->begin(4), 12);
    EXPECT_FLOAT_EQ(r->at(4, 13), 11.2f);
}

TEST(PatternTest, SarRules) {
    auto none = evaluate(L"SAR(1, 2, 20)");
    EXPECT_EQ(none->begin(0), -1);
    auto r = std::make_unique<Runner>(makeDaily(80));
    ASSERT_EQ(r->run(L"S: SAR(4, 2, 20); T: SARTURN(4, 2, 20);"), 0);
    EXPECT_EQ(r->begin(0), 4);
    EXPECT_EQ(r->begin(1), 4);
    EXPECT_NE(r->at(1, 4), 0);
    int turns = 0;
    // Starts after bar 4, whose flag is already nonzero, so that the count proves a later turn.
    for (int i = 5; i < 80; ++i) {
        float t = r->at(1, i);
        EXPECT_TRUE(t == 0 || t == 1 || t == -1);
        turns += t != 0;
    }
    EXPECT_GT(turns, 0);
}

TEST(PatternTest, LineValue) {
    std::vector<float> closes(10, 5.0f);
    auto r = std::make_unique<Runner>(makeCloses(closes));
    // A's line passes through (2, 10) and (4, 20), a slope of 5 per bar, so index 9 gives 20 + 5 *
    // 5 = 45. B's second condition never holds, so it has no values. With the fifth argument 1, E
    // also runs left to index 0: 10 - 2 * 5 = 0.
    ASSERT_EQ(r->run(L"A: LINEVALUE(BARPOS = 3, 10, BARPOS = 5, 20, 0, 0); B: LINEVALUE(BARPOS = 3, 10, BARPOS = 99, 20, 0, 0);"
                     L"E: LINEVALUE(BARPOS = 3, 10, BARPOS = 5, 20, 1, 0);"),
              0);
    EXPECT_EQ(r->begin(0), 2);
    EXPECT_FLOAT_EQ(r->at(0, 9), 45);
    EXPECT_EQ(r->begin(1), -1);
    EXPECT_EQ(r->begin(2), 0);
    EXPECT_FLOAT_EQ(r->at(2, 0), 0);  // the line through (2, 10) and (4, 20)
}
