#pragma once
// The success-rate test's records. They cross the library boundary to the
// formula dialogs by their layout: field order and widths are fixed, and the
// sizes are checked below.

#include <cstdint>

#include "quantcore/data/stk_bar.h"

struct _stParam {
    bool whole_range = true;  // false: only the range's last bar is tested (selection)
    int32_t period = 1;       // bar period of an indicator's condition
    int32_t target_period = 20;
    float target_profit = 10;  // percent
    int32_t side = 0;          // 0 long, other short
    int32_t entry_price = 6;   // CStkHisData::GetTradePrice kinds 0..9
    int32_t settle_days = 1;
    int32_t spare_days = 365;  // carried
    int64_t begin_time = 0;    // calendar seconds
    int64_t end_time = 0;
};
static_assert(sizeof(_stParam) == 48);

struct tagEXPL_RESULT {
    uint32_t commodity_id = 0;
    int32_t signal_count = 0;
    int32_t success_count = 0;
    int32_t fail_count = 0;
    int32_t open_count = 0;
    float success_rate = 0;
    float best_gain = 0;
    float avg_gain = 0;
    float avg_end_gain = 0;
    int32_t double_count = 0;
    int32_t triple_count = 0;
    int32_t end_loss_count = 0;
    int64_t last_time = 0;
    float last_price = 0;
    float last_gain = 0;
    uint8_t reserved[16] = {};
};
static_assert(sizeof(tagEXPL_RESULT) == 80);

struct tagEXPL_ENTER_DETAIL {
    int64_t signal_time = 0;
    float signal_open = 0;
    int32_t success = 0;
    int64_t entry_time = 0;
    float entry_price = 0;
    float high = 0;
    float low = 0;
    float end_close = 0;
    float gain = 0;
    float end_gain = 0;
    int32_t complete = 0;
    int32_t line_kind = 0;  // trading system: 1 entry line, 2 exit line, 0 other
    stRangeMaxPrice range;
};
static_assert(sizeof(stRangeMaxPrice) == 80);
static_assert(sizeof(tagEXPL_ENTER_DETAIL) == 136);
