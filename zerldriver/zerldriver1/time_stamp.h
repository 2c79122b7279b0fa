#pragma once
// The driver time stamp: a signed 64-bit count of microseconds,
// (Julian day number x 86,400 + seconds since midnight) x 1,000,000 + us.
// Day 2,232,400 is 1400-01-01. Three words are special (no date, +inf, -inf).

#include <cstdint>

inline constexpr std::int64_t kTimeNoDate = 0x7FFFFFFFFFFFFFFELL;
inline constexpr std::int64_t kTimePlusInfinity = 0x7FFFFFFFFFFFFFFFLL;
inline constexpr std::int64_t kTimeMinusInfinity = static_cast<std::int64_t>(0x8000000000000000ULL);
inline constexpr std::int64_t kMicrosPerDay = 86400000000LL;
inline constexpr std::int64_t kFirstValidDay = 2232400;  // 1400-01-01

// Usable: not special, not 0, from 1400-01-01 00:00:00 to 9999-12-31
// 23:59:59.999999. When usable, gives the date as yyyymmdd and the time of
// day as hhmmss (either pointer may be null).
bool TimeStampUsable(std::int64_t stamp, int* date = nullptr, int* time = nullptr);

// The Julian day number of a civil date, and back.
std::int64_t JulianDay(int year, int month, int day);
void CivilFromJulianDay(std::int64_t jdn, int& year, int& month, int& day);

// A stamp from a civil date and time of day (plus microseconds).
std::int64_t MakeTimeStamp(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                           int micros = 0);
