// Labels of the K-line time axis and of the time-share time axis, and the
// cursor label, from bar times and sessions alone.
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kline_axis_labels.h"
#include "time_axis_labels.h"

namespace {

// Builds the expected times with mktime, so they are in the machine's time zone, and the tests
// hold in any zone as long as the label code also converts with local time. tm_isdst = -1 lets the
// library decide on daylight saving. mktime also normalises overflowing fields, which the
// five-minute test relies on: minute 60 of 14:00 becomes 15:00.
std::int64_t localTime(int y, int mo, int d, int h = 0, int mi = 0) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

// One wanted K-line label. There is no flag for hidden text because expectLabels demands
// text_shown for the labels it compares.
struct Expected {
    int x;
    std::wstring text;
};

void expectLabels(const std::vector<stAxisTick>& got, const std::vector<Expected>& want) {
    // A fatal assertion in a helper leaves this function, not the calling test. It keeps the loop
    // from indexing past a shorter result, while the caller goes on with its next check.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].x, want[i].x) << i;
        EXPECT_EQ(got[i].text, want[i].text) << i;
        EXPECT_TRUE(got[i].text_shown) << i;
    }
}

// Bars 10 pixels apart (body 7, gap 3) from the strip's left edge.
stKLineLabelInput input(int period, const std::vector<std::int64_t>& times) {
    // The column of bar i is 3 + 10 * i: half of the body 7 rounded down, plus the pitch. The x
    // values in the tests below follow from this, for example bar 8 at 83.
    stKLineLabelInput in;
    in.period = period;
    in.first_shown = 0;
    // An empty list gives last_shown = -1, which stands for no bars.
    in.last_shown = static_cast<int>(times.size()) - 1;
    in.strip_left = 0;
    in.strip_width = 800;
    in.body = 7;
    in.gap = 3;
    // The lambda holds its own copy of the times, since callers pass temporaries that are gone
    // when the labels are built. at() throws if the builder asks for an index outside the bars.
    in.time_at = [times](int i) { return times.at(static_cast<std::size_t>(i)); };
    return in;
}

// The year changes at bar 2, x = 23, only 20 pixels after the first label. Bar 7 at 73 is 70
// pixels away and still too near for 72, so bar 8 at 83 carries the new year, with the full date.
// From there bar 12 is 40 pixels on and bar 13 is 50, so the 17th is next, as a bare day because
// year and month have not changed.
TEST(KLineAxisLabels, DailyBarsAcrossNewYear) {
    const std::vector<std::int64_t> days = {
        localTime(2023, 12, 28), localTime(2023, 12, 29), localTime(2024, 1, 2),  localTime(2024, 1, 3),
        localTime(2024, 1, 4),   localTime(2024, 1, 5),   localTime(2024, 1, 8),  localTime(2024, 1, 9),
        localTime(2024, 1, 10),  localTime(2024, 1, 11),  localTime(2024, 1, 12), localTime(2024, 1, 15),
        localTime(2024, 1, 16),  localTime(2024, 1, 17),
    };
    int quarterMonth = 0;
    std::vector<stAxisTick> labels, separators;
    build_KLineLabels(input(1, days), quarterMonth, labels, separators);
    // A new year needs 72 pixels after the last label, a new day 48.
    expectLabels(labels, {{3, L"23/12/28"}, {83, L"24/01/10"}, {133, L"17"}});
    // January starts a quarter: a separator at the last bar of December.
    ASSERT_EQ(separators.size(), 1u);
    // Bar 1, 29 December, is at 3 + 10 = 13.
    EXPECT_EQ(separators[0].x, 13);
    EXPECT_EQ(separators[0].kind, kQuarterSeparator);
    EXPECT_EQ(quarterMonth, 1);

    // The quarter month is shared: the same bars again make no separator.
    build_KLineLabels(input(1, days), quarterMonth, labels, separators);
    // This also shows that the builder empties the output vectors before filling them, as the
    // separator of the first call was still in there.
    EXPECT_TRUE(separators.empty());
}

