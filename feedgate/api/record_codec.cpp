#include "feedgate/api/record_codec.h"

namespace feedgate {

namespace {

// Each decoder reads into a copy and commits it only when every byte was
// present, so a failed decode leaves the caller's record as it was.
template <typename T, typename Fill>
bool decodeInto(ByteReader& in, T& r, Fill fill) {
  if (!in.need(RecordSize<T>)) return false;
  T tmp = r;
  fill(tmp);
  if (!in.ok()) return false;
  r = std::move(tmp);
  return true;
}

}  // namespace

// ---- stCommodity (156) -----------------------------------------------------
void Encode(ByteWriter& out, const stCommodity& r) {
  out.units(r.code);
  out.units(r.name);
  out.u32(r.id);
  out.u16(r.market);
  out.u16(r.exchange);
  out.i32(r.type);
  out.i32(r.status);
  out.u32(r.scale);
  out.u8(r.custom);
  out.zeros(3);
  out.i32(r.moneysign);
}

bool Decode(ByteReader& in, stCommodity& r) {
  return decodeInto(in, r, [&](stCommodity& t) {
    in.units(t.code);
    in.units(t.name);
    t.id = in.u32();
    t.market = in.u16();
    t.exchange = in.u16();
    t.type = in.i32();
    t.status = in.i32();
    t.scale = in.u32();
    t.custom = in.u8();
    in.skip(3);
    t.padding[0] = t.padding[1] = t.padding[2] = 0;
    t.moneysign = in.i32();
  });
}

// ---- stBlock (124) ---------------------------------------------------------
void Encode(ByteWriter& out, const stBlock& r) {
  out.u32(r.id);
  out.u32(r.kind);
  out.units(r.blockno);
  out.units(r.name);
  out.u16(r.market);
  out.zeros(2);
  out.u32(r.index_id);
  out.u32(r.attr);
  out.u32(r.count);
  out.u32(r.extra);
}

bool Decode(ByteReader& in, stBlock& r) {
  return decodeInto(in, r, [&](stBlock& t) {
    t.id = in.u32();
    t.kind = in.u32();
    in.units(t.blockno);
    in.units(t.name);
    t.market = in.u16();
    in.skip(2);
    t.padding[0] = t.padding[1] = 0;
    t.index_id = in.u32();
    t.attr = in.u32();
    t.count = in.u32();
    t.extra = in.u32();
  });
}

// ---- stMarketStatus_T (11) -------------------------------------------------
void Encode(ByteWriter& out, const stMarketStatus_T& r) {
  out.i64(r.time);
  out.u16(r.market_id);
  out.u8(r.market_status);
}

bool Decode(ByteReader& in, stMarketStatus_T& r) {
  return decodeInto(in, r, [&](stMarketStatus_T& t) {
    t.time = in.i64();
    t.market_id = in.u16();
    t.market_status = in.u8();
  });
}

// ---- stQuote_T (240) -------------------------------------------------------
void Encode(ByteWriter& out, const stQuote_T& r) {
  out.u32(r.cid);
  out.u64(r.time);
  out.i32(r.last);
  out.i64(r.amount);
  out.i64(r.volume);
  out.i32(r.open_interest);
  out.i32(r.last_close);
  out.i32(r.open);
  out.i32(r.high);
  out.i32(r.low);
  for (int32_t v : r.buy_price) out.i32(v);
  for (int32_t v : r.sell_price) out.i32(v);
  for (int i = 0; i < 5; ++i) out.i64(r.buy_volume[i]);
  for (int i = 0; i < 5; ++i) out.i64(r.sell_volume[i]);
  out.i64(r.in_volume);
  out.i64(r.out_volume);
  out.u64(static_cast<uint64_t>(r.last_volume) | (static_cast<uint64_t>(r.last_inout) << 62));
  out.i32(r.aux_price1);
  out.i32(r.aux_price2);
  out.i32(r.pre_settle);
  out.i32(r.pre_open_interest);
  out.i32(r.settle);
  out.i32(r.open_volume);
  out.i32(r.close_volume);
  out.i32(r.deal_count);
  out.i32(r.income_rate);
  out.i32(r.increase_speed);
  out.i32(r.rank);
}

bool Decode(ByteReader& in, stQuote_T& r) {
  return decodeInto(in, r, [&](stQuote_T& t) {
    t.cid = in.u32();
    t.time = in.u64();
    t.last = in.i32();
    t.amount = in.i64();
    t.volume = in.i64();
    t.open_interest = in.i32();
    t.last_close = in.i32();
    t.open = in.i32();
    t.high = in.i32();
    t.low = in.i32();
    for (int32_t& v : t.buy_price) v = in.i32();
    for (int32_t& v : t.sell_price) v = in.i32();
    for (int i = 0; i < 5; ++i) t.buy_volume[i] = in.i64();
    for (int i = 0; i < 5; ++i) t.sell_volume[i] = in.i64();
    t.in_volume = in.i64();
    t.out_volume = in.i64();
    const uint64_t word = in.u64();
    t.last_volume = word & ((1ULL << 62) - 1);
    t.last_inout = word >> 62;
    t.aux_price1 = in.i32();
    t.aux_price2 = in.i32();
    t.pre_settle = in.i32();
    t.pre_open_interest = in.i32();
    t.settle = in.i32();
    t.open_volume = in.i32();
    t.close_volume = in.i32();
    t.deal_count = in.i32();
    t.income_rate = in.i32();
    t.increase_speed = in.i32();
    t.rank = in.i32();
  });
}

// ---- stFullSort_T (20) -----------------------------------------------------
void Encode(ByteWriter& out, const stFullSort_T& r) {
  out.u32(r.cid);
  out.i32(r.last_close);
  out.i32(r.last);
  out.i64(r.sort_data);
}

bool Decode(ByteReader& in, stFullSort_T& r) {
  return decodeInto(in, r, [&](stFullSort_T& t) {
    t.cid = in.u32();
    t.last_close = in.i32();
    t.last = in.i32();
    t.sort_data = in.i64();
  });
}

// ---- stTitle (712) ---------------------------------------------------------
void Encode(ByteWriter& out, const stTitle& r) {
  out.i32(r.id);
  out.i32(r.col1);
  out.i32(r.col2);
  out.i32(r.kind);
  out.i32(r.format);
  out.i32(r.col5);
  out.units(r.name);
  out.chars(r.table);
  out.chars(r.col8);
  out.i32(r.up_colour);
  out.i32(r.down_colour);
  out.i32(r.equal_colour);
  out.chars(r.col12);
  out.i32(r.attribute);
  out.chars(r.sort_expr);
}

bool Decode(ByteReader& in, stTitle& r) {
  return decodeInto(in, r, [&](stTitle& t) {
    t.id = in.i32();
    t.col1 = in.i32();
    t.col2 = in.i32();
    t.kind = in.i32();
    t.format = in.i32();
    t.col5 = in.i32();
    in.units(t.name);
    in.chars(t.table);
    in.chars(t.col8);
    t.up_colour = in.i32();
    t.down_colour = in.i32();
    t.equal_colour = in.i32();
    in.chars(t.col12);
    t.attribute = in.i32();
    in.chars(t.sort_expr);
  });
}

// ---- stTitleDesc (8) -------------------------------------------------------
void Encode(ByteWriter& out, const stTitleDesc& r) {
  out.u32(r.id);
  out.u32(r.format);
}

bool Decode(ByteReader& in, stTitleDesc& r) {
  return decodeInto(in, r, [&](stTitleDesc& t) {
    t.id = in.u32();
    t.format = in.u32();
  });
}

// ---- stHistory_T (48) ------------------------------------------------------
void Encode(ByteWriter& out, const stHistory_T& r) {
  out.u64(r.time);
  out.i32(r.close);
  out.i64(r.amount);
  out.i64(r.volume);
  out.i32(r.open_interest);
  out.i32(r.last_close);
  out.i32(r.open);
  out.i32(r.high);
  out.i32(r.low);
}

bool Decode(ByteReader& in, stHistory_T& r) {
  return decodeInto(in, r, [&](stHistory_T& t) {
    t.time = in.u64();
    t.close = in.i32();
    t.amount = in.i64();
    t.volume = in.i64();
    t.open_interest = in.i32();
    t.last_close = in.i32();
    t.open = in.i32();
    t.high = in.i32();
    t.low = in.i32();
  });
}

// ---- stMinute_T (40) -------------------------------------------------------
void Encode(ByteWriter& out, const stMinute_T& r) {
  out.i64(r.time);
  out.i32(r.price);
  out.i64(r.amount);
  out.i64(r.volume);
  out.i32(r.average);
  out.i32(r.open_interest);
  out.u32(static_cast<uint32_t>(r.red_green) | (static_cast<uint32_t>(r.index_lead) << 8));
}

bool Decode(ByteReader& in, stMinute_T& r) {
  return decodeInto(in, r, [&](stMinute_T& t) {
    t.time = in.i64();
    t.price = in.i32();
    t.amount = in.i64();
    t.volume = in.i64();
    t.average = in.i32();
    t.open_interest = in.i32();
    const uint32_t word = in.u32();
    t.red_green = word & 0xFF;
    t.index_lead = word >> 8;
  });
}

// ---- stDeal_T (44) ---------------------------------------------------------
void Encode(ByteWriter& out, const stDeal_T& r) {
  out.i64(r.time);
  out.i32(r.price);
  out.i64(r.amount);
  out.i64(r.volume);
  out.u32(static_cast<uint32_t>(r.trade_type1) | (static_cast<uint32_t>(r.trade_type2) << 2) |
          (static_cast<uint32_t>(r.deal_count) << 8));
  out.i32(r.interest_change);
  out.i32(r.open_volume);
  out.i32(r.close_volume);
}

bool Decode(ByteReader& in, stDeal_T& r) {
  return decodeInto(in, r, [&](stDeal_T& t) {
    t.time = in.i64();
    t.price = in.i32();
    t.amount = in.i64();
    t.volume = in.i64();
    const uint32_t word = in.u32();
    t.trade_type1 = word & 0x3;
    t.trade_type2 = (word >> 2) & 0x3F;
    t.deal_count = word >> 8;
    t.interest_change = in.i32();
    t.open_volume = in.i32();
    t.close_volume = in.i32();
  });
}

// ---- stPriceStat_T (24) ----------------------------------------------------
void Encode(ByteWriter& out, const stPriceStat_T& r) {
  out.i32(r.price);
  out.i64(r.in_volume);
  out.i64(r.volume);
  out.i32(r.deal_count);
}

bool Decode(ByteReader& in, stPriceStat_T& r) {
  return decodeInto(in, r, [&](stPriceStat_T& t) {
    t.price = in.i32();
    t.in_volume = in.i64();
    t.volume = in.i64();
    t.deal_count = in.i32();
  });
}

// ---- stAllocate_T (76) -----------------------------------------------------
void Encode(ByteWriter& out, const stAllocate_T& r) {
  out.i32(r.type);
  out.i64(r.dividend_date);
  out.f64(r.alloc_interest);
  out.f64(r.give);
  out.f64(r.extend);
  out.f64(r.match);
  out.f64(r.exact_match_price);
  out.f64(r.factor);
  out.f64(r.cash_adjust);
  out.f64(r.share_ratio);
}

bool Decode(ByteReader& in, stAllocate_T& r) {
  return decodeInto(in, r, [&](stAllocate_T& t) {
    t.type = in.i32();
    t.dividend_date = in.i64();
    t.alloc_interest = in.f64();
    t.give = in.f64();
    t.extend = in.f64();
    t.match = in.f64();
    t.exact_match_price = in.f64();
    t.factor = in.f64();
    t.cash_adjust = in.f64();
    t.share_ratio = in.f64();
  });
}

// ---- stDividedInfo_T (12) --------------------------------------------------
void Encode(ByteWriter& out, const stDividedInfo_T& r) {
  out.i64(r.time);
  out.i32(r.mode);
}

bool Decode(ByteReader& in, stDividedInfo_T& r) {
  return decodeInto(in, r, [&](stDividedInfo_T& t) {
    t.time = in.i64();
    t.mode = in.i32();
  });
}

// ---- stUserInfo (1088) -----------------------------------------------------
void Encode(ByteWriter& out, const stUserInfo& r) {
  out.chars(r.username);
  out.chars(r.cookie);
}

bool Decode(ByteReader& in, stUserInfo& r) {
  return decodeInto(in, r, [&](stUserInfo& t) {
    in.chars(t.username);
    in.chars(t.cookie);
  });
}

// ---- market-monitor event head (33) ----------------------------------------
void EncodeHead(ByteWriter& out, const stMarketMonitorEvent& r) {
  out.u64(r.time);
  out.u32(r.cid);
  out.u8(r.event_type);
  out.i32(r.price);
  out.i64(r.volume);
  out.i32(r.increase_ratio);
  out.i32(r.increase_speed);
}

bool DecodeHead(ByteReader& in, stMarketMonitorEvent& r) {
  if (!in.need(kMarketMonitorHeadSize)) return false;
  r.time = in.u64();
  r.cid = in.u32();
  r.event_type = in.u8();
  r.price = in.i32();
  r.volume = in.i64();
  r.increase_ratio = in.i32();
  r.increase_speed = in.i32();
  return true;
}

}  // namespace feedgate
