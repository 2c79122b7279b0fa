/*
 * Table-driven checks of the packed decimal time, where 20130702093015123 stands for 2013-07-02
 * 09:30:15.123: conversion to and from seconds since 1970, the 16-bit minute index and the test
 * for two times in one period. Expected seconds hold only in the zone that zone.h sets, eight
 * hours ahead of UTC. The table loops trace their input so that a failure names its row.
 */
#include "datahelpers/qvtime.h"

#include <gtest/gtest.h>

#include "zone.h"

namespace {

TEST(QvtimeTest, ConversionsToCalendarSeconds) {
    struct Row {
        qvtime t;
        std::int64_t seconds;
    };
    // Local time runs eight hours ahead, so 08:00 on 1 January 1970 is second 0, and local
    // midnight of that day already lies before it and gives -1.
    const Row rows[] = {
        {19700101080000000ULL, 0},
        {20130702093000000ULL, 1372728600},
        {20130702093015123ULL, 1372728615},  // milliseconds dropped
        {19700101000000000ULL, -1},          // before 1970 UTC
        {19691231000000000ULL, -1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.t);
        EXPECT_EQ(qvtime_to_time_t(r.t), r.seconds);
    }
    EXPECT_EQ(qvdate_to_time_t(20130702), qvtime_to_time_t(20130702000000000ULL));
    // Out-of-range fields are normalised: day 32 of July is 1 August.
    EXPECT_EQ(qvtime_to_time_t(20130732000000000ULL), qvtime_to_time_t(20130801000000000ULL));
    EXPECT_EQ(qvdate_to_time_t(19691231), -1);
}

TEST(QvtimeTest, ConversionsFromCalendarSeconds) {
    struct Row {
        std::int64_t seconds;
        qvtime t;
    };
    // The last second accepted is 07:59:59 on 1 January 3001 local time; one more, or a negative
    // count, gives kQvtimeMax.
    const Row rows[] = {
        {0, 19700101080000000ULL},
        {1372728615, 20130702093015000ULL},
        {-1, kQvtimeMax},
        {32535215999LL, 30010101075959000ULL},
        {32535216000LL, kQvtimeMax},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.seconds);
        EXPECT_EQ(time_t_to_qvtime(r.seconds), r.t);
    }
    EXPECT_EQ(time_t_to_qvdate(1372728600), 20130702u);
    EXPECT_EQ(time_t_to_qvdate(0), 19700101u);
}

TEST(QvtimeTest, BrokenDownTimeIsNotNormalised) {
    // The digits are split as they stand, into day 32, 25:61:99. tm counts years from 1900 and
    // months from 0, hence 113 and 6 for July 2013.
    std::tm tm = qvtime_to_tm(20130732256199000ULL);
    EXPECT_EQ(tm.tm_year, 113);
    EXPECT_EQ(tm.tm_mon, 6);
    EXPECT_EQ(tm.tm_mday, 32);
    EXPECT_EQ(tm.tm_hour, 25);
    EXPECT_EQ(tm.tm_min, 61);
    EXPECT_EQ(tm.tm_sec, 99);
}

TEST(QvtimeTest, MinuteIndex) {
    struct Row {
        qvtime t;
        qvtime ref;
        std::uint16_t index;
    };
    // The index is the minute of the day times 32 plus the days from t to ref, kept to five bits.
    // 09:30 is minute 570, so 18240 on the day itself and 18241 one day before ref. A ref one day
    // earlier gives -1, which wraps to 31, and 34 days wrap to 2. With a ref of 0 or one out of
    // range the day part stays 0.
    const Row rows[] = {
        {20130702093000000ULL, 20130703150000000ULL, 570 * 32 + 1},
        {20130702093000000ULL, 0, 570 * 32},
        {20130702093059999ULL, 20130702093059999ULL, 570 * 32},  // seconds dropped, same day
        {20130703093000000ULL, 20130702000000000ULL, 570 * 32 + 31},  // one day after ref
        {20130702093000000ULL, 20130805000000000ULL, 570 * 32 + (34 & 31)},  // 34 days wrap
        {20130702093000000ULL, 20131302000000000ULL, 570 * 32},  // month 13: no day count
        {20130702093000000ULL, 17990101000000000ULL, 570 * 32},  // year 1799
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.ref);
        EXPECT_EQ(qvtime_to_min_index(r.t, r.ref), r.index);
    }
    // This overload both stores the index and returns it; 15:00 is minute 900.
    std::uint16_t out = 0;
    EXPECT_EQ(qvtime_to_min_index(&out, 20130702150000000ULL, 0), 900 * 32);
    EXPECT_EQ(out, 900 * 32);
}

