#pragma once
// One conditional order: an order the module submits by itself once its
// price, opening or time condition is met.

#include <array>
#include <cstdint>
#include <string>

struct ConditionRec {
    std::int32_t id = 0;       // 1, 2, 3 ... in insertion order; not saved
    std::int32_t state = 1;    // 0 paused, 1 running, 2 triggered
    std::wstring t_code;       // display form, without "99"
    std::int32_t cnd_idx = 0;  // 0 price, 1 exchange opening, 2 time of day
    // price: "kind N comparison threshold" (kind 1 LAST, 2 BID, 3 OFFER;
    // comparison 0 ">=", 1 "<="); opening: empty; time: seconds since 1970.
    std::wstring idx_text;
    std::int32_t t_direction = 1;  // 1 buy, 2 sell
    std::int32_t t_type = 1;       // 1 open, 2 close, 3 close today's position
    // -1 the typed price; 0 the other side's best; 1 own side's best; 2 last;
    // 3 upper limit; 4 lower limit.
    std::int32_t price_mode = -1;
    double price = 0;
    std::int32_t volume = 0;
    std::int32_t valid_idx = 0;  // 0 this trading day, 1 until triggered or deleted
    std::int64_t tri_time = 0;   // created, then fired (seconds since 1970)
    std::int32_t hit_count = 0;  // consecutive qualifying updates; memory only
};

enum ConditionState : std::int32_t { kConditionPaused = 0, kConditionRunning = 1, kConditionTriggered = 2 };

// Names by price kind (index 0 empty) and by price mode.
inline constexpr std::array<const wchar_t*, 4> kPriceKindNames = {L"", L"最新价", L"买价", L"卖价"};
inline constexpr std::array<const wchar_t*, 5> kPriceModeNames = {L"对手价", L"挂单价", L"最新价", L"涨停价", L"跌停价"};
