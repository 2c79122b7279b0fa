#pragma once
// The labels of the time-share time axis, laid out from the exchange's
// trading sessions: one day spans the strip, several days share it.

#include <cstdint>
#include <vector>

#include "axis_tick.h"

// One open interval of the exchange, hhmm; an end below the start runs past
// midnight. The low byte of `flag` set to 1 marks a session that the
// multi-day layout labels at both ends.
struct st_OpenInterval {
    std::int16_t start = 0;
    std::int16_t end = 0;
    std::int16_t flag = 0;
};

// The first and last packed date-time (qvtime) of the records of one day.
struct st_DayRange {
    std::int64_t first = 0;
    std::int64_t last = 0;
};

struct stTimeAxisStrip {
    int left = 0;
    int right = 0;
    int label_unit = 6;
};

// Minutes of trading per day over the intervals.
int trade_MinutesOf(const std::vector<st_OpenInterval>& sessions);

// Labels of one trading day across the strip.
void build_SingleDayLabels(const std::vector<st_OpenInterval>& sessions, const stTimeAxisStrip& strip,
                           std::vector<stAxisTick>& labels);
// Labels of several days: a date at each day's start, hidden grid positions
// inside the sessions, the end time after the last day.
void build_MultiDayLabels(const std::vector<st_OpenInterval>& sessions, const std::vector<st_DayRange>& days,
                          const stTimeAxisStrip& strip, std::vector<stAxisTick>& labels);
// The time of day under column x, on the fixed date 2010-10-10 (local time),
// mapping the strip onto one trading day; INT64_MAX outside the sessions.
std::int64_t time_AtColumn(const std::vector<st_OpenInterval>& sessions, const stTimeAxisStrip& strip, int x);
