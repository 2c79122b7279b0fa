#include "datahelpers/kernels.h"

#include <limits>
#include <type_traits>

#include "datahelpers/window_extremes.h"
#include "datahelpers/window_sums.h"

// Every kernel keeps the arithmetic of the plain definition in its order:
// windowed sums are summed afresh per bar in ascending bar order (a running
// sum would round differently), so the speed comes from running several
// bars' sums side by side and from branch-free selection, never from
// reordering additions. Adding +0.0 in place of a missing value leaves a sum
// that started at +0.0 bit for bit unchanged.

namespace {

using datahelpers::detail::isPresent;
using datahelpers::detail::present;
using datahelpers::detail::windowSums;

int firstPresent(const double* in, int count) {
    for (int i = 0; i < count; ++i)
        if (in[i] != kMissing) return i;
    return -1;
}

// Sum of the present values of in[lo..hi] in ascending order.
inline double sumRange(const double* in, int lo, int hi) {
    double s = 0.0;
    for (int k = lo; k <= hi; ++k) s += present(in[k]);
    return s;
}

// Sliding extreme by blocks (van Herk / Gil-Werman): for the window
// [i - w + 1, i], the suffix extreme of the previous block from i - w + 1
// and the prefix extreme of the current block up to i. Blocks are handled
// from the last to the first so the suffix extremes of block b - 1 can live
// in out[] until block b's results overwrite them: no work memory.
// `key` maps an input to the value that takes part (a missing value that must
// not win becomes the neutral value).
template <class Pick, class Key>
void slidingExtreme(double* out, int w, const double* in, int count, Pick pick, Key key) {
    if (w <= 1) {
        for (int i = 0; i < count; ++i) out[i] = in[i];
        return;
    }
    int lastBlock = (count - 1) / w;
    for (int b = lastBlock; b >= 0; --b) {
        const int start = b * w;
        const int end = start + w < count ? start + w : count;
        if (b > 0) {
            // Suffix extremes of block b - 1, stored in its own slots.
            const int ps = start - w;
            double s = key(in[start - 1]);
            out[start - 1] = s;
            for (int k = start - 2; k >= ps; --k) {
                s = pick(key(in[k]), s);
                out[k] = s;
            }
        }
        double p = 0.0;
        for (int i = start; i < end; ++i) {
            p = i == start ? key(in[i]) : pick(p, key(in[i]));
            // Windows that begin in block b - 1 take its suffix extreme.
            double window = (b > 0 && i - start < w - 1) ? pick(out[i - w + 1], p) : p;
            out[i] = pick(in[i], window);
        }
    }
}

}  // namespace

std::uint8_t CalcMA(double* out, const double* in, int count, int n) {
    const int f = firstPresent(in, count);
    if (f < 0) return 0;
    for (int k = 0; k < f; ++k) out[k] = kMissing;
    auto finish = [out](int j, double s, int c) { out[j] = c > 0 ? s / c : kMissing; };
    // Bars whose window is cut short by the first present value.
    const int steady = n > 0 ? f + n - 1 : count;
    int j = f;
    for (; j < count && j < steady; ++j) {
        int lo = j - n + 1 > f ? j - n + 1 : f;
        double s = 0.0;
        int c = 0;
        for (int k = lo; k <= j; ++k) s += present(in[k]), c += isPresent(in[k]);
        finish(j, s, c);
    }
    if (n > 0 && j < count) windowSums(in, n, j, count, finish);
    return 0;
}

std::uint8_t CalcFixedMA(double* out, const double* in, int count, int n) {
    const int f = firstPresent(in, count);
    if (f < 0) return 0;
    if (n <= 0) {
        // No window: nothing to average over.
        for (int k = 0; k < count; ++k) out[k] = kMissing;
        return 0;
    }
    const int from = f + n - 1;
    for (int k = 0; k < from && k < count; ++k) out[k] = kMissing;
    const double divisor = n;
    if (from < count)
        windowSums(in, n, from, count, [out, divisor](int j, double s, int) { out[j] = s / divisor; });
    return 0;
}

std::uint8_t CalcEMA(const double* in, int count, double* out, int n) {
    int k = 0;
    for (; k < count && in[k] == kMissing; ++k) out[k] = in[k];
    if (k >= count) return 0;
    out[k] = in[k];
    const double a = n - 1;
    const double d = n + 1;
    double prev = out[k];
    for (++k; k < count; ++k) {
        prev = (a * prev + 2 * in[k]) / d;
        out[k] = prev;
    }
    return 0;
}

