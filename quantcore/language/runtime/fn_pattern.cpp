// Turning points: the zig-zag engine (ZIG, PEAK and TROUGH families),
// the parabolic stop-and-reverse (SAR, SARTURN) and LINEVALUE.
#include <algorithm>
#include <cmath>
#include <vector>

#include "quantcore/language/runtime/family.h"
#include "quantcore/language/runtime/truncation.h"

namespace quantcore::runtime {
namespace {

// Finds turning points in a value or price series and turns them into indicator output; it also
// computes a parabolic stop and a line through two marked bars. zigzag picks the input, copies it
// into the engine and runs that once, either drawing legs straight into a result series or
// collecting peaks and troughs that fromPoints spreads over the bars. The stop and line functions
// are separate and share just the runner's argument stack and temporary series. A begin index
// marks the first bar with a value, and a negative begin means there is none.
enum class Z { None, Zig, ZigA, FlatZig, FlatZigA, Peak, PeakBars, Trough, TroughBars, PeakA, PeakBarsA, TroughA,
               TroughBarsA, Sar, SarTurn };

const Members<Z>& members() {
    static const Members<Z> m{
        {L"ZIG", Z::Zig}, {L"ZIGA", Z::ZigA}, {L"FLATZIG", Z::FlatZig}, {L"FLATZIGA", Z::FlatZigA},
        {L"PEAK", Z::Peak}, {L"PEAKBARS", Z::PeakBars}, {L"TROUGH", Z::Trough}, {L"TROUGHBARS", Z::TroughBars},
        {L"PEAKA", Z::PeakA}, {L"PEAKBARSA", Z::PeakBarsA}, {L"TROUGHA", Z::TroughA},
        {L"TROUGHBARSA", Z::TroughBarsA}, {L"SAR", Z::Sar}, {L"SARTURN", Z::SarTurn}};
    return m;
}

struct Point {
    int bar;
    float value;
};

// Keeps values at least 0.001 away from zero, because the percentage test divides by the starting
// value. 0 becomes 0.001 and -0.0004 becomes -0.001, and drawn lines show these adjusted values
// too.
float awayFromZero(float v) {
    if (v >= 0 && v < 0.001f) return 0.001f;
    if (v < 0 && v > -0.001f) return -0.001f;
    return v;
}

// The zig-zag engine. v: values (h: highs for the price pair, else null).
// Draws into out when it is given, else collects peaks and troughs.
class ZigZag {
public:
    ZigZag(const float* v, const float* h, int count, int b, float n, bool percent, bool flat)
        : m_count(count), m_b(b), m_n(n), m_percent(percent), m_flat(flat), m_v(count), m_h(count) {
        // Bars before b stay zero in the copies and are not read by run, which starts at m_v[b],
        // so b must be a valid bar. Without h both arrays hold the same numbers.
        for (int i = b; i < count; ++i) {
            m_v[i] = awayFromZero(v[i]);
            m_h[i] = awayFromZero(h ? h[i] : v[i]);
        }
        m_hasH = h != nullptr;
    }

