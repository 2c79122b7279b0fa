// Window statistics, regression, relations of two series, beta against the
// market index and historical volatility.
#include <algorithm>
#include <cmath>
#include <vector>

#include "quantcore/language/runtime/family.h"

namespace quantcore::runtime {
namespace {

// Computes rolling statistics over the last n bars: deviations and regression of one series,
// covariance, correlation and beta of two, and the volatility of log returns. The public functions
// check their arguments, fix the window length and the first bar, then fill a temporary series,
// mostly through the small helpers at the top. Each window is summed afresh in float, so rounding
// errors do not build up along the series and no running total passes from bar to bar.
enum class S { None, Std, StdP, Var, VarP, AveDev, DevSq, Forcast, Slope, Relate, Covar, Beta2, Beta, BetaUp,
               BetaDown };

const Members<S>& members() {
    static const Members<S> m{
        {L"STD", S::Std}, {L"STDP", S::StdP}, {L"VAR", S::Var}, {L"VARP", S::VarP}, {L"AVEDEV", S::AveDev},
        {L"DEVSQ", S::DevSq}, {L"FORCAST", S::Forcast}, {L"SLOPE", S::Slope}, {L"RELATE", S::Relate},
        {L"COVAR", S::Covar}, {L"BETA2", S::Beta2}, {L"BETA", S::Beta}, {L"BETAUP", S::BetaUp},
        {L"BETADOWN", S::BetaDown}};
    return m;
}

// One window statistic over x[i - n + 1 .. i]; sums added newest first.
float windowStat(S s, const float* x, int i, int n, float sxxGuard) {
    float sum = 0;
    // Float sums depend on the order of addition. windowStat4 adds in this same order, so a change
    // here must be made there too, or results would differ between bars of one series.
    for (int k = i; k > i - n; --k) sum = sum + x[k];
    float mean = sum / static_cast<float>(n);
    if (s == S::Forcast || s == S::Slope) {
        // The mean of the bar numbers i - n + 1 .. i, found without a loop: i = 9 and n = 4 cover
        // bars 6..9 and give 7.5.
        float xm = static_cast<float>(2 * i - n + 1) / 2;
        float sxy = 0, sxx = 0;
        for (int k = i; k > i - n; --k) {
            float dx = static_cast<float>(k) - xm;
            sxy = sxy + dx * (x[k] - mean);
            sxx = sxx + dx * dx;
        }
        // A window of one bar has sxx = 0 and gets slope 0 rather than 0 / 0.
        float slope = std::fabs(sxx) <= sxxGuard ? 0.0f : sxy / sxx;
        // FORCAST is the fitted line read at bar i itself, not at a later bar. Values 1, 2, 3, 5
        // on bars 6..9 have mean 2.75 and slope 6.5 / 5 = 1.3, which gives 2.75 + 1.3 * 1.5 = 4.7.
        return s == S::Slope ? slope : mean - slope * xm + slope * static_cast<float>(i);
    }
    float ss = 0, ad = 0;
    for (int k = i; k > i - n; --k) {
        float d = x[k] - mean;
        ss = ss + d * d;
        ad = ad + std::fabs(d);
    }
    float fn = static_cast<float>(n);
    // STD and VAR divide by n - 1, so n = 1 is answered with 0 first. The window 2, 4, 6 has ss =
    // 8 and ad = 4, giving STD 2, VARP 2.67 and AVEDEV 1.33.
    switch (s) {
        case S::Std: return n == 1 ? 0.0f : std::sqrt(ss / (fn - 1));
        case S::StdP: return std::sqrt(ss / fn);
        case S::Var: return n == 1 ? 0.0f : ss / (fn - 1);
        case S::VarP: return ss / fn;
        case S::AveDev: return ad / fn;
        case S::DevSq: return ss;
        default: return 0;
    }
}

float mean(const float* a, int n) {
    float s = 0;
    for (int k = 0; k < n; ++k) s = s + a[k];
    return s / static_cast<float>(n);
}

// Population covariance of two arrays of n values.
float covariance(const float* a, const float* b, int n) {
    float ma = mean(a, n), mb = mean(b, n), s = 0;
    for (int k = 0; k < n; ++k) s = s + (a[k] - ma) * (b[k] - mb);
    return s / static_cast<float>(n);
}

float correlation(const float* a, const float* b, int n) {
    float ma = mean(a, n), mb = mean(b, n), sa = 0, sb = 0, sab = 0;
    for (int k = 0; k < n; ++k) {
        sa = sa + (a[k] - ma) * (a[k] - ma);
        sb = sb + (b[k] - mb) * (b[k] - mb);
        sab = sab + (a[k] - ma) * (b[k] - mb);
    }
    float fn = static_cast<float>(n);
    float d = std::sqrt(sa / fn) * std::sqrt(sb / fn);
    // When either array is flat the product of deviations is near zero, and r is set to 0 instead
    // of dividing.
    float r = d > kFloatMin ? (sab / fn) / d : 0.0f;
    // A flat b then yields 1 while a flat a alone yields 0, so the order of the arguments matters.
    // relations passes X2 as a and X1 as b.
    if (sb / fn <= kFloatMin && r == 0) return 1;
    return r;
}

// The deviation statistics of four consecutive windows ending at i..i+3.
// Each window is summed exactly as windowStat sums it (newest bar first);
// running the four chains side by side only lets the processor overlap them.
void windowStat4(S s, const float* x, int i, int n, float* out) {
    float sum[4] = {0, 0, 0, 0};
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < 4; ++j) sum[j] = sum[j] + x[i + j - k];
    const float fn = static_cast<float>(n);
    float mean[4], ss[4] = {0, 0, 0, 0}, ad[4] = {0, 0, 0, 0};
    for (int j = 0; j < 4; ++j) mean[j] = sum[j] / fn;
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < 4; ++j) {
            float d = x[i + j - k] - mean[j];
            ss[j] = ss[j] + d * d;
            ad[j] = ad[j] + std::fabs(d);
        }
    for (int j = 0; j < 4; ++j) {
        switch (s) {
            case S::Std: out[j] = n == 1 ? 0.0f : std::sqrt(ss[j] / (fn - 1)); break;
            case S::StdP: out[j] = std::sqrt(ss[j] / fn); break;
            case S::Var: out[j] = n == 1 ? 0.0f : ss[j] / (fn - 1); break;
            case S::VarP: out[j] = ss[j] / fn; break;
            case S::AveDev: out[j] = ad[j] / fn; break;
            // DEVSQ is the kind that ends up here.
            default: out[j] = ss[j]; break;
        }
    }
}

}  // namespace

