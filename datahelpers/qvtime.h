#pragma once
// Decimal timestamps of the data API and their conversions to calendar time.
//
//   qvtime      YYYYMMDDhhmmss * 1000 + milliseconds (unsigned 64-bit)
//   qvdate      YYYYMMDD (unsigned 32-bit)
//   minute index  bits 5-15 hour * 60 + minute, bits 0-4 days back (16-bit)
//
// Every conversion works in the process's local time (localtime_r/mktime);
// the programs and the tests run in the fixed zone UTC+8 (no daylight
// saving). Nothing here validates its input: mktime normalises out-of-range
// fields and answers -1 for dates it cannot represent.
//
// The eight conversions have C linkage and plain names, as both data API
// libraries export them.

#include <cstdint>
#include <ctime>

using qvtime = std::uint64_t;
using qvdate = std::uint32_t;

// The time records carry before a real time is set (calendar second 0 in UTC+8).
inline constexpr qvtime kQvtimeUnset = 19700101080000000ULL;
// 1 January 3001 00:00:00.000: open upper bound of a range, and the answer of
// time_t_to_qvtime for a time that cannot be converted.
inline constexpr qvtime kQvtimeMax = 30010101000000000ULL;

extern "C" {

std::int64_t qvtime_to_time_t(qvtime t);
// Fills seconds, minutes, hours, day, month (0-11) and years since 1900 only;
// no validation and no normalisation.
std::tm qvtime_to_tm(qvtime t);
// kQvtimeMax when the local-time conversion fails; milliseconds are always 000.
qvtime time_t_to_qvtime(std::int64_t seconds);
std::int64_t qvdate_to_time_t(qvdate d);
qvdate time_t_to_qvdate(std::int64_t seconds);
// The days-back field counts whole days from t's date back to ref's date (low
// five bits of the signed count); 0 when ref is 0 or not a plausible date.
// Pass t itself as ref when no day count is wanted.
std::uint16_t qvtime_to_min_index(qvtime t, qvtime ref);
// ref 0 or implausible: the base is the current time.
std::int64_t minindex_to_time_t(std::uint16_t index, qvtime ref);
qvtime minindex_to_qvtime(std::uint16_t index, qvtime ref);

}  // extern "C"

// The out-parameter form that several callers use: writes and returns the index.
inline std::uint16_t qvtime_to_min_index(std::uint16_t* out, qvtime t, qvtime ref) {
    std::uint16_t v = qvtime_to_min_index(t, ref);
    if (out) *out = v;
    return v;
}

// True when a and b fall into the same week (Sunday to Saturday), month,
// quarter or year for the period codes 2-5 (and their ex-rights variants
// 18-21, 22-25); for any other code only identical values are.
bool IsSamePeriod(int period, qvtime a, qvtime b);

namespace datahelpers {
// The clock behind "the current time" of the minute-index conversions.
// Tests replace it; nullptr restores the system clock.
using NowSeconds = std::int64_t (*)();
void setTimeSource(NowSeconds now);
std::int64_t nowSeconds();
}  // namespace datahelpers
