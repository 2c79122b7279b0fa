#include "quantcore/language/runtime/block_extremes.h"

#include <cstddef>
#include <vector>

namespace quantcore::runtime {

namespace {

template <bool High>
inline bool better(float a, float b) {
    return High ? a > b : a < b;
}

// Scratch of the suffix chain; one per thread, grown as needed.
template <class T>
T* scratch(int size) {
    thread_local std::vector<T> buffer;
    if (static_cast<int>(buffer.size()) < size) buffer.resize(static_cast<std::size_t>(size));
    return buffer.data();
}

}  // namespace

bool hasNaN(const float* x, int from, int to) {
    bool nan = false;
    for (int i = from; i < to; ++i) nan |= x[i] != x[i];
    return nan;
}

template <bool High>
void blockExtreme(const float* x, int b, int count, int n, float* o) {
    const int len = count - b;
    if (len <= 0) return;
    float* s = scratch<float>(count);
    // Forward prefix chain into o, backward suffix chain into s, one loop.
    // Block of bar i: (i - b) / n; pos counts within the block.
    int fpos = 0;
    float p = 0;
    const int lastBlockStart = b + ((len - 1) / n) * n;
    int bpos = count - lastBlockStart;  // bars left in the backward block, counting down
    float q = 0;
    for (int t = 0; t < len; ++t) {
        const int i = b + t;
        const float v = x[i];
        p = fpos == 0 ? v : (better<High>(v, p) ? v : p);
        o[i] = p;
        if (++fpos == n) fpos = 0;

        const int k = count - 1 - t;
        const float w = x[k];
        // Older bar k wins ties: the suffix moves to it unless strictly beaten.
        q = (t == 0 || bpos == 0) ? w : (better<High>(q, w) ? q : w);
        if (bpos == 0) bpos = n;
        s[k] = q;
        --bpos;
    }
    // Windows that start in an earlier block: its suffix, older, wins ties.
    for (int i = b + n; i < count; ++i) {
        const float pre = o[i], suf = s[i - n + 1];
        o[i] = better<High>(pre, suf) ? pre : suf;
    }
}

template <bool High>
void blockExtremeBars(const float* x, int b, int count, int n, float* o) {
    const int len = count - b;
    if (len <= 0) return;
    float* sv = scratch<float>(count);
    int* si = scratch<int>(count);
    float* pv = o;  // the prefix values live in o until the join
    thread_local std::vector<int> prefixIndex;
    if (static_cast<int>(prefixIndex.size()) < count) prefixIndex.resize(static_cast<std::size_t>(count));
    int* pidx = prefixIndex.data();
    int fpos = 0;
    float p = 0;
    int pk = 0;
    const int lastBlockStart = b + ((len - 1) / n) * n;
    int bpos = count - lastBlockStart;
    float q = 0;
    int qk = 0;
    for (int t = 0; t < len; ++t) {
        const int i = b + t;
        const float v = x[i];
        if (fpos == 0 || better<High>(v, p)) {
            p = v;
            pk = i;
        }
        pv[i] = p;
        pidx[i] = pk;
        if (++fpos == n) fpos = 0;

        const int k = count - 1 - t;
        const float w = x[k];
        if (t == 0 || bpos == 0 || !better<High>(q, w)) {
            q = w;
            qk = k;
        }
        if (bpos == 0) bpos = n;
        sv[k] = q;
        si[k] = qk;
        --bpos;
    }
    for (int i = b + n - 1; i < count; ++i) {
        const int j = i - n + 1;
        const int k = better<High>(pv[i], sv[j]) ? pidx[i] : si[j];
        o[i] = static_cast<float>(i - k);
    }
}

template void blockExtreme<true>(const float*, int, int, int, float*);
template void blockExtreme<false>(const float*, int, int, int, float*);
template void blockExtremeBars<true>(const float*, int, int, int, float*);
template void blockExtremeBars<false>(const float*, int, int, int, float*);

}  // namespace quantcore::runtime