std::uint8_t CalcSMA(const double* in, double* out, int count, int n) {
    int k = 0;
    for (; k < count && in[k] == kMissing; ++k) out[k] = kMissing;
    if (k >= count) return 0;
    out[k] = in[k];
    const double a = n - 1;
    const double d = n;
    double prev = out[k];
    for (++k; k < count; ++k) {
        prev = (a * prev + in[k]) / d;
        out[k] = prev;
    }
    return 0;
}

namespace {

struct KernelLowPick {
    static bool better(double a, double b) { return a < b; }
    double operator()(double a, double b) const { return b < a ? b : a; }
};
struct KernelHighPick {
    static bool better(double a, double b) { return a > b; }
    double operator()(double a, double b) const { return b > a ? b : a; }
};
// A missing value is the largest double: it never lowers a minimum, so it
// takes part unchanged.
struct KernelLowKey {
    double operator()(double x) const { return x; }
};
// Earlier missing values must not win a maximum; the bar's own value always
// counts (it is joined again at the end).
struct KernelHighKey {
    double operator()(double x) const { return x != kMissing ? x : -std::numeric_limits<double>::infinity(); }
};

// Full windows from bar n - 1 on by doubling; false on a NaN.
template <class Pick, class Key>
[[gnu::always_inline]] inline bool kernelDoubling(double* out, int n, const double* in, int count) {
    return datahelpers::detail::doublingExtreme(
        in, n - 1, count, n, out, [](double newer, double older) { return Pick::better(newer, older); }, Key{},
        [](double own, double w) { return Pick{}(own, w); });
}

#if defined(__GNUC__) && defined(__x86_64__)
// The same passes in 256-bit vectors where the processor has them: a maximum
// or minimum is exact, so the width changes no bit.
__attribute__((target("avx2"))) bool kernelDoublingWide(bool high, double* out, int n, const double* in, int count) {
    return high ? kernelDoubling<KernelHighPick, KernelHighKey>(out, n, in, count)
                : kernelDoubling<KernelLowPick, KernelLowKey>(out, n, in, count);
}
bool kernelHasWideVectors() {
    static const bool wide = __builtin_cpu_supports("avx2");
    return wide;
}
#else
bool kernelDoublingWide(bool, double*, int, const double*, int) { return false; }
bool kernelHasWideVectors() { return false; }
#endif

// Short windows by doubling: the head of partial windows is a running
// extreme from bar 0, the rest the first extreme of each full window, each
// finished with the bar's own value exactly as the block method does. A
// chunk holding a NaN hands the whole series to the block method.
template <class Pick, class Key>
void kernelWindowExtreme(double* out, int n, const double* in, int count) {
    const Pick pick;
    const Key key;
    if (n >= 2 && n <= datahelpers::detail::kDoublingMaxWindow && count >= n) {
        double p = key(in[0]);
        out[0] = pick(in[0], p);
        for (int i = 1; i < n - 1; ++i) {
            p = pick(p, key(in[i]));
            out[i] = pick(in[i], p);
        }
        constexpr bool high = std::is_same_v<Pick, KernelHighPick>;
        if (kernelHasWideVectors() ? kernelDoublingWide(high, out, n, in, count)
                                   : kernelDoubling<Pick, Key>(out, n, in, count))
            return;
    }
    slidingExtreme(out, n, in, count, pick, key);
}

}  // namespace

std::uint8_t CalcLLV(double* out, int n, const double* in, int count) {
    kernelWindowExtreme<KernelLowPick, KernelLowKey>(out, n, in, count);
    return 0;
}

std::uint8_t CalcHHV(double* out, int n, const double* in, int count) {
    kernelWindowExtreme<KernelHighPick, KernelHighKey>(out, n, in, count);
    return 0;
}

std::uint8_t CalcREF(int count, double* out, int k, const double* in) {
    if (k >= count) return 255;
    if (k < 0) return 255;
    for (int i = count - 1; i >= k; --i) out[i] = in[i - k];
    for (int i = 0; i < k; ++i) out[i] = kMissing;
    return 0;
}

std::uint8_t CalcSUM(double* out, int n, const double* in, int count) {
    if (n <= 0) {
        for (int i = 0; i < count; ++i) out[i] = 0.0;
        return 0;
    }
    const int head = n - 1 < count ? n - 1 : count;
    for (int i = 0; i < head; ++i) out[i] = sumRange(in, 0, i);
    if (head < count) windowSums(in, n, head, count, [out](int j, double s, int) { out[j] = s; });
    return 0;
}