// The day label falls on each fifth bar, 50 pixels apart, the first distance of at least 48. 1
// April is bar 29 at 293, 40 pixels after the label at 253, so the month change appears on the
// next bar, 2 April, which is written with its month.
TEST(KLineAxisLabels, DailyBarsEnteringAprilAndMonthLabels) {
    std::vector<std::int64_t> days;
    for (int d = 1; d <= 29; ++d) days.push_back(localTime(2024, 3, d));
    for (int d = 1; d <= 10; ++d) days.push_back(localTime(2024, 4, d));
    // March belongs to the quarter that starts in month 1, so starting from 1 leaves April as the
    // one change in these bars. The separator goes on the last March bar present, the 29th, not on
    // the calendar end of the month.
    int quarterMonth = 1;
    std::vector<stAxisTick> labels, separators;
    build_KLineLabels(input(1, days), quarterMonth, labels, separators);
    ASSERT_EQ(separators.size(), 1u);
    EXPECT_EQ(separators[0].x, 3 + 28 * 10);  // the column of 29 March
    EXPECT_EQ(quarterMonth, 4);
    expectLabels(labels, {{3, L"24/03/01"}, {53, L"6"}, {103, L"11"}, {153, L"16"}, {203, L"21"}, {253, L"26"},
                          {303, L"04/02"}, {353, L"7"}});
}

// The text depends on what changed since the previous label. Bar 5 is 14:55, in the same hour as
// the first, and shows the minute alone. Bar 10 is 09:50 of the next day and shows the date. Bar
// 15 is 10:15, a new hour on the same day, and shows hour and minute.
TEST(KLineAxisLabels, FiveMinuteBarsOverTwoDays) {
    std::vector<std::int64_t> bars;
    for (int m = 30; m <= 60; m += 5) bars.push_back(localTime(2024, 5, 6, 14, m));  // 14:30 .. 15:00
    for (int m = 35; m <= 80; m += 5) bars.push_back(localTime(2024, 5, 7, 9, m));   // 09:35 .. 10:20
    int quarterMonth = 0;
    std::vector<stAxisTick> labels, separators;
    build_KLineLabels(input(7, bars), quarterMonth, labels, separators);
    expectLabels(labels, {{3, L"05/06"}, {53, L"55"}, {103, L"05/07"}, {153, L"10:15"}});
    EXPECT_TRUE(separators.empty());
}

// Bars five apart are labelled here too. Quarterly bars 0, 5 and 10 are March 2020, June 2021 and
// September 2022, written as year and month without a day. In the hourly list bar 5 is 11:00 on 7
// May, and its label gives the new date and not the hour.
TEST(KLineAxisLabels, QuarterAndHourPeriods) {
    std::vector<std::int64_t> quarters;
    for (int y = 2020; y <= 2022; ++y)
        for (int m : {3, 6, 9, 12}) quarters.push_back(localTime(y, m, 28));
    int quarterMonth = 0;
    std::vector<stAxisTick> labels, separators;
    build_KLineLabels(input(4, quarters), quarterMonth, labels, separators);
    expectLabels(labels, {{3, L"20/03"}, {53, L"21/06"}, {103, L"22/09"}});

    std::vector<std::int64_t> hours;
    for (int d = 6; d <= 7; ++d)
        for (int h : {10, 11, 14, 15}) hours.push_back(localTime(2024, 5, d, h));
    build_KLineLabels(input(10, hours), quarterMonth, labels, separators);
    expectLabels(labels, {{3, L"05/06"}, {53, L"05/07"}});
}

// The limits are tried on one bar: a strip of 11 pixels gets no label, one of 12 does. The last
// build starts with that label still in the vector, so its empty result shows that having no bars
// also clears old labels.
TEST(KLineAxisLabels, NoLabelsForNarrowStripOrNoBars) {
    int quarterMonth = 0;
    std::vector<stAxisTick> labels, separators;
    auto in = input(1, {localTime(2024, 1, 2)});
    in.strip_width = 11;
    build_KLineLabels(in, quarterMonth, labels, separators);
    EXPECT_TRUE(labels.empty());
    in.strip_width = 12;
    build_KLineLabels(in, quarterMonth, labels, separators);
    EXPECT_EQ(labels.size(), 1u);
    in.last_shown = -1;
    build_KLineLabels(in, quarterMonth, labels, separators);
    EXPECT_TRUE(labels.empty());
}