// STD .. SLOPE. Number N: none when n <= 0 or n > count - b; begin b + n - 1.
// Series N: n(i) = |N[i]| truncated, at least 1; windows that reach before b
// leave their bar unwritten and move the begin past it.
void statistics(CFncRunner& r, int id, int argc) {
    S s = members()(id);
    tagSTACKITEM& ex = r.Arg(argc, 0);
    tagSTACKITEM& en = r.Arg(argc, 1);
    if (isString(ex) || isString(en)) { resultNone(r, argc); return; }
    const CDataArray* x = asSeries(r, ex);
    if (!hasValues(x)) { resultNone(r, argc); return; }
    int count = r.BarCount(), b = x->m_nBegin;
    CDataArray* out = r.Temp();
    if (isNumber(en)) {
        int n = rounded(en.fValue);
        if (n <= 0 || n > count - b) { resultNone(r, argc); return; }
        int i = b + n - 1;
        // Takes four bars at a time while four remain, and the loop below finishes the rest. With
        // 11 bars, b = 0 and n = 3, the blocks start at bars 2 and 6 and bar 10 is left over. The
        // regression kinds go through windowStat from the start.
        if (s != S::Forcast && s != S::Slope)
            for (; i + 3 < count; i += 4) windowStat4(s, x->m_pData, i, n, out->m_pData + i);
        for (; i < count; ++i) out->m_pData[i] = windowStat(s, x->m_pData, i, n, 0.0f);
        out->m_nBegin = b + n - 1;
    } else {
        const CDataArray* w = en.pData;
        int start = laterBegin(x, w);
        // The first N decides whether there is a result at all: it must be above 0 and less than
        // the number of bars left from start plus one.
        if (start < 0 || w->m_pData[start] <= 0 || w->m_pData[start] >= static_cast<float>(count - start + 1)) {
            resultNone(r, argc);
            return;
        }
        int begin = start;
        for (int i = start; i < count; ++i) {
            int n = std::max(saturate(std::fabs(w->m_pData[i])), 1);
            // Moving begin also hides bars already computed. With b = 0 and N = 1, 1, 3, 5, 2, bar
            // 3 would need bar -1, so the result begins at bar 4 although bars 0..2 were filled.
            if (i - n + 1 < b) { begin = i + 1; continue; }
            out->m_pData[i] = windowStat(s, x->m_pData, i, n, kFloatMin);
        }
        // The window of the last bar was too long, so no bar is left to show.
        if (begin >= count) { resultNone(r, argc); return; }
        out->m_nBegin = begin;
    }
    resultSeries(r, argc, out);
}

// RELATE (CORR), COVAR, BETA2 of X1 and X2 over windows of n bars; begin f + n - 1.
void relations(CFncRunner& r, int id, int argc) {
    S s = members()(id);
    tagSTACKITEM& e1 = r.Arg(argc, 0);
    tagSTACKITEM& e2 = r.Arg(argc, 1);
    if (isString(e1) || isString(e2)) { resultNone(r, argc); return; }
    const CDataArray* x1 = asSeries(r, e1);
    const CDataArray* x2 = asSeries(r, e2);
    int f = laterBegin(x1, x2);
    if (f < 0) { resultNone(r, argc); return; }
    int count = r.BarCount(), avail = count - f;
    int n = rounded(r.Arg(argc, 2).fValue);
    // BETA2 needs two bars for a variance and refuses a bad n. RELATE and COVAR use the whole
    // common range instead: with 100 bars, f = 20 and n = 0, n becomes 80 and bar 99 alone gets a
    // value.
    if (s == S::Beta2) {
        if (n < 2 || n > avail) { resultNone(r, argc); return; }
    } else if (n <= 0 || n > avail) {
        n = avail;
    }
    CDataArray* out = r.Temp();
    for (int i = f + n - 1; i < count; ++i) {
        const float* a = x2->m_pData + i - n + 1;
        const float* b = x1->m_pData + i - n + 1;
        float v;
        if (s == S::Relate) v = correlation(a, b, n);
        else if (s == S::Covar) v = covariance(a, b, n);
        else {
            // X2 is the reference series, so its variance is the divisor; a flat X2 gives 0. Both
            // covariances divide by n, which cancels in the ratio.
            float var = covariance(a, a, n);
            v = std::fabs(var) <= kFloatMin ? 0.0f : covariance(a, b, n) / var;
        }
        out->m_pData[i] = v;
    }
    out->m_nBegin = f + n - 1;
    resultSeries(r, argc, out);
}

