/*
 * Runs a compiled formula over a price history: a loop takes code items one by one and works on a
 * stack of numbers, strings and series. Assignments move results from the stack into symbols, and
 * the symbols marked as output become the result items. Much series work is queued in m_deferred
 * instead of being done at once, so code that reads or overwrites a buffer directly must first
 * force what involves it. SetFormula comes before SetParamValues, because it writes the defaults
 * back, and the history is set before Run. Formulas of index class 10 and 11 are not executed;
 * their results come from published signs.
 */
#include "quantcore/language/runtime/fnc_runner.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "datahelpers/qvtime.h"
#include "quantcore/data/cloud/special_select.h"
#include "quantcore/language/runtime/chip_cost.h"
#include "quantcore/language/runtime/reference_memo.h"
#include "quantcore/language/runtime/truncation.h"
#include "quantcore/store/formula.h"

using namespace quantcore;

namespace {
// Assign tests the item just before it with this: after a drawing call the symbol is bound to a
// draw item instead of a value.
bool isDrawingCall(int32_t op) { return (op >= 331 && op <= 340) || (op >= 53120 && op <= 53137); }
// Turns a subscript counted from 1 into an index counted from 0. The added 0.1 absorbs rounding in
// the float: 3 gives 2.1 and so 2, and 2.9999998 gives 2 as well.
int elementIndex(float v) { return quantcore::runtime::truncated(v + 0.1f - 1.0f); }
}  // namespace

CFncRunner::CFncRunner() : m_stack(kStackSize), m_pTemp(std::make_unique<CDataArray>()) {
    m_calc.nPeriod = 1;
    m_calc.nBarCount = 1;
}

CFncRunner::~CFncRunner() {
    // Entries above the top are included, because a popped entry keeps its series buffer.
    for (tagSTACKITEM& e : m_stack) delete e.pData;
    FreeRunData();
}

// Null without a history or when it has no bars, so the result has to be tested before use.
const tagSTKDATA* CFncRunner::Bars() const {
    return m_pHisData && m_pHisData->get_hisdata_count() ? m_pHisData->get_data().data() : nullptr;
}

// Lays out the symbol table as parameters first, then variables from index ParamCount() on; Run,
// Symbol and CollectResults rely on that order. A null formula leaves the former one in place.
void CFncRunner::SetFormula(CFormula* formula) {
    if (!formula) return;
    m_pFormula = formula;
    // The recorded moves name symbols of the former formula. They can be dropped without being
    // undone, since each swap left both buffers with exactly one owner.
    m_moved.clear();
    m_nFormulaType = formula->type();
    m_nType = m_nFormulaType;
    PrepareCode();
    m_bNeedNames = ScanCode(1);
    int params = ParamCount();
    int vars = std::max(formula->m_nVarIndexCount, 0);
    if (params + vars > 0) GetNode(params + vars - 1);
    for (int i = 0; i < params; ++i) {
        CSymtabNode* n = GetNode(i);
        n->m_strName = formula->m_strParamName[i];
        n->m_nKind = kKindNumber;
        n->m_fValue = formula->m_param[i].fDefault;
        n->m_bOutput = 0;
    }
    for (int j = 0; j < vars; ++j) {
        CSymtabNode* n = GetNode(params + j);
        // The low 16 bits are the name index that SymbolName uses later, and bit 16 marks a
        // variable that is no output: 0x10003 is a hidden variable with name index 3.
        uint32_t word = formula->m_pdwVarIndex[j];
        n->m_bOutput = (word & 0x10000u) ? 0 : 1;
        n->m_nRunWord1 = static_cast<int32_t>(word & 0xFFFF);
    }
}

// Values beyond the parameter count are ignored, and parameters not covered keep what they had.
// Run resets variables but not these, so the values hold for later runs too.
void CFncRunner::SetParamValues(int count, const float* values) {
    if (!values) return;
    int n = std::min(count, ParamCount());
    for (int i = 0; i < n; ++i) GetNode(i)->m_fValue = values[i];
}

void CFncRunner::SetStock(CStk* stock) {
    m_pStock = stock;
    m_calc.nIndexLike = stock && stock->is_index() ? 1 : 0;
    m_calc.pStock = stock;
    m_strF10.clear();
}

void CFncRunner::SetHisData(CStkHisData* history) {
    m_pHisData = history;
    m_calc.nPeriod = history ? history->get_data_type() : 1;
    // Without a history the runner works on one bar, and PriceSeries then gives series without
    // values.
    m_nBarCount = history ? history->get_hisdata_count() : 1;
    m_calc.nBarCount = m_nBarCount;
    // The bar records are asked for only where a function reads them
    // (Bars()): a history loaded as columns builds them then.
    m_calc.pBars = nullptr;
}