TEST(KLineAxisLabels, UnconvertibleTimeGivesZeroDateParts) {
    int quarterMonth = 0;
    std::vector<stAxisTick> labels, separators;
    // INT64_MAX is used in these tests as the mark for no time, and it is too large for a calendar
    // date. The label is still placed, with year, month and day as 0.
    build_KLineLabels(input(1, {INT64_MAX}), quarterMonth, labels, separators);
    expectLabels(labels, {{3, L"00/00/00"}});
}

// The last argument chooses between the full form and the bare time of day: with false even a
// daily period gives 09:35. In the full form periods 1 and 5 give date and weekday, 10 January
// 2024 being a Wednesday and the 14th a Sunday, while period 7 gives month, day and time.
TEST(CursorLabel, TextByPeriod) {
    const auto t = localTime(2024, 1, 10, 9, 35);
    EXPECT_EQ(format_CursorTime(t, 1, true), L"2024-01-10 三");
    EXPECT_EQ(format_CursorTime(localTime(2024, 1, 14), 5, true), L"2024-01-14 日");
    EXPECT_EQ(format_CursorTime(t, 7, true), L"01/10 09:35");
    EXPECT_EQ(format_CursorTime(t, 1, false), L"09:35");
}

TEST(CursorLabel, BoxStaysInsideTheStrip) {
    // The box is the text width plus 2 pixels on either side, so 40 becomes 44. At x = 195
    // centring would give 173 to 217; the box is shifted left as a whole to 156 to 200 and keeps
    // its width. At x = 5 it would start at -17 and is shifted right to 0.
    struct Case {
        int x, width;
        int left, right;
    };
    const Case cases[] = {
        {100, 40, 78, 122},  // centred
        {195, 40, 156, 200}, // ends at the right edge
        {5, 40, 0, 44},      // starts at the left edge
    };
    for (const auto& c : cases) {
        const auto box = calc_CursorLabelBox(c.x, c.width, 0, 300, 200, 318);
        EXPECT_EQ(box.left, c.left) << c.x;
        EXPECT_EQ(box.right, c.right) << c.x;
        EXPECT_EQ(box.top, 300);
        // The box ends one row below the strip's bottom value of 318.
        EXPECT_EQ(box.bottom, 319);
    }
}

TEST(CursorLabel, BarIndexUnderColumn) {
    // Column 35 with a pitch of 7 + 3 is slot 3, and the first shown bar is 20, which gives 23. In
    // the keyboard calls below, the column serves only to see whether it lies beyond the data; the
    // result is the first shown bar plus the cursor position, 20 + 5.
    EXPECT_EQ(calc_TimeAtIndex(35, 0, 7, 3, false, 20, 100, -1), 23);
    // Keyboard cursor: the current bar, or before the first shown bar when
    // the column is beyond the data.
    EXPECT_EQ(calc_TimeAtIndex(35, 0, 7, 3, true, 20, 100, 5), 25);
    // Column 900 is slot 90, past the 50 bars, so the result is the first shown bar minus one.
    // With first shown bar 0 that is -1, which is no valid index, so callers must check for it.
    EXPECT_EQ(calc_TimeAtIndex(900, 0, 7, 3, true, 0, 50, 5), -1);
    EXPECT_EQ(calc_TimeAtIndex(900, 0, 7, 3, true, 10, 50, 5), 9);
}

// ---- Time-share axis -------------------------------------------------------------

struct TimeLabel {
    int x;
    std::wstring text;
    bool isBreak;
    // Defaults to true so that just the entries whose text is suppressed have to say so.
    bool shown = true;
};

void expectTimeLabels(const std::vector<stAxisTick>& got, const std::vector<TimeLabel>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].x, want[i].x) << i;
        EXPECT_EQ(got[i].text, want[i].text) << i;
        // noon_break marks more than the midday pause: the multi-day layouts also expect it at the
        // start of a day.
        EXPECT_EQ(got[i].noon_break, want[i].isBreak) << i;
        EXPECT_EQ(got[i].text_shown, want[i].shown) << i;
    }
}

