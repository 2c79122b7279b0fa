#pragma once
// The back-test engine's records. stTradeTestResultDetail,
// stTradeTestSignalDetail, _stStopSet and stTradeTestResult cross the library
// boundary to the formula dialogs by their layout: field order and widths are
// fixed, and the sizes are checked below.

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

// Trade kinds: 0..7 belong to the long side, kind + 8 is the same for the short side.
enum eTradeKind : int32_t {
    TRADE_ENTER = 0,         // entry (open or add)
    TRADE_EXIT_SIGNAL = 1,   // exit signal of a trading system
    TRADE_FORCED_CLOSE = 2,  // end of the window
    TRADE_STOP_PERIOD = 3,   // exit rule: target period
    TRADE_STOP_LOSS = 4,     // exit rule: maximum loss
    TRADE_STOP_PROFIT = 5,   // exit rule: target profit
    TRADE_STOP_TRAILING = 6, // exit rule: pull-back from the peak
    TRADE_STOP_SIDEWAYS = 7, // exit rule: sideways market
    TRADE_SHORT = 8,         // added to a long kind for the short side
};
inline constexpr int kTradeKindCount = 16;

// The dialogs' label of a trade kind 0..15; "" for any other.
const wchar_t* trade_kind_label(int kind);

// Signal word flags of one bar.
enum eTradeSignalFlag : int32_t {
    SIGNAL_ENTER_LONG = 2,
    SIGNAL_EXIT_LONG = 4,
    SIGNAL_ENTER_SHORT = 8,
    SIGNAL_EXIT_SHORT = 16,
};

// Exit rule types of _stStopSet::type.
enum eStopType : int32_t {
    STOP_TARGET_PERIOD = 0,
    STOP_TARGET_PROFIT = 1,
    STOP_MAX_LOSS = 2,
    STOP_TRAILING = 3,
    STOP_SIDEWAYS = 4,
};

struct _stStopSet {
    int32_t type = STOP_TARGET_PERIOD;  // other values never fire
    int32_t periods = 0;                // bar count of types 0, 3 and 4
    float value = 0;                    // fraction of the reference price, types 1..4
    float ratio = 1.0f;                 // carried; every exit closes the whole side
};
static_assert(sizeof(_stStopSet) == 16);

struct _stEvaluate_Option {
    int32_t tag = 1;
    int64_t spare1 = 0;
    int64_t spare2 = 0;
    int32_t test_days = 365;
    double capital = 1000000.0;
    float buy_fee_rate = 0.005f;
    float sell_fee_rate = 0.005f;
    bool one_way = true;
    bool long_side = true;
    int32_t fee_mode = 0;    // 0 by amount, 1 no fee
    int32_t stop_basis = 1;  // 0 the close, 1 the high and low
    int32_t stop_fill = 0;   // 0 close of the bar, 1 touch price, 2 next open
    int32_t buy_mode = 0;    // 0 all cash, 1 percent of cash, 2 money, 3 shares
    float buy_amount = 30;
    int32_t repeat_mode = 0;  // 0 ignore, 1 same size, 2 smaller, 3 larger
    float repeat_step = 50;
    int32_t repeat_window = -1;
    int32_t enter_long_price = 6;  // CStkHisData::GetTradePrice kinds 0..9
    int32_t exit_long_price = 6;
    int32_t enter_short_price = 6;
    int32_t exit_short_price = 6;
    std::vector<_stStopSet> stops{{STOP_TARGET_PERIOD, 20, 0.0f, 1.0f}, {STOP_TARGET_PROFIT, 0, 0.1f, 1.0f}};
};

struct stTradeTestResultDetail {
    int32_t formula_no = 0;
    uint32_t commodity_id = 0;
    char code[32] = {};
    int64_t time = 0;
    int32_t kind = 0;
    float price = 0;
    int32_t quantity = 0;  // positive for entries, negative for exits
    float profit = 0;      // after all fees; 0 for entries
};
static_assert(sizeof(stTradeTestResultDetail) == 64);

struct stTradeTestSignalDetail {
    int32_t formula_no = 0;
    uint32_t commodity_id = 0;
    char code[32] = {};
    int64_t time = 0;
    int32_t kind = 0;
    float price = 0;
    float high = 0;
};
static_assert(sizeof(stTradeTestSignalDetail) == 64);

struct stTradeTestResult {
    int32_t formula_no = 0;
    uint32_t commodity_id = 0;
    char code[32] = {};
    int64_t begin_time = 0;
    int64_t end_time = 0;
    double capital = 0;
    double invested = 0;
    double turnover = 0;
    double fees = 0;
    int32_t trades = 0;
    int32_t wins = 0;
    int32_t losses = 0;
    int32_t long_trades = 0;
    int32_t long_wins = 0;
    int32_t short_trades = 0;
    int32_t short_wins = 0;
    int32_t max_win_streak = 0;
    int32_t max_loss_streak = 0;
    double max_profit = 0;
    double max_loss = 0;
    double long_profit = 0;
    double long_loss = 0;
    double short_profit = 0;
    double short_loss = 0;
    double gross_profit = 0;
    double net_profit = 0;
    double gross_loss = 0;
    double max_float_profit = 0;
    double max_float_loss = 0;
    float hold_return = 0;
    int32_t test_periods = 0;
    float avg_position = 0;
    float max_position = 0;
    double avg_holding = 0;
    double max_holding = 0;
    int32_t idle_periods = 0;
    int32_t max_idle = 0;
    float avg_idle = 0;
    int32_t target_hits = 0;
    int32_t signals = 0;
    int32_t win5 = 0;
    int32_t win10 = 0;
    int32_t win20 = 0;
    int32_t win_target = 0;
    int32_t win_bars = 0;
    int32_t loss_bars = 0;
};

static_assert(std::is_trivially_copyable_v<stTradeTestResult>);

// Copies a narrow code, cut to 31 characters and zero-terminated.
void copy_trade_code(char (&target)[32], const std::string& code);
