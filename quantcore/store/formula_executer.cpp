/*
 * Runs formulas through one reused interpreter and turns their output lines into per-bar flags.
 * Each execute_formula overload binds formula, parameters, stock and bars to the interpreter, runs
 * it, and on code 0 passes the collected lines to the virtual hook. Because the next run reuses
 * the same interpreter, a hook has to finish with its lines before it returns. The free functions
 * at the end work on such lines: they test a condition or a plain series and write into a flag
 * array the caller owns.
 */
#include "quantcore/store/formula_executer.h"

#include <algorithm>
#include <cmath>

#include "quantcore/data/stk_data.h"
#include "quantcore/language/data_array.h"
#include "quantcore/language/runtime/fnc_runner.h"
#include "quantcore/store/formula.h"
#include "quantcore/store/formula_tree.h"
#include "quantcore/store/formula_tree_lookup.h"

CFormulaExecuter::CFormulaExecuter() : m_pRunner(std::make_unique<CFncRunner>()) {
    quantcore::installFormulaTreeLookup();
}

// Defined here because the unique_ptr member needs the complete CFncRunner type to destroy it, and
// the header only forward-declares it.
CFormulaExecuter::~CFormulaExecuter() = default;

std::vector<CFormulaResultItem*> CFormulaExecuter::results(const CFormula& formula) const {
    std::vector<CFormulaResultItem*> lines;
    const int count =
        std::min<int>(m_pRunner->m_nResultCount, static_cast<int>(m_pRunner->m_pResults.size()));
    for (int i = 0; i < count; ++i) {
        CFormulaResultItem* item = m_pRunner->m_pResults[i].get();
        // A run may yield more lines than the formula has compiled outputs; the surplus items keep
        // the attributes they already have.
        if (static_cast<size_t>(i) < formula.m_vecOutput.size()) {
            const CFormulaResultItem& compiled = *formula.m_vecOutput[i];
            item->m_strName = compiled.m_strName;
            item->m_nColor = compiled.m_nColor;
            item->m_nShift = compiled.m_nShift;
            item->m_nStyle = compiled.m_nStyle;
            item->m_bNoAxis = compiled.m_bNoAxis;
            item->m_nOffset = compiled.m_nOffset;
            // The run's item holds one less than the compiled value: 3 becomes 2, and 0 wraps to
            // 255 through the cast.
            item->m_nPrecision = static_cast<uint8_t>(compiled.m_nPrecision - 1);
        }
        lines.push_back(item);
    }
    return lines;
}

int CFormulaExecuter::execute_formula(int id, CFormula* formula) {
    // The hook runs before the checks, so a derived class sees a start even for a call that
    // returns -1.
    start_execute();
    CStkData& cache = CStkData::instance();
    CStk* stock = cache.get_stock_by_id(id);
    CStkHisData* bars = cache.get_hisdata(static_cast<unsigned>(id), PERIOD_DAY);
    if (!stock || !bars || !formula || bars->get_hisdata_count() <= 0) return -1;
    m_pRunner->SetFormula(formula);
    m_pRunner->SetParamValues(formula->m_wParamCount, formula->m_fParamValue);
    m_pRunner->SetStock(stock);
    m_pRunner->SetHisData(bars);
    int code = m_pRunner->Run();
    if (code == 0) cal_excute_result(id, formula, results(*formula));
    return code;
}

int CFormulaExecuter::execute_formula(int id, CFormula* formula, const stKchartFetchData& data,
                                      const std::map<unsigned, stKchartFetchData*>& extra,
                                      eTimePeriod_T period, eDividedInfo_T mode) {
    start_execute();
    // Checked before any slot is touched, so the loop below cannot run past m_data.
    if (extra.size() > m_pRunner->m_data.size()) return -1;
    size_t place = 0;
    for (const auto& [key, sets] : extra) {
        // Slots follow key order, not key value: a lone key 5 lands in slot 0. A null set still
        // takes its slot, which keeps the later sets in position.
        auto& slot = m_pRunner->m_data[place++];
        delete slot.bars;
        slot.bars = sets ? new CStkHisData(static_cast<unsigned>(id), *sets, period, mode) : nullptr;
        slot.begin = -1;
    }
    CStkData& cache = CStkData::instance();
    // The bars go into the cache before the lookup below, and they stay there even if the call
    // then returns -1 for a missing stock or formula.
    cache.add_hisdata(static_cast<unsigned>(id), data, period, mode);
    CStk* stock = cache.get_stock_by_id(id);
    CStkHisData* bars = cache.get_hisdata(static_cast<unsigned>(id), period);
    if (!stock || !bars || !formula || bars->get_hisdata_count() <= 0) return -1;
    m_pRunner->SetFormula(formula);
    m_pRunner->SetParamValues(formula->m_wParamCount, formula->m_fParamValue);
    m_pRunner->SetStock(stock);
    m_pRunner->SetHisData(bars);
    int code = m_pRunner->Run();
    if (code == 0) cal_excute_result(id, formula, results(*formula));
    return code;
}