// BETA, BETAUP, BETADOWN against the main index; begin t + n.
void betaIndex(CFncRunner& r, int id, int argc) {
    S s = members()(id);
    int n = rounded(r.Arg(argc, 0).fValue);
    int t = -1;
    CStkHisData* index = r.MainIndexBars(&t);
    int count = r.BarCount();
    if (!index || t < 0 || n < 2 || n >= count - t || !r.Bars()) { resultNone(r, argc); return; }
    const CDataArray* close = r.PriceSeries(3);
    std::vector<float> stock(close->m_pData, close->m_pData + count), market(count);
    CFncRunner::CopyBarField(market.data(), *index, 3, count);
    // Prices are replaced by returns in place, so the loop must run backwards while element i - 1
    // is still a price. Closes 10, 11, 12.1 become 0.1 and 0.1; going forwards, the last step
    // would divide by the return 0.1.
    for (int i = count - 1; i >= t + 1; --i) {
        stock[i] = stock[i - 1] != 0 ? (stock[i] - stock[i - 1]) / stock[i - 1] : 0.0f;
        market[i] = market[i - 1] != 0 ? (market[i] - market[i - 1]) / market[i - 1] : 0.0f;
    }
    CDataArray* out = r.Temp();
    std::vector<float> a, b;
    // The oldest bar of the first window is t + 1. Element t still holds a price, not a return,
    // and must stay outside.
    for (int i = t + n; i < count; ++i) {
        a.clear();
        b.clear();
        for (int k = i - n + 1; k <= i; ++k) {
            // The up and down forms keep just the bars on which the index rose or fell. Both
            // arrays skip the same bars, so pairs stay aligned, but fewer than n may remain.
            if (s == S::BetaUp && !(market[k] > 0)) continue;
            if (s == S::BetaDown && !(market[k] < 0)) continue;
            a.push_back(market[k]);
            b.push_back(stock[k]);
        }
        int k = static_cast<int>(a.size());
        float v = 0;
        // Fewer than two pairs leave the bar at 0.
        if (k >= 2) {
            float var = covariance(a.data(), a.data(), k);
            v = std::fabs(var) <= kFloatMin ? 0.0f : covariance(a.data(), b.data(), k) / var;
        }
        out->m_pData[i] = v;
    }
    out->m_nBegin = t + n;
    resultSeries(r, argc, out);
}

// VOLO(X, N, M): historical volatility in percent; begin b + n. Bars whose
// log return is undefined (a value <= 0) count as 0, and n = 1 gives 0
// instead of dividing by zero.
void volatility(CFncRunner& r, int, int argc) {
    tagSTACKITEM& ex = r.Arg(argc, 0);
    if (isString(ex)) { resultNone(r, argc); return; }
    const CDataArray* x = asSeries(r, ex);
    int n = rounded(r.Arg(argc, 1).fValue), m = rounded(r.Arg(argc, 2).fValue);
    int count = r.BarCount();
    if (!hasValues(x) || n <= 0 || m <= 0 || count - n <= x->m_nBegin) { resultNone(r, argc); return; }
    int b = x->m_nBegin;
    std::vector<float> ret(count, 0.0f);
    for (int k = b + 1; k < count; ++k) {
        float p = x->m_pData[k - 1], c = x->m_pData[k];
        ret[k] = p > 0 && c > 0 ? std::log(c / p) : 0.0f;
    }
    CDataArray* out = r.Temp();
    for (int i = count - 1; i >= b + n; --i) {
        float sum = 0;
        // The oldest return read is ret[b + 1], the first one with a bar before it, hence the
        // begin at b + n.
        for (int k = i; k > i - n; --k) sum = sum + ret[k];
        float mu = sum / static_cast<float>(n), ss = 0;
        for (int k = i; k > i - n; --k) ss = ss + (ret[k] - mu) * (ret[k] - mu);
        float var = n > 1 ? ss / static_cast<float>(n - 1) : 0.0f;
        // The deviation per bar is scaled by the square root of M bars: 0.01 with M = 250 gives
        // about 15.8 percent.
        out->m_pData[i] = std::sqrt(var) * std::sqrt(static_cast<float>(m)) * 100;
    }
    out->m_nBegin = b + n;
    resultSeries(r, argc, out);
}

}  // namespace quantcore::runtime
