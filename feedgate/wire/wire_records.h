#pragma once
// Request records, response bodies and their records of the market-data
// protocol, with the attend record that names a subscription. Packed
// exactly as on the wire; the codec (wire_codec.h) reads and writes them
// field by field, so these layouts serve documentation, the static_asserts
// and the in-memory copies kept by the channels.
//
// Records that have the same bytes as a data-API record are that record:
// Ms = stMarketStatus_T, full quote = stQuote_T, Dl = stDeal_T,
// Ps = stPriceStat_T, His = stHistory_T, Fs = stFullSort_T.

#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "feedgate/api/feedgate_records.h"
#include "feedgate/wire/frame_format.h"

namespace feedgate::wire {

using Ms = stMarketStatus_T;
using Qt = stQuote_T;
using Dl = stDeal_T;
using Ps = stPriceStat_T;
using His = stHistory_T;
using Fs = stFullSort_T;

#pragma pack(push, 1)

// ---- Requests ------------------------------------------------------------------
struct MsReq {
  uint16_t market_id = 0;
  uint16_t reserve = 0;
};

struct QlReq {
  int32_t cid = 0;
  int64_t time = 0;  // time of the quote the requester already holds
};

struct QsReq {
  uint32_t block_id = 0;  // wire form (see ToWireBlockId)
  int32_t title_id = 0;   // sort column
  uint32_t direction : 1 = 0;
  uint32_t start_pos : 31 = 0;  // first row of the page
  int32_t rows = 0;
  int32_t cid = 0;
  int64_t time = 0;
};

struct MinReq {
  int32_t cid = 0;
  uint16_t day_offset : 5 = 0;
  uint16_t min_index : 11 = 0;
  int32_t rows = 0;
};

struct DlReq {
  int32_t cid = 0;
  int64_t start_time = 0;
  int32_t rows = 0;
};

struct PsReq {
  int32_t cid = 0;
  int64_t time = 0;
};

struct HisReq {
  int32_t cid = 0;
  int8_t period = 0;  // K-line period code
  int64_t time = 0;
  int32_t rows = 0;  // negative: counts backwards from time
};

struct FsReq {
  uint32_t block_id = 0;  // wire form
  int32_t title_id = 0;
  uint32_t direction : 1 = 0;
  uint32_t start_pos : 31 = 0;
  int64_t time = 0;
  int32_t rows = 0;
};

struct MMReq {
  uint16_t market_id = 0;
  int64_t start_time = 0;
  int32_t rows = 0;
};

struct HisMinReq {
  int32_t cid = 0;
  uint32_t start_date : 31 = 0;
  uint32_t match_start_date : 1 = 0;
  int32_t days = 0;
};

// The password is a secret: traces print it masked.
struct AuthReq {
  char user[32] = {};
  char password[32] = {};
  uint16_t type = 0;
};

// ---- Records inside response bodies -----------------------------------------------
struct Min {
  uint16_t offset : 5 = 0;  // day offset
  uint16_t index : 11 = 0;  // minute index
  int32_t price = 0;
  int64_t amount = 0;
  int64_t volume = 0;
  uint8_t reserved[4] = {};  // carried unchanged
  int32_t open_interest = 0;
  uint32_t red_green : 8 = 0;
  uint32_t index_lead : 24 = 0;
};

struct HisMin {
  uint16_t offset : 5 = 0;
  uint16_t index : 11 = 0;
  int32_t price = 0;
  int64_t amount = 0;
  int64_t volume = 0;
  uint32_t red_green : 8 = 0;
  uint32_t index_lead : 24 = 0;
};

struct MM {
  int64_t time = 0;
  int32_t cid = 0;
  uint8_t event_type = 0;
  int32_t price = 0;
  int64_t volume = 0;
  int32_t increase_ratio = 0;
  int32_t increase_speed = 0;
};

// Short quote record of sorted pages of type 10.
struct ShortQt {
  int32_t cid = 0;
  int64_t time = 0;
  int32_t last = 0;
  int64_t amount = 0;
  int64_t volume = 0;
  int32_t open_interest = 0;
  int32_t last_close = 0;
  int32_t open = 0;
  int32_t high = 0;
  int32_t low = 0;
  int64_t in_volume = 0;
  int64_t out_volume = 0;
  uint64_t last_volume : 62 = 0;
  uint64_t last_inout : 2 = 0;
  int32_t aux[4] = {};  // carried unchanged
  int32_t settle = 0;
  int32_t open_volume = 0;
  int32_t close_volume = 0;
  int32_t deal_count = 0;
  int32_t income_rate = 0;
  int32_t increase_speed = 0;
  int32_t rank = 0;
  int32_t entrust_ratio = 0;
  int64_t entrust_difference = 0;
};

// ---- Heads of the response bodies -------------------------------------------------
struct QsResp {
  int64_t time = 0;
  uint16_t count = 0;
};

struct MinResp {
  int64_t time = 0;
  int64_t begin_time = 0;
  int64_t end_time = 0;
  uint16_t total_count = 0;
  int32_t last_close = 0;
  int32_t high = 0;
  int32_t low = 0;
  uint16_t count = 0;
};

struct DlResp {
  int64_t time = 0;
  int64_t begin_time = 0;
  int64_t end_time = 0;
  uint16_t total_count = 0;
  int32_t last_close = 0;
  uint16_t count = 0;
};

struct PsResp {
  int64_t time = 0;
  int32_t last_close = 0;
  int32_t last = 0;
  int64_t volume = 0;
  uint16_t count = 0;
};

struct HisResp {
  int64_t time = 0;
  int64_t begin_time = 0;
  int64_t end_time = 0;
  uint16_t total_count = 0;
  uint16_t count = 0;
};

struct MMResp {
  int64_t time = 0;
  int64_t begin_time = 0;
  int64_t end_time = 0;
  uint16_t total_count = 0;
  uint16_t count = 0;
};

#pragma pack(pop)

static_assert(sizeof(MsReq) == kMsReqSize);
static_assert(sizeof(QlReq) == kQlReqSize);
static_assert(sizeof(QsReq) == kQsReqSize);
static_assert(offsetof(QsReq, rows) == 12 && offsetof(QsReq, time) == 20);
static_assert(sizeof(MinReq) == kMinReqSize);
static_assert(offsetof(MinReq, rows) == 6);
static_assert(sizeof(DlReq) == kDlReqSize);
static_assert(sizeof(PsReq) == kPsReqSize);
static_assert(sizeof(HisReq) == kHisReqSize);
static_assert(offsetof(HisReq, period) == 4 && offsetof(HisReq, time) == 5 && offsetof(HisReq, rows) == 13);
static_assert(sizeof(FsReq) == kFsReqSize);
static_assert(offsetof(FsReq, time) == 12 && offsetof(FsReq, rows) == 20);
static_assert(sizeof(MMReq) == kMMReqSize);
static_assert(offsetof(MMReq, start_time) == 2);
static_assert(sizeof(HisMinReq) == kHisMinReqSize);
static_assert(sizeof(AuthReq) == kAuthReqSize);
static_assert(offsetof(AuthReq, type) == 64);

static_assert(sizeof(Ms) == kMsSize);
static_assert(sizeof(Qt) == kFullQuoteSize);
static_assert(sizeof(ShortQt) == kShortQuoteSize);
static_assert(offsetof(ShortQt, in_volume) == 52 && offsetof(ShortQt, aux) == 76);
static_assert(offsetof(ShortQt, settle) == 92 && offsetof(ShortQt, rank) == 116);
static_assert(offsetof(ShortQt, entrust_ratio) == 120 && offsetof(ShortQt, entrust_difference) == 124);
static_assert(sizeof(Min) == kMinSize);
static_assert(offsetof(Min, reserved) == 22 && offsetof(Min, open_interest) == 26);
static_assert(sizeof(HisMin) == kHisMinSize);
static_assert(sizeof(Dl) == kDlSize);
static_assert(sizeof(Ps) == kPsSize);
static_assert(sizeof(His) == kHisSize);
static_assert(sizeof(Fs) == kFsSize);
static_assert(sizeof(MM) == kMMSize);
static_assert(offsetof(MM, event_type) == 12 && offsetof(MM, price) == 13);

static_assert(sizeof(QsResp) == kQsRespSize);
static_assert(sizeof(MinResp) == kMinRespSize);
static_assert(sizeof(DlResp) == kDlRespSize);
static_assert(sizeof(PsResp) == kPsRespSize);
static_assert(sizeof(HisResp) == kHisRespSize);
static_assert(sizeof(MMResp) == kMMRespSize);

// One block of a full-sort answer: room for 8 records, the first count valid.
struct FsResp {
  int64_t time = 0;
  uint16_t count = 0;  // at most kFsRespSlots
  std::vector<Fs> items;  // the valid records only
};

struct AuthResp {
  int32_t result = 0;
  std::string cookie;  // a secret: traces print it masked
};

struct LoginResp {
  int32_t result = 0;
};

// A decoded body: its head and its records.
template <typename Head, typename Item>
struct Body {
  Head head;
  std::vector<Item> items;
};
using QsBody = Body<QsResp, Qt>;           // type 3
using ShortQsBody = Body<QsResp, ShortQt>; // type 10
using MinBody = Body<MinResp, Min>;        // type 4
using HisMinBody = Body<MinResp, HisMin>;  // type 12
using DlBody = Body<DlResp, Dl>;           // type 5
using PsBody = Body<PsResp, Ps>;           // type 6
using HisBody = Body<HisResp, His>;        // type 8
using MMBody = Body<MMResp, MM>;           // type 11

// Block ids above kMarketBlockBase travel as the id plus 0x40000 (mod 2^32);
// every other id travels unchanged. FromWireBlockId inverts it exactly, so a
// block id of kMarketBlockBase itself (sent unchanged) reads back unchanged.
constexpr uint32_t ToWireBlockId(uint32_t block) {
  return block > kMarketBlockBase ? block + kWireBlockShift : block;
}
constexpr uint32_t FromWireBlockId(uint32_t wire) {
  return (wire >= 1 && wire < kWireBlockShift) ? wire - kWireBlockShift : wire;
}

}  // namespace feedgate::wire

