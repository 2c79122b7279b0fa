#pragma once
// The figures behind the back-test result chart: per-trade returns and days,
// the cumulative profit per day, the return histogram and the scales' tops,
// and the caption shown for the year or return band under the mouse. The
// chart window only draws them.

#include <cstdint>
#include <string>
#include <vector>

#include "quantcore/store/backtest/trade_records.h"

namespace evaldesk {

struct EvalChartData {
    int64_t start_time = 0;
    int64_t end_time = 0;
    float capital = 100.0f;
    int day_count = 0;
    std::vector<float> returns;     // one per closed trade, percent
    std::vector<int> days;          // day index of each closed trade
    std::vector<float> day_values;  // cumulative profit up to each day
    int band_half = 10;             // 1 % bins on each side of 0
    int largest_bin = 10;
    std::vector<int> bins;
    float max_return = 0.001f;
    float max_profit = 0.001f;
    float max_cum_rate = 0.001f;
    float max_cum_profit = 0.001f;
    int first_year = 0;
    int last_year = 0;
};

// Derives the chart's figures from up to `tradeCount` closed trades.
EvalChartData prepare_eval_chart(const std::vector<stTradeTestResultDetail>& trades, int tradeCount, int64_t start,
                                 int64_t end, float capital);

// The caption for mode 0 ("收益"), 1 ("分布") or 2 ("频谱") with the mouse at
// `slot` (a day index in modes 0 and 1, a 1 % band index in mode 2); a
// negative slot gives the hint. `colour` gets 0x00BBGGRR of the text.
std::wstring eval_chart_caption(const EvalChartData& data, int mode, int slot, uint32_t* colour = nullptr);

}  // namespace evaldesk
