// COST, WINNER, LWINNER, PWINNER and PPART over the moving chip-cost
// distribution, rebuilt from the first bar at every call. No stock, no
// bars or no circulating capital: no values.
#include <algorithm>

#include "quantcore/language/runtime/chip_cost.h"
#include "quantcore/language/runtime/family.h"

namespace quantcore::runtime {
namespace {

// Computes chip-distribution values bar by bar. A name table turns the built-in's id into an
// enumerator; chipCost then either multiplies out the turnover for PPART, or feeds the run's cost
// model one bar at a time and queries it between additions. The model has to be reset before the
// first bar goes in. Results collect in the run's temporary array, whose m_nBegin marks the first
// valid bar.
enum class C { None, Cost, Winner, LWinner, PWinner, PPart };

const Members<C>& members() {
    static const Members<C> m{{L"COST", C::Cost}, {L"WINNER", C::Winner}, {L"LWINNER", C::LWinner},
                              {L"PWINNER", C::PWinner}, {L"PPART", C::PPart}};
    return m;
}

}  // namespace

void chipCost(CFncRunner& r, int id, int argc) {
    C c = members()(id);
    const tagSTKDATA* bars = r.Bars();
    int count = r.BarCount();
    CStk* stock = r.Stock();
    float capital = stock ? stock->GetLtg(0) : 0.0f;
    if (!bars || capital <= 0) { resultNone(r, argc); return; }
    CDataArray* out = r.Temp();
    float* o = out->m_pData;
    if (c == C::PPart) {  // begin n; none when n < 0 or n >= count
        int n = rounded(r.Arg(argc, 0).fValue);
        if (!isNumber(r.Arg(argc, 0)) || n < 0 || n >= count) { resultNone(r, argc); return; }
        for (int k = n; k < count; ++k) {
            // With capital 1000 and the last two volumes 100 and 200, n = 2 gives 0.9 * 0.8 =
            // 0.72; n = 0 leaves the product at 1.
            float p = 1;
            for (int j = k - n + 1; j <= k; ++j) p *= 1 - bars[j].volume / capital;
            o[k] = p;
        }
        out->m_nBegin = n;
        resultSeries(r, argc, out);
        return;
    }
    int pArg = c == C::Cost || c == C::Winner ? 0 : 1;
    tagSTACKITEM& ep = r.Arg(argc, pArg);
    if (isString(ep)) { resultNone(r, argc); return; }
    bool numberP = isNumber(ep);
    const CDataArray* p = asSeries(r, ep);
    if (!hasValues(p)) { resultNone(r, argc); return; }
    int pb = numberP && (c == C::Cost || c == C::Winner) ? 0 : p->m_nBegin;
    int n = 0;
    if (pArg == 1) {
        n = rounded(r.Arg(argc, 0).fValue);
        // LWINNER(0) would take out a bar that was never added.
        if (n < 0 || n >= count || (c == C::LWinner && n < 1)) { resultNone(r, argc); return; }
    }
    CMovingCost& model = *r.ChipCost();
    model.Reset(bars, count, capital);
    int begin = pb;
    for (int k = 0; k < count; ++k) {
        model.AddBar(bars, k);
        switch (c) {
            case C::Cost:
                if (k >= pb) o[k] = model.PriceAt(p->m_pData[k]);
                break;
            case C::Winner:
                if (k >= pb) o[k] = model.ShareBelow(p->m_pData[k]);
                break;
            case C::PWinner:
                // The model holds bars 0..k, so bar k + n is measured against the distribution of
                // n bars earlier: with n = 5, bar 7 uses bars 0..2.
                if (k + n < count && k + n >= pb) o[k + n] = model.ShareBelow(p->m_pData[k + n]);
                break;
            case C::LWinner:
                if (k >= n - 1) {
                    if (k >= pb) o[k] = model.ShareBelow(p->m_pData[k]);
                    // Query first, then drop the oldest bar to make room for the next. With n = 3
                    // and k = 5 the query sees bars 3..5, then bar 3 leaves.
                    model.RemoveBar(bars, k - n + 1, k);
                }
                break;
            default: break;
        }
    }
    if (c == C::PWinner) begin = n + pb;
    if (c == C::LWinner) begin = std::max(n, pb);
    // A begin past the last bar becomes -1, the mark for no valid bar.
    out->m_nBegin = begin < count ? begin : -1;
    resultSeries(r, argc, out);
}

}  // namespace quantcore::runtime