// Session times are hour * 100 + minute, so 930 is 09:30 and differences between them are not
// minutes. The two sessions last 120 minutes each and are laid end to end, 240 minutes in total.
// The third member is the flag that MultiDayBothEndsSession sets.
const std::vector<st_OpenInterval> kStockDay = {{930, 1130, 0}, {1300, 1500, 0}};

// At 480 pixels a minute takes 2, so half hours are 60 apart. The pause takes no width: 11:30 ends
// at column 240 and 13:30 follows at 300, with 13:00 sharing the column of 11:30 and getting no
// label. At 240 pixels half hours would be 30 apart, so the step becomes an hour.
TEST(TimeAxisLabels, StockDayOnWideAndNarrowStrips) {
    std::vector<stAxisTick> labels;
    build_SingleDayLabels(kStockDay, {0, 480, 6}, labels);
    expectTimeLabels(labels, {{0, L"09:30", false},
                              {60, L"10:00", false},
                              {120, L"10:30", false},
                              {180, L"11:00", false},
                              {240, L"11:30", true},
                              {300, L"13:30", false},
                              {360, L"14:00", false},
                              {420, L"14:30", false},
                              {480, L"15:00", false}});
    // Labels closer than 48 pixels are dropped: hourly labels.
    build_SingleDayLabels(kStockDay, {0, 240, 6}, labels);
    expectTimeLabels(labels, {{0, L"09:30", false},
                              {60, L"10:30", false},
                              {120, L"11:30", true},
                              {180, L"14:00", false},
                              {240, L"15:00", false}});
}

// An end below its start means that the session runs past midnight: 2100 to 100 is 240 minutes.
// With 150 and 90 more, 480 minutes fill 480 pixels at one pixel each. Session ends are labelled
// even when they are nearer than 48 pixels, as 11:30 at 390 is to 11:00 at 360.
TEST(TimeAxisLabels, NightSessionAcrossMidnight) {
    std::vector<stAxisTick> labels;
    build_SingleDayLabels({{2100, 100, 0}, {900, 1130, 0}, {1330, 1500, 0}}, {0, 480, 6}, labels);
    expectTimeLabels(labels, {{0, L"21:00", false},
                              {60, L"22:00", false},
                              {120, L"23:00", false},
                              {180, L"00:00", false},
                              {240, L"01:00", true},
                              {300, L"10:00", false},
                              {360, L"11:00", false},
                              {390, L"11:30", true},
                              {450, L"14:30", false},
                              {480, L"15:00", false}});
}

// The sessions last 150, 150 and 90 minutes, one pixel per minute. Hourly steps restart at each
// session's opening, hence 10:00 at 150 + 60 = 210. The ends of the first two sessions are breaks,
// the end of the last is not.
TEST(TimeAxisLabels, EveningSessionEndLabelIsABreak) {
    std::vector<stAxisTick> labels;
    build_SingleDayLabels({{2100, 2330, 0}, {900, 1130, 0}, {1330, 1500, 0}}, {0, 390, 6}, labels);
    // 09:00 shares its column with 23:30 and is not placed.
    expectTimeLabels(labels, {{0, L"21:00", false},
                              {60, L"22:00", false},
                              {120, L"23:00", false},
                              {150, L"23:30", true},
                              {210, L"10:00", false},
                              {270, L"11:00", false},
                              {300, L"11:30", true},
                              {360, L"14:30", false},
                              {390, L"15:00", false}});
}

// Packs a time as decimal digits: year, month, day, hour, minute, then two zeros for seconds and
// three for milliseconds. 6 May 2024 09:30 gives 20240506093000000. The cast comes before the
// first multiplication because the result does not fit in 32 bits.
std::int64_t packed(int y, int mo, int d, int h, int mi) {
    return ((((static_cast<std::int64_t>(y) * 100 + mo) * 100 + d) * 100 + h) * 100 + mi) * 100 * 1000;
}

