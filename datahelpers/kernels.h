#pragma once
// Series primitives of the built-in indicators. A series is an array of
// doubles, one per bar, bar 0 the oldest; kMissing (DBL_MAX) marks a missing
// value in inputs and outputs alike and is tested by exact equality.
// Outputs are caller-owned arrays with room for `count` values; nothing here
// allocates. Argument orders are those the indicator code has always used.
//
// Aliasing: CalcEMA, CalcSMA and CalcREF may be given the same array as
// input and output; the others need distinct arrays.

#include <cfloat>
#include <cstdint>

inline constexpr double kMissing = DBL_MAX;

inline double CalcAbs(double x) { return x < 0 ? -x : x; }

// Average over the last n bars counting only present values, from the first
// present input on (a shorter window until n values exist). Writes nothing
// when every input is missing.
std::uint8_t CalcMA(double* out, const double* in, int count, int n);
// Sum of the last n bars (missing counted as 0) divided by n, from bar
// f + n - 1 (f the first present input); missing before. Writes nothing when
// every input is missing.
std::uint8_t CalcFixedMA(double* out, const double* in, int count, int n);
// out = ((n - 1) * out[-1] + 2 * in) / (n + 1) after the first present input.
std::uint8_t CalcEMA(const double* in, int count, double* out, int n);
// out = ((n - 1) * out[-1] + in) / n after the first present input.
std::uint8_t CalcSMA(const double* in, double* out, int count, int n);
// Lowest / highest of the bar's own value and the present values of the
// previous n - 1 bars.
std::uint8_t CalcLLV(double* out, int n, const double* in, int count);
std::uint8_t CalcHHV(double* out, int n, const double* in, int count);
// out[i] = in[i - k], missing for i < k. Returns 255 and writes nothing when
// k >= count.
std::uint8_t CalcREF(int count, double* out, int k, const double* in);
// Sum of the present values of the last n bars; 0 when there are none.
std::uint8_t CalcSUM(double* out, int n, const double* in, int count);
