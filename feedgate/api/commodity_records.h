#pragma once
// Commodities, blocks, exchanges and market status of the data API.
// Records marked "fixed layout" cross the pipe as their raw bytes, so their
// layout is part of the pipe format (little-endian, padding as listed).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

// One commodity of the static commodity table. Fixed layout, 156 bytes.
struct stCommodity {
  char16_t code[32] = {};  // at most 31 characters
  char16_t name[32] = {};
  uint32_t id = 0;
  uint16_t market = 0;
  uint16_t exchange = 0;  // key of stExchangeInfo
  int32_t type = 0;       // eCommodityType_T
  int32_t status = 0;     // 1 = listed
  uint32_t scale = 100;   // stored prices are price * scale
  uint8_t custom = 0;     // 1 when in one of the current user's own blocks
  uint8_t padding[3] = {};
  int32_t moneysign = 0;  // currency sign of a futures contract
};
static_assert(sizeof(stCommodity) == 156);
static_assert(offsetof(stCommodity, name) == 64);
static_assert(offsetof(stCommodity, id) == 128);
static_assert(offsetof(stCommodity, market) == 132);
static_assert(offsetof(stCommodity, exchange) == 134);
static_assert(offsetof(stCommodity, type) == 136);
static_assert(offsetof(stCommodity, status) == 140);
static_assert(offsetof(stCommodity, scale) == 144);
static_assert(offsetof(stCommodity, custom) == 148);
static_assert(offsetof(stCommodity, moneysign) == 152);
static_assert(std::is_trivially_copyable_v<stCommodity>);

// Answer of FetchCommodityData (list of ids) and FetchCommodityDataByMarketID.
struct stCommodityFetchData {
  int32_t count = 0;
  std::vector<stCommodity> items;
};

// One block: a sector, an index group or a user's own group. Fixed layout,
// 124 bytes.
struct stBlock {
  uint32_t id = 0;
  uint32_t kind = 0;  // 1 block table, 2 user block, 4 and 5 the two cloud pools
  char16_t blockno[16] = {};
  char16_t name[32] = {};
  uint16_t market = 0;  // market of the block's index commodity
  uint8_t padding[2] = {};
  uint32_t index_id = 0;
  uint32_t attr = 0;
  uint32_t count = 0;  // user block: members; table block: seventh column
  uint32_t extra = 0;  // table block: sixth column
};
static_assert(sizeof(stBlock) == 124);
static_assert(offsetof(stBlock, blockno) == 8);
static_assert(offsetof(stBlock, name) == 40);
static_assert(offsetof(stBlock, market) == 104);
static_assert(offsetof(stBlock, index_id) == 108);
static_assert(offsetof(stBlock, attr) == 112);
static_assert(offsetof(stBlock, count) == 116);
static_assert(offsetof(stBlock, extra) == 120);
static_assert(std::is_trivially_copyable_v<stBlock>);

// One element of FetchCommodityState: the user's blocks holding a commodity
// (only id and name of each block are set).
struct stCommodityState {
  uint32_t id = 0;  // 0 when the commodity is in none of the user's blocks
  std::vector<stBlock> blocks;
};

// One exchange and its trading sessions. Minutes are hour * 60 + minute.
struct stExchangeInfo {
  static constexpr int kMaxSessions = 4;

  int32_t code = 0;
  std::string name;  // GBK
  std::string desc;  // GBK
  std::string open_interval[kMaxSessions];  // "HHMM-HHMM"; any other text is no session
  int32_t trade_mins = 240;
  int32_t min_index_begin = 570;  // 09:30
  int32_t close_minute = 0;
  int32_t interval_count = 0;
  int32_t open_begin[kMaxSessions] = {};
  int32_t open_end[kMaxSessions] = {};
  int32_t open_length[kMaxSessions] = {};
  uint8_t cross_day[kMaxSessions] = {};
  int32_t open_gap[kMaxSessions] = {};
};

// Fills the session fields (interval_count, close_minute, open_begin,
// open_end, open_length, cross_day, open_gap) from open_interval, code and
// min_index_begin. Slot i belongs to text i; a text that is not exactly 9
// characters long (HHMM-HHMM) leaves its slot 0 and is not counted, so valid
// slots need not be consecutive. For exchanges 1 and 2 a session never
// begins before min_index_begin. Expects the session fields to be 0.
void ParseOpenIntervals(stExchangeInfo& info);

#pragma pack(push, 1)
// Status of one market. Fixed layout, 11 bytes, no padding.
struct stMarketStatus_T {
  int64_t time = 0;
  uint16_t market_id = 0;
  uint8_t market_status = 255;  // 255 = not known; 2 starts a new trading day
};
#pragma pack(pop)
static_assert(sizeof(stMarketStatus_T) == 11);
static_assert(offsetof(stMarketStatus_T, market_id) == 8);
static_assert(offsetof(stMarketStatus_T, market_status) == 10);