int CFormulaExecuter::execute_formula(int id, const select_stock_combine_condition& combine) {
    start_execute();
    CStkData& cache = CStkData::instance();
    CStk* stock = cache.get_stock_by_id(id);
    if (!stock || combine.get_count() == 0) return -1;
    int last = -1;
    for (int g = 0; g < combine.get_count(); ++g) {
        const select_stock_condition_group& group = *combine.get(g);
        for (int c = 0; c < group.get_count(); ++c) {
            const select_stock_condition& condition = *group.get(c);
            st_conditon_param param;
            condition.get_param(param);
            CFormula* formula = CFormulaTree::instance()->GetFoumulaByName(param.formula_name);
            CStkHisData* bars =
                cache.get_hisdata(static_cast<unsigned>(id), static_cast<eTimePeriod_T>(param.period));
            // A skipped condition leaves last as it was and does not ask combined_run_settled. If
            // all are skipped, the result is -1; otherwise it is the code of the latest run,
            // whatever the earlier ones returned.
            if (!formula || !bars) continue;
            m_pRunner->SetFormula(formula);
            m_pRunner->SetParamValues(std::clamp(param.param_count, 0, kConditionMaxParams), param.params);
            m_pRunner->SetStock(stock);
            m_pRunner->SetHisData(bars);
            last = m_pRunner->Run();
            if (last == 0) cal_excute_result(id, combine, group, g, condition, c, formula, results(*formula));
            if (combined_run_settled(combine, g)) return last;
        }
    }
    return last;
}

void CFormulaExecuter::clear_refered_stocks() {
    m_pRunner->m_refCommodity.clear();
}

std::vector<std::pair<unsigned, int>>& CFormulaExecuter::get_refCommodity() {
    return m_pRunner->m_refCommodity;
}

// ---- condition evaluation ----