// Answers one of two questions with the first matching item: scan 0 looks for one set of
// operations and references, any other scan for scripts and references of kind 128. SetFormula
// uses the second to decide whether symbol names are kept up during a run.
bool CFncRunner::ScanCode(int scan) const {
    if (!m_pFormula || !m_pFormula->m_pCode) return false;
    const tagCODE* code = m_pFormula->m_pCode.get();
    for (int i = 0; i < m_pFormula->m_nCodeCount; ++i) {
        int32_t op = code[i].nOpr;
        uint8_t kind = code[i].Byte(3);
        if (scan == 0) {
            if ((op >= 75 && op <= 79) || (op >= 45129 && op <= 45135) || op == 218 || op == 221 || op == 45057 ||
                op == 45061)
                return true;
            if (op == OP_REFERENCE && (kind == 0 || kind == 2 || kind == 4 || kind == 128) && code[i].Byte(1) > 1)
                return true;
        } else {
            if (op == OP_SCRIPT || (op == OP_REFERENCE && kind == 128)) return true;
        }
    }
    return false;
}

// With an index table the formula fixes each symbol's number and name index. Without one, Assign
// and SymbolName hand them out in the order of execution.
bool CFncRunner::HasVarIndex() const { return m_pFormula && m_pFormula->m_nVarIndexCount > 0; }

CSymtabNode* CFncRunner::Symbol(int index) {
    ForceRecurrences();  // the caller may read or write the variable's series
    int first = ParamCount();
    // The upper bound also covers symbols taken into use during the run beyond the table's own
    // count. Parameters are refused with null.
    int last = std::max(SymbolCount(), m_nUsedSymbols);
    if (index < first || index >= last) return nullptr;
    return GetNode(index);
}

// ---- the value stack ----

bool CFncRunner::NeedSlot() {
    // m_top is the index of the top entry and 0 means empty, so entry 0 is never pushed to and the
    // last usable index is kStackSize - 1.
    if (m_top >= kStackSize - 1) {
        SetError(RUN_STACK_FULL);
        return false;
    }
    return true;
}

void CFncRunner::Pop(int n) {
    // Never below the floor: an underflow is a code fault, reported as 108.
    if (n > m_top) {
        SetError(RUN_BAD_CODE);
        m_top = 0;
        return;
    }
    // Only the index moves. The popped entry keeps its series, which is how PushSeries can
    // recognise a result computed in the entry's own buffer.
    m_top -= n;
}

void CFncRunner::PushNumber(float value) {
    // On a full stack nothing is pushed; the error that NeedSlot sets makes Execute end the run.
    if (!NeedSlot()) return;
    tagSTACKITEM& e = m_stack[++m_top];
    e.nKind = kKindNumber;
    e.fValue = value;
}

void CFncRunner::PushString(const std::wstring& text) {
    if (!NeedSlot()) return;
    tagSTACKITEM& e = m_stack[++m_top];
    e.nKind = kKindString;
    e.strValue = text;
}

// Takes a series in one of three ways: the slot's own series stays where it is, the temporary is
// exchanged with the slot's buffer, and anything else is copied. After pushing the temporary, a
// pointer obtained from Temp() refers to the stack entry's series.
void CFncRunner::PushSeries(CDataArray* series) {
    if (!NeedSlot()) return;
    tagSTACKITEM& e = m_stack[++m_top];
    e.nKind = kKindSeries;
    if (!e.pData) e.pData = new CDataArray;
    if (series == e.pData) return;  // the entry's own series, just popped
    if (series != m_pTemp.get()) {
        // Copied into the entry below: neither may have pending writes.
        ForceIfInvolved(e.pData);
        ForceIfInvolved(series);
    }
    if (series == m_pTemp.get()) {
        m_pTemp->SetSizeUnfilled(m_nBarCount, m_pTemp->m_nBegin);
        // The slot's former buffer becomes the next temporary, along with any work still queued on
        // it; Temp() forces that work before handing the buffer out.
        CDataArray* former = e.pData;
        e.pData = m_pTemp.release();
        m_pTemp.reset(former);
        return;
    }
    e.pData->SetSizeUnfilled(m_nBarCount, -1);
    // A null series or one without a valid first bar is pushed as a series without values. A
    // source of another length is brought to the bar count after copying, and loses its values if
    // they start too late: begin 12 with 10 bars gives -1.
    if (series && series->m_nBegin >= 0 && series->m_nBegin < series->m_nSize) {
        e.pData->CopyFrom(series);
        e.pData->SetSize(m_nBarCount, series->m_nBegin < m_nBarCount ? series->m_nBegin : -1);
    } else {
        e.pData->m_nBegin = -1;
    }
}

// Queues a recurrence in which each value is (a * x + b * previous) / d, computed in place in X's
// own series. SMA with N = 5 and M = 2 passes 2, 3 and 5. On true the arguments are already
// replaced by the result and the caller must return at once; on false the stack is untouched, the
// queue has been worked off and the caller computes the values itself.
bool CFncRunner::DeferRecurrence(int argc, quantcore::runtime::DeferredRecurrences::Kind kind, int start, int begin, float a,
                                 float b, float d) {
    tagSTACKITEM& x = Arg(argc, 0);
    if (x.nKind != kKindSeries || !x.pData || x.pData->m_nSize != m_nBarCount || begin < 0 || begin >= m_nBarCount ||
        !quantcore::runtime::DeferredRecurrences::defersWork()) {
        ForceRecurrences();
        return false;
    }
    if (m_deferred.full()) ForceRecurrences();
    CDataArray* series = x.pData;
    m_deferred.add(kind, series, series, start, a, b, d);
    // The first valid bar is set now, ahead of the values, so later code can decide on m_nBegin
    // without forcing the work.
    series->m_nBegin = begin;
    Pop(argc);
    PushSeries(series);  // back into the slot it came from: no copy
    return true;
}

