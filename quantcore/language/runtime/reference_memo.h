#pragma once
// What one evaluation keeps of the formulas it references. A formula that
// references another k times, each referencing the next k times, would
// otherwise run the last of a chain of d formulas k^(d-1) times; kept here,
// each formula runs once per evaluation for each commodity, bars,
// parameters and depth it is asked with, so a chain runs in time linear in
// its length.
//
// The outermost runner of an evaluation owns its memo and drops it when its
// run ends; the runners of the references it makes share it. One thread, as
// the runners.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "quantcore/language/runtime/fnc_runner.h"
#include "quantcore/store/formula.h"

namespace quantcore::runtime {

// Everything a referenced formula's values depend on in one evaluation.
// The depth keeps the bound on nested references as it is: a run kept from
// one depth is not taken at another, where the bound may cut it short.
struct ReferenceKey {
    std::wstring formula;             // as referenced, upper case
    std::wstring stockCode;           // empty: the asking run's commodity
    int period = 0;                   // resolved: 1..11
    const CStk* stock = nullptr;      // the asking run's
    const CStkHisData* bars = nullptr;  // the asking run's
    int barCount = 0;
    int depth = 0;
    std::vector<std::uint32_t> args;  // the values' bits: a NaN argument is still itself
    std::wstring paramText;

    bool operator<(const ReferenceKey& o) const {
        return std::tie(formula, stockCode, period, stock, bars, barCount, depth, args, paramText) <
               std::tie(o.formula, o.stockCode, o.period, o.stock, o.bars, o.barCount, o.depth, o.args,
                        o.paramText);
    }
};

// A referenced formula's finished run.
struct ReferenceRun {
    std::wstring name;  // the formula's own name, for the cycle check
    std::unique_ptr<CFormula> record;
    std::unique_ptr<CStkHisData> ownBars;  // a read of its own inside a streamed run
    std::unique_ptr<CFncRunner> runner;
    CStkHisData* bars = nullptr;  // what it ran on: ownBars, the cache's or the asking run's
    bool align = false;           // another commodity or period than the asking run's
    unsigned stockId = 0;
};

struct ReferenceMemo {
    std::map<ReferenceKey, ReferenceRun> runs;
};

}  // namespace quantcore::runtime