    // Walks the bars once. t and o are the last fixed turning point, cand is the bar of the
    // extreme since then, and m and l are the running low and high. Either out or both lists must
    // be given, as the list branch uses them unchecked. A turning point is fixed by a large enough
    // move back, so it becomes known only after it happened.
    void run(float* out, std::vector<Point>* peaks, std::vector<Point>* troughs) {
        m_out = out;
        m_peaks = peaks;
        m_troughs = troughs;
        int b = m_b, last = m_count - 1;
        float o = m_v[b], m = m_v[b], l = m_v[b];
        if (m_out) m_out[b] = m_v[b];
        int t = b, cand = last;
        int dir = 0;  // tentative: -1 falling, 1 rising
        bool fixed = false;
        int i = b + 1;
        // Until a move of the required size from the first value is seen, a new low or high simply
        // switches dir. Starting at 100 with a 5 percent limit, 98 then 103 leaves dir at 1 with
        // nothing fixed, and 106 ends the loop. The increment still runs, so the next loop begins
        // on the following bar.
        for (; i <= last && !fixed; ++i) {
            float v = m_v[i], h = m_h[i];
            if (v < m) {
                m = v;
                cand = i;
                dir = -1;
                if (reached(o, v)) fixed = true;
            }
            if (h > l) {
                l = h;
                cand = i;
                dir = 1;
                if (reached(o, h)) fixed = true;
            }
        }
        for (; i <= last; ++i) {
            float v = m_v[i], h = m_h[i];
            if (dir > 0) {
                // With separate highs and lows, a bar that makes a new high is not tested for a
                // reversal by its own low, since the order of the two within the bar is unknown.
                if (h > l) { l = h; cand = i; if (m_hasH) continue; }
                if (reached(l, v)) {
                    confirm(t, o, cand, l, true);
                    // The old extreme starts the new leg and this bar is its first candidate. m
                    // must restart at v, or a low from an earlier leg would hide the next trough.
                    t = cand; o = l; cand = i; m = v; dir = -1;
                }
            } else {
                float up = m_hasH ? h : v;
                if (v < m) { m = v; cand = i; if (m_hasH) continue; }
                if (reached(m, up)) {
                    confirm(t, o, cand, m, false);
                    t = cand; o = m; cand = i; l = up; dir = 1;
                }
            }
        }
        if (t == last) return;
        // The last leg is still open: no large enough move back has followed its extreme u, so
        // later bars can still shift it. In list mode it counts as a turning point unless it lies
        // on the last bar.
        float u = dir > 0 ? l : m;
        if (m_out) {
            // Draws to the open extreme and from there to the last bar, so the line covers the
            // whole range. If dir is still 0 the values never left the first one, cand is the last
            // bar and a single level leg results.
            segment(t, o, cand, u);
            if (cand != last) {
                float end = dir > 0 || !m_hasH ? m_v[last] : m_h[last];
                segment(cand, u, last, end);
            }
        } else if (cand != last && dir != 0) {
            (dir > 0 ? m_peaks : m_troughs)->push_back({cand, u});
        }
    }

private:
    // The percentage is taken from the extreme the move starts at. With N = 5 and a high of 110, a
    // fall to 105 is 0.045 and not enough, while 104 is 0.055 and counts.
    bool reached(float from, float to) const {
        float size = std::fabs(to - from);
        if (m_percent) return size / std::fabs(from) >= static_cast<float>(m_n / 100);
        return size >= m_n;
    }
    void confirm(int t, float o, int c, float e, bool peak) {
        if (m_out) segment(t, o, c, e);
        else (peak ? m_peaks : m_troughs)->push_back({c, e});
    }
    void segment(int t, float o, int c, float e) {
        // A leg without length would divide by zero below, so it sets the end value at most.
        if (c <= t) { m_out[c] = m_flat ? m_out[c] : e; return; }
        // The flat form scales a leg to 0..1 between its low and high end: a rise over four bars
        // gives 0, 0.25, 0.5, 0.75, 1. Writing bar t replaces the raw first value left there by
        // run.
        if (m_flat) {
            float from = o > e ? 1.0f : 0.0f, to = o > e ? 0.0f : 1.0f;
            float slope = (to - from) / static_cast<float>(c - t);
            for (int j = t + 1; j < c; ++j) m_out[j] = from + slope * static_cast<float>(j - t);
            m_out[t] = from;
            m_out[c] = to;
            return;
        }
        // Bar t already holds o from the leg before or from run. From 20 to 24 over four bars the
        // slope is 1 and the bars between get 21, 22 and 23.
        float slope = (e - o) / static_cast<float>(c - t);
        for (int j = t + 1; j < c; ++j) m_out[j] = o + slope * static_cast<float>(j - t);
        m_out[c] = e;
    }