// Only joins an operator to work already queued for the operand's series. Unlike DeferRecurrence,
// a false return forces nothing, so the caller still has to do that before it reads the values.
bool CFncRunner::DeferElementwise(int argc, int op, float number) {
    tagSTACKITEM& x = Arg(argc, 0);
    if (x.nKind != kKindSeries || !hasValuesOf(x.pData) || x.pData->m_nSize != m_nBarCount || m_deferred.full() ||
        m_deferred.latest(x.pData) < 0)
        return false;
    CDataArray* series = x.pData;
    m_deferred.addOperator(op, series, false, 0, nullptr, number, series->m_nBegin);
    Pop(argc);
    PushSeries(series);  // back into the slot it came from: no copy
    return true;
}

// Queues a copy of the bar field into the slot instead of making it. A function that only reads
// the field can take the copy back through ReadOnlySeries and use the column directly.
void CFncRunner::PushPriceField(int argc, int field) {
    const CDataArray* column = PriceSeries(field);
    Pop(argc);
    if (!NeedSlot()) return;
    tagSTACKITEM& e = m_stack[m_top + 1];
    if (!e.pData) e.pData = new CDataArray;
    // The slot's buffer may still be the source or target of queued work from its former use,
    // which has to run before the buffer is resized and given new content.
    ForceIfInvolved(e.pData);
    if (m_deferred.full()) ForceRecurrences();
    ++m_top;
    e.nKind = kKindSeries;
    e.pData->SetSizeUnfilled(m_nBarCount, -1);
    if (!column->m_pData || column->m_nBegin < 0) return;
    e.pData->m_nBegin = 0;
    if (!quantcore::runtime::DeferredRecurrences::defersWork()) {
        std::copy(column->m_pData, column->m_pData + m_nBarCount, e.pData->m_pData);
        return;
    }
    m_deferred.add(quantcore::runtime::DeferredRecurrences::Kind::Copy, e.pData, column, 0, 0, 0, 0);
}

// Must be called before the arguments are forced, because forcing makes the very copy this avoids.
// When a column is returned, the entry's own series holds no valid values: read through the
// returned pointer only. The entry's buffer is then free to take a result, as window() does.
const CDataArray* CFncRunner::ReadOnlySeries(tagSTACKITEM& e) {
    if (e.nKind != kKindSeries || !e.pData || m_deferred.empty()) return e.pData;
    const float* data = m_deferred.takeBackCopy(e.pData);
    if (!data) return e.pData;
    // ReadVariable queues copies too, and their source need not be a bar field, so the pointer is
    // looked up among the price views first.
    for (PriceView& p : m_price)
        if (p.series.m_pData == data && p.series.m_nBegin >= 0) return &p.series;
    // Not a column after all: make the copy now.
    std::memcpy(e.pData->m_pData, data, sizeof(float) * static_cast<size_t>(m_nBarCount));
    return e.pData;
}

// Spreads the number over the bars, valid from bar 0. Whatever is not a series is filled from
// fValue, so a string entry has to be ruled out before the call.
void CFncRunner::NumberToSeries(tagSTACKITEM& e) {
    if (e.nKind == kKindSeries) return;
    if (!e.pData) e.pData = new CDataArray;
    ForceIfInvolved(e.pData);
    e.pData->SetSizeUnfilled(m_nBarCount, 0);
    std::fill(e.pData->m_pData, e.pData->m_pData + m_nBarCount, e.fValue);
    e.pData->m_nBegin = m_nBarCount > 0 ? 0 : -1;
    e.nKind = kKindSeries;
}

// There is one temporary: a second call before the first result is pushed gives the same buffer
// again. Its content is not set and m_nBegin is -1, so the caller fills the values and sets the
// first valid bar.
CDataArray* CFncRunner::Temp() {
    ForceIfInvolved(m_pTemp.get());
    m_pTemp->SetSizeUnfilled(m_nBarCount, -1);
    return m_pTemp.get();
}

void CFncRunner::PriceView::release() {
    // With a column held, m_pData points into memory the series does not own. It is detached
    // before the column goes, so that the series neither frees it nor keeps a dangling pointer.
    if (column) {
        series.m_pData = nullptr;
        series.m_nSize = series.m_nMaxSize = 0;
        column.reset();
    }
    series.m_nBegin = -1;
}

// A view found once is served again until Run releases it. A missing column, or one shorter than
// the bar count, gives a series without values and is looked up afresh next time. The field is
// used as an array index unchecked.
const CDataArray* CFncRunner::PriceSeries(int field) {
    PriceView& view = m_price[field];
    if (view.series.m_nBegin >= 0) return &view.series;
    view.release();
    CStkHisData::Column column =
        m_pHisData && m_pHisData->get_hisdata_count() ? m_pHisData->column(field) : nullptr;
    if (!column || static_cast<int>(column->size()) < m_nBarCount) {
        view.series.SetSize(m_nBarCount, -1);
        return &view.series;
    }
    // Read only: the built-ins take the bar field series as const.
    std::free(view.series.m_pData);
    view.series.m_pData = const_cast<float*>(column->data());
    view.series.m_nSize = view.series.m_nMaxSize = m_nBarCount;
    view.series.m_nBegin = 0;
    // Holding the column keeps the borrowed pointer good until release(), and tells release() that
    // the data is not the series' own.
    view.column = std::move(column);
    return &view.series;
}

