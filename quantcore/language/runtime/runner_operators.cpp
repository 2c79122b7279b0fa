// The operators of the language over numbers, series and strings. Each
// operator is one tiny function; one loop applies it over the bars.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "quantcore/language/runtime/fnc_runner.h"

using namespace quantcore;

namespace {

// Two values less than this apart count as equal: 10.00003 against 10 gives 1 for OpEq, OpGe and
// OpLe and 0 for OpGt and OpLt.
constexpr float kTolerance = 0.00005f;
// OpDiv gives 0 when the divisor's size is at or below this, so 5 / 0 is 0, not infinity. A NaN
// divisor fails that test, and the quotient is NaN.
constexpr float kDivisionGuard = 0.000001f;

// The cast cuts toward zero, so 0.9 and -0.5 count as false while 1.5 and -1.2 count as true.
inline int truth(float v) { return static_cast<int>(v); }

struct OpAdd { static float f(float l, float r) { return l + r; } };
struct OpSub { static float f(float l, float r) { return l - r; } };
struct OpMul { static float f(float l, float r) { return l * r; } };
struct OpDiv { static float f(float l, float r) { return std::fabs(r) <= kDivisionGuard ? 0.0f : l / r; } };
struct OpEq { static float f(float l, float r) { return std::fabs(l - r) < kTolerance ? 1.0f : 0.0f; } };
// Uses OpEq's test with the results exchanged, not a >= test, so a NaN on either side gives 1 here
// and 0 in OpEq.
struct OpNe { static float f(float l, float r) { return std::fabs(l - r) < kTolerance ? 0.0f : 1.0f; } };
struct OpGt { static float f(float l, float r) { return l >= r + kTolerance ? 1.0f : 0.0f; } };
struct OpGe { static float f(float l, float r) { return l > r - kTolerance ? 1.0f : 0.0f; } };
struct OpLt { static float f(float l, float r) { return l <= r - kTolerance ? 1.0f : 0.0f; } };
struct OpLe { static float f(float l, float r) { return l < r + kTolerance ? 1.0f : 0.0f; } };
struct OpAnd { static float f(float l, float r) { return truth(l) && truth(r) ? 1.0f : 0.0f; } };
struct OpOr { static float f(float l, float r) { return truth(l) || truth(r) ? 1.0f : 0.0f; } };

// out[i] = Op(a[i] or a, b[i] or b) for i in [from, count).
template <class Op>
void apply(float* out, const float* a, float av, const float* b, float bv, int from, int count) {
    // out may be the same array as a or b, because each bar is read before that same bar is
    // written. With both pointers null nothing is written.
    if (a && b) {
        for (int i = from; i < count; ++i) out[i] = Op::f(a[i], b[i]);
    } else if (a) {
        for (int i = from; i < count; ++i) out[i] = Op::f(a[i], bv);
    } else if (b) {
        for (int i = from; i < count; ++i) out[i] = Op::f(av, b[i]);
    }
}

template <class Op>
float number(float l, float r) { return Op::f(l, r); }

// The operator is chosen once, outside the loop over the bars. A null a or b makes av or bv stand
// for that side on each bar; an unlisted code leaves out untouched.
void dispatch(int op, float* out, const float* a, float av, const float* b, float bv, int from, int count) {
    switch (op) {
        case 31: apply<OpAdd>(out, a, av, b, bv, from, count); break;
        case 32: apply<OpSub>(out, a, av, b, bv, from, count); break;
        case 33: apply<OpMul>(out, a, av, b, bv, from, count); break;
        case 34: apply<OpDiv>(out, a, av, b, bv, from, count); break;
        case 39: apply<OpEq>(out, a, av, b, bv, from, count); break;
        case 40: apply<OpNe>(out, a, av, b, bv, from, count); break;
        case 41: apply<OpGt>(out, a, av, b, bv, from, count); break;
        case 42: apply<OpGe>(out, a, av, b, bv, from, count); break;
        case 43: apply<OpLt>(out, a, av, b, bv, from, count); break;
        case 44: apply<OpLe>(out, a, av, b, bv, from, count); break;
        case 45: apply<OpAnd>(out, a, av, b, bv, from, count); break;
        case 46: apply<OpOr>(out, a, av, b, bv, from, count); break;
        default: break;
    }
}

// Treats the two numbers as series of one bar, so numbers and series share the same arithmetic and
// tolerances. An unlisted code gives 0.
float numberOp(int op, float l, float r) {
    float out = 0;
    dispatch(op, &out, &l, 0, &r, 0, 0, 1);
    return out;
}

// A first valid bar of -1 marks a series without values; a null pointer or a first bar past the
// end counts the same.
bool hasValues(const CDataArray* s) { return s && s->m_nBegin >= 0 && s->m_nBegin < s->m_nSize; }

std::wstring removeAll(std::wstring text, const std::wstring& part) {
    // An empty part would be found at each position and erase nothing, so the loop below would not
    // end.
    if (part.empty()) return text;
    // The search goes on from the cut, not from the start, so text joined by a cut is not matched
    // across it: removing "ab" from "aabb" leaves "ab".
    for (size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at)) text.erase(at, part.size());
    return text;
}

}  // namespace