    int m_count, m_b;
    float m_n;
    bool m_percent, m_flat, m_hasH = false;
    std::vector<float> m_v, m_h;
    float* m_out = nullptr;
    std::vector<Point>* m_peaks = nullptr;
    std::vector<Point>* m_troughs = nullptr;
};

// The price field K (0 open .. 3 close, 4 lows for troughs and highs for peaks).
bool priceField(CFncRunner& r, int k, std::vector<float>& v, std::vector<float>& h) {
    const tagSTKDATA* bars = r.Bars();
    if (!bars || k < 0 || k > 4) return false;
    int n = r.BarCount();
    v.resize(n);
    h.clear();
    for (int i = 0; i < n; ++i)
        v[i] = k == 0 ? bars[i].open : k == 1 ? bars[i].high : k == 2 || k == 4 ? bars[i].low : bars[i].close;
    if (k == 4) {
        h.resize(n);
        for (int i = 0; i < n; ++i) h[i] = bars[i].high;
    }
    return true;
}

// PEAK and TROUGH results from the m-th latest turning point; begin at
// element m - 1's bar.
int fromPoints(const std::vector<Point>& list, int m, bool bars, int count, float* o) {
    int c = static_cast<int>(list.size());
    if (m <= 0 || c < m) return -1;
    for (int j = m - 1; j < c; ++j) {
        int to = j + 1 < c ? list[j + 1].bar : count;
        const Point& ref = list[j - m + 1];
        for (int i = list[j].bar; i < to; ++i) o[i] = bars ? static_cast<float>(i - ref.bar) : ref.value;
    }
    return list[m - 1].bar;
}

}  // namespace

// ZIG(X, N) .. TROUGHBARSA(X, N, M), and the price-field forms with numbers.
void zigzag(CFncRunner& r, int id, int argc) {
    Z z = members()(id);
    bool absolute = z == Z::ZigA || z == Z::FlatZigA || z == Z::PeakA || z == Z::PeakBarsA || z == Z::TroughA ||
                    z == Z::TroughBarsA;
    bool flat = z == Z::FlatZig || z == Z::FlatZigA;
    tagSTACKITEM& ex = r.Arg(argc, 0);
    tagSTACKITEM& en = r.Arg(argc, 1);
    int count = r.BarCount();
    if (!isNumber(en) || isString(ex)) { resultNone(r, argc); return; }
    float n = en.fValue;
    std::vector<float> v, h;
    int b;
    if (isNumber(ex) && !absolute) {  // the price-field form
        if (!priceField(r, rounded(ex.fValue), v, h) || n <= kFloatMin) { resultNone(r, argc); return; }
        b = 0;
    } else {
        const CDataArray* x = asSeries(r, ex);
        if (!hasValues(x)) { resultNone(r, argc); return; }
        v.assign(x->m_pData, x->m_pData + count);
        b = x->m_nBegin;
    }
    if (isNumber(ex) && absolute && argc == 3) { resultNone(r, argc); return; }
    ZigZag engine(v.data(), h.empty() ? nullptr : h.data(), count, b, n, !absolute, flat);
    CDataArray* out = r.Temp();
    if (argc == 2) {
        engine.run(out->m_pData, nullptr, nullptr);
        out->m_nBegin = b;
        resultSeries(r, argc, out);
        return;
    }
    int m = rounded(r.Arg(argc, 2).fValue);
    // N must round to more than 0 here, although the engine works with the unrounded n.
    if (rounded(n) <= 0 || m <= 0) { resultNone(r, argc); return; }
    std::vector<Point> peaks, troughs;
    engine.run(nullptr, &peaks, &troughs);
    bool peak = z == Z::Peak || z == Z::PeakBars || z == Z::PeakA || z == Z::PeakBarsA;
    bool bars = z == Z::PeakBars || z == Z::TroughBars || z == Z::PeakBarsA || z == Z::TroughBarsA;
    out->m_nBegin = fromPoints(peak ? peaks : troughs, m, bars, count, out->m_pData);
    resultSeries(r, argc, out);
}

// SAR(N, S, M) and SARTURN: n must lie in 2..count-1, S and M above 0;
// begin n.
void sar(CFncRunner& r, int id, int argc) {
    Z z = members()(id);
    for (int i = 0; i < 3; ++i)
        if (!isNumber(r.Arg(argc, i))) { resultNone(r, argc); return; }
    int n = rounded(r.Arg(argc, 0).fValue);
    float step = r.Arg(argc, 1).fValue, limitPct = r.Arg(argc, 2).fValue;
    int count = r.BarCount();
    const bool hasBars = r.History() && r.History()->get_hisdata_count() > 0;
    // These limits on n mean at least three bars, so bars 0 and 1, which decide the first
    // direction, exist, and so does s[n].
    if (!hasBars || n <= 1 || n >= count || step <= kFloatMin || limitPct <= kFloatMin) { resultNone(r, argc); return; }
    // Highs and lows from the price columns: the bar records are not asked for.
    const CDataArray* highs = r.PriceSeries(1);
    const CDataArray* lows = r.PriceSeries(2);
    if (highs->m_nBegin < 0 || lows->m_nBegin < 0) { resultNone(r, argc); return; }
    const float* high = highs->m_pData;
    const float* low = lows->m_pData;
    std::vector<float> H(count), L(count);
    // H and L hold the highest high and lowest low of the n bars ending at k. The first full
    // window ends at n - 1; earlier entries stay 0 and are not read.
    for (int k = n - 1; k < count; ++k) {
        float hi = high[k], lo = low[k];
        for (int j = k - n + 1; j < k; ++j) { hi = std::max(hi, high[j]); lo = std::min(lo, low[j]); }
        H[k] = hi;
        L[k] = lo;
    }
    CDataArray* out = r.Temp();
    float* o = out->m_pData;
    std::vector<float> turn(count, 0.0f);
    bool isLong = !(low[1] + high[1] > low[0] + high[0]);
    float a = step / 100, limit = limitPct / 100, f = a;
    std::vector<float> s(count);
    s[n] = isLong ? L[n - 1] : H[n - 1];
    turn[n] = isLong ? 1.0f : -1.0f;
    // The first step uses the starting factor and is taken outside the loop, which fills bar j + 1
    // from j = n + 1 on. The test keeps the write in range when n is the last bar.
    if (n + 1 < count) s[n + 1] = s[n] + a * ((isLong ? H[n] : L[n]) - s[n]);
    for (int j = n + 1; j < count - 1; ++j) {
        if (isLong) {
            if (low[j] > s[j]) {
                // The factor grows by one step when bar j + 1 exceeds the n-bar high, up to the
                // limit: S = 2 and M = 20 give 0.02, 0.04 and so on to 0.2. The stop closes that
                // share of the gap, so s = 10, H = 12 and f = 0.02 give 10.04.
                if (H[j] < high[j + 1]) f = f + a >= limit ? limit : f + a;
                s[j + 1] = s[j] + f * (H[j] - s[j]);
            } else {
                // A low that touches or passes the stop reverses the position. The stop restarts
                // at the n-bar high, the factor falls back to one step and the turn is marked on
                // bar j + 1, where the new stop applies.
                isLong = false;
                s[j + 1] = H[j];
                f = a;
                turn[j + 1] = -1;
            }
        } else {
            if (high[j] < s[j]) {
                if (L[j] > low[j + 1]) f = f + a >= limit ? limit : f + a;
                s[j + 1] = s[j] + f * (L[j] - s[j]);
            } else {
                isLong = true;
                s[j + 1] = L[j];
                f = a;
                turn[j + 1] = 1;
            }
        }
    }
    const std::vector<float>& src = z == Z::Sar ? s : turn;
    std::copy(src.begin() + n, src.end(), o + n);
    out->m_nBegin = n;
    resultSeries(r, argc, out);
}

// LINEVALUE(COND1, PRICE1, COND2, PRICE2, EXPAND, LOG): the line through the
// last two marked points; begin at the earlier point (bar 0 with EXPAND).
void lineValue(CFncRunner& r, int, int argc) {
    tagSTACKITEM& c1 = r.Arg(argc, 0);
    tagSTACKITEM& p1 = r.Arg(argc, 1);
    tagSTACKITEM& c2 = r.Arg(argc, 2);
    tagSTACKITEM& p2 = r.Arg(argc, 3);
    bool expand = static_cast<int>(r.Arg(argc, 4).fValue) != 0;
    bool log = static_cast<int>(r.Arg(argc, 5).fValue) != 0;
    int count = r.BarCount();
    if (!isSeries(c1) || !isSeries(c2) || !hasValues(c1.pData) || !hasValues(c2.pData)) { resultNone(r, argc); return; }
    // Fails when the price has no value at that bar, or when LOG is set and the price is not above
    // kFloatMin, as its logarithm could not be used.
    auto price = [&](tagSTACKITEM& p, int bar, float& out) {
        if (isNumber(p)) out = p.fValue;
        else if (isSeries(p) && hasValues(p.pData) && bar >= p.pData->m_nBegin) out = p.pData->m_pData[bar];
        else return false;
        return !log || out > kFloatMin;
    };
    int e = -1, d = -1;
    float u = 0, p = 0;
    for (int i = count - 1; i >= c2.pData->m_nBegin; --i)
        if (truncated(c2.pData->m_pData[i]) != 0) { e = i; break; }
    if (e < 0 || !price(p2, e, u)) { resultNone(r, argc); return; }
    // The search for the first point starts below e, so d < e and the span divided by later is at
    // least 1.
    for (int i = e - 1; i >= c1.pData->m_nBegin; --i)
        if (truncated(c1.pData->m_pData[i]) != 0) { d = i; break; }
    if (d < 0 || !price(p1, d, p)) { resultNone(r, argc); return; }
    CDataArray* out = r.Temp();
    int start = expand ? 0 : d;
    float span = static_cast<float>(e - d);
    for (int j = start; j < count; ++j) {
        float k = static_cast<float>(j - d);
        // Bars outside d..e are extrapolated, with k negative before d. Prices 5 at bar 10 and 7
        // at bar 20 give 8 at bar 25. With LOG the growth rate is constant instead: 10 and then 20
        // ten bars later lead to 40 after ten more.
        out->m_pData[j] = log ? std::exp(std::log(p) + k * (std::log(u) - std::log(p)) / span) : p + k * (u - p) / span;
    }
    out->m_nBegin = start;
    resultSeries(r, argc, out);
}

}  // namespace quantcore::runtime