CMovingCost* CFncRunner::ChipCost() {
    if (!m_chipCost) m_chipCost = std::make_unique<CMovingCost>();
    return m_chipCost.get();
}

// ---- the run ----

int CFncRunner::Run() {
    DropOwnMemo();
    m_nError = 0;
    if (!m_pFormula) return m_nError = RUN_BAD_CODE;
    if (m_pHisData && (m_pFormula->m_wUseFlags & 0x10) && m_pHisData->get_data_type() != PERIOD_DAY)
        m_nError = RUN_NOT_DAILY;
    // This test comes last and overwrites the period error, so a formula without code is reported
    // as such on whatever period it runs.
    if (!m_pFormula->m_pCode || m_pFormula->m_nCodeCount <= 0) m_nError = RUN_BAD_CODE;
    m_calc.pBars = nullptr;  // filled before a call that hands it out
    if (m_nError == 0) {
        // The previous run's results are given up here: its moves are undone,
        // newest first, which only exchanges owners of the same buffers.
        for (auto it = m_moved.rbegin(); it != m_moved.rend(); ++it) {
            CDataArray*& slot = m_stack[it->second].pData;
            CSymtabNode* n = GetNode(it->first);
            if (slot && n && n->m_pSeries) std::swap(n->m_pSeries, slot);
        }
        m_moved.clear();
        std::fill(std::begin(m_calc.nScratch), std::end(m_calc.nScratch), 0);
        for (PriceView& p : m_price) p.release();
        // Anything still queued is dropped, not carried out: its source may be a column released
        // just above.
        m_deferred.clear();
        for (auto& p : m_parked) m_spare.push_back(std::move(p));
        m_parked.clear();
        Temp();
        for (int i = 0; i < m_drawList.GetItemCount(); ++i) m_drawList.GetDrawItem(i)->m_nBegin = -1;
        int params = ParamCount();
        for (int j = 0; j < m_pFormula->m_nVarIndexCount; ++j) {
            CSymtabNode* n = GetNode(params + j);
            if (!n->m_pSeries) n->m_pSeries = new CDataArray;
            n->m_pSeries->m_nBegin = -1;
            // Marks a variable never given a number, which CollectResults leaves without values
            // instead of drawing a line.
            n->m_fValue = kUnsetValue;
            n->m_nKind = kKindSeries;
            n->m_nDrawIndex = -1;
            n->m_bDraw = 0;
            n->m_bArray = 0;
            n->m_nStyle = 1;
            n->m_nShift = 0;
            n->m_nThick = 0;
            n->m_nColor = -1;
            n->m_nRunWord2 = 0;
            n->m_strName.clear();
        }
        m_top = 0;
        m_nDrawCount = 0;
        m_nResultCount = 0;
        m_nUsedSymbols = params;
        m_outputCounter = m_varCounter = 0;
        m_nPC = 0;
        m_mainIndexMade = false;
        if (m_pFormula->m_nIndexClass != 10 && m_pFormula->m_nIndexClass != 11) {
            int count = m_pFormula->m_nCodeCount;
            // The position is checked on each round because jumps set it straight from the code. A
            // target outside the code ends the run without an error.
            while (m_nPC >= 0 && m_nPC < count)
                if (!Execute()) break;
        }
        // Has to happen while the price columns are still held, since queued copies read from
        // them, and before the results are collected.
        ForceRecurrences();
    }
    // Reached after a failed item too, so outputs assigned before the failure are still collected.
    if (m_pFormula->m_nIndexClass == 10 || m_pFormula->m_nIndexClass == 11) SelectionSigns();
    else CollectResults();
    // The results are the runner's own: the history's columns are let go, so
    // that the history can write its next bars over them where they are.
    for (PriceView& p : m_price) p.release();
    // Every referenced line was copied where it was asked for.
    DropOwnMemo();
    return m_nError;
}

