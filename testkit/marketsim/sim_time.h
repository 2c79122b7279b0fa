#pragma once
// Decimal timestamps (YYYYMMDDhhmmss * 1000 + ms) and plain seconds, for the
// simulation clock. Local time throughout; no zone is involved.

#include <cstdint>

namespace testkit::marketsim {

std::int64_t toSeconds(std::uint64_t decimal);  // seconds since 1970-01-01 00:00
std::uint64_t fromSeconds(std::int64_t seconds, int ms = 0);
inline int dateOf(std::uint64_t decimal) { return static_cast<int>(decimal / 1000000000ULL); }
inline int minuteOfDay(std::uint64_t decimal) {
    const int hhmm = static_cast<int>(decimal / 100000ULL % 10000);
    return hhmm / 100 * 60 + hhmm % 100;
}

}  // namespace testkit::marketsim
