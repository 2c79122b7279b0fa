/*
 * Converts between civil dates and the driver's microsecond stamps, with the Julian day number as
 * the step in between. MakeTimeStamp packs a date and time without checking the ranges of its
 * fields; TimeStampUsable filters a stamp and splits it back.
 */
#include "time_stamp.h"

// Years are counted from March, so January and February become months 10 and 11 of the year before
// and a leap day falls at the year's end. 2000-01-01 gives a = 1, y = 6799, m = 10 and the result
// 2451545.
std::int64_t JulianDay(int year, int month, int day) {
    // Proleptic Gregorian calendar (Fliegel and Van Flandern).
    const std::int64_t a = (14 - month) / 12;
    const std::int64_t y = year + 4800 - a;
    const std::int64_t m = month + 12 * a - 3;
    return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

void CivilFromJulianDay(std::int64_t jdn, int& year, int& month, int& day) {
    const std::int64_t a = jdn + 32044;
    const std::int64_t b = (4 * a + 3) / 146097;
    const std::int64_t c = a - 146097 * b / 4;
    const std::int64_t d = (4 * c + 3) / 1461;
    const std::int64_t e = c - 1461 * d / 4;
    const std::int64_t m = (5 * e + 2) / 153;
    day = static_cast<int>(e - (153 * m + 2) / 5 + 1);
    month = static_cast<int>(m + 3 - 12 * (m / 10));
    year = static_cast<int>(100 * b + d - 4800 + m / 10);
}

std::int64_t MakeTimeStamp(int year, int month, int day, int hour, int minute, int second, int micros) {
    return (JulianDay(year, month, day) * 86400 + hour * 3600 + minute * 60 + second) * 1000000LL + micros;
}

bool TimeStampUsable(std::int64_t stamp, int* date, int* time) {
    static const std::int64_t kFirst = kFirstValidDay * kMicrosPerDay;
    static const std::int64_t kLast = (JulianDay(9999, 12, 31) + 1) * kMicrosPerDay - 1;
    if (stamp == 0 || stamp == kTimeNoDate || stamp == kTimePlusInfinity || stamp == kTimeMinusInfinity)
        return false;
    if (stamp < kFirst || stamp > kLast) return false;
    // The range check leaves a positive stamp, so neither quotient nor remainder can be negative.
    const std::int64_t dayNumber = stamp / kMicrosPerDay;
    const std::int64_t seconds = (stamp % kMicrosPerDay) / 1000000;
    if (date) {
        int y, m, d;
        CivilFromJulianDay(dayNumber, y, m, d);
        *date = y * 10000 + m * 100 + d;
    }
    if (time) {
        const int s = static_cast<int>(seconds);
        *time = (s / 3600) * 10000 + ((s / 60) % 60) * 100 + s % 60;
    }
    return true;
}
