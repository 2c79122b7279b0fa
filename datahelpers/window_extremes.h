#pragma once
// Sliding highest / lowest values of short windows by doubling: extremes of
// windows of 2, 4, 8, ... bars, each pass joining two neighbouring windows
// of the previous one, then one pass joining two overlapping windows of the
// largest power of two to the window's length. Every pass is a plain
// element-wise loop the compiler turns into vector max / min instructions,
// where a block method keeps two running chains waiting on each other.
//
// Every join keeps the older value unless the newer one is strictly better,
// so each window's result is its first extreme value (a tie between +0 and
// -0 keeps the older zero), as a running scan gives it. NaN breaks the
// ordering the joins rely on: a chunk that holds one stops the work and the
// caller falls back to its scan.
//
// The work runs in chunks of bars held in two small arrays on the stack, so
// every pass reads and writes the first-level cache.

namespace datahelpers::detail {

inline constexpr int kDoublingMaxWindow = 256;
inline constexpr int kDoublingChunk = 1024;

// out[i] for i in [from, to): finish(x[i], W) where W is the first extreme
// (strictly better: better(newer, older)) of key(x[k]) over k in
// [i - n + 1, i]. Needs 2 <= n <= kDoublingMaxWindow and from >= n - 1;
// out may not alias x. False, with some of out written, when x holds a NaN
// in [from - n + 1, to).
// Always inlined, so a caller compiled for wider vectors gets them here too.
template <class T, class Better, class Key, class Finish>
[[gnu::always_inline]] inline bool doublingExtreme(const T* x, int from, int to, int n, T* out, Better better, Key key,
                                                   Finish finish) {
    T bufA[kDoublingChunk + kDoublingMaxWindow];
    T bufB[kDoublingChunk + kDoublingMaxWindow];
    for (int s = from; s < to; s += kDoublingChunk) {
        const int e = to - s < kDoublingChunk ? to : s + kDoublingChunk;
        const T* in = x + (s - n + 1);
        const int inputs = e - s + n - 1;
        // Windows of two bars straight from the input; a NaN met on the way
        // is kept (a form the compiler vectorises).
        int len = inputs - 1;
        T* cur = bufA;
        T* other = bufB;
        T seen = in[len];
        for (int j = 0; j < len; ++j) {
            const T v = in[j];
            seen = v != v ? v : seen;
            const T older = key(v), newer = key(in[j + 1]);
            cur[j] = better(newer, older) ? newer : older;
        }
        if (seen != seen) return false;
        int h = 2;
        for (; 2 * h <= n; h *= 2) {
            len -= h;
            const T* a = cur;
            const T* b = cur + h;
            T* d = other;
            for (int j = 0; j < len; ++j) {
                const T older = a[j], newer = b[j];
                d[j] = better(newer, older) ? newer : older;
            }
            T* t = cur;
            cur = other;
            other = t;
        }
        // cur[j]: windows of h bars from in[j]; two of them overlap to n bars.
        const T* a = cur;
        const T* b = cur + (n - h);
        const T* own = x + s;
        T* o = out + s;
        for (int t = 0; t < e - s; ++t) {
            const T older = a[t], newer = b[t];
            o[t] = finish(own[t], better(newer, older) ? newer : older);
        }
    }
    return true;
}

}  // namespace datahelpers::detail
