#include "datahelpers/indicators.h"

#include <algorithm>
#include <cmath>

#include "datahelpers/kernels.h"
#include "datahelpers/window_sums.h"

// Each kernel keeps the arithmetic of its indicator's definition, operation
// for operation and in the same order; recurrences that the definition runs
// as separate passes over whole arrays (EMA of EMA, SMA of SMA) are run side
// by side in one pass with the same per-bar steps, which gives the same
// numbers with fewer passes.

namespace indicators {
namespace {

constexpr double M = kMissing;

void fillMissing(double* out, int n) {
    for (int i = 0; i < n; ++i) out[i] = M;
}

// One CalcEMA as a per-bar step: values before the first present input pass
// through; at it the value is taken; after it the formula.
struct EmaStep {
    double a, d;  // n - 1, n + 1
    bool started = false;
    double prev = 0;
    explicit EmaStep(int n) : a(n - 1), d(n + 1) {}
    double operator()(double x) {
        if (!started) {
            if (x == M) return x;
            started = true;
            return prev = x;
        }
        return prev = (a * prev + 2 * x) / d;
    }
};

// One CalcSMA as a per-bar step: missing before the first present input.
struct SmaStep {
    double a, d;  // n - 1, n
    bool started = false;
    double prev = 0;
    explicit SmaStep(int n) : a(n - 1), d(n) {}
    double operator()(double x) {
        if (!started) {
            if (x == M) return M;
            started = true;
            return prev = x;
        }
        return prev = (a * prev + x) / d;
    }
};

using datahelpers::detail::isPresent;
using datahelpers::detail::present;
using datahelpers::detail::windowSums;

int firstPresent(const double* in, int n) {
    for (int i = 0; i < n; ++i)
        if (in[i] != M) return i;
    return -1;
}

// CalcMA's value for bar j (f = first present bar), summed in ascending order.
inline double maAt(const double* in, int j, int f, int w) {
    int lo = j - w + 1 > f ? j - w + 1 : f;
    double s = 0.0;
    int c = 0;
    for (int k = lo; k <= j; ++k) s += present(in[k]), c += in[k] != M;
    return c > 0 ? s / c : M;
}

// Calls fn(j, CalcMA(in, w)[j]) for every bar j from the first present one
// (f >= 0): bars whose window is cut by f one by one, the rest four at a time.
template <class Fn>
void forEachMA(const double* in, int n, int w, int f, Fn fn) {
    const int steady = w > 0 ? f + w - 1 : n;
    int j = f;
    for (; j < n && j < steady; ++j) fn(j, maAt(in, j, f, w));
    if (w > 0 && j < n) windowSums(in, w, j, n, [&fn](int k, double s, int c) { fn(k, c > 0 ? s / c : M); });
}

}  // namespace

std::uint8_t MACD(double** in, int n, const std::uint16_t* p, std::uint8_t, double** out) {
    const double* c = in[0];
    double* diff = out[0];
    double* dea = out[1];
    double* macd = out[2];
    EmaStep e1(p[0]), e2(p[1]), e3(p[2]);
    for (int i = 0; i < n; ++i) {
        double d = e1(c[i]) - e2(c[i]);
        double s = e3(d);
        diff[i] = d;
        dea[i] = s;
        macd[i] = (d - s) * 2;
    }
    return 0;
}

std::uint8_t TRIX(double** in, int n, const std::uint16_t* p, std::uint8_t, double** out) {
    const double* c = in[0];
    double* trix = out[0];
    double* trma = out[1];
    EmaStep e1(p[0]), e2(p[0]), e3(p[0]);
    double prev = 0;
    for (int i = 0; i < n; ++i) {
        double tr = e3(e2(e1(c[i])));
        trix[i] = i == 0 ? M : (tr - prev) / prev * 100;
        prev = tr;
    }
    fillMissing(trma, n);
    CalcMA(trma, trix, n, p[1]);
    return 0;
}

std::uint8_t BOLL(double** in, int n, const std::uint16_t* p, std::uint8_t, double** out) {
    const double* c = in[0];
    double* mid = out[0];
    double* upper = out[1];
    double* lower = out[2];
    const int w = p[0];
    const double width = p[1];
    const int f = firstPresent(c, n);
    // Bands of bar i from its MID; missing where MID is (they would be
    // infinities) and below bar N - 1.
    auto bands = [&](int i, double m, double s) {
        if (w == 0 || i < w - 1 || m == M) {
            upper[i] = lower[i] = M;
            return;
        }
        double d = std::sqrt(s / w);
        upper[i] = m + width * d;
        lower[i] = m - width * d;
    };
    auto deviation = [&](int i, double m) {
        double s = 0.0;
        if (w == 0 || i < w - 1 || m == M) return s;
        for (int k = i - w + 1; k <= i; ++k) {
            double dev = c[k] - m;
            s += dev * dev;
        }
        return s;
    };
    // MID is CalcMA(C, N): missing before the first present close.
    const int start = f < 0 ? n : f;
    for (int i = 0; i < start; ++i) {
        mid[i] = M;
        bands(i, M, 0);
    }
    const int steady = w > 0 ? std::max(start + w - 1, start) : n;
    int i = start;
    for (; i < n && i < steady; ++i) {
        double m = maAt(c, i, f, w);
        mid[i] = m;
        bands(i, m, deviation(i, m));
    }
    // Four bars at a time: their means, then their deviations, each an
    // independent chain in ascending bar order.
    if (i < n && w > 0) {
        i = datahelpers::detail::forEachBlock(c, w, i, n, [&](int b, bool full) {
            const double* x = c + b - w + 1;
            double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
            int c0 = w, c1 = w, c2 = w, c3 = w;
            if (full) {
                for (int t = 0; t < w; ++t) {
                    s0 += x[t];
                    s1 += x[t + 1];
                    s2 += x[t + 2];
                    s3 += x[t + 3];
                }
            } else {
                c0 = c1 = c2 = c3 = 0;
                for (int t = 0; t < w; ++t) {
                    s0 += present(x[t]), c0 += isPresent(x[t]);
                    s1 += present(x[t + 1]), c1 += isPresent(x[t + 1]);
                    s2 += present(x[t + 2]), c2 += isPresent(x[t + 2]);
                    s3 += present(x[t + 3]), c3 += isPresent(x[t + 3]);
                }
            }
            const double m0 = c0 > 0 ? s0 / c0 : M, m1 = c1 > 0 ? s1 / c1 : M;
            const double m2 = c2 > 0 ? s2 / c2 : M, m3 = c3 > 0 ? s3 / c3 : M;
            double v0 = 0.0, v1 = 0.0, v2 = 0.0, v3 = 0.0;
            for (int t = 0; t < w; ++t) {
                double d0 = x[t] - m0, d1 = x[t + 1] - m1, d2 = x[t + 2] - m2, d3 = x[t + 3] - m3;
                v0 += d0 * d0, v1 += d1 * d1, v2 += d2 * d2, v3 += d3 * d3;
            }
            mid[b] = m0, mid[b + 1] = m1, mid[b + 2] = m2, mid[b + 3] = m3;
            bands(b, m0, v0), bands(b + 1, m1, v1), bands(b + 2, m2, v2), bands(b + 3, m3, v3);
        });
    }
    for (; i < n; ++i) {
        double m = maAt(c, i, f, w);
        mid[i] = m;
        bands(i, m, deviation(i, m));
    }
    return 0;
}

std::uint8_t RSI(double** in, int n, const std::uint16_t* p, std::uint8_t, double** out) {
    // The smoothed rises and absolute changes of the three periods run side by
    // side, so no work arrays are needed.
    const double* c = in[0];
    SmaStep up[3] = {SmaStep(p[0]), SmaStep(p[1]), SmaStep(p[2])};
    SmaStep all[3] = {SmaStep(p[0]), SmaStep(p[1]), SmaStep(p[2])};
    for (int i = 0; i < n; ++i) {
        double u = 0, t = 0;
        if (i > 0) {
            double d = c[i] - c[i - 1];
            u = std::max(d, 0.0);
            t = CalcAbs(d);
        }
        for (int k = 0; k < 3; ++k) {
            double su = up[k](u);
            double st = all[k](t);
            // No movement at all (st 0) has no ratio: missing.
            out[k][i] = (i == 0 || su == M || st == M || st == 0) ? M : su / st * 100;
        }
    }
    return 0;
}

std::uint8_t KDJ(double** in, int n, const std::uint16_t* p, std::uint8_t, double** out) {
    const double* c = in[0];
    double* k = out[0];
    double* d = out[1];
    double* j = out[2];
    CalcHHV(k, p[0], in[1], n);  // HH in K's array
    CalcLLV(d, p[0], in[2], n);  // LL in D's array
    SmaStep smaK(p[1]), smaD(p[2]);
    double prevHH = 0;
    for (int i = 0; i < n; ++i) {
        const double hh = k[i];
        const double ll = d[i];
        double rsv;
        if (hh != ll) rsv = (c[i] - ll) / (hh - ll) * 100;
        else rsv = (i > 0 && hh > prevHH) ? 100 : 0;
        prevHH = hh;
        double kv = smaK(rsv);
        double dv = smaD(kv);
        k[i] = kv;
        d[i] = dv;
        j[i] = 3 * kv - 2 * dv;
    }
    return 0;
}

std::uint8_t DMI(double** in, int n, const std::uint16_t* p, std::uint8_t, double** out) {
    const double* c = in[0];
    const double* h = in[1];
    const double* l = in[2];
    double* pdi = out[0];
    double* mdi = out[1];
    double* adx = out[2];
    double* adxr = out[3];
    const int w = p[0];
    const int m = p[1];
    if (n <= 0) return 0;

    // Directional movements in the PDI and MDI arrays and true ranges in the
    // ADX array, kept until the sums of every later window have used them.
    pdi[0] = mdi[0] = M;
    adx[0] = h[0] - l[0];
    for (int i = 1; i < n; ++i) {
        double hd = h[i] - h[i - 1];
        double ld = l[i - 1] - l[i];
        pdi[i] = (hd > 0 && hd > ld) ? hd : 0;
        mdi[i] = (ld > 0 && ld > hd) ? ld : 0;
        adx[i] = std::max(std::max(h[i] - l[i], CalcAbs(h[i] - c[i - 1])), CalcAbs(l[i] - c[i - 1]));
    }
    // From the last bar back, so a bar's movement is overwritten only after
    // every window that holds it has been summed.
    for (int i = n - 1; i >= 0; --i) {
        double sp = 0.0, sm = 0.0, st = 0.0;
        for (int k = i - w + 1 < 0 ? 0 : i - w + 1; k <= i; ++k) {
            sp += present(pdi[k]);
            sm += present(mdi[k]);
            st += present(adx[k]);
        }
        double pv = 0, mv = 0;
        if (i >= 1 && !(st == M || st == 0 || sp == M || sm == M)) {
            pv = sp / st * 100;
            mv = sm / st * 100;
        }
        pdi[i] = pv;
        mdi[i] = mv;
    }
    // DX in ADXR's array.
    for (int i = 0; i < n; ++i) {
        if (i < m - 1 || pdi[i] == M || mdi[i] == M || mdi[i] + pdi[i] == 0) {
            adxr[i] = M;
            continue;
        }
        adxr[i] = CalcAbs(mdi[i] - pdi[i]) / (mdi[i] + pdi[i]) * 100;
    }
    fillMissing(adx, n);
    CalcMA(adx, adxr, n, m);
    for (int i = 0; i < n; ++i)
        adxr[i] = (i < m || adx[i] == M || adx[i - m] == M) ? M : (adx[i] + adx[i - m]) / 2;
    return 0;
}

std::uint8_t BIAS(double** in, int n, const std::uint16_t* p, std::uint8_t, double** out) {
    // The average of each bar is formed where its BIAS is written; the third
    // output needs no work copy of it.
    const double* c = in[0];
    const int f = firstPresent(c, n);
    for (int k = 0; k < 3; ++k) {
        double* bias = out[k];
        fillMissing(bias, n);
        if (f < 0) continue;
        forEachMA(c, n, p[k], f, [c, bias](int j, double ma) {
            bias[j] = ma == M ? M : (c[j] - ma) / ma * 100;
        });
    }
    return 0;
}

std::uint8_t DMA(double** in, int n, const std::uint16_t* p, std::uint8_t, double** out) {
    const double* c = in[0];
    double* ddd = out[0];
    double* ama = out[1];
    const int f = firstPresent(c, n);
    // MA(C, SHORT) in DDD, MA(C, LONG) in AMA, then their difference.
    fillMissing(ddd, n);
    fillMissing(ama, n);
    if (f >= 0) {
        forEachMA(c, n, p[0], f, [ddd](int j, double ma) { ddd[j] = ma; });
        forEachMA(c, n, p[1], f, [ama](int j, double ma) { ama[j] = ma; });
    }
    for (int i = 0; i < n; ++i) ddd[i] = (ddd[i] == M || ama[i] == M) ? M : ddd[i] - ama[i];
    fillMissing(ama, n);
    CalcMA(ama, ddd, n, p[2]);
    return 0;
}

std::uint8_t CR(double** in, int n, const std::uint16_t* p, std::uint8_t, double** out) {
    const double* c = in[0];
    const double* h = in[1];
    const double* l = in[2];
    double* cr = out[0];
    double* ma1 = out[1];
    double* ma2 = out[2];
    double* ma3 = out[3];
    if (n <= 0) return 0;
    // MID in MA3, P1 in CR, P2 in MA1; then S1 in MA2 and S2 in MA3.
    for (int i = 0; i < n; ++i) ma3[i] = (c[i] + h[i] + l[i]) / 3;
    cr[0] = ma1[0] = 0;
    for (int i = 1; i < n; ++i) {
        cr[i] = std::max(h[i] - ma3[i - 1], 0.0);
        ma1[i] = std::max(ma3[i - 1] - l[i], 0.0);
    }
    CalcSUM(ma2, p[0], cr, n);
    CalcSUM(ma3, p[0], ma1, n);
    for (int i = 0; i < n; ++i)
        cr[i] = (ma2[i] == M || ma3[i] == M || ma3[i] == 0) ? M : ma2[i] / ma3[i] * 100;
    double* mas[3] = {ma1, ma2, ma3};
    for (int k = 0; k < 3; ++k) {
        fillMissing(mas[k], n);
        CalcMA(mas[k], cr, n, p[k + 1]);
        CalcREF(n, mas[k], static_cast<int>(p[k + 1] / 2.5 + 1), mas[k]);  // beyond n: stays the average
    }
    return 0;
}

std::uint8_t OBOS(double** in, int n, const std::uint16_t* p, std::uint8_t, double** out) {
    const double* rise = in[0];
    const double* fall = in[1];
    double* obos = out[0];
    double* d = out[1];
    for (int i = 0; i < n; ++i) d[i] = rise[i] - fall[i];
    fillMissing(obos, n);
    CalcMA(obos, d, n, p[0]);
    for (int i = 0; i < n; ++i) d[i] = 0;
    return 0;
}

std::uint8_t PSY(double** in, int n, const std::uint16_t* p, std::uint8_t, double** out) {
    const double* c = in[0];
    double* psy = out[0];
    const int w = p[0];
    // The count of rising bars in the window moves with it: an integer, so
    // keeping it running changes no result.
    auto rose = [c](int k) { return c[k - 1] < c[k] ? 1 : 0; };
    int ups = 0;
    for (int i = 0; i < n; ++i) {
        if (w == 0 || i < w) {  // a window of no bars has no share
            psy[i] = M;
            continue;
        }
        if (i == w) {
            for (int k = 1; k <= w; ++k) ups += rose(k);
        } else {
            ups += rose(i) - rose(i - w);
        }
        psy[i] = static_cast<double>(ups) / w * 100;
    }
    return 0;
}

std::uint8_t MA(double** in, int n, const std::uint16_t* p, std::uint8_t pc, double** out) {
    for (int k = 0; k < pc && p[k] != 0; ++k) CalcFixedMA(out[k], in[0], n, p[k]);
    return 0;
}

std::uint8_t MAVOL(double** in, int n, const std::uint16_t* p, std::uint8_t pc, double** out) {
    const double* v = in[0];
    const double* c = in[1];
    const double* o = in[2];
    for (int i = 0; i < n; ++i) {
        out[0][i] = v[i];
        out[1][i] = o[i] < c[i] ? 2 : (o[i] > c[i] ? 1 : 0);
    }
    for (int k = 0; k < pc && p[k] != 0; ++k) CalcMA(out[k + 2], v, n, p[k]);
    return 0;
}

std::uint8_t AVGVOL(double** in, int n, const std::uint16_t*, std::uint8_t, double** out) {
    const double* v = in[0];
    const double* c = in[1];
    const double* pc = in[2];
    const double* a = in[3];
    double sa = 0, sv = 0;
    for (int i = 0; i < n; ++i) {
        const double before = i == 0 ? pc[0] : c[i - 1];
        out[0][i] = v[i];
        out[1][i] = before < c[i] ? 2 : (before > c[i] ? 1 : 0);
        sa += a[i];
        sv += v[i];
        out[2][i] = sv == 0 ? M : sa / sv;
    }
    return 0;
}

std::uint8_t VOLRATE(double** in, int n, const std::uint16_t*, std::uint8_t, double** out) {
    if (n <= 0) return 0;
    const double* v = in[0];
    const double b = in[1][0];
    const double d = in[2][0];
    const bool usable = !(b == 0 || b == M || d == 0 || d == M);
    double s = 0;
    for (int i = 0; i < n; ++i) {
        s += v[i];
        out[0][i] = usable ? d * (s / b) / (i + 1) : M;
    }
    return 0;
}

namespace {

// The bars after the first window of SAR. Fixed is the window when the
// caller knows it at compile time (the table's default), 0 otherwise: a
// known window lets the compiler lay the scan out in full, the same
// comparisons in the same order, so the values are the same.
template <int Fixed>
void sarSteps(const double* c, const double* h, const double* l, const double* pc, double* sar, double* mark,
              int window, int n) {
    const int w = Fixed ? Fixed : window;
    double lo = l[0], hi = h[0];
    for (int k = 1; k < w; ++k) {
        lo = std::min(lo, l[k]);
        hi = std::max(hi, h[k]);
    }
    bool up = pc[0] < c[0];
    bool pending;
    if (up) {
        sar[w] = lo;
        pending = lo > l[w];
    } else {
        sar[w] = hi;
        pending = hi < h[w];
    }
    mark[w] = up ? 2 : 1;
    double af = 0.02;
    for (int i = w + 1; i < n; ++i) {
        // Both window extremes in one scan, then the choice: cheaper than
        // skipping the scan behind a branch that data decides.
        double wh = h[i - w], wl = l[i - w];
        for (int k = i - w + 1; k < i; ++k) {
            wh = std::max(wh, h[k]);
            wl = std::min(wl, l[k]);
        }
        const double f = h[i - 1] > hi ? h[i - 1] : wh;
        const double g = l[i - 1] < lo ? l[i - 1] : wl;
        const double ep = up ? f : g;
        if (pending) {
            sar[i] = ep;
            up = !up;
            af = 0.02;
            pending = false;
        } else {
            sar[i] = sar[i - 1] + af * (ep - sar[i - 1]);
            af = std::min(af + 0.02, 0.2);
        }
        mark[i] = up ? 2 : 1;
        pending = up ? sar[i] > l[i] : h[i] > sar[i];
        lo = g;
        hi = f;
    }
}

}  // namespace

std::uint8_t SAR(double** in, int n, const std::uint16_t* p, std::uint8_t, double** out) {
    const double* c = in[0];
    const double* h = in[1];
    const double* l = in[2];
    const double* pc = in[3];
    double* sar = out[0];
    double* mark = out[1];
    const int w = p[0];
    for (int i = 0; i < n && i < w; ++i) sar[i] = mark[i] = M;
    if (w < 1 || w >= n) {  // no bars to start from, or too few bars
        for (int i = 0; i < n; ++i) sar[i] = mark[i] = M;
        return 0;
    }
    if (w == 10) sarSteps<10>(c, h, l, pc, sar, mark, w, n);
    else sarSteps<0>(c, h, l, pc, sar, mark, w, n);
    return 0;
}

}  // namespace indicators
