#pragma once
// CFncRunner: runs the compiled code of one formula record over the bar
// history of one commodity. The code runs once, first item to last; every
// expression works on whole series. Results (output lines, drawing records,
// trade-signal marks) stay with the runner until its next run.
//
// One thread at a time; no lock of its own. The shared caches (CStkData) are
// read under their own locks. A reference to another formula runs a nested
// runner on the same thread, once per evaluation for the same formula,
// commodity, bars and parameters (reference_memo.h).

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "quantcore/data/stk.h"
#include "quantcore/data/stk_his_data.h"
#include "quantcore/language/data_array.h"
#include "quantcore/language/draw_item.h"
#include "quantcore/language/result_item.h"
#include "quantcore/language/runtime/calc_param.h"
#include "quantcore/language/runtime/deferred_recurrences.h"
#include "quantcore/language/symtab.h"

class CMovingCost;
namespace quantcore::runtime {
struct ReferenceMemo;
struct ReferenceRun;
}  // namespace quantcore::runtime

// The value that an unassigned variable holds; an output line made from it
// has no values.
inline constexpr float kUnsetValue = 1.1754944e-38f;

struct tagSTACKITEM {
    int32_t nKind = quantcore::kKindNumber;
    CDataArray* pData = nullptr;  // owned by the entry, kept when popped
    float fValue = 0;
    std::wstring strValue;
};

// Run error codes.
enum RunError : int {
    RUN_OK = 0,
    RUN_NO_COMMODITY = 39,
    RUN_NO_FORMULA = 101,   // also a self-reference or a reference cycle
    RUN_NOT_DAILY = 105,
    RUN_BAD_CODE = 108,
    RUN_NO_DATASET = 113,
    RUN_BAD_SUBSCRIPT = 114,
    RUN_STACK_FULL = 115,
};

class CFncRunner : public CParser {
public:
    static constexpr int kStackSize = 1024;

    CFncRunner();
    ~CFncRunner() override;

    void SetFormula(CFormula* formula);
    void SetParamValues(int count, const float* values);
    void SetStock(CStk* stock);
    void SetHisData(CStkHisData* history);
    // Runs the bound formula; returns the run error, 0 for success.
    int Run();

    // Code scans: 0 looks at later bars; 1 needs symbol names (script or library call).
    bool ScanCode(int scan) const;

    // ---- results, read by the executer after Run ----
    std::vector<std::unique_ptr<CFormulaResultItem>> m_pResults;
    int m_nResultCount = 0;
    CFncDrawArray m_drawList;
    int m_nDrawCount = 0;
    struct DataSet {
        CStkHisData* bars = nullptr;  // owned by the run (freed after it)
        int begin = -1;
    };
    std::array<DataSet, 9> m_data{};
    std::vector<std::pair<unsigned, int>> m_refCommodity;

    // ---- services of the built-ins ----
    int BarCount() const { return m_nBarCount; }
    // The history's bar records (built on this first ask when the history
    // was loaded as columns); null without bars.
    const tagSTKDATA* Bars() const;
    CStkHisData* History() const { return m_pHisData; }
    CStk* Stock() const { return m_pStock; }
    int Period() const { return m_calc.nPeriod; }
    CFormula* Formula() const { return m_pFormula; }
    tagCALCPARAM& Calc() {
        m_calc.pBars = Bars();
        return m_calc;
    }
    void SetError(int code) { if (!m_nError) m_nError = code; }
    int Error() const { return m_nError; }

    int Depth() const { return m_top; }
    // Argument i (0 = first in source order) of a call with argc arguments.
    tagSTACKITEM& Arg(int argc, int i) { return m_stack[m_top - argc + 1 + i]; }
    tagSTACKITEM& Top() { return m_stack[m_top]; }
    void Pop(int n);
    void PushNumber(float value);
    void PushString(const std::wstring& text);
    void PushSeries(CDataArray* series);
    // Turns a number entry into a series holding it at every bar from bar 0.
    void NumberToSeries(tagSTACKITEM& entry);
    // The result temporary, sized to the bar count (values kept, begin -1).
    CDataArray* Temp();
    // The result temporary as it stands (a callee may have filled it).
    CDataArray* TempAsIs() {
        ForceIfInvolved(m_pTemp.get());
        return m_pTemp.get();
    }
    // Deferred recurrences (deferred_recurrences.h). Defer replaces the
    // call's arguments by the series of argument 0 rewritten in place from
    // bar start; the caller has checked that argument 0 is a series with
    // values and the parameters give values. False when nothing was deferred
    // (every pending job has then been run).
    bool DeferRecurrence(int argc, quantcore::runtime::DeferredRecurrences::Kind kind, int start, int begin, float a, float b,
                         float d);
    // An element-wise job (DeferredRecurrences::kOpMax and its kind) over
    // argument 0, a series with a pending job, and the number: the call's
    // arguments are replaced by that series, rewritten in place when the
    // jobs run. False when nothing was deferred (the caller computes).
    bool DeferElementwise(int argc, int op, float number);
    void ForceRecurrences() {
        if (!m_deferred.empty()) m_deferred.run(m_nBarCount);
    }
    // Removes the call's arguments and pushes bar field `field` (0 open ..
    // 4 volume) of a run with bars; its values are copied from the history's
    // column only when something needs them in a series of its own.
    void PushPriceField(int argc, int field);
    // The values of a series argument to read, not write: the bar field
    // column itself when the argument is such a copy not yet made (which is
    // then never made), else the argument's series.
    const CDataArray* ReadOnlySeries(tagSTACKITEM& e);
    // Runs the pending jobs when a job writes the series of an argument.
    void ForceArguments(int argc) {
        for (int i = 0; i < argc && !m_deferred.empty(); ++i) ForceIfInvolved(Arg(argc, i).pData);
    }
    void ForceIfInvolved(const CDataArray* s) {
        if (m_deferred.empty() || !m_deferred.involves(s)) return;
        // A bar field's copy alone is made at once, leaving the chains pending.
        if (m_deferred.copyNow(const_cast<CDataArray*>(s), m_nBarCount) && !m_deferred.involves(s)) return;
        m_deferred.run(m_nBarCount);
    }
    // One of the five cached bar field series (0 open .. 4 volume), filled
    // on first use in a run.
    const CDataArray* PriceSeries(int field);
    // The run's main-index bars aligned to its bars, or null; made once a run.
    CStkHisData* MainIndexBars(int* begin);
    CMovingCost* ChipCost();
    CSymtabNode* Symbol(int index);  // a variable of the formula, or null
    int UsedSymbols() const { return m_nUsedSymbols; }
    std::wstring m_strF10;
    std::wstring m_strPeriodName;

