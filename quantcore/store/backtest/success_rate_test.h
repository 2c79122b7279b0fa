#pragma once
// CSuccessRateTest judges the buy signals of a formula or of a combined
// selection condition: for every signal bar of a test range it buys at the
// chosen price, waits for the settlement delay and checks whether the highest
// price within the target period rose by the target profit (a success), fell
// short (a failure) or cannot be judged yet (unfinished). In selection mode it
// answers whether a stock had a signal in the range.
//
// One object serves one worker thread; no lock of its own. Not copyable: the
// runner and the signal words have one owner.

#include <map>
#include <vector>

#include "quantcore/store/backtest/success_records.h"
#include "quantcore/store/formula_executer.h"

class CStkHisData;

class CSuccessRateTest : public CFormulaExecuter {
public:
    static constexpr int kMaxBars = 39600;

    CSuccessRateTest();
    ~CSuccessRateTest() override;
    CSuccessRateTest(const CSuccessRateTest&) = delete;
    CSuccessRateTest& operator=(const CSuccessRateTest&) = delete;

    void set_param(const _stParam& param);
    void set_param(const std::vector<_stParam>& params);
    void set_is_select_stock(bool on) { m_select = on; }
    // In selection mode, ends a combined run as soon as the stock can no
    // longer be selected (an "and" group left without signals that no later
    // group can bring back); the records of such a run are then partial.
    void set_stop_when_unselected(bool on) { m_stopWhenUnselected = on; }
    // The first set's stock had at least one judged signal. Needs a set.
    bool is_selected() const;
    const tagEXPL_RESULT& get_test_reslult() const { return m_results.front(); }
    const std::vector<tagEXPL_RESULT>& get_test_reslults() const { return m_results; }
    const std::vector<tagEXPL_ENTER_DETAIL>& get_enter_detail_set() const { return m_details.front(); }
    const std::vector<std::vector<tagEXPL_ENTER_DETAIL>>& get_enter_detail_sets() const { return m_details; }

    // The calls of one stock build one result together. A bar that a later
    // condition judges again replaces its earlier record, so the list holds
    // one record per bar.
    bool cal_excute_result(int id, const select_stock_combine_condition& combine,
                           const select_stock_condition_group& group, int groupIndex,
                           const select_stock_condition& condition, int conditionIndex, CFormula* formula,
                           const std::vector<CFormulaResultItem*>& lines) override;
    bool cal_excute_result(int id, CFormula* formula, const std::vector<CFormulaResultItem*>& lines) override;

protected:
    void start_execute() override;
    bool combined_run_settled(const select_stock_combine_condition& combine, int groupIndex) const override;

private:
    struct Judged {
        tagEXPL_ENTER_DETAIL detail;
        bool complete = false;
        bool unfinished = false;  // without a record (outside selection mode)
    };
    // No bar of [first, last] marked.
    void clear_marks(int first, int last);
    // Marks the signal bars of [first, last] by the formula's kind into the
    // words and, for trading systems, the line value of each bar. tradeLine:
    // -1 every line with its value; 0 every line without values; k only line k - 1.
    void mark(CFormula* formula, const std::vector<CFormulaResultItem*>& lines, const st_conditon_param& condition,
              int preBegin, int preEnd, int tradeLine, int first, int last, std::map<int, int>& lineKinds);
    Judged judge(const CStkHisData& bars, const _stParam& param, int bar, int limit, bool combined);

    std::vector<_stParam> m_params;
    std::vector<tagEXPL_RESULT> m_results;
    std::vector<std::vector<tagEXPL_ENTER_DETAIL>> m_details;
    std::vector<int> m_words;
    int m_id = 0;
    bool m_select = false;
    bool m_stopWhenUnselected = false;
};

// Sets words[i] = 1 and inserts (i, value) into kinds (unless i is in it) for
// every bar i of [max(first, series' first valid index), last] whose value is
// above 0.00001. Nothing when the series or the words are missing.
void GetTmpData(int* words, int value, std::map<int, int>& kinds, CDataArray* series, int first, int last);
