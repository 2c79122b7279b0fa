#pragma once
// Chart results of the data API: K-line bars, time-share minutes, ticks,
// price statistics and market-monitor events. Every result holds its items
// in ascending order, their number, whether they reach the first and last
// item the data service holds, and the bounds of what it holds.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <type_traits>

#include "feedgate/api/api_constants.h"
#include "feedgate/api/record_blocks.h"

#pragma pack(push, 4)
// One K-line bar. Fixed layout, 48 bytes, no padding. amount comes before
// volume, as on the wire.
struct stHistory_T {
  uint64_t time = 0;  // day-based periods: YYYYMMDD000000000
  int32_t close = kNoPrice;
  int64_t amount = 0;
  int64_t volume = 0;
  int32_t open_interest = 0;
  int32_t last_close = kNoPrice;
  int32_t open = kNoPrice;
  int32_t high = kNoPrice;
  int32_t low = kNoPrice;
};

// One minute of time-share data. Fixed layout, 40 bytes, no padding.
struct stMinute_T {
  int64_t time = 0;  // seconds and milliseconds 0
  int32_t price = 0;
  int64_t amount = 0;
  int64_t volume = 0;
  int32_t average = 0;  // INT_MAX when none
  int32_t open_interest = 0;
  uint32_t red_green : 8 = 0;    // bits 0-7
  uint32_t index_lead : 24 = 0;  // bits 8-31, index minutes
};

// One trade (tick). Fixed layout, 44 bytes, no padding.
struct stDeal_T {
  int64_t time = 0;  // strictly increasing within a response
  int32_t price = 0;
  int64_t amount = 0;
  int64_t volume = 0;
  // Side: 2 a buy at the ask, 1 or 3 a sell at the bid, 0 not known.
  uint32_t trade_type1 : 2 = 0;
  // Futures (types 10, 14, 22): 0 none, 1 long open, 2 short open, 3 long
  // close, 4 short close, 5 double open, 6 double close, 7 long switch,
  // 8 short switch.
  uint32_t trade_type2 : 6 = 0;
  uint32_t deal_count : 24 = 0;
  int32_t interest_change = 0;
  int32_t open_volume = 0;
  int32_t close_volume = 0;
};

// One price level of the price statistics. Fixed layout, 24 bytes.
struct stPriceStat_T {
  int32_t price = 0;
  int64_t in_volume = 0;  // traded at this price on the bid side
  int64_t volume = 0;
  int32_t deal_count = 0;
};
#pragma pack(pop)

static_assert(sizeof(stHistory_T) == 48);
static_assert(offsetof(stHistory_T, close) == 8);
static_assert(offsetof(stHistory_T, amount) == 12);
static_assert(offsetof(stHistory_T, volume) == 20);
static_assert(offsetof(stHistory_T, open_interest) == 28);
static_assert(offsetof(stHistory_T, last_close) == 32);
static_assert(offsetof(stHistory_T, open) == 36);
static_assert(offsetof(stHistory_T, high) == 40);
static_assert(offsetof(stHistory_T, low) == 44);
static_assert(std::is_trivially_copyable_v<stHistory_T>);

static_assert(sizeof(stMinute_T) == 40);
static_assert(offsetof(stMinute_T, price) == 8);
static_assert(offsetof(stMinute_T, amount) == 12);
static_assert(offsetof(stMinute_T, volume) == 20);
static_assert(offsetof(stMinute_T, average) == 28);
static_assert(offsetof(stMinute_T, open_interest) == 32);
static_assert(std::is_trivially_copyable_v<stMinute_T>);

static_assert(sizeof(stDeal_T) == 44);
static_assert(offsetof(stDeal_T, price) == 8);
static_assert(offsetof(stDeal_T, amount) == 12);
static_assert(offsetof(stDeal_T, volume) == 20);
static_assert(offsetof(stDeal_T, interest_change) == 32);
static_assert(offsetof(stDeal_T, open_volume) == 36);
static_assert(offsetof(stDeal_T, close_volume) == 40);
static_assert(std::is_trivially_copyable_v<stDeal_T>);

static_assert(sizeof(stPriceStat_T) == 24);
static_assert(offsetof(stPriceStat_T, in_volume) == 4);
static_assert(offsetof(stPriceStat_T, volume) == 12);
static_assert(offsetof(stPriceStat_T, deal_count) == 20);

// The records' item lists: deques whose blocks a thread reuses from one
// record to the next (see record_blocks.h).
template <typename T>
using RecordItems = std::deque<T, feedgate::RecordBlockAllocator<T>>;
using HistoryItems = RecordItems<stHistory_T>;
using MinuteItems = RecordItems<stMinute_T>;
using DealItems = RecordItems<stDeal_T>;
using PriceStatItems = RecordItems<stPriceStat_T>;

// Answer of FetchKchartData and FetchKchartDataFromDB.
struct stKchartFetchData {
  HistoryItems items;  // ascending time
  int32_t count = 0;
  bool fetch_begin = false;  // first bar at or before begin_time
  bool fetch_end = false;    // last bar at or after end_time
  uint64_t begin_time = kUnsetTime;
  uint64_t end_time = kUnsetTime;
  int32_t total_count = 0;
};

// Answer of FetchMinchartData and FetchMinchartData2.
struct stMinchartFetchData {
  MinuteItems items;  // ascending time
  int32_t count = 0;
  bool fetch_begin = false;
  bool fetch_end = false;
  int64_t time = kUnsetTime;        // last stored minute response of the day
  int64_t begin_time = kUnsetTime;  // first minute held
  int64_t end_time = kUnsetTime;    // last minute held
  int32_t total_count = 0;
  int32_t last_close = 0;
  int32_t high = 0;
  int32_t low = 0;
};

// Answer of FetchDealchartData.
struct stDealchartFetchData {
  DealItems items;  // ascending time
  int32_t count = 0;
  bool fetch_begin = false;
  bool fetch_end = false;
  int64_t begin_time = kUnsetTime;
  int64_t end_time = kUnsetTime;
  int32_t total_count = 0;
  int32_t last_close = 0;
  bool requested = false;  // more trades will come through the pull signal
};

// Answer of FetchPriceStatchartData.
struct stPriceStatchartFetchData {
  PriceStatItems items;  // ascending price
  int32_t count = 0;
  int32_t last_close = 0;
  int32_t last = 0;
  int64_t volume = 0;
};

// One market-monitor event. The first seven fields are the wire record
// (33 bytes packed); the texts are filled by the market-monitor manager.
struct stMarketMonitorEvent {
  uint64_t time = 0;
  uint32_t cid = 0;
  uint8_t event_type = 0;  // index into the event names of the static database
  int32_t price = 0;
  int64_t volume = 0;
  int32_t increase_ratio = 0;
  int32_t increase_speed = 0;
  std::wstring name;
  std::wstring event_name;
  std::wstring text;
  int32_t direction = 0;  // 1, or 2 for rising kinds
};

using MarketMonitorEvents = RecordItems<stMarketMonitorEvent>;

// Answer of FetchMarketMonitor.
struct stMarketMonitorFetchData {
  MarketMonitorEvents events;  // oldest first
  int32_t count = 0;
  bool fetch_begin = false;
  bool fetch_end = false;
  uint64_t begin_time = kUnsetTime;
  uint64_t end_time = kUnsetTime;
  int32_t total_count = 0;
};
