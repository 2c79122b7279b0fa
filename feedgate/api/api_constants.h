#pragma once
// Marker values shared by every record of the data API.

#include <cstdint>
#include <limits>

// A price field holding this has no price.
inline constexpr int32_t kNoPrice = std::numeric_limits<int32_t>::max();

// Decimal timestamp of time_t 0 at UTC+8: "time not set" in fetch results.
inline constexpr uint64_t kUnsetTime = 19700101080000000ULL;

// Open upper bound of a time range; also the first and last time of a signal
// that carries no records.
inline constexpr uint64_t kOpenUpperBound = 30010101000000000ULL;

// time_t of 3001-01-01 00:00:00 at UTC+8: asks the minute and tick fetches
// for the latest data.
inline constexpr int64_t kLatestDataTime = 32535187200LL;
