#pragma once
// The formula runtime's truncating conversions of single-precision values
// to integers. A formula can give any number (NaN, infinities, 1E30); C++
// leaves the conversion of one past the integer's range undefined. These
// give what the processor's truncating conversion gives there, the type's
// lowest value, so every output the runtime gave before stays the same.

#include <cstdint>
#include <limits>

namespace quantcore::runtime {

inline int truncated(float v) {
    return v >= -2147483648.0f && v < 2147483648.0f ? static_cast<int>(v) : std::numeric_limits<int>::min();
}

inline int truncated(double v) {
    return v >= -2147483648.0 && v < 2147483648.0 ? static_cast<int>(v) : std::numeric_limits<int>::min();
}

inline long truncatedLong(float v) {
    return v >= -9223372036854775808.0f && v < 9223372036854775808.0f ? static_cast<long>(v)
                                                                        : std::numeric_limits<long>::min();
}

// `bar` minus a truncated count of bars, wrapping as the processor's
// subtraction does when the count is the lowest value.
inline int barsBefore(int bar, float count) {
    return static_cast<int>(static_cast<std::uint32_t>(bar) - static_cast<std::uint32_t>(truncated(count)));
}

}  // namespace quantcore::runtime
