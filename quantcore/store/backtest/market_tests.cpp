/*
 * Runs the success-rate test or the back-test on one stock, or spreads a candidate list over
 * workers and lanes. The market functions size one result slot per candidate, then give
 * run_streamed a maker that builds an engine for each task. A task fetches its candidate's bars
 * and passes them to the one-stock function, which runs the engine while the history is loaded and
 * copies the results out. Tasks share the result vector but write different slots, so results stay
 * in candidate order however the runs end.
 */
#include "quantcore/store/backtest/market_tests.h"

#include "quantcore/store/backtest/index_evaluate.h"
#include "quantcore/store/backtest/success_rate_test.h"
#include "quantcore/store/formula.h"

namespace quantcore {

StockSuccess test_success_streamed(CSuccessRateTest& test, unsigned id, const stKchartFetchData& bars,
                                   const select_stock_combine_condition& condition) {
    // The history holds its records through a shared pointer, so bars known only by reference are
    // copied into one first.
    return test_success_streamed(test, id, std::make_shared<const stKchartFetchData>(bars), condition);
}

StockSuccess test_success_streamed(CSuccessRateTest& test, unsigned id, std::shared_ptr<const stKchartFetchData> bars,
                                   const select_stock_combine_condition& condition) {
    StockSuccess out;
    with_streamed_history(id, std::move(bars), [&] {
        // A nonzero code leaves `out` as built, with `tested` false; null bars end the same way,
        // as the callback is then never called.
        if (test.execute_formula(static_cast<int>(id), condition) != 0) return;
        out.tested = true;
        // Copied out now because the next stock runs on the same engine.
        out.record = test.get_test_reslult();
        out.details = test.get_enter_detail_set();
    });
    return out;
}

StreamedSuccess test_success_market(const std::vector<uint32_t>& candidates,
                                    const select_stock_combine_condition& condition, const _stParam& param,
                                    const MarketBars& bars, int workers, const CandidateStop& stop,
                                    const CandidateProgress& progress, int lanes) {
    StreamedSuccess out;
    // Sized before the workers start and not resized while they run: tasks write their own
    // elements without a lock.
    out.stocks.resize(candidates.size());
    // Made once per lane: a lane's engine and its formula clone are its own,
    // as the runs of one thread interleave.
    auto makeTask = [&]() -> StreamedTask {
        // Shared because a std::function must be copyable; copies of the task keep using this one
        // engine.
        auto test = std::make_shared<CSuccessRateTest>();
        test->set_param(param);
        return [test, &candidates, &condition, &bars, &out](size_t index) {
            const uint32_t id = candidates[index];
            std::shared_ptr<const stKchartFetchData> data = bars(id);
            // A stock without bars still counts as judged; its slot keeps `tested` false.
            if (!data || data->items.empty()) return false;
            out.stocks[index] = test_success_streamed(*test, id, std::move(data), condition);
            return out.stocks[index].tested;
        };
    };
    out.judged = run_streamed(candidates.size(), workers, makeTask, stop, progress, lanes);
    // With 5 candidates and a stop after 3, judged is 3 and ended is true; slots 3 and 4 keep
    // their defaults.
    out.ended = out.judged < candidates.size();
    return out;
}

StockEvaluation evaluate_streamed(CIndexEvaluate& engine, unsigned id, const stKchartFetchData& bars,
                                  CFormula* formula, const select_stock_combine_condition& condition) {
    return evaluate_streamed(engine, id, std::make_shared<const stKchartFetchData>(bars), formula, condition);
}

StockEvaluation evaluate_streamed(CIndexEvaluate& engine, unsigned id, std::shared_ptr<const stKchartFetchData> bars,
                                  CFormula* formula, const select_stock_combine_condition& condition) {
    StockEvaluation out;
    with_streamed_history(id, std::move(bars), [&] {
        // An indicator, or no formula at all, runs through the combined condition; any other
        // formula type runs directly, and the condition is ignored.
        const int code = formula && formula->type() != FORMULA_INDICATOR
                             ? engine.execute_formula(static_cast<int>(id), formula)
                             : engine.execute_formula(static_cast<int>(id), condition);
        if (code != 0) return;
        out.tested = true;
        out.result = engine.get_EvaluateResult();
        out.trades = engine.get_TradeDetail();
    });
    return out;
}

StreamedEvaluation evaluate_market(const std::vector<uint32_t>& candidates, const EvaluationSource& source,
                                   const _stEvaluate_Option& option, const MarketBars& bars, int workers,
                                   const NowSource& now, const CandidateStop& stop,
                                   const CandidateProgress& progress, int lanes) {
    StreamedEvaluation out;
    out.stocks.resize(candidates.size());
    auto makeTask = [&]() -> StreamedTask {
        auto engine = std::make_shared<CIndexEvaluate>();
        engine->set_EvaluateOption(option);
        if (now) engine->set_now_source(now);
        // The source formula is const and shared by the tasks, while the engine needs a mutable
        // one.
        std::shared_ptr<CFormula> formula(source.formula ? source.formula->clone() : nullptr);
        return [engine, formula, &candidates, &source, &bars, &out](size_t index) {
            const uint32_t id = candidates[index];
            std::shared_ptr<const stKchartFetchData> data = bars(id);
            if (!data || data->items.empty()) return false;
            out.stocks[index] = evaluate_streamed(*engine, id, std::move(data), formula.get(), source.condition);
            return out.stocks[index].tested;
        };
    };
    out.judged = run_streamed(candidates.size(), workers, makeTask, stop, progress, lanes);
    out.ended = out.judged < candidates.size();
    return out;
}

}  // namespace quantcore
