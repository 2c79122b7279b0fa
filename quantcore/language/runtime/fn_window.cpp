// References to other bars and moving windows over one series X. In the
// comments b is X's first valid bar, n the rounded number N, count the bar
// count; each function states "begin" (the result's first valid bar) and
// "none" (when the result has no values).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <emmintrin.h>
#include <vector>

#include "datahelpers/window_extremes.h"
#include "quantcore/language/runtime/block_extremes.h"
#include "quantcore/language/runtime/family.h"

namespace quantcore::runtime {

void FftTransform(const float* x, float* out, int count, int begin, int n);

namespace {

enum class W { None, Ref, RefX, Count, Sum, Hhv, Llv, HhvBars, LlvBars, Ma, Ema, Wma, Dma, Md, SumBars, BackSet,
               Hod, Lod, Fft, Sma, Tma };

const Members<W>& members() {
    static const Members<W> m{
        {L"REF", W::Ref}, {L"REFX", W::RefX}, {L"COUNT", W::Count}, {L"SUM", W::Sum}, {L"HHV", W::Hhv},
        {L"LLV", W::Llv}, {L"HHVBARS", W::HhvBars}, {L"LLVBARS", W::LlvBars}, {L"MA", W::Ma}, {L"EMA", W::Ema},
        {L"WMA", W::Wma}, {L"DMA", W::Dma}, {L"MD", W::Md}, {L"SUMBARS", W::SumBars}, {L"BACKSET", W::BackSet},
        {L"HOD", W::Hod}, {L"LOD", W::Lod}, {L"FFT", W::Fft}, {L"SMA", W::Sma}, {L"TMA", W::Tma}};
    return m;
}

// Result of one computation: its first valid bar, -1 for none.
using Begin = int;
constexpr Begin kNone = -1;

struct Higher {
    static constexpr bool kHigh = true;
    static bool better(float a, float b) { return a > b; }
};
struct Lower {
    static constexpr bool kHigh = false;
    static bool better(float a, float b) { return a < b; }
};

// ---- number parameter ----

// REF: none when n < 0 or n >= count - b; begin b + n.
Begin ref(const float* x, int b, int count, int n, float* o) {
    if (n < 0 || n >= count - b) return kNone;
    const float* from = x + b;
    float* to = o + b + n;
    const size_t m = static_cast<size_t>(count - b - n);
    size_t i = 0;
#if defined(__SSE2__)
    // Plain vector moves: measured a little faster than the library copy
    // for the long blocks of a whole history.
    for (; i + 16 <= m; i += 16) {
        const __m128 a = _mm_loadu_ps(from + i), c = _mm_loadu_ps(from + i + 4);
        const __m128 d = _mm_loadu_ps(from + i + 8), e = _mm_loadu_ps(from + i + 12);
        _mm_storeu_ps(to + i, a);
        _mm_storeu_ps(to + i + 4, c);
        _mm_storeu_ps(to + i + 8, d);
        _mm_storeu_ps(to + i + 12, e);
    }
#endif
    if (i < m) std::memcpy(to + i, from + i, sizeof(float) * (m - i));
    return b + n;
}

// REFX: none when n < 0 or n >= count - b; begin b; the last n bars take the last value.
Begin refx(const float* x, int b, int count, int n, float* o) {
    if (n < 0 || n >= count - b) return kNone;
    for (int i = b; i < count - n; ++i) o[i] = x[i + n];
    for (int i = std::max(count - n, b); i < count; ++i) o[i] = x[count - 1];
    return b;
}

// COUNT: none when n < 0 or n > count - b; begin b (n = 0) or b + n - 1.
Begin countOf(const float* x, int b, int count, int n, float* o) {
    if (n < 0 || n > count - b) return kNone;
    int c = 0;
    if (n == 0) {
        for (int i = b; i < count; ++i) o[i] = static_cast<float>(c += nonZero(x[i]) ? 1 : 0);
        return b;
    }
    // The window filling, then the steady part: one entering and one leaving
    // bar a step, added as 0 / 1 so a random condition costs no branch.
    for (int i = b; i < b + n - 1; ++i) c += nonZero(x[i]);
    int i = b + n - 1;
    c += nonZero(x[i]);
    o[i] = static_cast<float>(c);
    ++i;
#if defined(__SSE2__)
    // Four bars a step: entering minus leaving, summed across the vector and
    // onto the count carried in every lane. Integer sums are exact, so the
    // counts are those of the one-bar loop.
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 smallest = _mm_set1_ps(kFloatMin);
    __m128i carry = _mm_set1_epi32(c);
    for (; i + 4 <= count; i += 4) {
        // Masks are -1 where the value is not zero.
        const __m128i in = _mm_castps_si128(_mm_cmpgt_ps(_mm_and_ps(_mm_loadu_ps(x + i), magnitude), smallest));
        const __m128i out = _mm_castps_si128(_mm_cmpgt_ps(_mm_and_ps(_mm_loadu_ps(x + i - n), magnitude), smallest));
        __m128i step = _mm_sub_epi32(out, in);
        step = _mm_add_epi32(step, _mm_slli_si128(step, 4));
        step = _mm_add_epi32(step, _mm_slli_si128(step, 8));
        const __m128i counts = _mm_add_epi32(carry, step);
        _mm_storeu_ps(o + i, _mm_cvtepi32_ps(counts));
        carry = _mm_shuffle_epi32(counts, 0xFF);
    }
    c = _mm_cvtsi128_si32(carry);
#endif
    for (; i < count; ++i) {
        c += nonZero(x[i]) - nonZero(x[i - n]);
        o[i] = static_cast<float>(c);
    }
    return b + n - 1;
}

// SUM: none when n < 0 or n > count - b; begin b (n = 0) or b + n - 1.
// One running single-precision sum: the leaving value out, then the entering in.
Begin sum(const float* x, int b, int count, int n, float* o) {
    if (n < 0 || n > count - b) return kNone;
    float s = 0;
    if (n == 0) {
        for (int i = b; i < count; ++i) o[i] = s = s + x[i];
        return b;
    }
    for (int i = b; i < b + n; ++i) s = s + x[i];
    o[b + n - 1] = s;
    for (int i = b + n; i < count; ++i) {
        s = s - x[i - n];
        s = s + x[i];
        o[i] = s;
    }
    return b + n - 1;
}

// MA: none when n <= 0 or n > count - b; begin b + n - 1; the sum as in SUM.
Begin ma(const float* x, int b, int count, int n, float* o) {
    if (n <= 0 || n > count - b) return kNone;
    float s = 0, d = static_cast<float>(n);
    for (int i = b; i < b + n; ++i) s = s + x[i];
    o[b + n - 1] = s / d;
    for (int i = b + n; i < count; ++i) {
        s = s - x[i - n];
        s = s + x[i];
        o[i] = s / d;
    }
    return b + n - 1;
}

// HHV / LLV: none when n < 0; begin b; partial windows until b + n - 1.
template <class Cmp>
Begin extreme(const float* x, int b, int count, int n, float* o) {
    if (n < 0) return kNone;
    if (n == 0) {
        float e = x[b];
        for (int i = b; i < count; ++i) o[i] = e = Cmp::better(x[i], e) ? x[i] : e;
        return b;
    }
    if (n == 1) {
        std::copy(x, x + count, o);
        return b;
    }
    if (n <= datahelpers::detail::kDoublingMaxWindow && count - b >= n) {
        // Partial windows: a running extreme from b; full windows by doubling.
        float e = x[b];
        for (int i = b; i < b + n - 1; ++i) o[i] = e = Cmp::better(x[i], e) ? x[i] : e;
        if (datahelpers::detail::doublingExtreme(
                x, b + n - 1, count, n, o, [](float newer, float older) { return Cmp::better(newer, older); },
                [](float v) { return v; }, [](float, float w) { return w; }))
            return b;
    } else if (!hasNaN(x, b, count)) {
        blockExtreme<Cmp::kHigh>(x, b, count, n, o);
        return b;
    }
    float e = x[b];
    for (int i = b; i < count; ++i) {
        if (i < b + n) {
            if (Cmp::better(x[i], e)) e = x[i];
        } else if (Cmp::better(x[i], e)) {
            e = x[i];
        } else if (x[i - n] == e) {
            e = x[i - n + 1];
            for (int k = i - n + 2; k <= i; ++k)
                if (Cmp::better(x[k], e)) e = x[k];
        }
        o[i] = e;
    }
    return b;
}

// HHVBARS / LLVBARS: none when n < 0 or n > count - b; begin b + n - 1 (b for n = 0).
template <class Cmp>
Begin extremeBars(const float* x, int b, int count, int n, float* o) {
    if (n < 0 || n > count - b) return kNone;
    if (n == 0) {
        int k = b;
        for (int i = b; i < count; ++i) {
            if (!Cmp::better(x[k], x[i])) k = i;  // equal or beyond: the newest counts
            o[i] = static_cast<float>(i - k);
        }
        return b;
    }
    if (!hasNaN(x, b, count)) {
        blockExtremeBars<Cmp::kHigh>(x, b, count, n, o);
        return b + n - 1;
    }
    for (int i = b + n - 1; i < count; ++i) {
        int k = i;
        for (int j = i - 1; j > i - n; --j)
            if (!Cmp::better(x[k], x[j])) k = j;  // equal or beyond: the oldest counts
        o[i] = static_cast<float>(i - k);
    }
    return b + n - 1;
}

// EMA: none when n <= 0 or b >= count - 1; begin b.
Begin ema(const float* x, int b, int count, int n, float* o) {
    if (n <= 0 || b >= count - 1) return kNone;
    float prev = o[b] = x[b];
    const float k1 = static_cast<float>(n - 1), k2 = static_cast<float>(n + 1);
    for (int i = b + 1; i < count; ++i) o[i] = prev = (2 * x[i] + k1 * prev) / k2;
    return b;
}

// WMA: none when n <= 0 or n > count - b; begin b + n - 1.
Begin wma(const float* x, int b, int count, int n, float* o) {
    if (n <= 0 || n > count - b) return kNone;
    float d = static_cast<float>(n * (n + 1) / 2);
    for (int i = b + n - 1; i < count; ++i) {
        float s = 0;
        for (int m = 0; m < n; ++m) s = s + static_cast<float>(n - m) * x[i - m];
        o[i] = s / d;
    }
    return b + n - 1;
}

// DMA: never none; A limited to [0, 1]; begin b.
Begin dma(const float* x, int b, int count, float a, float* o) {
    a = std::clamp(a, 0.0f, 1.0f);
    float prev = o[b] = x[b];
    for (int i = b + 1; i < count; ++i) o[i] = prev = a * x[i] + (1 - a) * prev;
    return b;
}

// MD: Kaufman's adaptive average; none when n <= 0 or n >= count - b; begin b + n.
Begin md(const float* x, int b, int count, int n, float* o) {
    if (n <= 0 || n >= count - b) return kNone;
    int L = b + n;
    float vol = 0;
    for (int k = b + 1; k <= L - 1; ++k) vol += std::fabs(x[k] - x[k - 1]);
    float prev = o[L - 1] = x[L - 1];
    for (int i = L; i < count; ++i) {
        float dir = x[i] - x[i - n];
        vol = vol + std::fabs(x[i] - x[i - 1]);
        if (i >= L + 1) vol = vol - std::fabs(x[i - n] - x[i - n - 1]);
        double er = vol < 0.0001f ? 1.0 : static_cast<double>(dir) / vol;
        float sc = static_cast<float>(er * 0.60215056 + 0.06451613);
        o[i] = prev = prev + sc * sc * (x[i] - prev);
    }
    return L;
}

// SUMBARS: bars counted back from i whose sum reaches a; begin b, or the bar
// after the last one that cannot reach a; none when the last bar cannot.
template <class A>
Begin sumBars(const float* x, int b, int count, A a, int floor, float* o) {
    for (int m = count - 1; m >= floor; --m) {
        float s = 0;
        int k = m;
        for (; k >= floor; --k) {
            s = s + x[k];
            if (s >= a(m)) break;
        }
        if (k < floor) return m == count - 1 ? kNone : m + 1;
        o[m] = static_cast<float>(m - k + 1);
    }
    (void)b;
    return floor;
}

// BACKSET: none when n <= 0 or n > count - b; begin b.
Begin backSet(const float* x, int b, int count, int n, float* o) {
    if (n <= 0 || n > count - b) return kNone;
    std::fill(o + b, o + count, 0.0f);
    for (int p = count - 1; p >= b + n - 1; --p)
        if (nonZero(x[p])) std::fill(o + p - n + 1, o + p + 1, 1.0f);
    return b;
}

// HOD / LOD: none when n < 0 or n > count - b; begin b + n - 1 (b for n = 0).
template <class Cmp>
Begin rank(const float* x, int b, int count, int n, float* o) {
    if (n < 0 || n > count - b) return kNone;
    if (n > 0) {
        for (int i = b + n - 1; i < count; ++i) {
            int c = 1;
            for (int k = i - n + 1; k < i; ++k)
                if (Cmp::better(x[k], x[i])) ++c;
            o[i] = static_cast<float>(c);
        }
        return b + n - 1;
    }
    std::vector<int> order(count - b);
    for (int i = b; i < count; ++i) order[i - b] = i;
    std::sort(order.begin(), order.end(), [x](int p, int q) { return Cmp::better(x[p], x[q]); });
    for (size_t k = 0; k < order.size(); ++k) o[order[k]] = static_cast<float>(k + 1);
    return b;
}

// ---- series parameter: the parameter read at every bar from s ----

int plus01(float v) { return saturate(std::fabs(v) + 0.1f); }
int plus05(float v) { return saturate(std::fabs(v) + 0.5f); }

Begin perBar(W w, const float* x, int b, const float* p, int s, int count, float* o) {
    switch (w) {
        case W::Ref: {
            Begin begin = s;
            for (int i = s; i < count; ++i) {
                int k = i - plus01(p[i]);
                if (k < b) { o[i] = x[b]; begin = i + 1; }
                else o[i] = x[k];
            }
            return begin < count ? begin : kNone;
        }
        case W::RefX:
            for (int i = s; i < count; ++i) o[i] = x[std::min(i + plus01(p[i]), count - 1)];
            return s;
        case W::Count:
            for (int i = s; i < count; ++i) {
                int n = plus05(p[i]), c = 0;
                if (n == 0) { for (int k = s; k <= i; ++k) c += nonZero(x[k]) ? 1 : 0; }
                else { for (int k = std::max(i - n + 1, b); k <= i; ++k) c += x[k] >= 0.000001f ? 1 : 0; }
                o[i] = static_cast<float>(c);
            }
            return s;
        case W::Sum:
            for (int i = s; i < count; ++i) {
                int n = plus05(p[i]);
                int from = n == 0 ? s : std::max(i - n + 1, b);
                float t = 0;
                for (int k = i; k >= from; --k) t = t + x[k];
                o[i] = t;
            }
            return s;
        case W::Hhv: case W::Llv:
            for (int i = s; i < count; ++i) {
                int n = plus05(p[i]);
                int from = n == 0 ? s : std::max(i - n + 1, b);
                float e = x[i];
                for (int k = from; k <= i; ++k)
                    e = (w == W::Hhv ? x[k] > e : x[k] < e) ? x[k] : e;
                o[i] = e;
            }
            return s;
        case W::HhvBars: case W::LlvBars: {
            bool high = w == W::HhvBars;
            int run = s;
            for (int i = s; i < count; ++i) {
                int n = plus01(p[i]);
                if (high ? !(x[run] > x[i]) : !(x[run] < x[i])) run = i;
                if (n == 0) { o[i] = static_cast<float>(i - run); continue; }
                int k = i;
                for (int j = i - 1; j >= std::max(i - n + 1, b); --j)
                    if (high ? !(x[k] > x[j]) : !(x[k] < x[j])) k = j;
                o[i] = static_cast<float>(i - k);
            }
            return s;
        }
        case W::Ma: {
            float n0 = p[s];
            if (n0 <= 0 || n0 >= static_cast<float>(count - s + 1)) return kNone;
            Begin begin = s;
            for (int i = s; i < count; ++i) {
                int n = saturate(std::fabs(p[i]));
                if (n == 0) { o[i] = x[i]; continue; }
                if (i - n + 1 < b) { begin = i + 1; continue; }
                float t = 0;
                for (int k = i - n + 1; k <= i; ++k) t = t + x[k];
                o[i] = t / static_cast<float>(n);
            }
            return begin < count ? begin : kNone;
        }
        case W::Dma: {
            float prev = o[s] = x[s];
            for (int i = s + 1; i < count; ++i) {
                float a = std::clamp(p[i], 0.0f, 1.0f);
                o[i] = prev = a * x[i] + (1 - a) * prev;
            }
            return s;
        }
        case W::SumBars:
            return sumBars(x, b, count, [p](int m) { return p[m]; }, s, o);
        case W::BackSet:
            std::fill(o + s, o + count, 0.0f);
            for (int q = count - 1; q >= s; --q) {
                int n = plus01(p[q]);
                if (n > 0 && nonZero(x[q])) std::fill(o + std::max(q - n + 1, s), o + q + 1, 1.0f);
            }
            return s;
        default:
            return kNone;
    }
}

Begin numberForm(W w, const float* x, int b, int count, float N, float* o) {
    int n = rounded(N);
    switch (w) {
        case W::Ref: return ref(x, b, count, n, o);
        case W::RefX: return refx(x, b, count, n, o);
        case W::Count: return countOf(x, b, count, n, o);
        case W::Sum: return sum(x, b, count, n, o);
        case W::Hhv: return extreme<Higher>(x, b, count, n, o);
        case W::Llv: return extreme<Lower>(x, b, count, n, o);
        case W::HhvBars: return extremeBars<Higher>(x, b, count, n, o);
        case W::LlvBars: return extremeBars<Lower>(x, b, count, n, o);
        case W::Ma: return ma(x, b, count, n, o);
        case W::Ema: return ema(x, b, count, n, o);
        case W::Wma: return wma(x, b, count, n, o);
        case W::Dma: return dma(x, b, count, N, o);
        case W::Md: return md(x, b, count, n, o);
        case W::SumBars: return sumBars(x, b, count, [N](int) { return N; }, b, o);
        case W::BackSet: return backSet(x, b, count, n, o);
        case W::Hod: return rank<Higher>(x, b, count, n, o);
        case W::Lod: return rank<Lower>(x, b, count, n, o);
        case W::Fft: FftTransform(x, o, count, b, n); return b;
        default: return kNone;
    }
}

}  // namespace

// Two-argument routing: a number X becomes a series; a number N gives the
// number form, a series N the per-bar form; a string gives no values.
void window(CFncRunner& r, int id, int argc) {
    W w = members()(id);
    tagSTACKITEM& ex = r.Arg(argc, 0);
    tagSTACKITEM& en = r.Arg(argc, 1);
    if (w == W::Ema && isSeries(ex) && isNumber(en) && hasValues(ex.pData)) {
        // EMA: none when n <= 0 or b >= count - 1; begin b (as ema above).
        const int n = rounded(en.fValue), b = ex.pData->m_nBegin;
        if (n > 0 && b < r.BarCount() - 1 &&
            r.DeferRecurrence(argc, DeferredRecurrences::Kind::Ema, b, b, 2.0f, static_cast<float>(n - 1),
                              static_cast<float>(n + 1)))
            return;
    }
    // Every window function reads X without writing it: a bar field is read
    // from its column in place.
    const CDataArray* view = r.ReadOnlySeries(ex);
    r.ForceArguments(argc);
    if (isString(ex) || isString(en)) { resultNone(r, argc); return; }
    const CDataArray* x = isSeries(ex) ? view : asSeries(r, ex);
    if (!hasValues(x)) { resultNone(r, argc); return; }
    int count = r.BarCount();
    // A bar field read from its column leaves X's own series unused: the
    // result goes there, so it stays in its slot and no temporary joins the
    // series a run keeps in turn.
    CDataArray* out;
    if (isSeries(ex) && view != ex.pData && ex.pData) {
        out = ex.pData;
        out->SetSize(count, -1);
    } else {
        out = r.Temp();
    }
    Begin begin;
    if (isNumber(en)) {
        begin = numberForm(w, x->m_pData, x->m_nBegin, count, en.fValue, out->m_pData);
    } else {
        int s = laterBegin(x, en.pData);
        begin = s < 0 ? kNone : perBar(w, x->m_pData, x->m_nBegin, en.pData->m_pData, s, count, out->m_pData);
    }
    out->m_nBegin = begin >= 0 && begin < count ? begin : -1;
    resultSeries(r, argc, out);
}

// SMA(X, N, M): none when n <= 0, m <= 0, m >= n or b >= count - 1; begin b + 1
// (bar b holds X[b]). TMA(X, N, M) over three series: bar s M[s]*X[s], later
// N[i]*previous + M[i]*X[i]; three numbers or a series without values: none.
void smaTma(CFncRunner& r, int id, int argc) {
    W w = members()(id);
    tagSTACKITEM& ex = r.Arg(argc, 0);
    tagSTACKITEM& en = r.Arg(argc, 1);
    tagSTACKITEM& em = r.Arg(argc, 2);
    int count = r.BarCount();
    if (w == W::Tma) {
        r.ForceArguments(argc);
        if ((isNumber(ex) && isNumber(en) && isNumber(em)) || isString(ex) || isString(en) || isString(em)) {
            resultNone(r, argc);
            return;
        }
        const CDataArray* x = asSeries(r, ex);
        const CDataArray* n = asSeries(r, en);
        const CDataArray* m = asSeries(r, em);
        int s = laterBegin(x, n);
        if (s < 0 || !hasValues(m)) { resultNone(r, argc); return; }
        s = std::max(s, m->m_nBegin);
        CDataArray* out = r.Temp();
        float prev = out->m_pData[s] = m->m_pData[s] * x->m_pData[s];
        for (int i = s + 1; i < count; ++i)
            out->m_pData[i] = prev = n->m_pData[i] * prev + m->m_pData[i] * x->m_pData[i];
        out->m_nBegin = s;
        resultSeries(r, argc, out);
        return;
    }
    int n = rounded(en.fValue), m = rounded(em.fValue);
    if (isSeries(ex) && hasValues(ex.pData) && n > 0 && m > 0 && m < n && ex.pData->m_nBegin < count - 1) {
        const int b = ex.pData->m_nBegin;
        if (r.DeferRecurrence(argc, DeferredRecurrences::Kind::Sma, b, b + 1, static_cast<float>(m),
                              static_cast<float>(n - m), static_cast<float>(n)))
            return;
    }
    r.ForceArguments(argc);
    if (isString(ex)) { resultNone(r, argc); return; }
    const CDataArray* x = asSeries(r, ex);
    if (!hasValues(x) || n <= 0 || m <= 0 || m >= n || x->m_nBegin >= count - 1) { resultNone(r, argc); return; }
    int b = x->m_nBegin;
    CDataArray* out = r.Temp();
    const float* v = x->m_pData;
    float* o = out->m_pData;
    const float fn = static_cast<float>(n), fm = static_cast<float>(m), rest = static_cast<float>(n - m);
    float prev = o[b] = v[b];
    for (int i = b + 1; i < count; ++i) o[i] = prev = (rest * prev + fm * v[i]) / fn;
    out->m_nBegin = b + 1;
    resultSeries(r, argc, out);
}

// SETVAL(X, Q, N, V) over four series; begin s, the latest first valid bar.
void setVal(CFncRunner& r, int, int argc) {
    const CDataArray* s4[4];
    for (int i = 0; i < 4; ++i) {
        tagSTACKITEM& e = r.Arg(argc, i);
        if (isString(e)) { resultNone(r, argc); return; }
        s4[i] = asSeries(r, e);
        if (!hasValues(s4[i])) { resultNone(r, argc); return; }
    }
    int s = 0;
    for (const CDataArray* a : s4) s = std::max(s, a->m_nBegin);
    const float *X = s4[0]->m_pData, *Q = s4[1]->m_pData, *N = s4[2]->m_pData, *V = s4[3]->m_pData;
    int count = r.BarCount();
    CDataArray* out = r.Temp();
    float* o = out->m_pData;
    int forwardEnd = -1;
    for (int d = s; d < count; ++d) {
        int e = static_cast<int>(N[d]);
        if (!nonZero(X[d])) {
            if (d > forwardEnd) o[d] = Q[d];
        } else if (e == 0) {
            o[d] = V[d];
        } else if (e > 0) {
            if (d < count - 1) {
                int to = std::min(d + e, count - 1);
                for (int k = d + 1; k <= to; ++k) o[k] = V[d];
                forwardEnd = std::max(forwardEnd, to);
            }
            o[d] = Q[d];
        } else {
            if (d > s)
                for (int k = std::max(d + e, s); k < d; ++k) o[k] = V[d];
            o[d] = Q[d];
        }
    }
    out->m_nBegin = s < count ? s : -1;
    resultSeries(r, argc, out);
}

}  // namespace quantcore::runtime
