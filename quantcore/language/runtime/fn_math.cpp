// Mathematics, conditions, signals, arrays and variables.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cwctype>
#include <random>
#include <vector>

#include "quantcore/language/runtime/family.h"
#include "quantcore/language/runtime/truncation.h"

namespace quantcore::runtime {
namespace {

// Evaluates the formula functions for arithmetic, conditions, signal thinning, variables and
// references to other formulas. The handlers read arguments by position through r.Arg and hand
// back a result mainly through resultNumber, resultSeries or resultNone; those serving several
// functions first turn the id into an M through members(). A series is valid from its m_nBegin
// onward and a negative m_nBegin marks one without values, so handlers work out the first usable
// bar, fill a temporary from there and then publish that bar. The scalar rules in one and two
// serve both the number forms and the per-bar loops. SETLBOUND, SORT and SORTPOS instead change a
// formula variable in place through its symbol node.
enum class M { None, Reverse, Abs, Sgn, Not, Log, Ln, Exp, Sqrt, Sin, Cos, Tan, Asin, Acos, Atan, Ceiling, Floor,
               IntPart, FracPart, Round, Rand, BarsCount, BarsSince, BarsLast, Mod, Max, Min, Pow,
               Between, Range, Cross, LongCross, Any, All, Filter, FilterX, AltFilter, UBound, LBound, SetLBound,
               Sort, SortPos };

// The table is built on the first call and shared afterwards. A new enumerator needs a row here
// before members()(id) can return it for its name; None has no row.
const Members<M>& members() {
    static const Members<M> m{
        {L"REVERSE", M::Reverse}, {L"ABS", M::Abs}, {L"SGN", M::Sgn}, {L"NOT", M::Not}, {L"LOG", M::Log},
        {L"LN", M::Ln}, {L"EXP", M::Exp}, {L"SQRT", M::Sqrt}, {L"SIN", M::Sin}, {L"COS", M::Cos},
        {L"TAN", M::Tan}, {L"ASIN", M::Asin}, {L"ACOS", M::Acos}, {L"ATAN", M::Atan},
        {L"CEILING", M::Ceiling}, {L"FLOOR", M::Floor}, {L"INTPART", M::IntPart}, {L"FRACPART", M::FracPart},
        {L"ROUND", M::Round}, {L"RAND", M::Rand}, {L"BARSCOUNT", M::BarsCount}, {L"BARSSINCE", M::BarsSince},
        {L"BARSLAST", M::BarsLast}, {L"MOD", M::Mod}, {L"MAX", M::Max}, {L"MIN", M::Min}, {L"POW", M::Pow},
        {L"BETWEEN", M::Between}, {L"RANGE", M::Range}, {L"CROSS", M::Cross}, {L"LONGCROSS", M::LongCross},
        {L"ANY", M::Any}, {L"ALL", M::All}, {L"FILTER", M::Filter}, {L"FILTERX", M::FilterX},
        {L"ALTFILTER", M::AltFilter}, {L"UBOUND", M::UBound}, {L"LBOUND", M::LBound},
        {L"SETLBOUND", M::SetLBound}, {L"SORT", M::Sort}, {L"SORTPOS", M::SortPos}};
    return m;
}

float intPartSeries(float x) {
    // Magnitudes of 2^32 and above wrap, as the unsigned conversion does;
    // NaN and infinities give 0, as the processor's conversion does.
    const double mag = std::fabs(static_cast<double>(x));
    const double wrapped = mag >= 4294967296.0 ? std::fmod(mag, 4294967296.0) : mag;
    // fmod of an infinity is NaN, and NaN fails both range tests, so those inputs take the 0
    // branch and never reach the cast, which is undefined outside the range.
    const uint32_t t = wrapped >= 0 && wrapped < 4294967296.0 ? static_cast<uint32_t>(wrapped) : 0u;
    return x < 0 ? -static_cast<float>(t) : static_cast<float>(t);
}

// Table A: one value in, one value out; `series` selects the series rule
// where the two forms differ.
float one(M m, float x, bool series) {
    switch (m) {
        case M::Reverse: return -x;
        case M::Abs: return std::fabs(x);
        // Magnitudes up to 0.00005 count as zero: 0.00003 gives 0, 0.001 gives 1. NaN fails both
        // tests and gives 0 too.
        case M::Sgn: return x > 0.00005f ? 1.0f : x < -0.00005f ? -1.0f : 0.0f;
        case M::Not:
            // The two forms disagree on fractions. For 0.5 the series rule gives 0, as 0.5 is not
            // zero, while the number rule truncates to 0 first and gives 1.
            if (series) return std::fabs(x) <= kFloatMin ? 1.0f : 0.0f;
            return static_cast<int>(x) == 0 ? 1.0f : 0.0f;
        // Zero, negatives and tiny positives get the fixed value -100 in place of an infinity or
        // NaN; LN follows the same rule.
        case M::Log: return x < kFloatMin ? -100.0f : std::log10(x);
        case M::Ln: return x < kFloatMin ? -100.0f : std::log(x);
        case M::Exp:
            // Only the number form jumps to the cap above 80. The series form keeps the real
            // exponential until it exceeds kFloatMax, so an overflow to infinity also ends at the
            // cap.
            if (!series && x > 80) return kFloatMax;
            return std::min(std::exp(x), kFloatMax);
        case M::Sqrt: return x < 0 ? 0.0f : std::sqrt(x);
        case M::Sin: return std::sin(x);
        case M::Cos: return std::cos(x);
        case M::Tan: return std::tan(x);
        case M::Atan: return std::atan(x);
        // An argument just outside the domain, such as 1.0001, is pulled back to the edge so that
        // it gives the edge angle and not NaN; ACOS does the same.
        case M::Asin: return std::asin(std::clamp(x, -1.0f, 1.0f));
        case M::Acos: return std::acos(std::clamp(x, -1.0f, 1.0f));
        case M::Ceiling: return std::ceil(x);
        case M::Floor: return std::floor(x);
        case M::IntPart: return series ? intPartSeries(x) : std::trunc(x);
        case M::FracPart: return series ? x - intPartSeries(x) : x - std::trunc(x);
        // Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
        case M::Round: return x >= 0 ? std::trunc(x + 0.5f) : std::trunc(x - 0.5f);
        default: return x;
    }
}

// Gives a whole number from 1 to m, where m is the truncated magnitude of x and at least 1. Both
// 10 and -10 draw from 1 to 10, and 0.7 always gives 1. The generator is seeded once per thread,
// so threads share no state and need no lock.
float randomUpTo(float x) {
    thread_local std::minstd_rand generator{std::random_device{}()};
    long m = std::max(1L, static_cast<long>(std::fabs(std::trunc(x))));
    return static_cast<float>(generator() % static_cast<unsigned long>(m) + 1);
}

// Table B for two values.
float two(M m, float a, float b) {
    switch (m) {
        case M::Mod: {
            // The remainder keeps the sign of the dividend: 7 and 3 give 1, -7 and 3 give -1. A
            // zero divisor gives 0 instead of dividing.
            long d = saturate(b);
            // x % -1 is 0, and must not trap for the smallest long.
            return d == 0 || d == -1 ? 0.0f : static_cast<float>(saturate(a) % d);
        }
        // With a NaN on either side the comparison is false, so Max and Min both return b; the
        // order of the operands matters.
        case M::Max: return a > b ? a : b;
        case M::Min: return a < b ? a : b;
        // Only the upper end is capped. NaN, as from a negative base with a fractional exponent,
        // passes through.
        case M::Pow: return std::min(std::pow(a, b), kFloatMax);
        default: return 0;
    }
}

}  // namespace

// Table A. Series form: from X's first valid bar, keeping it.
void mathOne(CFncRunner& r, int id, int argc) {
    M m = members()(id);
    tagSTACKITEM& a = r.Arg(argc, 0);
    // Deferral is tried before ForceArguments; when it succeeds, the handler ends here and must
    // not publish a result of its own.
    if (m == M::Abs && r.DeferElementwise(argc, DeferredRecurrences::kOpAbs, 0)) return;
    r.ForceArguments(argc);
    if (isString(a)) { resultNone(r, argc); return; }
    if (isNumber(a)) {
        // Returning without a result call leaves the argument in its slot, where it serves as the
        // result.
        if (m == M::BarsCount || m == M::BarsSince || m == M::BarsLast) return;  // the number back
        resultNumber(r, argc, m == M::Rand ? randomUpTo(a.fValue) : one(m, a.fValue, false));
        return;
    }
    const CDataArray* x = a.pData;
    CDataArray* out = r.Temp();
    int n = r.BarCount();
    // RAND has only a number form; given a series it yields no values.
    if (!hasValues(x) || m == M::Rand) { resultNone(r, argc); return; }
    int b = x->m_nBegin;
    const float* v = x->m_pData;
    float* o = out->m_pData;
    switch (m) {
        case M::BarsCount:  // first valid bar b; i - b + 1
            // With b = 3, bar 3 gets 1 and bar 5 gets 3.
            for (int i = b; i < n; ++i) o[i] = static_cast<float>(i - b + 1);
            out->m_nBegin = b;
            break;
        case M::BarsSince: {  // from the first bar of magnitude >= 1e-6; none: no values
            int s = b;
            while (s < n && std::fabs(v[s]) < 0.000001f) ++s;
            // For X = 0, 0, 1, 0 from bar 0, s is 2 and bars 2 and 3 get 0 and 1. If no bar
            // qualifies, s ends at n, the loop does nothing and m_nBegin becomes -1.
            for (int i = s; i < n; ++i) o[i] = static_cast<float>(i - s);
            out->m_nBegin = s < n ? s : -1;
            break;
        }
        case M::BarsLast: {  // from the first non-zero bar; none: no values
            int s = b;
            while (s < n && !nonZero(v[s])) ++s;
            // The counter is stored before it is raised, so a non-zero bar itself reads 0: X = 0,
            // 1, 0, 0, 1 gives 0, 1, 2, 0 from bar 1.
            float counter = 0;
            for (int i = s; i < n; ++i) {
                if (nonZero(v[i])) counter = 0;
                o[i] = counter;
                counter += 1;
            }
            out->m_nBegin = s < n ? s : -1;
            break;
        }
        // The common ones with the rule outside the loop, so it vectorises.
        case M::Abs:
            for (int i = b; i < n; ++i) o[i] = std::fabs(v[i]);
            out->m_nBegin = b;
            break;
        case M::Reverse:
            for (int i = b; i < n; ++i) o[i] = -v[i];
            out->m_nBegin = b;
            break;
        default:
            // Passing true selects the series rules of one, which matter for NOT, EXP, INTPART and
            // FRACPART.
            for (int i = b; i < n; ++i) o[i] = one(m, v[i], true);
            out->m_nBegin = b;
            break;
    }
    resultSeries(r, argc, out);
}

// Table B. Two numbers: a number. Series with a number: X's first valid bar.
// Two series: the later first valid bar.
void mathTwo(CFncRunner& r, int id, int argc) {
    M m = members()(id);
    tagSTACKITEM& a = r.Arg(argc, 0);
    tagSTACKITEM& b = r.Arg(argc, 1);
    // Only a plain number as the second argument allows deferral, because its value is handed over
    // as the operand.
    if ((m == M::Max || m == M::Min) && isNumber(b) &&
        r.DeferElementwise(argc, m == M::Max ? DeferredRecurrences::kOpMax : DeferredRecurrences::kOpMin, b.fValue))
        return;
    r.ForceArguments(argc);
    if (isNumber(a) && isNumber(b)) {
        // The exponent is limited to 10000 here and in the series-with-number branch; in the
        // two-series branch it goes to two unlimited.
        float bv = m == M::Pow ? std::min(b.fValue, 10000.0f) : b.fValue;
        resultNumber(r, argc, two(m, a.fValue, bv));
        return;
    }
    if (isString(a) || isString(b)) { resultNone(r, argc); return; }
    // Past the two-number case at least one side is a series, so a number in a is brought to
    // series form and the loops below can index it.
    const CDataArray* x = asSeries(r, a);
    CDataArray* out = r.Temp();
    int n = r.BarCount();
    float* o = out->m_pData;
    if (!hasValues(x)) { resultNone(r, argc); return; }
    const float* xv = x->m_pData;
    if (isNumber(b)) {
        float p = b.fValue;
        int s = x->m_nBegin;
        if (m == M::Mod) {
            // The divisor is converted once, by rounded, whereas two passes its divisor through
            // saturate. Divisors 0 and -1 are split off before the loop because the first cannot
            // be divided by and the second overflows for the smallest integer.
            int d = rounded(p);
            if (d == 0) std::fill(o, o + n, 0.0f);
            else if (d == -1) std::fill(o + s, o + n, 0.0f);
            else for (int i = s; i < n; ++i) o[i] = static_cast<float>(saturate(xv[i]) % d);
        } else if (m == M::Max) {
            for (int i = s; i < n; ++i) o[i] = xv[i] > p ? xv[i] : p;
        } else if (m == M::Min) {
            for (int i = s; i < n; ++i) o[i] = xv[i] < p ? xv[i] : p;
        } else {
            if (m == M::Pow) p = std::min(p, 10000.0f);
            for (int i = s; i < n; ++i) o[i] = two(m, xv[i], p);
        }
        out->m_nBegin = s;
    } else {
        const CDataArray* y = b.pData;
        int s = laterBegin(x, y);
        // A negative start means the two series share no valid bar, so yv must not be read before
        // this test.
        if (s < 0) { resultNone(r, argc); return; }
        const float* yv = y->m_pData;
        if (m == M::Max) {
            for (int i = s; i < n; ++i) o[i] = xv[i] > yv[i] ? xv[i] : yv[i];
        } else if (m == M::Min) {
            for (int i = s; i < n; ++i) o[i] = xv[i] < yv[i] ? xv[i] : yv[i];
        } else {
            for (int i = s; i < n; ++i) o[i] = two(m, xv[i], yv[i]);
        }
        out->m_nBegin = s;
    }
    resultSeries(r, argc, out);
}

// IF(X, A, B). With a string, or three numbers: X at the last bar picks an
// argument whole. Otherwise per bar, X significant (>= 0.0001) takes A.
void conditionIf(CFncRunner& r, int, int argc) {
    tagSTACKITEM& x = r.Arg(argc, 0);
    tagSTACKITEM& a = r.Arg(argc, 1);
    tagSTACKITEM& b = r.Arg(argc, 2);
    // Strings cannot be mixed bar by bar, so a string in either branch forces a single choice for
    // the whole result.
    bool whole = isString(a) || isString(b) || (isNumber(x) && isNumber(a) && isNumber(b));
    if (whole) {
        bool takeA = nonZero(lastValue(x));
        // The chosen argument is swapped into the lowest of the three slots, so popping the upper
        // two leaves exactly that one as the result, whatever its type.
        std::swap(x, takeA ? a : b);
        r.Pop(2);
        return;
    }
    if (isString(x)) { resultNone(r, argc); return; }
    const CDataArray* c = asSeries(r, x);
    const CDataArray* sa = asSeries(r, a);
    const CDataArray* sb = asSeries(r, b);
    CDataArray* out = r.Temp();
    if (!hasValues(c)) { resultNone(r, argc); return; }
    // start moves on whenever a bar picks a side that is not valid yet, so the last such bar
    // decides. With the condition from bar 2, A from bar 6, and bars 2 and 3 taking A, the result
    // starts at bar 6 even if later bars take B.
    int n = r.BarCount(), start = c->m_nBegin;
    bool aOk = hasValues(sa), bOk = hasValues(sb);
    for (int i = c->m_nBegin; i < n; ++i) {
        bool takeA = std::fabs(c->m_pData[i]) >= 0.0001f;
        const CDataArray* src = takeA ? sa : sb;
        // One bar choosing a side without values voids the whole result, but an empty side that is
        // never chosen does no harm.
        if (!(takeA ? aOk : bOk)) { resultNone(r, argc); return; }
        if (i < src->m_nBegin) start = src->m_nBegin;
        out->m_pData[i] = src->m_pData[i];
    }
    out->m_nBegin = start < n ? start : -1;
    resultSeries(r, argc, out);
}

// BETWEEN (strictly between B and C, either order) and RANGE (B < A < C).
// Three numbers: a number; otherwise from the latest first valid bar.
void betweenRange(CFncRunner& r, int id, int argc) {
    M m = members()(id);
    // The order of the limits matters only for RANGE: 5 against 10 and 1 gives 1 for BETWEEN and 0
    // for RANGE. A value equal to a limit gives 0 in both.
    auto test = [m](float a, float b, float c) {
        if (m == M::Range) return b < a && a < c ? 1.0f : 0.0f;
        return (b < a && a < c) || (c < a && a < b) ? 1.0f : 0.0f;
    };
    tagSTACKITEM& a = r.Arg(argc, 0);
    tagSTACKITEM& b = r.Arg(argc, 1);
    tagSTACKITEM& c = r.Arg(argc, 2);
    if (isNumber(a) && isNumber(b) && isNumber(c)) { resultNumber(r, argc, test(a.fValue, b.fValue, c.fValue)); return; }
    const CDataArray* sa = asSeries(r, a);
    const CDataArray* sb = asSeries(r, b);
    const CDataArray* sc = asSeries(r, c);
    int s = laterBegin(sa, sb);
    // laterBegin compares two series at a time, so the third is joined in a second step; sc is
    // dereferenced only after that step shows it has values.
    s = s < 0 ? -1 : laterBegin(sa, sc) < 0 ? -1 : std::max(s, sc->m_nBegin);
    if (s < 0) { resultNone(r, argc); return; }
    CDataArray* out = r.Temp();
    for (int i = s; i < r.BarCount(); ++i) out->m_pData[i] = test(sa->m_pData[i], sb->m_pData[i], sc->m_pData[i]);
    out->m_nBegin = s;
    resultSeries(r, argc, out);
}

// CROSS(A, B): 1 where A[i-1] < B[i-1] and A[i] >= B[i]; the first bar 0.
// LONGCROSS(A, B, N): also A < B throughout the n(i) bars before.
void crossing(CFncRunner& r, int id, int argc) {
    M m = members()(id);
    tagSTACKITEM& ea = r.Arg(argc, 0);
    tagSTACKITEM& eb = r.Arg(argc, 1);
    if (isString(ea) || isString(eb)) { resultNone(r, argc); return; }
    const CDataArray* a = asSeries(r, ea);
    int n = r.BarCount();
    CDataArray* out = r.Temp();
    float* o = out->m_pData;
    if (m == M::Cross) {
        // A number B stays a scalar in bv, and then A alone sets the first bar.
        const CDataArray* b = isSeries(eb) ? eb.pData : nullptr;
        float bv = eb.fValue;
        int s = b ? laterBegin(a, b) : (hasValues(a) ? a->m_nBegin : -1);
        if (s < 0) { resultNone(r, argc); return; }
        // The first shared bar has no earlier pair to compare, so it is set by hand and the loops
        // start one bar later, keeping i - 1 valid.
        o[s] = 0;
        // Both comparisons every bar (no short cut, no choice of B inside the
        // loop): the loop then runs without branches.
        const float* A = a->m_pData;
        if (b) {
            const float* Bs = b->m_pData;
            for (int i = s + 1; i < n; ++i) o[i] = ((A[i - 1] < Bs[i - 1]) & (A[i] >= Bs[i])) ? 1.0f : 0.0f;
        } else {
            for (int i = s + 1; i < n; ++i) o[i] = ((A[i - 1] < bv) & (A[i] >= bv)) ? 1.0f : 0.0f;
        }
        out->m_nBegin = s;
        resultSeries(r, argc, out);
        return;
    }
    tagSTACKITEM& en = r.Arg(argc, 2);
    const CDataArray* b = asSeries(r, eb);
    const CDataArray* sn = asSeries(r, en);
    int s = laterBegin(a, b);
    if (s < 0 || !hasValues(sn)) { resultNone(r, argc); return; }
    s = std::max(s, sn->m_nBegin);
    // The look-back may go before s, which also waits for N, but not before the first bar where
    // both A and B are valid.
    int ab = std::max(a->m_nBegin, b->m_nBegin);
    const float *A = a->m_pData, *Bv = b->m_pData;
    o[s] = 0;
    for (int i = s + 1; i < n; ++i) {
        // N is read anew at each bar, and a length of 0 or less never gives a hit.
        int len = rounded(sn->m_pData[i]);
        bool hit = A[i - 1] < Bv[i - 1] && A[i] >= Bv[i] && len > 0;
        // For i = 10 and len = 3 the bars 7, 8 and 9 must all have A below B. A window longer than
        // the history is shortened to ab, so fewer bars then suffice.
        for (int k = std::max(i - len, ab); hit && k < i; ++k)
            if (!(A[k] < Bv[k])) hit = false;
        o[i] = hit ? 1.0f : 0.0f;
    }
    out->m_nBegin = s;
    resultSeries(r, argc, out);
}

// ANY (EXIST) and ALL (EVERY) over the window of |N[i]| bars ending at i.
void anyAll(CFncRunner& r, int id, int argc) {
    M m = members()(id);
    tagSTACKITEM& ex = r.Arg(argc, 0);
    tagSTACKITEM& en = r.Arg(argc, 1);
    if (isString(ex) || isString(en)) { resultNone(r, argc); return; }
    const CDataArray* x = asSeries(r, ex);
    const CDataArray* w = asSeries(r, en);
    int s = laterBegin(x, w);
    if (s < 0) { resultNone(r, argc); return; }
    int n = r.BarCount(), bx = x->m_nBegin;
    CDataArray* out = r.Temp();
    for (int i = s; i < n; ++i) {
        float len = std::fabs(w->m_pData[i]);
        // A length of practically 0 means everything since s. Otherwise the window includes bar i:
        // i = 10 with length 3 starts at 8.
        int start = len <= kFloatMin ? s : saturate(static_cast<float>(i) - len + 1.0f);
        float v;
        if (m == M::Any) {
            // ANY simply drops the part of the window before X's first valid bar, whereas ALL
            // gives 0 when its window reaches back that far.
            start = std::max(start, bx);
            v = 0;
            for (int k = start; k <= i; ++k)
                if (std::fabs(x->m_pData[k]) > 0.000001f) { v = 1; break; }
        } else if (start < bx) {
            v = 0;
        } else {
            // ALL starts true and fails at the first bar under 0.0000001, a smaller limit than the
            // 0.000001 that ANY needs to count a bar.
            v = 1;
            for (int k = start; k <= i; ++k)
                if (std::fabs(x->m_pData[k]) < 0.0000001f) { v = 0; break; }
        }
        out->m_pData[i] = v;
    }
    out->m_nBegin = s;
    resultSeries(r, argc, out);
}

// LAST(X, A, B): X non-zero from A bars ago to B bars ago.
void lastTrue(CFncRunner& r, int, int argc) {
    for (int i = 0; i < 3; ++i)
        if (isString(r.Arg(argc, i))) { resultNone(r, argc); return; }
    const CDataArray* x = asSeries(r, r.Arg(argc, 0));
    const CDataArray* a = asSeries(r, r.Arg(argc, 1));
    const CDataArray* b = asSeries(r, r.Arg(argc, 2));
    int s = laterBegin(x, a);
    if (s < 0 || !hasValues(b)) { resultNone(r, argc); return; }
    // All three inputs must be valid, since A and B are read at each bar as well as X.
    s = std::max(s, b->m_nBegin);
    int n = r.BarCount(), bx = x->m_nBegin;
    CDataArray* out = r.Temp();
    for (int i = s; i < n; ++i) {
        int h = barsBefore(i, a->m_pData[i]);
        // When A points at the current bar itself, the window opens at s instead.
        if (h == i) h = s;
        int l = barsBefore(i, b->m_pData[i]);
        // A and B may come in either order: h = 8 with l = 5 covers bars 5 to 8, just as h = 5
        // with l = 8 does.
        int from = std::min(h, l), to = std::max(h, l);
        float v = 0;
        // Both ends must lie in X's valid part or the bar gets 0. The first bar is tested here, so
        // the loop goes on from the next.
        if (from >= bx && to >= bx && from < n && nonZero(x->m_pData[from])) {
            v = 1;
            for (int k = from + 1; k <= to && k < n; ++k)
                if (std::fabs(x->m_pData[k]) < kFloatMin) { v = 0; break; }
        }
        out->m_pData[i] = v;
    }
    out->m_nBegin = s;
    resultSeries(r, argc, out);
}

// VALUEWHEN(COND, X): X where COND is significant, else the previous value.
// A number COND or X counts as a constant series; a string X gives no values.
void valueWhen(CFncRunner& r, int, int argc) {
    tagSTACKITEM& ec = r.Arg(argc, 0);
    tagSTACKITEM& ex = r.Arg(argc, 1);
    if (isString(ec) || isString(ex)) { resultNone(r, argc); return; }
    const CDataArray* c = asSeries(r, ec);
    const CDataArray* x = asSeries(r, ex);
    if (!hasValues(c) || !hasValues(x)) { resultNone(r, argc); return; }
    int n = r.BarCount(), s = std::max(c->m_nBegin, 0), start = s;
    CDataArray* out = r.Temp();
    // Until the condition is first significant, the output is this 0 and not an absent value.
    float previous = 0;
    for (int i = s; i < n; ++i) {
        if (std::fabs(c->m_pData[i]) >= 0.0001f) {
            previous = x->m_pData[i];
            if (i < x->m_nBegin) start = x->m_nBegin;
        }
        out->m_pData[i] = previous;
    }
    out->m_nBegin = start < n ? start : -1;
    resultSeries(r, argc, out);
}

// FILTER, FILTERX and ALTFILTER: signal thinning, from X's first valid bar.
void filters(CFncRunner& r, int id, int argc) {
    M m = members()(id);
    tagSTACKITEM& ex = r.Arg(argc, 0);
    tagSTACKITEM& en = r.Arg(argc, 1);
    if (isString(ex) || isString(en)) { resultNone(r, argc); return; }
    const CDataArray* x = asSeries(r, ex);
    if (!hasValues(x)) { resultNone(r, argc); return; }
    int n = r.BarCount(), b = x->m_nBegin;
    CDataArray* out = r.Temp();
    float* o = out->m_pData;
    const float* v = x->m_pData;
    if (m == M::AltFilter) {
        // The second argument must be a series with values; a plain number gives no result for
        // ALTFILTER.
        if (!isSeries(en) || !hasValues(en.pData)) { resultNone(r, argc); return; }
        const CDataArray* y = en.pData;
        auto signal = [](float f) { return std::fabs(f) > 0.00001f; };
        // armed is true once an X signal has passed and stays so until Y signals; meanwhile
        // further X signals are zeroed. A signal that passes keeps X's own value, not 1.
        bool armed = false;
        for (int i = b; i < n; ++i) {
            o[i] = v[i];
            if (signal(v[i])) {
                if (armed) o[i] = 0;
                else armed = true;
            }
            // Y is looked at after X, so it takes effect from the next bar. X = 1, 1, 0, 1 with Y
            // = 0, 0, 1, 0 gives 1, 0, 0, 1.
            if (i >= y->m_nBegin && signal(y->m_pData[i])) armed = false;
        }
        out->m_nBegin = b;
        resultSeries(r, argc, out);
        return;
    }
    // N may be a number or vary by bar. As a series its magnitude counts, so -3 there works as 3.
    const CDataArray* w = isSeries(en) ? en.pData : nullptr;
    if (w && !hasValues(w)) { resultNone(r, argc); return; }
    int s = w ? std::max(b, w->m_nBegin) : b;
    // A negative N acts as 0.
    auto len = [&](int i) { return w ? saturate(std::fabs(w->m_pData[i]) + 0.5f) : std::max(rounded(en.fValue), 0); };
    // The loops below write only around signals, so every other bar relies on this fill.
    std::fill(o + s, o + n, 0.0f);
    if (m == M::Filter) {
        for (int i = s; i < n; ++i) {
            if (!nonZero(v[i])) continue;
            o[i] = 1;
            // Together with the loop's own step this passes over the N bars after a signal. With N
            // = 2 and signals at 4, 6 and 8, bar 6 is swallowed and bar 8 passes.
            i += len(i);
        }
    } else {
        for (int i = s; i < n; ++i) {
            if (!nonZero(v[i])) continue;
            o[i] = 1;
            // FILTERX looks back and keeps the last of a cluster. Signals are read from X, not
            // from the output, so a cleared signal has still cleared those before it: with N = 2
            // and signals at 4, 6 and 8 only bar 8 remains.
            for (int k = std::max(i - len(i), s); k < i; ++k) o[k] = 0;
        }
    }
    out->m_nBegin = s;
    resultSeries(r, argc, out);
}

// UBOUND, LBOUND of a series; SETLBOUND(V, N) on a variable of the formula.
void bounds(CFncRunner& r, int id, int argc) {
    M m = members()(id);
    tagSTACKITEM& a = r.Arg(argc, 0);
    if (m == M::UBound || m == M::LBound) {
        // UBOUND and LBOUND of anything but a series give 0. LBOUND counts from 1, so m_nBegin 0
        // reads as 1 and a series with m_nBegin -1 as 0.
        float v = 0;
        if (isSeries(a) && a.pData) v = m == M::UBound ? static_cast<float>(a.pData->m_nSize)
                                                       : static_cast<float>(a.pData->m_nBegin + 1);
        resultNumber(r, argc, v);
        return;
    }
    // The first argument carries the variable's symbol index as a float, hence the rounding to the
    // nearest integer.
    CSymtabNode* node = r.Symbol(static_cast<int>(std::lround(a.fValue)));
    if (!node) { r.SetError(RUN_BAD_CODE); return; }
    int n = r.BarCount();
    // A variable that is not yet a series is turned into one for good, taking over its number, so
    // the new bound has bars to apply to.
    if (node->m_nKind != kKindSeries || !node->m_pSeries) {
        if (!node->m_pSeries) node->m_pSeries = new CDataArray;
        node->m_pSeries->SetSize(n, 0);
        node->m_pSeries->CopyFrom(node->m_fValue, 0);
        node->m_pSeries->m_nBegin = n > 0 ? 0 : -1;
        node->m_nKind = kKindSeries;
    }
    CDataArray* s = node->m_pSeries;
    // An existing series shorter than the bar count is lengthened with its first valid bar kept,
    // so the zeroing loop stays inside the storage.
    if (s->m_nSize < n) s->SetSize(n, s->m_nBegin);
    int k = rounded(r.Arg(argc, 1).fValue);
    // N counts bars from 1. Anything outside 0 to n becomes 0, which makes begin -1 and leaves the
    // series without valid bars.
    if (k < 0 || k > n) k = 0;
    int begin = k - 1;
    // Bars that become valid are zeroed so that stale contents do not show: an old start of 5 and
    // N = 3 clear bars 2 to 4. Without an old start, everything from the new one is cleared.
    // Moving the start later clears nothing.
    int old = s->m_nBegin < 0 ? n : s->m_nBegin;
    for (int i = std::max(begin, 0); i < old; ++i) s->m_pData[i] = 0;
    s->m_nBegin = begin;
    resultNumber(r, argc, static_cast<float>(k));
}

// SORT and SORTPOS of a variable's array or series, in place.
void sorting(CFncRunner& r, int id, int argc) {
    M m = members()(id);
    CSymtabNode* node = r.Symbol(static_cast<int>(std::lround(r.Arg(argc, 0).fValue)));
    if (!node) { r.SetError(RUN_BAD_CODE); return; }
    // data stays null when the variable holds neither a numeric array nor a series, and then
    // nothing is reordered.
    float* data = nullptr;
    int length = 0;
    if (node->m_bArray && node->m_nKind != kKindString) { data = node->m_pElements; length = node->m_nElements; }
    else if (node->m_nKind == kKindSeries && node->m_pSeries) { data = node->m_pSeries->m_pData; length = node->m_pSeries->m_nSize; }
    bool descending = static_cast<int>(r.Arg(argc, 1).fValue) != 0;
    // The third and fourth arguments are first and last positions counted from 1: 2 and 5 give
    // start 1 and count 4, that is, indexes 1 to 4. The count is cut at the end of the data.
    int start = std::max(rounded(r.Arg(argc, 2).fValue) - 1, 0);
    int count = std::min(rounded(r.Arg(argc, 3).fValue) - start, length - start);
    if (data && count > 0) {
        if (m == M::Sort) {
            if (descending) std::sort(data + start, data + start + count, std::greater<float>());
            else std::sort(data + start, data + start + count);
        } else {
            std::vector<std::pair<float, int>> pairs;
            // Each value is paired with its original position, counted from the start of the whole
            // array and not of the sorted part.
            for (int i = 0; i < count; ++i) pairs.emplace_back(data[start + i], start + i + 1);
            // A stable sort keeps equal values in their original order, so the positions are the
            // same on every run.
            std::stable_sort(pairs.begin(), pairs.end(), [descending](const auto& x, const auto& y) {
                return descending ? x.first > y.first : x.first < y.first;
            });
            // Elements outside the sorted part end up holding their own position. This overwrites
            // the values, so it must follow the copy into pairs. Sorting 30, 10, 20 upwards leaves
            // 2, 3, 1.
            for (int i = 0; i < length; ++i) data[i] = static_cast<float>(i + 1);
            for (int i = 0; i < count; ++i) data[start + i] = static_cast<float>(pairs[i].second);
        }
    }
    resultNumber(r, argc, static_cast<float>(count));
}

// STKINDI(STKLABEL, 'NAME.LINE(params)', INDITYPE, PERIOD): another formula's line.
void stkIndi(CFncRunner& r, int, int argc) {
    std::wstring label = r.Arg(argc, 0).strValue;
    std::wstring indicator = r.Arg(argc, 1).strValue;
    int kind = rounded(r.Arg(argc, 2).fValue);
    // Adds 1 and truncates; the extra 0.1 absorbs a float slightly under a whole number, so both 4
    // and 3.95 give 5.
    int period = static_cast<int>(r.Arg(argc, 3).fValue + 1.1f);
    std::wstring params;
    // The parameters are cut off before the dot is searched for, so a decimal point among them is
    // not taken for the separator between name and line. Without a closing bracket the parameters
    // stay empty, but the text is still cut at the opening one.
    size_t open = indicator.find(L'(');
    if (open != std::wstring::npos) {
        size_t close = indicator.find(L')', open);
        if (close != std::wstring::npos) params = indicator.substr(open + 1, close - open - 1);
        indicator = indicator.substr(0, open);
    }
    std::wstring name = indicator, line;
    size_t dot = indicator.find(L'.');
    // Without a dot the whole text is the name and line stays empty.
    if (dot != std::wstring::npos) { name = indicator.substr(0, dot); line = indicator.substr(dot + 1); }
    // Name and line are matched in upper case, while the parameters keep the case they were
    // written in.
    for (wchar_t& c : name) c = static_cast<wchar_t>(std::towupper(c));
    for (wchar_t& c : line) c = static_cast<wchar_t>(std::towupper(c));
    r.RunReferencedFormula(period, label, name, line, params, kind, 0, false);
    resultSeries(r, argc, r.TempAsIs());
}

}  // namespace quantcore::runtime