TEST(QvtimeTest, MinuteIndexBackToTime) {
    const qvtime ref = 20130703150000000ULL;
    // 18241 is 570 * 32 + 1: 09:30, one day before ref's date. The time of day in ref plays no
    // part. The largest step back is 31 days, here from 1 August to 1 July.
    EXPECT_EQ(minindex_to_qvtime(18241, ref), 20130702093000000ULL);
    EXPECT_EQ(minindex_to_qvtime(18240, ref), 20130703093000000ULL);
    EXPECT_EQ(minindex_to_time_t(18241, ref), qvtime_to_time_t(20130702093000000ULL));
    EXPECT_EQ(minindex_to_qvtime(900 * 32 + 31, 20130801100000000ULL), 20130701150000000ULL);
}

TEST(QvtimeTest, MinuteIndexWithoutReferenceUsesTheClock) {
    // A fixed clock makes the result repeatable. With a ref of 0 or all nines the days are counted
    // back from the clock's date, so 2 days before 2 July is 30 June.
    datahelpers::setTimeSource([]() -> std::int64_t { return 1372728600; });  // 2013-07-02 09:30
    EXPECT_EQ(minindex_to_qvtime(900 * 32, 0), 20130702150000000ULL);
    EXPECT_EQ(minindex_to_qvtime(900 * 32 + 2, 99999999999999999ULL), 20130630150000000ULL);
    // Undone here so that the fixed clock does not outlast this test.
    datahelpers::setTimeSource(nullptr);
}

TEST(QvtimeTest, SamePeriod) {
    struct Row {
        int period;
        qvtime a;
        qvtime b;
        bool same;
    };
    // The rows show weeks starting on Sunday (2, 18, 22), calendar months (3, 19), quarters (4,
    // 24) and years (5, 25). Periods 1, 6, 11 and 0 match on identical times, and a difference of
    // one millisecond is enough to split period 1.
    const Row rows[] = {
        // 2013-07-06 is a Saturday, 2013-07-07 a Sunday.
        {2, 20130706100000000ULL, 20130707100000000ULL, false},
        {2, 20130707000000000ULL, 20130713235959000ULL, true},
        {18, 20130707000000000ULL, 20130713235959000ULL, true},
        {22, 20130706100000000ULL, 20130707100000000ULL, false},
        {3, 20130701000000000ULL, 20130731235959000ULL, true},
        {19, 20130731000000000ULL, 20130801000000000ULL, false},
        {4, 20130331120000000ULL, 20130401090000000ULL, false},
        {4, 20130101000000000ULL, 20130331235959000ULL, true},
        {20, 20121231000000000ULL, 20130101000000000ULL, false},
        {24, 20131001000000000ULL, 20131231000000000ULL, true},
        {5, 20130101000000000ULL, 20131231000000000ULL, true},
        {25, 20121231000000000ULL, 20130101000000000ULL, false},
        {1, 20130702093000000ULL, 20130702093000001ULL, false},
        {6, 20130702093000000ULL, 20130702093100000ULL, false},
        {11, 20130702093000000ULL, 20130702093000000ULL, true},
        {0, 20130702093000000ULL, 20130702093000000ULL, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.period << " " << r.a << " " << r.b);
        EXPECT_EQ(IsSamePeriod(r.period, r.a, r.b), r.same);
    }
}

}  // namespace
