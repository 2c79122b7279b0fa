#pragma once
// The success-rate test and the back-test over many stocks, streamed like the
// market-wide selection: each worker loads one stock's history, runs its own
// engine over it and releases it before taking the next, so at most one
// history per worker is held whatever the market's size. The results come
// back in candidate order and are those of one engine running the stocks in
// turn, whatever the number of workers.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "quantcore/store/backtest/market_selection.h"
#include "quantcore/store/backtest/now_source.h"
#include "quantcore/store/backtest/success_records.h"
#include "quantcore/store/backtest/trade_records.h"

class CFormula;
class CIndexEvaluate;

namespace quantcore {

// One stock's success-rate result; `tested` false when the engine gave none.
struct StockSuccess {
    bool tested = false;
    tagEXPL_RESULT record;
    std::vector<tagEXPL_ENTER_DETAIL> details;
};

struct StreamedSuccess {
    std::vector<StockSuccess> stocks;  // one per candidate, in candidate order
    size_t judged = 0;
    bool ended = false;  // the stop ended the run before every candidate was tested
};

// Tests one stock with the condition: its bars go into the bar cache as its
// daily forward-adjusted history for the run and are released after it.
StockSuccess test_success_streamed(CSuccessRateTest& test, unsigned id, const stKchartFetchData& bars,
                                   const select_stock_combine_condition& condition);
// The same over the bars themselves, not a copy (not null).
StockSuccess test_success_streamed(CSuccessRateTest& test, unsigned id, std::shared_ptr<const stKchartFetchData> bars,
                                   const select_stock_combine_condition& condition);

// The success-rate test with `param` over every candidate, each worker
// testing `lanes` stocks in lanes, each lane with its own engine. Progress
// tells `selected` for a stock with a result.
StreamedSuccess test_success_market(const std::vector<uint32_t>& candidates,
                                    const select_stock_combine_condition& condition, const _stParam& param,
                                    const MarketBars& bars, int workers, const CandidateStop& stop = {},
                                    const CandidateProgress& progress = {}, int lanes = kSelectionLanes);

// One stock's back-test result; `tested` false when the engine gave none.
struct StockEvaluation {
    bool tested = false;
    stTradeTestResult result;
    std::vector<stTradeTestResultDetail> trades;
};

struct StreamedEvaluation {
    std::vector<StockEvaluation> stocks;  // one per candidate, in candidate order
    size_t judged = 0;
    bool ended = false;
};

// What one back-test runs: a trading system or condition formula, or (for an
// indicator, or without a formula) the combined condition.
struct EvaluationSource {
    std::shared_ptr<const CFormula> formula;
    select_stock_combine_condition condition;
};

// Back-tests one stock; the formula is the caller's own (the engine runs it
// through a mutable pointer). Loads and releases like test_success_streamed.
StockEvaluation evaluate_streamed(CIndexEvaluate& engine, unsigned id, const stKchartFetchData& bars,
                                  CFormula* formula, const select_stock_combine_condition& condition);
// The same over the bars themselves, not a copy (not null).
StockEvaluation evaluate_streamed(CIndexEvaluate& engine, unsigned id, std::shared_ptr<const stKchartFetchData> bars,
                                  CFormula* formula, const select_stock_combine_condition& condition);

// The back-test with `option` over every candidate, each worker running
// `lanes` stocks in lanes; every lane runs its own engine with its own clone
// of the formula. An empty `now` is the wall clock.
StreamedEvaluation evaluate_market(const std::vector<uint32_t>& candidates, const EvaluationSource& source,
                                   const _stEvaluate_Option& option, const MarketBars& bars, int workers,
                                   const NowSource& now = {}, const CandidateStop& stop = {},
                                   const CandidateProgress& progress = {}, int lanes = kSelectionLanes);

}  // namespace quantcore
