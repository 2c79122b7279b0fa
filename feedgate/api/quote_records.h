#pragma once
// Real-time quotes of the data API.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

#include "feedgate/api/api_constants.h"
#include "feedgate/api/commodity_records.h"
#include "feedgate/api/enums.h"

#pragma pack(push, 4)
// The real-time quote of one commodity, as the quote service sends it.
// Fixed layout, 240 bytes. Depth arrays are in level order, best first.
struct stQuote_T {
  uint32_t cid = 0;
  uint64_t time = 0;
  int32_t last = kNoPrice;
  int64_t amount = 0;
  int64_t volume = 0;
  // For an index: low 16 bits rising, high 16 bits falling constituents.
  int32_t open_interest = 0;
  int32_t last_close = kNoPrice;  // reference of every up/down comparison
  int32_t open = kNoPrice;
  int32_t high = kNoPrice;
  int32_t low = kNoPrice;
  int32_t buy_price[5] = {kNoPrice, kNoPrice, kNoPrice, kNoPrice, kNoPrice};
  int32_t sell_price[5] = {kNoPrice, kNoPrice, kNoPrice, kNoPrice, kNoPrice};
  int64_t buy_volume[5] = {};
  int64_t sell_volume[5] = {};
  int64_t in_volume = 0;
  int64_t out_volume = 0;
  // One 64-bit word: bits 0-61 the volume of the latest trade, bits 62-63
  // its side (2 buy at the ask, 1 sell at the bid, 0 not known).
  uint64_t last_volume : 62 = 0;
  uint64_t last_inout : 2 = 0;
  int32_t aux_price1 = 0;  // column 121
  int32_t aux_price2 = 0;  // column 122
  // Previous settlement; reference price for types 10, 14 and 22.
  int32_t pre_settle = 0;
  int32_t pre_open_interest = 0;
  int32_t settle = kNoPrice;
  int32_t open_volume = 0;
  int32_t close_volume = 0;
  int32_t deal_count = 0;
  int32_t income_rate = 0;
  int32_t increase_speed = 0;
  int32_t rank = 0;  // position in a server-sorted page (column 119)
};

// One entry of a full sort of a block. Fixed layout, 20 bytes.
struct stFullSort_T {
  uint32_t cid = 0;
  int32_t last_close = 0;
  int32_t last = 0;
  int64_t sort_data = 0;  // the value of the sorted column
};
#pragma pack(pop)

static_assert(sizeof(stQuote_T) == 240);
static_assert(offsetof(stQuote_T, time) == 4);
static_assert(offsetof(stQuote_T, last) == 12);
static_assert(offsetof(stQuote_T, amount) == 16);
static_assert(offsetof(stQuote_T, volume) == 24);
static_assert(offsetof(stQuote_T, open_interest) == 32);
static_assert(offsetof(stQuote_T, last_close) == 36);
static_assert(offsetof(stQuote_T, open) == 40);
static_assert(offsetof(stQuote_T, high) == 44);
static_assert(offsetof(stQuote_T, low) == 48);
static_assert(offsetof(stQuote_T, buy_price) == 52);
static_assert(offsetof(stQuote_T, sell_price) == 72);
static_assert(offsetof(stQuote_T, buy_volume) == 92);
static_assert(offsetof(stQuote_T, sell_volume) == 132);
static_assert(offsetof(stQuote_T, in_volume) == 172);
static_assert(offsetof(stQuote_T, out_volume) == 180);
static_assert(offsetof(stQuote_T, aux_price1) == 196);
static_assert(offsetof(stQuote_T, aux_price2) == 200);
static_assert(offsetof(stQuote_T, pre_settle) == 204);
static_assert(offsetof(stQuote_T, pre_open_interest) == 208);
static_assert(offsetof(stQuote_T, settle) == 212);
static_assert(offsetof(stQuote_T, open_volume) == 216);
static_assert(offsetof(stQuote_T, close_volume) == 220);
static_assert(offsetof(stQuote_T, deal_count) == 224);
static_assert(offsetof(stQuote_T, income_rate) == 228);
static_assert(offsetof(stQuote_T, increase_speed) == 232);
static_assert(offsetof(stQuote_T, rank) == 236);
static_assert(std::is_trivially_copyable_v<stQuote_T>);

static_assert(sizeof(stFullSort_T) == 20);
static_assert(offsetof(stFullSort_T, last_close) == 4);
static_assert(offsetof(stFullSort_T, last) == 8);
static_assert(offsetof(stFullSort_T, sort_data) == 12);

// Change flag of one column: bit 0 changed in the last merge; bits 2-3 the
// direction against the previous close (0 equal or none, 1 below, 2 above).
inline constexpr uint8_t kChangeFlagChanged = 0x01;
inline constexpr int kChangeFlagDirectionShift = 2;
inline constexpr uint8_t kChangeFlagDirectionMask = 0x0C;

// The quote of one commodity as the quote manager keeps it, with the values
// the quote merge derives from it.
struct stQuoteExt {
  stQuote_T quote;
  uint8_t change_flags[kQuoteChangeFlagCount] = {};  // one per eTitleID_T 0..127
  int32_t change = 0;         // last - reference price
  int32_t change_rate = 0;    // x 10000
  int32_t amplitude = 0;      // x 10000
  int32_t average_price = 0;  // INT_MAX for types 3, 4, 5 and 11
  int32_t entrust_ratio = 0;  // x 10000
  int64_t entrust_difference = 0;
  uint64_t amount_delta = 0;
  int32_t deal_count_delta = 0;
  uint64_t projected_volume = 0;
  std::shared_ptr<stCommodity> commodity;
  std::shared_ptr<stExchangeInfo> exchange;
  int32_t limit_up = kNoPrice;
  int32_t limit_down = kNoPrice;
  uint64_t bid_volume_sum = 0;
  uint64_t ask_volume_sum = 0;
};