// Records the operator as a job behind the pending ones instead of computing it. On true the left
// entry holds the series that will receive the result and the caller pops the right one; on false
// the caller computes at once.
bool CFncRunner::DeferOperator(int op, tagSTACKITEM& L, tagSTACKITEM& R) {
    if (m_deferred.empty() && !m_parked.empty()) {
        // No job writes a parked series any more.
        for (auto& p : m_parked) m_spare.push_back(std::move(p));
        m_parked.clear();
    }
    // Only the four arithmetic codes, 31 to 34, can wait, and only while other jobs are pending
    // and there is room for one more.
    if (op < 31 || op > 34 || m_deferred.empty() || m_deferred.full()) return false;
    const int count = m_nBarCount;
    auto whole = [count](const CDataArray* s) { return hasValues(s) && s->m_nSize == count; };
    if (L.nKind == kKindNumber && R.nKind == kKindSeries) {
        CDataArray* s = R.pData;
        if (!whole(s) || m_deferred.latest(s) < 0) return false;
        m_deferred.addOperator(op, s, true, L.fValue, s, 0, s->m_nBegin);
        // The job writes over the right operand's series, but the result belongs in the left slot.
        // Swapping keeps both buffers owned by an entry.
        std::swap(L.pData, R.pData);
        L.nKind = kKindSeries;
        return true;
    }
    if (L.nKind == kKindSeries && R.nKind == kKindNumber) {
        CDataArray* s = L.pData;
        if (!whole(s) || m_deferred.latest(s) < 0) return false;
        return m_deferred.addOperator(op, s, false, 0, nullptr, R.fValue, s->m_nBegin);
    }
    if (L.nKind == kKindSeries && R.nKind == kKindSeries) {
        CDataArray* a = L.pData;
        CDataArray* b = R.pData;
        if (a == b || !whole(a) || !whole(b) || m_deferred.latest(b) < 0) return false;
        // The result starts where both sides have values: first bars 12 and 0 give 12.
        const int from = std::max(a->m_nBegin, b->m_nBegin);
        if (!m_deferred.addOperator(op, a, false, 0, b, 0, from)) return false;
        // Changed only after the job is accepted, so a refusal leaves both operands intact for the
        // immediate path.
        a->m_nBegin = from;
        // The right operand's slot is free, but its series is a pending job's
        // target: it waits aside and the slot takes a spare, so the next value
        // pushed there does not make the jobs run.
        std::unique_ptr<CDataArray> spare;
        if (!m_spare.empty()) {
            spare = std::move(m_spare.back());
            m_spare.pop_back();
        } else {
            spare = std::make_unique<CDataArray>();
        }
        // The job just added still reads b, so b must outlive its stack slot. It stays parked
        // until a later call finds no jobs pending.
        m_parked.emplace_back(b);
        m_deferred.discard(b);
        R.pData = spare.release();
        return true;
    }
    return false;
}