// ---- Attended items ----------------------------------------------------------------
// One attended item: the thing a subscription or a request is about. Shared
// by pointer between the attend list, the request items and the managers.
struct _stATTENDDATA {
  bool push = false;         // 1: subscription (0x4000 form, kept); 0: one-off
  uint16_t market_id = 0;
  uint32_t id = 0;           // commodity, block, or the market itself
  uint32_t data_type = 0;    // eDataType_T = base type code
  uint32_t period = 0;       // eTimePeriod_T; 0 without period, 11 for minutes
  uint32_t ref_count = 0;    // holders; 0 on one-off records
};

// Key of the request maps: two attend records are the same item when these
// four values are equal. Ordered lexicographically in field order.
struct _stREQKEY {
  uint16_t market_id = 0;
  uint32_t id = 0;
  uint32_t data_type = 0;
  uint32_t period = 0;

  _stREQKEY() = default;
  _stREQKEY(uint16_t market, uint32_t item, uint32_t type, uint32_t per)
      : market_id(market), id(item), data_type(type), period(per) {}
  explicit _stREQKEY(const _stATTENDDATA& a)
      : market_id(a.market_id), id(a.id), data_type(a.data_type), period(a.period) {}

  friend bool operator<(const _stREQKEY& a, const _stREQKEY& b) {
    return std::tie(a.market_id, a.id, a.data_type, a.period) <
           std::tie(b.market_id, b.id, b.data_type, b.period);
  }
  friend bool operator==(const _stREQKEY& a, const _stREQKEY& b) = default;
};

inline bool SameItem(const _stATTENDDATA& a, const _stATTENDDATA& b) {
  return _stREQKEY(a) == _stREQKEY(b);
}