// Each day gets an equal part of the strip, 240 pixels for 240 minutes. The date stands at the
// start of a day, and the points inside it keep a tick with text that is not shown. At the join of
// the sessions the entry is 13:00, unlike the 11:30 of a single day.
TEST(TimeAxisLabels, MultiDayLayouts) {
    std::vector<stAxisTick> labels;
    const std::vector<st_DayRange> two = {{packed(2024, 5, 6, 9, 30), packed(2024, 5, 6, 15, 0)},
                                          {packed(2024, 5, 7, 9, 30), packed(2024, 5, 7, 15, 0)}};
    build_MultiDayLabels(kStockDay, two, {0, 480, 6}, labels);
    expectTimeLabels(labels, {{0, L"05/06", true},
                              {60, L"10:30", false, false},
                              {120, L"13:00", true, false},
                              {180, L"14:00", false, false},
                              {240, L"05/07", true},
                              {300, L"10:30", false, false},
                              {360, L"13:00", true, false},
                              {420, L"14:00", false, false},
                              {480, L"15:00", false}});

    std::vector<st_DayRange> five;
    for (int d = 6; d <= 10; ++d) five.push_back({packed(2024, 5, d, 9, 30), packed(2024, 5, d, 15, 0)});
    // Each day again has 240 pixels, but with five days the session midpoints are left out. Two
    // entries per day and the closing time make 11, so entry 8 opens the fifth day at 4 * 240 =
    // 960.
    build_MultiDayLabels(kStockDay, five, {0, 1200, 6}, labels);
    ASSERT_EQ(labels.size(), 11u);
    EXPECT_EQ(labels[0].text, L"05/06");
    EXPECT_EQ(labels[1].text, L"13:00");
    EXPECT_FALSE(labels[1].text_shown);
    EXPECT_EQ(labels[8].text, L"05/10");
    EXPECT_EQ(labels[8].x, 960);
    EXPECT_EQ(labels[10].text, L"15:00");
    EXPECT_EQ(labels[10].x, 1200);
}

TEST(TimeAxisLabels, MultiDayBothEndsSession) {
    std::vector<stAxisTick> labels;
    const std::vector<st_OpenInterval> sessions = {{2100, 2300, 1}, {900, 1100, 0}};
    // The ends of the ranges are 0, yet the columns are complete: they follow from the session
    // lengths, 120 minutes each. Two entries share column 120, and the text of the second is
    // hidden so that it is not drawn over 23:00.
    const std::vector<st_DayRange> days = {{packed(2024, 5, 6, 21, 0), 0}, {packed(2024, 5, 7, 21, 0), 0}};
    build_MultiDayLabels(sessions, days, {0, 480, 6}, labels);
    // The flagged session is labelled at both ends; the other is split in two.
    expectTimeLabels(labels, {{0, L"21:00", true},
                              {120, L"23:00", true},
                              {120, L"09:00", true, false},
                              {180, L"10:00", false, false},
                              {360, L"23:00", true},
                              {360, L"09:00", true, false},
                              {420, L"10:00", false, false},
                              {480, L"11:00", false}});
}

TEST(TimeAxisLabels, ColumnToTimeOfDay) {
    struct Case {
        int x;
        int hour, minute;  // -1: no time
    };
    // The columns around the pause matter most: 240 still gives the end of the morning and 242
    // already the start of the afternoon, with no time in between. Column 490 lies outside the
    // strip and gives INT64_MAX.
    const Case cases[] = {
        {0, 9, 30}, {2, 9, 30}, {4, 9, 31}, {240, 11, 30}, {242, 13, 0}, {480, 15, 0}, {490, -1, -1},
    };
    for (const auto& c : cases) {
        const auto t = time_AtColumn(kStockDay, {0, 480, 6}, c.x);
        if (c.hour < 0) {
            EXPECT_EQ(t, INT64_MAX) << c.x;
            continue;
        }
        // The function returns a time of day on a fixed date, 10 October 2010, and not on a
        // trading day, so its result is good for formatting hour and minute but not for comparison
        // with bar times.
        EXPECT_EQ(t, localTime(2010, 10, 10, c.hour, c.minute)) << c.x;
    }
}

}  // namespace
