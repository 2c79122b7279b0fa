#pragma once
// Inside of the series kernels and indicators: windowed sums of present
// values, several bars side by side.

#include "datahelpers/kernels.h"

namespace datahelpers::detail {

// A missing value adds +0.0, which leaves a sum that started at +0.0 bit for
// bit unchanged, and counts 0.
inline double present(double x) { return x != kMissing ? x : 0.0; }
inline int isPresent(double x) { return x != kMissing ? 1 : 0; }

inline int missingIn(const double* in, int lo, int hi) {
    int m = 0;
    for (int k = lo; k <= hi; ++k) m += in[k] == kMissing;
    return m;
}

// Calls block(j, full) for j = from, from + 4, ... while j + 3 < to, where
// full tells that in[j - n + 1 .. j + 3] holds no missing value (a count
// kept as the blocks move, so the test is free). Returns the first bar left.
template <class Block>
inline int forEachBlock(const double* in, int n, int from, int to, Block block) {
    int j = from;
    if (j + 3 >= to) return j;
    int missing = missingIn(in, j - n + 1, j + 3);
    for (; j + 3 < to; j += 4) {
        block(j, missing == 0);
        if (j + 7 < to) missing += missingIn(in, j + 4, j + 7) - missingIn(in, j - n + 1, j - n + 4);
    }
    return j;
}

// out[j] = sum of the present values of in[j - n + 1 .. j] for j in [from, to),
// where every window lies inside the array (n > 0). Four bars at a time: four
// independent chains, each summed in ascending order; windows without a
// missing value skip the selection.
template <class Finish>
inline void windowSums(const double* in, int n, int from, int to, Finish finish) {
    int j = forEachBlock(in, n, from, to, [&](int b, bool full) {
        const double* w = in + b - n + 1;
        double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
        int c0 = n, c1 = n, c2 = n, c3 = n;
        if (full) {
            for (int t = 0; t < n; ++t) {
                s0 += w[t];
                s1 += w[t + 1];
                s2 += w[t + 2];
                s3 += w[t + 3];
            }
        } else {
            c0 = c1 = c2 = c3 = 0;
            for (int t = 0; t < n; ++t) {
                double a = w[t], b1 = w[t + 1], c = w[t + 2], d = w[t + 3];
                s0 += present(a), c0 += isPresent(a);
                s1 += present(b1), c1 += isPresent(b1);
                s2 += present(c), c2 += isPresent(c);
                s3 += present(d), c3 += isPresent(d);
            }
        }
        finish(b, s0, c0);
        finish(b + 1, s1, c1);
        finish(b + 2, s2, c2);
        finish(b + 3, s3, c3);
    });
    for (; j < to; ++j) {
        double s = 0.0;
        int c = 0;
        for (int k = j - n + 1; k <= j; ++k) s += present(in[k]), c += isPresent(in[k]);
        finish(j, s, c);
    }
}

}  // namespace datahelpers::detail