int CFncRunner::Execute() {
    // The position moves on before the item is carried out: a jump can simply overwrite it, and
    // Assign finds its predecessor two places back. The return value is 1 to go on and 0 to stop,
    // on an exit as well as on an error.
    const tagCODE item = m_pFormula->m_pCode[m_nPC++];
    try {
        switch (item.nOpr) {
            case 31: case 32: case 33: case 34:
            case 39: case 40: case 41: case 42: case 43: case 44: case 45: case 46:
                DoOperator(item.nOpr);
                break;
            case OP_NUMBER: PushNumber(item.GetFloat()); break;
            case OP_PERCENT:
                PushNumber(item.GetFloat());
                // If the push failed, Top() is some older entry whose kind must not be changed.
                if (!m_nError) Top().nKind = kKindPercent;
                break;
            case OP_PARAM: PushNumber(GetNode(item.Index())->m_fValue); break;
            case OP_VAR: ReadVariable(item); break;
            case OP_ASSIGN: Assign(item); break;
            case OP_REFERENCE: ForceRecurrences(); DoCall(item); break;
            case OP_STRING: PushString(m_pFormula->GetDrawString(static_cast<int>(item.dwValue))); break;
            case OP_JUMP_FALSE:
                if (m_top < 1) { SetError(RUN_BAD_CODE); break; }
                // The condition is popped and cut to a whole number, so 0.9 jumps just as 0 does,
                // while 1 goes on to the next item.
                if (quantcore::runtime::truncated(m_stack[m_top--].fValue) == 0) m_nPC = static_cast<int>(item.dwValue);
                break;
            case OP_JUMP: m_nPC = static_cast<int>(item.dwValue); break;
            case OP_EXIT: return 0;
            case OP_FOR_INC: GetNode(item.Index())->m_fValue += 1; break;
            case OP_FOR_DEC: GetNode(item.Index())->m_fValue -= 1; break;
            case OP_ARRAY_DECL: ForceRecurrences(); DeclareArray(item); break;
            case OP_ARRAY_INIT: ForceRecurrences(); FillArray(item); break;
            case OP_DATA_SET: ForceRecurrences(); DataSetField(item); break;
            case 41223: PushNumber(static_cast<float>(m_nBarCount)); break;
            case OP_SCRIPT: (void)m_pFormula->GetScriptString(static_cast<int>(item.dwValue)); break;
            default:
                // These operations are passed over and leave the stack as it is; any other number
                // not handled above goes to CallFunction.
                if ((item.nOpr >= 784 && item.nOpr <= 820) || item.nOpr == 832) break;
                CallFunction(item.nOpr);
                break;
        }
    } catch (const std::exception&) {
        // An exception from an operation becomes a run error here, so it does not leave Run and
        // the results are still collected.
        SetError(RUN_BAD_CODE);
    }
    if (m_top < 0) { m_top = 0; SetError(RUN_BAD_CODE); }
    return m_nError == 0 ? 1 : 0;
}

// With a subscript, the top entry is replaced in place by the element, so the stack keeps its
// height. Without one the variable is pushed, a series preferably as a queued copy.
void CFncRunner::ReadVariable(const tagCODE& item) {
    CSymtabNode* n = GetNode(item.Index());
    if (n->m_bArray || item.Byte(2) == 1) {
        ForceRecurrences();
        if (m_top < 1) { SetError(RUN_BAD_CODE); return; }
        tagSTACKITEM& top = Top();
        int i = elementIndex(top.fValue);
        if (n->m_bArray) {
            if (i < 0 || i >= n->m_nElements) { SetError(RUN_BAD_SUBSCRIPT); return; }
            if (n->m_nKind == kKindString) {
                top.nKind = kKindString;
                top.strValue = i < static_cast<int>(n->m_arrStrings.size()) ? n->m_arrStrings[i] : std::wstring();
            } else {
                top.nKind = kKindNumber;
                top.fValue = n->m_pElements[i];
            }
            return;
        }
        top.nKind = kKindNumber;
        if (n->m_nKind == kKindSeries && n->m_pSeries && n->m_pSeries->m_pData) {
            CDataArray* s = n->m_pSeries;
            // Bars before the first valid one are an error, not 0: with m_nBegin 4, subscript 4
            // fails and subscript 5 reads the first value.
            if (i < 0 || i < s->m_nBegin || i >= s->m_nSize) { SetError(RUN_BAD_SUBSCRIPT); return; }
            top.fValue = s->m_pData[i];
        } else {
            top.fValue = 0;
        }
        return;
    }
    // NeedSlot stands last because it sets the error itself on a full stack; the ordinary push
    // further down then fails in the same way.
    if (n->m_nKind == kKindSeries && n->m_pSeries && quantcore::runtime::DeferredRecurrences::defersWork() &&
        n->m_pSeries->m_nBegin >= 0 && n->m_pSeries->m_nSize == m_nBarCount && NeedSlot()) {
        // The copy waits, as a bar field's does: joined to the variable's
        // pending values, or read from its series by the operator or
        // function it feeds, so that it is seldom made at all.
        tagSTACKITEM& e = m_stack[m_top + 1];
        if (!e.pData) e.pData = new CDataArray;
        ForceIfInvolved(e.pData);
        // With no room in the queue everything is forced, and PushSeries makes the copy at once.
        if (m_deferred.full()) {
            ForceRecurrences();
            PushSeries(n->m_pSeries);
            return;
        }
        ++m_top;
        e.nKind = kKindSeries;
        e.pData->SetSizeUnfilled(m_nBarCount, n->m_pSeries->m_nBegin);
        m_deferred.add(quantcore::runtime::DeferredRecurrences::Kind::Copy, e.pData, n->m_pSeries, n->m_pSeries->m_nBegin, 0, 0, 0);
        return;
    }
    if (n->m_nKind == kKindSeries) PushSeries(n->m_pSeries);
    else if (n->m_nKind == kKindString) PushString(n->m_strText);
    else PushNumber(n->m_fValue);
}

std::wstring CFncRunner::SymbolName(int symbol, bool output) {
    CSymtabNode* n = GetNode(symbol);
    int w;
    if (HasVarIndex()) {
        w = n->m_nRunWord1;
    } else if (output) {
        // The counter advances on each call, so without an index table this must be called once
        // for each assignment, in order.
        w = m_outputCounter++;
    } else {
        if (m_pFormula->m_strVarNames.empty()) return L"";
        w = m_varCounter++;
    }
    if (output) {
        return w >= 0 && w < static_cast<int>(m_pFormula->m_vecOutput.size()) ? m_pFormula->m_vecOutput[w]->m_strName
                                                                            : std::wstring();
    }
    return m_pFormula->m_strVarNames.empty() ? std::wstring() : m_pFormula->GetVarName(w);
}

