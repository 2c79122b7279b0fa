#pragma once
// The formula engine's own bar records. tagSTKDATA is shared with the other
// deliverables through the exported interfaces and with external formula
// libraries, so its layout is fixed (40 bytes).

#include <cstdint>

struct tagSTKDATA {
    int64_t time = 0;  // start of the bar, calendar seconds
    float open = 0;
    float high = 0;
    float low = 0;
    float close = 0;
    float volume = 0;
    float amount = 0;     // the open interest for a future
    uint16_t advance = 0; // low half of the count word
    uint16_t decline = 0; // high half of the count word
    uint32_t count_word() const { return advance | (static_cast<uint32_t>(decline) << 16); }
};
static_assert(sizeof(tagSTKDATA) == 40);

// Order-book record of a bar (tick period); nothing fills these yet.
struct tagSTKDATAEx {
    float bid_price[3] = {};
    float bid_volume[3] = {};
    float ask_price[3] = {};
    float ask_volume[3] = {};
    int32_t active_buy = 0;
};

struct stRangeMaxPrice {
    float high10 = 0;
    int64_t time10 = 0;
    float high20 = 0;
    int64_t time20 = 0;
    float high30 = 0;
    int64_t time30 = 0;
    float high_all = 0;
    int64_t time_all = 0;
    float close10 = 0;
    int64_t close10_time = 0;
};
