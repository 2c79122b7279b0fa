#pragma once
// Sliding highest / lowest values by blocks (van Herk / Gil-Werman): the
// window [i - n + 1, i] is the suffix extreme of the block holding its first
// bar joined with the prefix extreme of the block holding i, blocks of n
// bars aligned at the series' first valid bar. The two running chains run
// side by side in one loop so their latencies overlap; the join is a plain
// vectorisable pass.
//
// Ties keep the oldest bar, as a running scan that only moves on a strictly
// better value does; so the results are those of the scan bit for bit,
// signed zeros included. NaN breaks the ordering the blocks rely on: callers
// check hasNaN first and scan the plain way when it holds.

namespace quantcore::runtime {

bool hasNaN(const float* x, int from, int to);

// o[i], i in [b, count): extreme of x over [max(b, i - n + 1), i]. n >= 1; o != x.
template <bool High>
void blockExtreme(const float* x, int b, int count, int n, float* o);

// o[i], i in [b + n - 1, count): i minus the oldest bar holding the extreme of
// x over [i - n + 1, i]. n >= 1, b + n - 1 < count; o != x.
template <bool High>
void blockExtremeBars(const float* x, int b, int count, int n, float* o);

}  // namespace quantcore::runtime