// A subscripted assignment finds the subscript below the value and pops both; otherwise only the
// value is popped. On an error the entries stay, as the run ends there.
void CFncRunner::Assign(const tagCODE& item) {
    bool notOutput = item.Byte(2) == 1;
    bool subscripted = item.Byte(3) == 1;
    int need = subscripted ? 2 : 1;
    if (m_top < need) { SetError(RUN_BAD_CODE); return; }
    int s = item.Index();
    bool drawing = !subscripted && m_nPC >= 2 && isDrawingCall(m_pFormula->m_pCode[m_nPC - 2].nOpr);
    if (HasVarIndex()) {
        m_nUsedSymbols = std::max(m_nUsedSymbols, s + 1);
    } else if (drawing) {
        // Without an index table a drawing gets a fresh symbol of its own; other assignments carry
        // their symbol number in the low byte.
        s = m_nUsedSymbols++;
    } else {
        s &= 0xFF;
        if (s >= m_nUsedSymbols) m_nUsedSymbols = s + 1;
    }
    CSymtabNode* n = GetNode(s);
    tagSTACKITEM& value = Top();
    const bool moves = !drawing && !subscripted && !n->m_bArray && value.nKind == kKindSeries && value.pData &&
                       value.pData->m_nBegin >= 0 && value.pData->m_nSize == m_nBarCount;
    // A value that moves may leave its work queued, because the swap changes only the owners of
    // the two series and not the series or their data. The other cases read or overwrite values
    // here, so they must be complete.
    if (!moves) ForceRecurrences();
    if (drawing) {
        n->m_bDraw = 1;
        n->m_bOutput = notOutput ? 0 : 1;
        // Binds the symbol to the newest draw item. CollectResults checks the index against the
        // list and gives a null item if it lies outside.
        n->m_nDrawIndex = m_nDrawCount - 1;
        if (m_bNeedNames) {
            n->m_strName.clear();
            // The name is thrown away; the call is made only to advance the counter, so that the
            // assignments that follow get their right names.
            if (!HasVarIndex()) (void)SymbolName(s, !notOutput);
        }
        Pop(1);
        return;
    }
    n->m_bDraw = 0;
    n->m_bOutput = notOutput ? 0 : 1;
    if (m_bNeedNames) n->m_strName = SymbolName(s, !notOutput);
    if (n->m_bArray) {
        if (subscripted) {
            int i = elementIndex(m_stack[m_top - 1].fValue);
            if (i < 0 || i >= n->m_nElements) { SetError(RUN_BAD_SUBSCRIPT); return; }
            if (n->m_nKind == kKindString) n->m_arrStrings[i] = value.strValue;
            else n->m_pElements[i] = value.fValue;
            Pop(2);
        } else {
            if (n->m_nKind != kKindString)
                std::fill(n->m_pElements, n->m_pElements + n->m_nElements, value.fValue);
            Pop(1);
        }
        return;
    }
    if (subscripted) {
        if (!n->m_pSeries) n->m_pSeries = new CDataArray;
        CDataArray* sr = n->m_pSeries;
        // A symbol that is not yet a series of the right length starts as zeros with no valid bar.
        if (n->m_nKind != kKindSeries || sr->m_nSize != m_nBarCount) {
            sr->SetSizeUnfilled(m_nBarCount, -1);
            std::fill(sr->m_pData, sr->m_pData + m_nBarCount, 0.0f);
            n->m_nKind = kKindSeries;
        }
        int i = elementIndex(m_stack[m_top - 1].fValue);
        int lo = sr->m_nBegin >= 0 ? sr->m_nBegin : 0;
        if (i < lo || i >= sr->m_nSize) { SetError(RUN_BAD_SUBSCRIPT); return; }
        sr->m_pData[i] = value.fValue;
        // The first element written becomes the first valid bar, and earlier ones are refused from
        // then on: after writing subscript 5 first, m_nBegin is 4 and subscript 3 is an error.
        if (sr->m_nBegin < 0) sr->m_nBegin = i;
        Pop(2);
        return;
    }
    switch (value.nKind) {
        case kKindNumber:
            n->m_nKind = kKindNumber;
            n->m_fValue = value.fValue;
            break;
        case kKindSeries:
            if (!n->m_pSeries) n->m_pSeries = new CDataArray;
            n->m_nKind = kKindSeries;
            if (value.pData && value.pData->m_nBegin >= 0 && value.pData->m_nSize == m_nBarCount) {
                // The entry is popped next: its series moves into the variable.
                std::swap(n->m_pSeries, value.pData);
                // m_top still names the slot here, as the pop follows. Run uses the pair of symbol
                // and slot to undo the swap before the next run.
                m_moved.emplace_back(s, m_top);
            } else if (value.pData && value.pData->m_nBegin >= 0) {
                n->m_pSeries->CopyFrom(value.pData);
                n->m_pSeries->m_nBegin = value.pData->m_nBegin;
            } else {
                n->m_pSeries->SetSize(m_nBarCount, -1);
            }
            break;
        case kKindString:
            n->m_nKind = kKindString;
            n->m_strText = value.strValue;
            break;
        default: break;  // a percentage number leaves the symbol as it was
    }
    Pop(1);
}

