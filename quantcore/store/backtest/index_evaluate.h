#pragma once
// CIndexEvaluate back-tests one formula (a trading system, a condition
// formula, or an indicator with a selection condition) on the daily bars of
// one stock at a time: it turns the output lines into per-bar signal words,
// walks the bars of the test window with a simulated cash account, opens and
// closes long and short positions by signals and exit rules, and books every
// trade. The results stay readable until the next run.
//
// One thread at a time: the back-test dialog makes an engine on its worker
// thread and runs every stock there. The engine reads the shared bar cache
// through its accessors and takes no lock of its own. Not copyable: the
// runner and the signal words have one owner.

#include <cstdint>
#include <string>
#include <vector>

#include "quantcore/data/stk_bar.h"
#include "quantcore/store/backtest/now_source.h"
#include "quantcore/store/backtest/trade_records.h"
#include "quantcore/store/formula_executer.h"

class CStkHisData;

class CIndexEvaluate : public CFormulaExecuter {
public:
    // Room for this many bars of one stock; a stock with more fails its run.
    static constexpr int kMaxBars = 39600;

    CIndexEvaluate();
    ~CIndexEvaluate() override;
    CIndexEvaluate(const CIndexEvaluate&) = delete;
    CIndexEvaluate& operator=(const CIndexEvaluate&) = delete;

    void set_EvaluateOption(const _stEvaluate_Option& option) { m_option = option; }
    const stTradeTestResult& get_EvaluateResult() const { return m_result; }
    const std::vector<stTradeTestResultDetail>& get_TradeDetail() const { return m_trades; }
    const std::vector<stTradeTestSignalDetail>& get_TradeSignalDetail() const { return m_signals; }
    // The end of the test window; the wall clock unless set.
    void set_now_source(quantcore::NowSource now) { m_now = std::move(now); }

    // The condition's marks are taken on the condition's period; marks of a
    // non-daily period go to the daily bar of the same day (or the next
    // trading day), since the walk is always over the daily bars.
    bool cal_excute_result(int id, const select_stock_combine_condition& combine,
                           const select_stock_condition_group& group, int groupIndex,
                           const select_stock_condition& condition, int conditionIndex, CFormula* formula,
                           const std::vector<CFormulaResultItem*>& lines) override;
    bool cal_excute_result(int id, CFormula* formula, const std::vector<CFormulaResultItem*>& lines) override;

protected:
    void create_Trade(int id, int* words, int first, int last, bool tradeSystem);
    bool add_TradeItem(int id, int64_t time, int kind, float price, int quantity);
    void add_TradeSignalItem(int id, int64_t time, int kind, float price, float high);
    bool do_ConstantSignal(int bar, bool longSide, bool tradeSystem, bool& addOn);
    bool stop_Position(int id, int previous, int current, const std::vector<tagSTKDATA>& bars);
    bool break_Position(int id, const tagSTKDATA* lastBar, int longQuantity, int shortQuantity);
    bool get_tradePriceByStopType(const _stStopSet& rule, bool longSide, const tagSTKDATA* bar, int index,
                                  float& touch, int& kind);
    bool is_Trailing(const _stStopSet& rule, float& peak, int& sincePeak, bool longSide, const tagSTKDATA* bar,
                     int& kind);
    bool is_Inactivity(const _stStopSet& rule, float& best, bool longSide, const tagSTKDATA* bar, int index,
                       float& touch, int& kind);
    int get_periodTarget() const;
    float get_profitTarget() const;
    // Success figures of one entry signal at bar.
    void calc_MultTimesProfit(int id, int bar, bool longSide, float price, const std::vector<tagSTKDATA>& bars,
                              int period);
    void calc_Average_Result();
    // Cash of the simulated account after the last run.
    double cash() const { return m_cash; }

private:
    struct Side {
        float quantity = 0;
        float avg_cost = 0;   // per share, fees included
        float avg_price = 0;  // per share, without fees
        int last_entry_bar = -1;
        float last_entry_price = 0;
        int first_signal_bar = -1;
        double last_money = 0;  // sizing: the last money amount
        double last_size = 0;   // sizing: the last size (money or shares)
    };
    struct Condition {
        const st_conditon_param* param = nullptr;
        int pre_begin = 0;
        int pre_end = 0;
        int period = 1;  // of the bars the formula ran over
    };

    bool run(int id, CFormula* formula, const std::vector<CFormulaResultItem*>& lines, const Condition& condition);
    // Writes the signal words of [first, last]; false when the formula gives none.
    bool mark_signals(int id, CFormula* formula, const std::vector<CFormulaResultItem*>& lines,
                      const Condition& condition, int first, int last);
    // Marks of one source with its own bar indexes, into flags over [first, last].
    bool mark_source(CFormula* formula, const std::vector<CFormulaResultItem*>& lines, const Condition& condition,
                     int* flags, int first, int last);
    void reset_run();
    void bar_statistics(int bar);
    void exit_statistics(bool shortSide, double profit, int barsHeld);
    int entry_size(Side& side, bool addOn, float price);
    Side& side(bool longSide) { return longSide ? m_long : m_short; }

    _stEvaluate_Option m_option;
    stTradeTestResult m_result;
    std::vector<stTradeTestResultDetail> m_trades;
    std::vector<stTradeTestSignalDetail> m_signals;
    std::vector<int> m_words;
    std::vector<int> m_scratch;
    quantcore::NowSource m_now;
    int m_formulaNo = 0;
    std::string m_code;

    // Run state.
    const CStkHisData* m_bars = nullptr;
    Side m_long;
    Side m_short;
    double m_cash = 0;
    bool m_exitBooked = false;
    int m_tradeBar = 0;
    int m_last = 0;
    int64_t m_lastTradeTime = 0;
    int m_winStreak = 0;
    int m_lossStreak = 0;
    int m_flatRuns = 1;
    int m_flatRun = 0;
};
