#pragma once
// The built-in function library: one handler per function family member,
// bound to the function ids of the compiler's table by name (builtin_table.cpp
// is the one place that names them). A handler receives the runner and the
// call's argument count (the arguments lie on the stack in source order, the
// last on top); the dispatcher has checked that they are there. A handler
// removes its arguments and pushes exactly one result.
//
// Conventions shared by every family:
// - integer parameters given as numbers are rounded: N + 0.1, truncated;
// - a series result is computed into the runner's result temporary, whose
//   first valid index (-1: no values) is the only missing-value mark;
// - numeric failures give a series without values, never a run error;
// - arithmetic is single precision, stored back after every step.

#include <cmath>
#include <string>

#include "quantcore/language/runtime/fnc_runner.h"

namespace quantcore::runtime {

using Builtin = void (*)(CFncRunner& r, int id, int argc);

struct BuiltinEntry {
    const wchar_t* name;  // the function's name in the compiler's table
    Builtin handler;
};

// The handler bound to a function id, or null.
Builtin findBuiltin(int id);
// Every row of the table: for tests and the editor's checks.
const BuiltinEntry* builtinTable(int& count);
int builtinId(const wchar_t* name);  // the compiler's id of a name, or -1

inline constexpr float kFloatMin = 1.1754944e-38f;
inline constexpr float kFloatMax = 3.4028235e38f;

// Saturates far outside any bar count, so that huge or invalid values never
// overflow the integer arithmetic of window bounds.
inline int saturate(float v) {
    if (!(v > -1e9f)) return v != v ? 0 : -1000000000;
    if (v > 1e9f) return 1000000000;
    return static_cast<int>(v);
}
inline int rounded(float n) { return saturate(n + 0.1f); }
inline bool isNumber(const tagSTACKITEM& e) { return e.nKind == kKindNumber || e.nKind == kKindPercent; }
inline bool isSeries(const tagSTACKITEM& e) { return e.nKind == kKindSeries; }
inline bool isString(const tagSTACKITEM& e) { return e.nKind == kKindString; }
inline bool hasValues(const CDataArray* s) { return s && s->m_nBegin >= 0 && s->m_nBegin < s->m_nSize; }
inline bool nonZero(float v) { return std::fabs(v) > kFloatMin; }
// A number argument's value, or a series' value at its last bar (0 without values).
float lastValue(const tagSTACKITEM& e);

// Finishing a call: remove the arguments, push the result.
inline void resultNumber(CFncRunner& r, int argc, float v) {
    r.Pop(argc);
    r.PushNumber(v);
}
inline void resultString(CFncRunner& r, int argc, const std::wstring& s) {
    r.Pop(argc);
    r.PushString(s);
}
inline void resultSeries(CFncRunner& r, int argc, CDataArray* out) {
    r.Pop(argc);
    r.PushSeries(out);
}
inline void resultNone(CFncRunner& r, int argc) {
    CDataArray* out = r.Temp();
    out->m_nBegin = -1;
    resultSeries(r, argc, out);
}

// Family handlers (one file per family).
void marketData(CFncRunner& r, int id, int argc);      // bar fields, positions, calendar, constants
void marketConvert(CFncRunner& r, int id, int argc);   // date and time conversions
void marketIndex(CFncRunner& r, int id, int argc);     // INDEXx fields
void marketBook(CFncRunner& r, int id, int argc);      // order book fields
void marketQuote(CFncRunner& r, int id, int argc);     // DYNAINFO, FINANCE and their 2 forms
void dateDiff(CFncRunner& r, int id, int argc);
void findIndexByTime(CFncRunner& r, int id, int argc);
void colorRgb(CFncRunner& r, int id, int argc);
void mathOne(CFncRunner& r, int id, int argc);         // table A
void mathTwo(CFncRunner& r, int id, int argc);         // table B
void conditionIf(CFncRunner& r, int id, int argc);
void betweenRange(CFncRunner& r, int id, int argc);
void crossing(CFncRunner& r, int id, int argc);        // CROSS, LONGCROSS
void anyAll(CFncRunner& r, int id, int argc);
void lastTrue(CFncRunner& r, int id, int argc);
void valueWhen(CFncRunner& r, int id, int argc);
void filters(CFncRunner& r, int id, int argc);         // FILTER, FILTERX, ALTFILTER
void bounds(CFncRunner& r, int id, int argc);          // UBOUND, LBOUND, SETLBOUND
void sorting(CFncRunner& r, int id, int argc);         // SORT, SORTPOS
void stkIndi(CFncRunner& r, int id, int argc);
void window(CFncRunner& r, int id, int argc);          // references and moving windows
void smaTma(CFncRunner& r, int id, int argc);
void setVal(CFncRunner& r, int id, int argc);
void statistics(CFncRunner& r, int id, int argc);      // STD .. SLOPE
void relations(CFncRunner& r, int id, int argc);       // RELATE, COVAR, BETA2
void betaIndex(CFncRunner& r, int id, int argc);       // BETA, BETAUP, BETADOWN
void volatility(CFncRunner& r, int id, int argc);      // VOLO
void drawing(CFncRunner& r, int id, int argc);
void option(CFncRunner& r, int id, int argc);
void text(CFncRunner& r, int id, int argc);
void zigzag(CFncRunner& r, int id, int argc);          // ZIG family, PEAK family
void sar(CFncRunner& r, int id, int argc);
void lineValue(CFncRunner& r, int id, int argc);
void chipCost(CFncRunner& r, int id, int argc);        // COST, WINNER, LWINNER, PWINNER, PPART
void lunarFields(CFncRunner& r, int id, int argc);     // LYEAR .. LSOLARTERMDAY
void divination(CFncRunner& r, int id, int argc);
void noValues(CFncRunner& r, int id, int argc);        // a series without values
void argumentBack(CFncRunner& r, int id, int argc);    // a number argument back, else no values
void noEffect(CFncRunner& r, int id, int argc);        // computes nothing; pushes 0

}  // namespace quantcore::runtime