void CFncRunner::DeclareArray(const tagCODE& item) {
    if (m_top < 1) { SetError(RUN_BAD_CODE); return; }
    int count = static_cast<int>(Top().fValue + 0.1f);
    if (count < 1 || count > 65535) { SetError(RUN_BAD_CODE); return; }
    int s = item.Index();
    m_nUsedSymbols = std::max(m_nUsedSymbols, s + 1);
    CSymtabNode* n = GetNode(s);
    if (item.Byte(3) == 1) {
        n->m_nKind = kKindString;
        if (static_cast<int>(n->m_arrStrings.size()) < count) n->m_arrStrings.resize(count);
    } else {
        n->m_nKind = kKindNumber;
        // The buffer only grows. Going from 10 to 20 elements zeroes elements 10 to 19 and keeps
        // the first ten; declaring 5 afterwards changes only m_nElements.
        if (n->m_nElementCapacity < count) {
            float* grown = static_cast<float*>(std::realloc(n->m_pElements, sizeof(float) * count));
            // Tested before it is stored, since a failed realloc leaves the old buffer valid and
            // still owned by the node.
            if (!grown) { SetError(RUN_BAD_CODE); return; }
            std::fill(grown + n->m_nElementCapacity, grown + count, 0.0f);
            n->m_pElements = grown;
            n->m_nElementCapacity = count;
        }
    }
    n->m_nElements = count;
    n->m_bArray = 1;
    if (m_bNeedNames && HasVarIndex())
        n->m_strName = m_pFormula->m_strVarNames.empty() ? std::wstring() : m_pFormula->GetVarName(n->m_nRunWord1);
    Pop(1);
}

void CFncRunner::FillArray(const tagCODE& item) {
    if (m_top < 1) { SetError(RUN_BAD_CODE); return; }
    CSymtabNode* n = GetNode(item.Index());
    // The array must have been declared earlier in the run. Only the declared m_nElements are
    // filled, even if the buffer is larger.
    if (!n->m_bArray) { SetError(RUN_BAD_CODE); return; }
    if (n->m_nKind == kKindString) std::fill(n->m_arrStrings.begin(), n->m_arrStrings.begin() + n->m_nElements, Top().strValue);
    else std::fill(n->m_pElements, n->m_pElements + n->m_nElements, Top().fValue);
    Pop(1);
}

// ---- results ----

CFormulaResultItem* CFncRunner::NextResultItem() {
    // Items are kept and reused between runs, and being held by pointer they stay where they are
    // when the list grows. The draw flag, data and draw item are not reset here, so each caller
    // sets them.
    if (m_nResultCount >= static_cast<int>(m_pResults.size())) {
        m_pResults.push_back(std::make_unique<CFormulaResultItem>());
    } else {
        CFormulaResultItem* item = m_pResults[m_nResultCount].get();
        item->m_nOffset = 0;
        item->m_nColor = -1;
        item->m_nShift = 0;
    }
    return m_pResults[m_nResultCount++].get();
}

void CFncRunner::CollectResults() {
    m_mainIndex.reset();
    int first = ParamCount();
    bool hiddenDrawing = false;
    for (int s = first; s < m_nUsedSymbols; ++s) {
        CSymtabNode* n = GetNode(s);
        if (!n->m_bOutput) {
            if (n->m_bDraw) hiddenDrawing = true;
            continue;
        }
        CFormulaResultItem* item = NextResultItem();
        if (n->m_bDraw) {
            item->m_bDraw = 1;
            item->m_pData = nullptr;
            item->m_pDrawItem = n->m_nDrawIndex >= 0 && n->m_nDrawIndex < m_drawList.GetItemCount()
                                    ? m_drawList.GetDrawItem(n->m_nDrawIndex)
                                    : nullptr;
            continue;
        }
        item->m_bDraw = 0;
        item->m_pDrawItem = nullptr;
        if (!n->m_pSeries) n->m_pSeries = new CDataArray;
        if (n->m_nKind != kKindSeries) {
            n->m_pSeries->SetSize(m_nBarCount, -1);
            // A number becomes a level line: 3 gives 3 at each bar from 0 on. An unset number or a
            // string leaves the output without values.
            if (n->m_nKind == kKindNumber && n->m_fValue != kUnsetValue) {
                n->m_pSeries->CopyFrom(n->m_fValue, n->m_pSeries->m_nTag);
                n->m_pSeries->m_nBegin = m_nBarCount > 0 ? 0 : -1;
            }
        }
        // The item borrows the symbol's series, so the result is good only until the next Run
        // gives that series up.
        item->m_pData = n->m_pSeries;
    }
    if (m_nFormulaType == FORMULA_TRADE_SYSTEM) MarkTradeSignals();
    // Hidden drawings are added after the outputs and after MarkTradeSignals, which matches result
    // i with output line i; mixed in earlier, they would shift that numbering.
    if (hiddenDrawing) {
        for (int s = first; s < m_nUsedSymbols; ++s) {
            CSymtabNode* n = GetNode(s);
            if (n->m_bOutput || !n->m_bDraw) continue;
            CFormulaResultItem* item = NextResultItem();
            item->m_bDraw = 1;
            item->m_pData = nullptr;
            item->m_pDrawItem = n->m_nDrawIndex >= 0 && n->m_nDrawIndex < m_drawList.GetItemCount()
                                    ? m_drawList.GetDrawItem(n->m_nDrawIndex)
                                    : nullptr;
        }
    }
    FreeRunData();
}

