/*
 * Kernels write into arrays the caller owns, and the indicators chain them, often using an output
 * array as scratch for an intermediate series. M marks a missing value and is found with ==.
 * Results are compared bit for bit, so the order of floating-point operations is part of each
 * definition: regrouping a sum or dividing earlier can change the last bit. Several indicators
 * also rely on which kernels may write over their own input.
 */
#pragma once
// Plain forms of the series kernels and of the built-in indicators: one bar
// at a time, whole-array passes in the order the definitions give, work
// arrays where a definition keeps an intermediate series. The tests compare
// the library's fast forms with these bit for bit; the benchmark runs them
// beside the fast forms.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "datahelpers/kernels.h"

namespace plain {

using Series = std::vector<double>;
constexpr double M = kMissing;

// Index of the first present value; n when the series is empty or wholly missing, which callers
// test before they write.
inline int first(const double* in, int n) {
    int f = 0;
    while (f < n && in[f] == M) ++f;
    return f;
}

// Averages the present values of the window, so early bars use fewer: with w = 3, the input M, 2,
// 4, 6 gives M, 2, 3, 4. A wholly missing input leaves out untouched, hence the need for arrays
// that start missing. out must not be in, because later windows reread earlier inputs.
inline void MA(double* out, const double* in, int n, int w) {
    int f = first(in, n);
    if (f == n) return;
    for (int k = 0; k < f; ++k) out[k] = M;
    for (int j = f; j < n; ++j) {
        double s = 0;
        int m = 0;
        for (int k = j - w + 1; k <= j; ++k)
            if (k >= f && in[k] != M) s += in[k], ++m;
        out[j] = m ? s / m : M;
    }
}
// Unlike MA, this waits for w bars after the first present one and always divides by w, so a gap
// inside the window weighs as zero: 3, M, 6 with w = 3 gives 9 / 3 = 3.
inline void FixedMA(double* out, const double* in, int n, int w) {
    int f = first(in, n);
    if (f == n) return;
    for (int k = 0; k < f + w - 1 && k < n; ++k) out[k] = M;
    for (int j = f + w - 1; j < n; ++j) {
        double s = 0;
        for (int k = j - w + 1; k <= j; ++k)
            if (in[k] != M) s += in[k];
        out[j] = s / w;
    }
}
// The first present value seeds the average; after it the new bar weighs 2 / (w + 1). With w = 3,
// 10 followed by 20 gives (2 * 10 + 2 * 20) / 4 = 15. Only leading gaps are passed over.
inline void EMA(const double* in, int n, double* out, int w) {
    int k = 0;
    for (; k < n && in[k] == M; ++k) out[k] = in[k];
    if (k == n) return;
    out[k] = in[k];
    for (++k; k < n; ++k) out[k] = ((w - 1) * out[k - 1] + 2 * in[k]) / (w + 1);
}
// The new bar weighs 1 / w: with w = 3, 10 followed by 40 gives (2 * 10 + 40) / 3 = 20. in[k] is
// read before out[k] is written, so out may be in, as RSI uses it.
inline void SMA(const double* in, double* out, int n, int w) {
    int k = 0;
    for (; k < n && in[k] == M; ++k) out[k] = M;
    if (k == n) return;
    out[k] = in[k];
    for (++k; k < n; ++k) out[k] = ((w - 1) * out[k - 1] + in[k]) / w;
}
// The window is cut off at bar 0, so the first bars look at fewer values: 5, 7, 4 with w = 3 gives
// 5, 7, 7.
inline void HHV(double* out, int w, const double* in, int n) {
    for (int i = 0; i < n; ++i) {
        out[i] = in[i];
        for (int k = std::max(0, i - w + 1); k < i; ++k)
            if (in[k] != M) out[i] = std::max(out[i], in[k]);
    }
}
inline void LLV(double* out, int w, const double* in, int n) {
    for (int i = 0; i < n; ++i) {
        out[i] = in[i];
        for (int k = std::max(0, i - w + 1); k < i; ++k)
            if (in[k] != M) out[i] = std::min(out[i], in[k]);
    }
}
// A window without present values sums to 0, not M: M, 3, 4 with w = 2 gives 0, 3, 7.
inline void SUM(double* out, int w, const double* in, int n) {
    for (int i = 0; i < n; ++i) {
        double s = 0;
        for (int k = std::max(0, i - w + 1); k <= i; ++k)
            if (in[k] != M) s += in[k];
        out[i] = s;
    }
}
// Copies from the end down so that out may be in; an ascending loop would overwrite values still
// to be moved. 1, 2, 3, 4 with k = 2 becomes M, M, 1, 2. When k reaches n nothing is written.
inline bool REF(int n, double* out, int k, const double* in) {
    if (k >= n) return false;
    for (int i = n - 1; i >= k; --i) out[i] = in[i - k];
    for (int i = 0; i < k; ++i) out[i] = M;
    return true;
}

// ---- Indicators: out arrays start missing, as CIndexFormula makes them. ----

inline void MACD(const double* c, int n, int s, int l, int m, double* diff, double* dea, double* macd) {
    // dea and macd first serve as scratch for the short and long averages. diff must be complete
    // before the next EMA overwrites dea.
    EMA(c, n, dea, s);
    EMA(c, n, macd, l);
    for (int i = 0; i < n; ++i) diff[i] = dea[i] - macd[i];
    EMA(diff, n, dea, m);
    for (int i = 0; i < n; ++i) macd[i] = (diff[i] - dea[i]) * 2;
}
inline void TRIX(const double* c, int n, int w, int m, double* trix, double* trma) {
    Series a(n), b(n);
    EMA(c, n, a.data(), w);
    EMA(a.data(), n, b.data(), w);
    // The third smoothing goes back into a, so the loop below compares triple-smoothed values: 50
    // followed by 51 gives 2 percent.
    EMA(b.data(), n, a.data(), w);
    for (int i = 0; i < n; ++i) trix[i] = i == 0 ? M : (a[i] - a[i - 1]) / a[i - 1] * 100;
    MA(trma, trix, n, m);
}
inline void BOLL(const double* c, int n, int w, int p, double* mid, double* up, double* lo) {
    MA(mid, c, n, w);
    for (int i = 0; i < n; ++i) {
        // mid already has averages over partial windows here, but the bands wait for w full bars.
        if (w == 0 || i < w - 1 || mid[i] == M) {
            up[i] = lo[i] = M;
            continue;
        }
        // Divides by w, not w - 1. Closes 1 and 3 with w = 2 and p = 2 give mid 2, deviation 1 and
        // bands 4 and 0.
        double s = 0;
        for (int k = i - w + 1; k <= i; ++k) s += (c[k] - mid[i]) * (c[k] - mid[i]);
        double d = std::sqrt(s / w);
        up[i] = mid[i] + p * d;
        lo[i] = mid[i] - p * d;
    }
}
inline void RSI(const double* c, int n, const int* w, double** out) {
    Series u(n), t(n);
    for (int k = 0; k < 3; ++k) {
        for (int i = 0; i < n; ++i) {
            // Bar 0 has no previous close; its zeros seed both averages. Closes 10, 12, 11 with a
            // window of 2 smooth to gains 0, 1, 0.5 and moves 0, 1, 1, so the results are M, 100,
            // 50.
            if (i == 0) {
                u[i] = t[i] = 0;
                continue;
            }
            double d = c[i] - c[i - 1];
            u[i] = std::max(d, 0.0);
            t[i] = std::fabs(d);
        }
        SMA(u.data(), u.data(), n, w[k]);
        SMA(t.data(), t.data(), n, w[k]);
        for (int i = 0; i < n; ++i)
            out[k][i] = (i == 0 || u[i] == M || t[i] == M || t[i] == 0) ? M : u[i] / t[i] * 100;
    }
}
inline void KDJ(const double* c, const double* h, const double* l, int n, int w, int m1, int m2, double* k,
                double* d, double* j) {
    // k and d hold the highest high and lowest low until j has taken its raw value from them; the
    // SMA calls then overwrite them. Close 12 in a range of 10 to 15 gives 40. A range of zero
    // width gives 100 if the high rose since the previous bar, else 0.
    HHV(k, w, h, n);
    LLV(d, w, l, n);
    for (int i = 0; i < n; ++i)
        j[i] = k[i] != d[i] ? (c[i] - d[i]) / (k[i] - d[i]) * 100 : (i > 0 && k[i] > k[i - 1] ? 100 : 0);
    SMA(j, k, n, m1);
    SMA(k, d, n, m2);
    for (int i = 0; i < n; ++i) j[i] = 3 * k[i] - 2 * d[i];
}
inline void DMI(const double* c, const double* h, const double* l, int n, int w, int m, double** out) {
    if (n <= 0) return;
    Series pdm(n), mdm(n), tr(n), sp(n), sm(n), st(n), dx(n);
    // Bar 0 has no previous bar, so its moves are missing and SUM skips them, while its range is
    // just high minus low.
    pdm[0] = mdm[0] = M;
    tr[0] = h[0] - l[0];
    for (int i = 1; i < n; ++i) {
        // Only the larger of the two moves counts: high up 3 and low down 1 gives 3 and 0, and
        // equal moves give 0 for both.
        double hd = h[i] - h[i - 1], ld = l[i - 1] - l[i];
        pdm[i] = hd > 0 && hd > ld ? hd : 0;
        mdm[i] = ld > 0 && ld > hd ? ld : 0;
        tr[i] = std::max(std::max(h[i] - l[i], std::fabs(h[i] - c[i - 1])), std::fabs(l[i] - c[i - 1]));
    }
    SUM(sp.data(), w, pdm.data(), n);
    SUM(sm.data(), w, mdm.data(), n);
    SUM(st.data(), w, tr.data(), n);
    double *pdi = out[0], *mdi = out[1], *adx = out[2], *adxr = out[3];
    for (int i = 0; i < n; ++i) {
        if (i == 0 || st[i] == M || st[i] == 0 || sp[i] == M || sm[i] == M) {
            pdi[i] = mdi[i] = 0;
        } else {
            pdi[i] = sp[i] / st[i] * 100;
            mdi[i] = sm[i] / st[i] * 100;
        }
    }
    for (int i = 0; i < n; ++i)
        dx[i] = (i < m - 1 || pdi[i] == M || mdi[i] == M || mdi[i] + pdi[i] == 0)
                    ? M
                    : std::fabs(mdi[i] - pdi[i]) / (mdi[i] + pdi[i]) * 100;
    MA(adx, dx.data(), n, m);
    // adx starts at bar m - 1 at the earliest and is paired with its value m bars back, so adxr
    // starts no earlier than bar 2m - 1.
    for (int i = 0; i < n; ++i) adxr[i] = (i < m || adx[i] == M || adx[i - m] == M) ? M : (adx[i] + adx[i - m]) / 2;
}
inline void BIAS(const double* c, int n, const int* w, double** out) {
    // Starts missing because MA writes nothing when c holds no present value.
    Series ma(n, M);
    for (int k = 0; k < 3; ++k) {
        std::fill(ma.begin(), ma.end(), M);
        MA(ma.data(), c, n, w[k]);
        for (int i = 0; i < n; ++i) out[k][i] = ma[i] == M ? M : (c[i] - ma[i]) / ma[i] * 100;
    }
}
inline void DMA(const double* c, int n, int s, int l, int m, double* ddd, double* ama) {
    Series a(n, M), b(n, M);
    MA(a.data(), c, n, s);
    MA(b.data(), c, n, l);
    // Missing if either average is; the marker must not enter the subtraction as a number.
    for (int i = 0; i < n; ++i) ddd[i] = a[i] == M || b[i] == M ? M : a[i] - b[i];
    MA(ama, ddd, n, m);
}
inline void CR(const double* c, const double* h, const double* l, int n, const int* p, double** out) {
    if (n <= 0) return;
    Series mid(n), p1(n), p2(n), s1(n), s2(n);
    for (int i = 0; i < n; ++i) mid[i] = (c[i] + h[i] + l[i]) / 3;
    p1[0] = p2[0] = 0;
    for (int i = 1; i < n; ++i) {
        // p1 is how far the high passes the previous bar's mid price, p2 how far the low falls
        // below it; neither goes under 0.
        p1[i] = std::max(h[i] - mid[i - 1], 0.0);
        p2[i] = std::max(mid[i - 1] - l[i], 0.0);
    }
    SUM(s1.data(), p[0], p1.data(), n);
    SUM(s2.data(), p[0], p2.data(), n);
    for (int i = 0; i < n; ++i) out[0][i] = s1[i] == M || s2[i] == M || s2[i] == 0 ? M : s1[i] / s2[i] * 100;
    for (int k = 1; k <= 3; ++k) {
        MA(out[k], out[0], n, p[k]);
        // Shifts the average later by p / 2.5 + 1 bars, cut to a whole number: 10 gives 5, 5 gives
        // 3. This needs REF to work in place.
        REF(n, out[k], static_cast<int>(p[k] / 2.5 + 1), out[k]);
    }
}
inline void PSY(const double* c, int n, int w, double* psy) {
    for (int i = 0; i < n; ++i) {
        // Each of the w bars is compared with the one before it, so the first result needs w + 1
        // closes. Three rises in 4 bars give 75; an equal close is no rise.
        if (w == 0 || i < w) {
            psy[i] = M;
            continue;
        }
        int ups = 0;
        for (int k = i - w + 1; k <= i; ++k)
            if (c[k - 1] < c[k]) ++ups;
        psy[i] = static_cast<double>(ups) / w * 100;
    }
}

}  // namespace plain
