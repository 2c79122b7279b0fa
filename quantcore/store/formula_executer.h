#pragma once
// CFormulaExecuter runs one formula, or every condition of a combined
// selection condition, over the bars of one commodity and hands the output
// lines of each successful run to a virtual result hook. The back-test
// engine, the success-rate test and the chart's indicator data derive from it.
//
// One thread at a time: an executer, its interpreter and the flag arrays it is
// given are used from one thread. The stock cache and the formula tree it
// reads have their own locks. The output lines handed to a hook belong to the
// interpreter and stay valid until its next run.

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "feedgate/api/chart_records.h"
#include "feedgate/api/enums.h"
#include "quantcore/language/result_item.h"
#include "quantcore/store/select_condition.h"

class CDataArray;
class CFncRunner;
class CFormula;

class CFormulaExecuter {
public:
    // The executer's runs find referenced formulas in the process-wide tree.
    CFormulaExecuter();
    virtual ~CFormulaExecuter();
    CFormulaExecuter(const CFormulaExecuter&) = delete;
    CFormulaExecuter& operator=(const CFormulaExecuter&) = delete;

    // Result hook of a combined-condition run; the result is not used.
    virtual bool cal_excute_result(int id, const select_stock_combine_condition& combine,
                                   const select_stock_condition_group& group, int groupIndex,
                                   const select_stock_condition& condition, int conditionIndex,
                                   CFormula* formula, const std::vector<CFormulaResultItem*>& lines) = 0;
    // Result hook of a single-formula run; the result is not used.
    virtual bool cal_excute_result(int id, CFormula* formula,
                                   const std::vector<CFormulaResultItem*>& lines) = 0;

    // Runs formula over the cached daily bars of commodity id. -1 when the
    // commodity, its bars or the formula is missing; else the run's code.
    int execute_formula(int id, CFormula* formula);
    // Runs formula over bars (stored in the cache first), with up to nine
    // extra data sets (DATA2..DATA10, in key order). -1 for more than nine.
    int execute_formula(int id, CFormula* formula, const stKchartFetchData& bars,
                        const std::map<unsigned, stKchartFetchData*>& extra, eTimePeriod_T period,
                        eDividedInfo_T mode);
    // Runs every condition's formula with the condition's parameters over the
    // cached bars of its period. -1 for a missing commodity, no group, or no run.
    int execute_formula(int id, const select_stock_combine_condition& combine);

    void clear_refered_stocks();
    // (commodity id, period) pairs the runs since the last clearing referred to.
    std::vector<std::pair<unsigned, int>>& get_refCommodity();

protected:
    virtual void start_execute() {}
    // Asked after each condition of a combined run (group groupIndex):
    // true when the remaining conditions cannot change what the run is for,
    // which ends the run there.
    virtual bool combined_run_settled(const select_stock_combine_condition& combine, int groupIndex) const {
        (void)combine;
        (void)groupIndex;
        return false;
    }
    CFncRunner* runner() const { return m_pRunner.get(); }

private:
    // Copies the compiled lines' attributes onto the run's items and lists them.
    std::vector<CFormulaResultItem*> results(const CFormula& formula) const;
    std::unique_ptr<CFncRunner> m_pRunner;
};

// Sets flags[i] (1 or 0) where the condition holds on the subject series x
// over [first, last]; with a look-back window (preEnd >= 1) only sets flags
// to 1 where the condition held within [i - preEnd, i - preBegin].
void CalcByConditionType(const st_conditon_param& condition, int* flags, CDataArray* x, int first, int last,
                         const std::vector<CFormulaResultItem*>& lines, int preBegin, int preEnd);

// Sets flags[i] = 1 where series[i] > 0.00001 for i in [max(first, begin), last].
void GetTmpData(int* flags, CDataArray* series, int first, int last);