void CFncRunner::FreeRunData() {
    m_mainIndex.reset();
    for (DataSet& d : m_data) {
        delete d.bars;
        // Resetting the entry clears the deleted pointer, so the repeated call from the destructor
        // does no harm.
        d = DataSet{};
    }
}

// Tags the four signal lines by name, then keeps only the first signal of a line until its partner
// signals. Entries 1, 1, 0, 1 with exits 0, 0, 1, 0 become 1, 0, 0, 1. The tags need a pass of
// their own, as a partner may stand later in the list.
void CFncRunner::MarkTradeSignals() {
    auto& lines = m_pFormula->m_vecOutput;
    int count = std::min<int>(m_nResultCount, static_cast<int>(lines.size()));
    for (int i = 0; i < count; ++i) {
        const std::wstring& name = lines[i]->m_strName;
        int kind = name == L"ENTERLONG" ? 2 : name == L"EXITLONG" ? 4 : name == L"ENTERSHORT" ? 8
                 : name == L"EXITSHORT" ? 16 : 0;
        if (kind) lines[i]->m_nOffset = m_pResults[i]->m_nOffset = static_cast<int8_t>(kind);
    }
    auto isSignal = [](float v) { return v > 0.00001f; };
    for (int i = 0; i < count; ++i) {
        int kind = lines[i]->m_nOffset;
        // A signal line with precision 0 keeps its tag but is not thinned out; the same goes for a
        // line whose partner is absent.
        if (!(kind == 2 || kind == 4 || kind == 8 || kind == 16) || lines[i]->m_nPrecision == 0) continue;
        int partner = kind == 2 ? 4 : kind == 4 ? 2 : kind == 8 ? 16 : 8;
        int j = 0;
        while (j < count && lines[j]->m_nOffset != partner) ++j;
        if (j >= count) continue;
        CDataArray* a = m_pResults[i]->m_pData;
        CDataArray* b = m_pResults[j]->m_pData;
        if (!a || a->m_nBegin < 0) continue;
        bool open = true;
        for (int k = a->m_nBegin; k < a->m_nSize; ++k) {
            if (isSignal(a->m_pData[k])) {
                if (open) open = false;
                else a->m_pData[k] = 0;
            }
            // Tested after the line's own signal, so a partner signal on the same bar frees the
            // next bar, not this one. The partner's series may already have been thinned if it
            // came earlier in the list.
            if (b && b->m_nBegin >= 0 && k >= b->m_nBegin && k < b->m_nSize && isSignal(b->m_pData[k])) open = true;
        }
    }
}

// Fills one series, or two for a trade system, in the symbols right after the parameters. The
// first follows first_time, the second second_time.
void CFncRunner::SelectionSigns() {
    // The results are the signs the indicator web service publishes for the
    // commodity: 1.0 at each bar whose time is a sign's time.
    int lines = m_nFormulaType == FORMULA_TRADE_SYSTEM ? 2 : 1;
    m_nResultCount = 0;
    CDataArray* series[2] = {nullptr, nullptr};
    for (int k = 0; k < lines; ++k) {
        CFormulaResultItem* item = NextResultItem();
        int s = ParamCount() + k;
        CSymtabNode* n = GetNode(s);
        if (!n->m_pSeries) n->m_pSeries = new CDataArray;
        n->m_pSeries->SetSizeUnfilled(m_nBarCount, 0);
        n->m_pSeries->CopyFrom(0.0f, 0);
        // Each bar is valid from the start, so a bar without a sign reads 0 instead of having no
        // value.
        n->m_pSeries->m_nBegin = m_nBarCount > 0 ? 0 : -1;
        item->m_bDraw = 0;
        item->m_pDrawItem = nullptr;
        item->m_pData = n->m_pSeries;
        series[k] = n->m_pSeries;
    }
    std::vector<st_special_sign> signs;
    signs.reserve(5000);
    if (m_pStock && m_pFormula)
        special_select_stock_data().fetch_signs(m_pStock->getStockId(), m_pFormula->m_nID, m_nFormulaType, signs);
    // The bar records are asked for only when there are signs, as a history held in columns would
    // have to build them.
    const tagSTKDATA* bars = signs.empty() ? nullptr : Bars();
    for (int i = 0; bars && i < m_nBarCount; ++i) {
        const auto t = static_cast<int64_t>(time_t_to_qvtime(bars[i].time));
        for (const st_special_sign& sign : signs) {
            // The times must be equal: a sign that falls between two bars marks neither of them,
            // and a repeated sign just sets 1 again.
            if (sign.first_time == t) series[0]->m_pData[i] = 1.0f;
            if (series[1] && sign.second_time == t) series[1]->m_pData[i] = 1.0f;
        }
    }
    FreeRunData();
}