// Takes the two top entries, leaves the result in the lower one and pops the other. With fewer
// than two entries it sets an error and pops nothing.
void CFncRunner::DoOperator(int op) {
    if (m_top < 2) { SetError(RUN_BAD_CODE); return; }
    tagSTACKITEM& L = m_stack[m_top - 1];
    tagSTACKITEM& R = m_stack[m_top];
    if (DeferOperator(op, L, R)) {
        --m_top;
        return;
    }
    // Two bar fields whose copies are not yet made (C > O): the operator
    // reads both columns and writes the left entry, so neither copy is made.
    const float* leftColumn = nullptr;
    const float* rightColumn = nullptr;
    // Equal first bars matter for code 46: its loop over the bars before the common start reads
    // the entries' own buffers, which hold no values while a copy is unmade.
    if (L.nKind == kKindSeries && R.nKind == kKindSeries && L.pData && R.pData && L.pData != R.pData &&
        hasValues(L.pData) && hasValues(R.pData) && L.pData->m_nBegin == R.pData->m_nBegin &&
        L.pData->m_nSize == m_nBarCount && R.pData->m_nSize == m_nBarCount) {
        const CDataArray* r = ReadOnlySeries(R);
        // A pointer other than the entry's own series means the values must be read from that
        // column.
        if (r != R.pData) {
            rightColumn = r->m_pData;
            const CDataArray* l = ReadOnlySeries(L);
            if (l != L.pData) leftColumn = l->m_pData;
        }
    }
    // A bar field whose copy is not yet made on the left of a series (C - LC,
    // C - LLV(L, 9)): the operator reads the column and writes the right
    // entry's series, which then takes the left slot, so the copy is never
    // made (one sweep of a whole series through memory less).
    bool intoRight = false;
    // Code 46 is left out because first bars may differ here, and its extra loop would read the
    // left entry's unfilled buffer.
    if (!leftColumn && !rightColumn && op != 46 && L.nKind == kKindSeries && R.nKind == kKindSeries && L.pData &&
        R.pData && L.pData != R.pData && hasValues(L.pData) && hasValues(R.pData) &&
        L.pData->m_nSize == m_nBarCount && R.pData->m_nSize == m_nBarCount) {
        const CDataArray* l = ReadOnlySeries(L);
        if (l != L.pData) {
            leftColumn = l->m_pData;
            intoRight = true;
        }
    }
    // Both buffers are about to be read or overwritten, so pending jobs that involve them have to
    // be settled first.
    ForceIfInvolved(L.pData);
    ForceIfInvolved(R.pData);
    const int count = m_nBarCount;
    if (intoRight) {
        CDataArray* b = R.pData;
        const int from = std::max(L.pData->m_nBegin, b->m_nBegin);
        // Only the destination is the right buffer; the operands keep their order, so C - LC is
        // not turned round.
        dispatch(op, b->m_pData, leftColumn, 0, b->m_pData, 0, from, count);
        b->m_nBegin = from;
        std::swap(L.pData, R.pData);
        --m_top;
        return;
    }
    if (L.nKind == kKindNumber && R.nKind == kKindNumber) {
        L.fValue = numberOp(op, L.fValue, R.fValue);
    } else if (L.nKind == kKindNumber && R.nKind == kKindSeries) {
        // Against a series without values, code 46 yields the number unchanged (5 stays 5, not 1),
        // while the other operators yield an empty series.
        if (!hasValues(R.pData)) {
            if (op == 46) { /* L stays the number */ }
            else { std::swap(L.pData, R.pData); L.nKind = kKindSeries; L.pData->m_nBegin = -1; }
        } else {
            CDataArray* s = R.pData;
            dispatch(op, s->m_pData, nullptr, L.fValue, s->m_pData, 0, s->m_nBegin, count);
            std::swap(L.pData, R.pData);
            L.nKind = kKindSeries;
        }
    } else if (L.nKind == kKindSeries && R.nKind == kKindNumber) {
        if (!hasValues(L.pData)) {
            // Mirrors the case above: the number replaces the empty series. For other codes the
            // left series is already the empty result.
            if (op == 46) { L.nKind = kKindNumber; L.fValue = R.fValue; }
        } else {
            CDataArray* s = L.pData;
            dispatch(op, s->m_pData, s->m_pData, 0, nullptr, R.fValue, s->m_nBegin, count);
        }
    } else if (L.nKind == kKindSeries && R.nKind == kKindSeries) {
        bool lv = hasValues(L.pData), rv = hasValues(R.pData);
        if (!lv || !rv) {
            // With code 46 a lone side that has values is the result as it stands. In the
            // remaining cases the result is marked empty.
            if (op == 46 && rv) std::swap(L.pData, R.pData);
            else if (op != 46 || !lv) L.pData->m_nBegin = -1;
        } else {
            CDataArray* a = L.pData;
            CDataArray* b = R.pData;
            int from = std::max(a->m_nBegin, b->m_nBegin);
            dispatch(op, a->m_pData, leftColumn ? leftColumn : a->m_pData, 0, rightColumn ? rightColumn : b->m_pData, 0,
                     from, count);
            // With first bars 0 and 3, bars 0 to 2 take the earlier side, 2.7 becoming 2, and bars
            // from 3 on hold 1 or 0. The dispatch above wrote only from bar 3, so the earlier
            // values are still there to read.
            if (op == 46 && a->m_nBegin != b->m_nBegin) {
                // Bars where only one side has values take its integer part.
                const CDataArray* early = a->m_nBegin < b->m_nBegin ? a : b;
                for (int i = early->m_nBegin; i < from; ++i)
                    a->m_pData[i] = static_cast<float>(truth(early->m_pData[i]));
                a->m_nBegin = early->m_nBegin;
            } else {
                a->m_nBegin = from;
            }
        }
    } else if (L.nKind == kKindString && R.nKind == kKindString) {
        switch (op) {
            case 31: L.strValue += R.strValue; break;
            case 32: L.strValue = removeAll(L.strValue, R.strValue); break;
            case 39: case 40: case 41: case 42: case 43: case 44: {
                // Strings compare exactly and character by character, without tolerance or numeric
                // meaning: "10" comes before "9". The entry then becomes a number, 1 or 0.
                int c = L.strValue.compare(R.strValue);
                bool v = op == 39 ? c == 0 : op == 40 ? c != 0 : op == 41 ? c > 0 : op == 42 ? c >= 0
                       : op == 43 ? c < 0 : c <= 0;
                L.nKind = kKindNumber;
                L.fValue = v ? 1.0f : 0.0f;
                break;
            }
            // Other codes leave the left string as the result.
            default: break;
        }
    }
    // Any other pair of kinds leaves L as it is.
    --m_top;
}