namespace {

// The 0.1 absorbs float error before truncation: 2.99999 gives 3, where a bare cast would give 2.
int lineIndex(float value) {
    return static_cast<int>(value + 0.1f);
}

// Returns null for an index out of range, a missing item, or a line without data or with a
// negative begin. With refuseDrawing set, a drawing line is refused too.
const CDataArray* usableLine(const std::vector<CFormulaResultItem*>& lines, float value, bool refuseDrawing) {
    int index = lineIndex(value);
    if (index < 0 || static_cast<size_t>(index) >= lines.size() || !lines[index]) return nullptr;
    const CFormulaResultItem* item = lines[index];
    if (refuseDrawing && item->m_bDraw) return nullptr;
    if (!item->m_pData || item->m_pData->m_nBegin < 0) return nullptr;
    return item->m_pData;
}

// The condition without look-back: writes flags over [start, last].
void evaluate(const st_conditon_param& c, int* flags, const CDataArray& x, int first, int last,
              const std::vector<CFormulaResultItem*>& lines) {
    const int type = c.compare_type;
    const float* xv = x.m_pData;
    const int b = x.m_nBegin;
    const CDataArray* a = nullptr;
    const CDataArray* bl = nullptr;
    if (c.value1_is_line) {
        a = usableLine(lines, c.value1, true);
        // An unusable operand line leaves the flags untouched rather than clearing them.
        if (!a) return;
    }
    const bool usesB = type == 3 || type == 6 || type == 7;
    if (usesB && c.value2_is_line) {
        bl = usableLine(lines, c.value2, false);
        if (!bl) return;
    }
    // The range ends with the shortest series involved, so no index passes the end of an operand.
    last = std::min(last, x.m_nSize - 1);
    if (a) last = std::min(last, a->m_nSize - 1);
    if (bl) last = std::min(last, bl->m_nSize - 1);
    auto A = [&](int i) { return a ? a->m_pData[i] : c.value1; };
    auto B = [&](int i) { return bl ? bl->m_pData[i] : c.value2; };
    int start = std::max(first, b);
    if (a) start = std::max(start, a->m_nBegin);
    switch (type) {
        case 0:
        case 1:
        case 2:
        case 3:
            if (bl) start = std::max(start, bl->m_nBegin);
            for (int i = start; i <= last; ++i) {
                // Type 2 treats values closer than 0.00001 as equal, and type 3 includes both
                // bounds.
                bool hold = type == 0   ? xv[i] > A(i)
                            : type == 1 ? xv[i] < A(i)
                            : type == 2 ? std::fabs(xv[i] - A(i)) < 0.00001f
                                        : A(i) <= xv[i] && xv[i] <= B(i);
                flags[i] = hold ? 1 : 0;
            }
            break;
        case 4:
        case 5:
            // A cross compares with the previous bar, so both series need one earlier valid value.
            // With A at 10, x going 9, 10, 10 flags type 4 only on the first 10, since the last
            // bar no longer comes from below.
            start = std::max(first, b + 1);
            if (a) start = std::max(start, a->m_nBegin + 1);
            for (int i = start; i <= last; ++i) {
                bool hold =
                    type == 4 ? xv[i - 1] < A(i - 1) && xv[i] >= A(i) : xv[i - 1] > A(i - 1) && xv[i] <= A(i);
                flags[i] = hold ? 1 : 0;
            }
            break;
        case 6:
        case 7: {
            // Here value1 is a bar count. With n = 3 and b = 0 the first bar tested is 3: bars 0
            // to 2 must lie strictly below B for type 6, and bar 3 must reach it within 0.000001.
            // With n = 0 only the final comparison counts.
            const int n = std::max(lineIndex(c.value1), 0);
            start = std::max(first, b + n);
            if (bl) start = std::max(start, bl->m_nBegin + n);
            for (int i = std::max(start, 0); i <= last; ++i) {
                bool hold = true;
                for (int j = i - n; j < i && hold; ++j) hold = type == 6 ? xv[j] < B(j) : xv[j] > B(j);
                hold = hold && (type == 6 ? xv[i] >= B(i) - 0.000001f : xv[i] <= B(i) + 0.000001f);
                flags[i] = hold ? 1 : 0;
            }
            break;
        }
        default:
            break;
    }
}

}  // namespace

void CalcByConditionType(const st_conditon_param& condition, int* flags, CDataArray* x, int first, int last,
                         const std::vector<CFormulaResultItem*>& lines, int preBegin, int preEnd) {
    if (!x || !flags || !x->m_pData || x->m_nBegin < 0) return;
    if (preEnd < 1) {
        evaluate(condition, flags, *x, first, last, lines);
        return;
    }
    // Look-back: the condition alone on a private array, then a window scan.
    std::vector<int> own(static_cast<size_t>(std::max(x->m_nSize, 0)), 0);
    // Evaluated over the whole series, not from first, because the window of the earliest bars
    // reaches back before first.
    evaluate(condition, own.data(), *x, 0, x->m_nSize - 1, lines);
    const int b = x->m_nBegin;
    last = std::min(last, x->m_nSize - 1);
    for (int i = std::max(first, b + preBegin); i <= last; ++i) {
        // With preBegin 1 and preEnd 3, bar 10 looks at bars 7 to 9. Near the start the window is
        // cut at b, so fewer bars are searched.
        for (int j = std::max(i - preEnd, b); j <= i - preBegin; ++j) {
            if (own[j]) {
                flags[i] = 1;
                break;
            }
        }
    }
}

void GetTmpData(int* flags, CDataArray* series, int first, int last) {
    if (!flags || !series || !series->m_pData || series->m_nBegin < 0) return;
    last = std::min(last, series->m_nSize - 1);
    // Flags are only raised, never cleared, so calls for several series on one array combine as a
    // logical or.
    for (int i = std::max(first, series->m_nBegin); i <= last; ++i)
        if (series->m_pData[i] > 0.00001f) flags[i] = 1;
}