    // ---- references (runner_calls.cpp) ----
    void RunReferencedFormula(int period, const std::wstring& stockCode, const std::wstring& formulaName,
                              const std::wstring& lineName, const std::wstring& paramText, int formulaKind,
                              int argCount, bool previousBar);
    void AddRefCommodity(unsigned id, int period);
    CStkHisData* GetAlignedBars(CStk* stock, int* begin);
    static void CopyBarField(float* out, const CStkHisData& bars, int field, int count);
    CStk* FindStockByCode(const std::wstring& code) const;
    // Puts V (other bars, other period) onto this run's bars.
    static void AlignPeriod(const CDataArray& values, const CStkHisData& other, const CStkHisData& own,
                            int runPeriod, bool previousBar, CDataArray& out);
    std::array<CDataArray, 8> m_extResult;

private:
    int Execute();
    void DoOperator(int op);
    // +, -, * and / over a series whose values are still pending join its
    // jobs instead of running them; false when the operands do not allow it.
    bool DeferOperator(int op, tagSTACKITEM& left, tagSTACKITEM& right);
    void ReadVariable(const tagCODE& item);
    void Assign(const tagCODE& item);
    void DeclareArray(const tagCODE& item);
    void FillArray(const tagCODE& item);
    void CallFunction(int id);
    void DoCall(const tagCODE& item);
    void DataSetField(const tagCODE& item);
    void CallExtension(const std::wstring& library, const std::wstring& function, int argCount, CDataArray* result);
    void CollectResults();
    void MarkTradeSignals();
    void SelectionSigns();
    void FreeRunData();
    bool HasVarIndex() const;
    std::wstring SymbolName(int symbol, bool output);
    CFormulaResultItem* NextResultItem();
    bool NeedSlot();
    static bool hasValuesOf(const CDataArray* s);
    // The evaluation's memo of referenced runs: the asking runner's for a
    // reference's runner, else this runner's own, made on first use.
    quantcore::runtime::ReferenceMemo& Memo();
    // Gives up this runner's own memo, at the start and end of its run.
    void DropOwnMemo();
    // Writes line `want` of a finished referenced run into the temporary.
    void TakeReferencedLine(const quantcore::runtime::ReferenceRun& run, const std::wstring& want, bool previousBar);

    int m_nFormulaType = 0;
    int m_nPC = 0;
    int m_nUsedSymbols = 0;
    int m_nBarCount = 1;
    CStk* m_pStock = nullptr;
    CStkHisData* m_pHisData = nullptr;
    tagCALCPARAM m_calc{};
    std::vector<tagSTACKITEM> m_stack;
    int m_top = 0;
    std::unique_ptr<CDataArray> m_pTemp;
    // A bar field series that reads the history's shared column in place.
    struct PriceView {
        CDataArray series;            // m_pData borrowed from column while it is set
        CStkHisData::Column column;
        ~PriceView() { release(); }
        void release();
    };
    std::array<PriceView, 5> m_price;
    std::unique_ptr<CStkHisData> m_mainIndex;
    int m_mainIndexBegin = -1;
    bool m_mainIndexMade = false;
    bool m_bNeedNames = false;
    int m_outputCounter = 0, m_varCounter = 0;
    std::unique_ptr<CMovingCost> m_chipCost;
    std::vector<std::pair<std::wstring, void*>> m_libraries;
    quantcore::runtime::DeferredRecurrences m_deferred;
    // Series of popped operands that pending jobs still write: they wait
    // here, their slots holding spares, until the jobs have run.
    std::vector<std::unique_ptr<CDataArray>> m_parked, m_spare;
    // Series moved from a stack slot into a variable this run, as (symbol,
    // slot). The next run swaps them back first, so a formula run again
    // writes the same buffers every time instead of rotating them between
    // slot and variable (more memory through the cache for the same work).
    std::vector<std::pair<int, int>> m_moved;
    std::unique_ptr<quantcore::runtime::ReferenceMemo> m_ownMemo;
    quantcore::runtime::ReferenceMemo* m_memo = nullptr;  // m_ownMemo's, or the asking runner's
};
