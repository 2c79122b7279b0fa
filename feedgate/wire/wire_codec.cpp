#include "feedgate/wire/wire_codec.h"

#include <cstring>

namespace feedgate::wire {

namespace {

// Reads a whole record into a copy and commits it only when every byte was
// present, so a failed decode leaves the caller's record as it was.
template <typename T, typename Fill>
bool decodeInto(ByteReader& in, size_t size, T& r, Fill fill) {
  if (!in.need(size)) return false;
  T tmp = r;
  fill(tmp);
  if (!in.ok()) return false;
  r = std::move(tmp);
  return true;
}

uint32_t directionWord(uint32_t direction, uint32_t start_pos) { return (direction & 1u) | (start_pos << 1); }

uint16_t minuteWord(uint16_t offset, uint16_t index) {
  return static_cast<uint16_t>((offset & 0x1Fu) | (index << 5));
}

uint32_t leadWord(uint32_t red_green, uint32_t index_lead) { return (red_green & 0xFFu) | (index_lead << 8); }

uint64_t lastVolumeWord(uint64_t volume, uint64_t inout) {
  return (volume & ((1ULL << 62) - 1)) | (inout << 62);
}

}  // namespace

// ---- Requests ------------------------------------------------------------------
void Encode(ByteWriter& out, const MsReq& r) {
  out.u16(r.market_id);
  out.u16(r.reserve);
}
bool Decode(ByteReader& in, MsReq& r) {
  return decodeInto(in, kMsReqSize, r, [&](MsReq& t) {
    t.market_id = in.u16();
    t.reserve = in.u16();
  });
}

void Encode(ByteWriter& out, const QlReq& r) {
  out.i32(r.cid);
  out.i64(r.time);
}
bool Decode(ByteReader& in, QlReq& r) {
  return decodeInto(in, kQlReqSize, r, [&](QlReq& t) {
    t.cid = in.i32();
    t.time = in.i64();
  });
}

void Encode(ByteWriter& out, const QsReq& r) {
  out.u32(r.block_id);
  out.i32(r.title_id);
  out.u32(directionWord(r.direction, r.start_pos));
  out.i32(r.rows);
  out.i32(r.cid);
  out.i64(r.time);
}
bool Decode(ByteReader& in, QsReq& r) {
  return decodeInto(in, kQsReqSize, r, [&](QsReq& t) {
    t.block_id = in.u32();
    t.title_id = in.i32();
    const uint32_t word = in.u32();
    t.direction = word & 1u;
    t.start_pos = word >> 1;
    t.rows = in.i32();
    t.cid = in.i32();
    t.time = in.i64();
  });
}

void Encode(ByteWriter& out, const MinReq& r) {
  out.i32(r.cid);
  out.u16(minuteWord(r.day_offset, r.min_index));
  out.i32(r.rows);
}
bool Decode(ByteReader& in, MinReq& r) {
  return decodeInto(in, kMinReqSize, r, [&](MinReq& t) {
    t.cid = in.i32();
    const uint16_t word = in.u16();
    t.day_offset = word & 0x1F;
    t.min_index = word >> 5;
    t.rows = in.i32();
  });
}

void Encode(ByteWriter& out, const DlReq& r) {
  out.i32(r.cid);
  out.i64(r.start_time);
  out.i32(r.rows);
}
bool Decode(ByteReader& in, DlReq& r) {
  return decodeInto(in, kDlReqSize, r, [&](DlReq& t) {
    t.cid = in.i32();
    t.start_time = in.i64();
    t.rows = in.i32();
  });
}

void Encode(ByteWriter& out, const PsReq& r) {
  out.i32(r.cid);
  out.i64(r.time);
}
bool Decode(ByteReader& in, PsReq& r) {
  return decodeInto(in, kPsReqSize, r, [&](PsReq& t) {
    t.cid = in.i32();
    t.time = in.i64();
  });
}

void Encode(ByteWriter& out, const HisReq& r) {
  out.i32(r.cid);
  out.u8(static_cast<uint8_t>(r.period));
  out.i64(r.time);
  out.i32(r.rows);
}
bool Decode(ByteReader& in, HisReq& r) {
  return decodeInto(in, kHisReqSize, r, [&](HisReq& t) {
    t.cid = in.i32();
    t.period = static_cast<int8_t>(in.u8());
    t.time = in.i64();
    t.rows = in.i32();
  });
}

void Encode(ByteWriter& out, const FsReq& r) {
  out.u32(r.block_id);
  out.i32(r.title_id);
  out.u32(directionWord(r.direction, r.start_pos));
  out.i64(r.time);
  out.i32(r.rows);
}
bool Decode(ByteReader& in, FsReq& r) {
  return decodeInto(in, kFsReqSize, r, [&](FsReq& t) {
    t.block_id = in.u32();
    t.title_id = in.i32();
    const uint32_t word = in.u32();
    t.direction = word & 1u;
    t.start_pos = word >> 1;
    t.time = in.i64();
    t.rows = in.i32();
  });
}

void Encode(ByteWriter& out, const MMReq& r) {
  out.u16(r.market_id);
  out.i64(r.start_time);
  out.i32(r.rows);
}
bool Decode(ByteReader& in, MMReq& r) {
  return decodeInto(in, kMMReqSize, r, [&](MMReq& t) {
    t.market_id = in.u16();
    t.start_time = in.i64();
    t.rows = in.i32();
  });
}

void Encode(ByteWriter& out, const HisMinReq& r) {
  out.i32(r.cid);
  out.u32((r.start_date & 0x7FFFFFFFu) | (static_cast<uint32_t>(r.match_start_date) << 31));
  out.i32(r.days);
}
bool Decode(ByteReader& in, HisMinReq& r) {
  return decodeInto(in, kHisMinReqSize, r, [&](HisMinReq& t) {
    t.cid = in.i32();
    const uint32_t word = in.u32();
    t.start_date = word & 0x7FFFFFFFu;
    t.match_start_date = word >> 31;
    t.days = in.i32();
  });
}

void Encode(ByteWriter& out, const AuthReq& r) {
  out.chars(r.user);
  out.chars(r.password);
  out.u16(r.type);
}
bool Decode(ByteReader& in, AuthReq& r) {
  return decodeInto(in, kAuthReqSize, r, [&](AuthReq& t) {
    in.chars(t.user);
    in.chars(t.password);
    t.type = in.u16();
  });
}

// ---- Body records ----------------------------------------------------------------
void Encode(ByteWriter& out, const Min& r) {
  out.u16(minuteWord(r.offset, r.index));
  out.i32(r.price);
  out.i64(r.amount);
  out.i64(r.volume);
  out.bytes(r.reserved, sizeof r.reserved);
  out.i32(r.open_interest);
  out.u32(leadWord(r.red_green, r.index_lead));
}
bool Decode(ByteReader& in, Min& r) {
  return decodeInto(in, kMinSize, r, [&](Min& t) {
    const uint16_t word = in.u16();
    t.offset = word & 0x1F;
    t.index = word >> 5;
    t.price = in.i32();
    t.amount = in.i64();
    t.volume = in.i64();
    in.bytes(t.reserved, sizeof t.reserved);
    t.open_interest = in.i32();
    const uint32_t lead = in.u32();
    t.red_green = lead & 0xFF;
    t.index_lead = lead >> 8;
  });
}

void Encode(ByteWriter& out, const HisMin& r) {
  out.u16(minuteWord(r.offset, r.index));
  out.i32(r.price);
  out.i64(r.amount);
  out.i64(r.volume);
  out.u32(leadWord(r.red_green, r.index_lead));
}
bool Decode(ByteReader& in, HisMin& r) {
  return decodeInto(in, kHisMinSize, r, [&](HisMin& t) {
    const uint16_t word = in.u16();
    t.offset = word & 0x1F;
    t.index = word >> 5;
    t.price = in.i32();
    t.amount = in.i64();
    t.volume = in.i64();
    const uint32_t lead = in.u32();
    t.red_green = lead & 0xFF;
    t.index_lead = lead >> 8;
  });
}

void Encode(ByteWriter& out, const MM& r) {
  out.i64(r.time);
  out.i32(r.cid);
  out.u8(r.event_type);
  out.i32(r.price);
  out.i64(r.volume);
  out.i32(r.increase_ratio);
  out.i32(r.increase_speed);
}
bool Decode(ByteReader& in, MM& r) {
  return decodeInto(in, kMMSize, r, [&](MM& t) {
    t.time = in.i64();
    t.cid = in.i32();
    t.event_type = in.u8();
    t.price = in.i32();
    t.volume = in.i64();
    t.increase_ratio = in.i32();
    t.increase_speed = in.i32();
  });
}

void Encode(ByteWriter& out, const ShortQt& r) {
  out.i32(r.cid);
  out.i64(r.time);
  out.i32(r.last);
  out.i64(r.amount);
  out.i64(r.volume);
  out.i32(r.open_interest);
  out.i32(r.last_close);
  out.i32(r.open);
  out.i32(r.high);
  out.i32(r.low);
  out.i64(r.in_volume);
  out.i64(r.out_volume);
  out.u64(lastVolumeWord(r.last_volume, r.last_inout));
  for (int32_t v : r.aux) out.i32(v);
  out.i32(r.settle);
  out.i32(r.open_volume);
  out.i32(r.close_volume);
  out.i32(r.deal_count);
  out.i32(r.income_rate);
  out.i32(r.increase_speed);
  out.i32(r.rank);
  out.i32(r.entrust_ratio);
  out.i64(r.entrust_difference);
}
bool Decode(ByteReader& in, ShortQt& r) {
  return decodeInto(in, kShortQuoteSize, r, [&](ShortQt& t) {
    t.cid = in.i32();
    t.time = in.i64();
    t.last = in.i32();
    t.amount = in.i64();
    t.volume = in.i64();
    t.open_interest = in.i32();
    t.last_close = in.i32();
    t.open = in.i32();
    t.high = in.i32();
    t.low = in.i32();
    t.in_volume = in.i64();
    t.out_volume = in.i64();
    const uint64_t word = in.u64();
    t.last_volume = word & ((1ULL << 62) - 1);
    t.last_inout = word >> 62;
    for (int32_t& v : t.aux) v = in.i32();
    t.settle = in.i32();
    t.open_volume = in.i32();
    t.close_volume = in.i32();
    t.deal_count = in.i32();
    t.income_rate = in.i32();
    t.increase_speed = in.i32();
    t.rank = in.i32();
    t.entrust_ratio = in.i32();
    t.entrust_difference = in.i64();
  });
}

// ---- Body heads ------------------------------------------------------------------
void Encode(ByteWriter& out, const QsResp& r) {
  out.i64(r.time);
  out.u16(r.count);
}
bool Decode(ByteReader& in, QsResp& r) {
  return decodeInto(in, kQsRespSize, r, [&](QsResp& t) {
    t.time = in.i64();
    t.count = in.u16();
  });
}

void Encode(ByteWriter& out, const MinResp& r) {
  out.i64(r.time);
  out.i64(r.begin_time);
  out.i64(r.end_time);
  out.u16(r.total_count);
  out.i32(r.last_close);
  out.i32(r.high);
  out.i32(r.low);
  out.u16(r.count);
}
bool Decode(ByteReader& in, MinResp& r) {
  return decodeInto(in, kMinRespSize, r, [&](MinResp& t) {
    t.time = in.i64();
    t.begin_time = in.i64();
    t.end_time = in.i64();
    t.total_count = in.u16();
    t.last_close = in.i32();
    t.high = in.i32();
    t.low = in.i32();
    t.count = in.u16();
  });
}

void Encode(ByteWriter& out, const DlResp& r) {
  out.i64(r.time);
  out.i64(r.begin_time);
  out.i64(r.end_time);
  out.u16(r.total_count);
  out.i32(r.last_close);
  out.u16(r.count);
}
bool Decode(ByteReader& in, DlResp& r) {
  return decodeInto(in, kDlRespSize, r, [&](DlResp& t) {
    t.time = in.i64();
    t.begin_time = in.i64();
    t.end_time = in.i64();
    t.total_count = in.u16();
    t.last_close = in.i32();
    t.count = in.u16();
  });
}

void Encode(ByteWriter& out, const PsResp& r) {
  out.i64(r.time);
  out.i32(r.last_close);
  out.i32(r.last);
  out.i64(r.volume);
  out.u16(r.count);
}
bool Decode(ByteReader& in, PsResp& r) {
  return decodeInto(in, kPsRespSize, r, [&](PsResp& t) {
    t.time = in.i64();
    t.last_close = in.i32();
    t.last = in.i32();
    t.volume = in.i64();
    t.count = in.u16();
  });
}

void Encode(ByteWriter& out, const HisResp& r) {
  out.i64(r.time);
  out.i64(r.begin_time);
  out.i64(r.end_time);
  out.u16(r.total_count);
  out.u16(r.count);
}
bool Decode(ByteReader& in, HisResp& r) {
  return decodeInto(in, kHisRespSize, r, [&](HisResp& t) {
    t.time = in.i64();
    t.begin_time = in.i64();
    t.end_time = in.i64();
    t.total_count = in.u16();
    t.count = in.u16();
  });
}

void Encode(ByteWriter& out, const MMResp& r) {
  out.i64(r.time);
  out.i64(r.begin_time);
  out.i64(r.end_time);
  out.u16(r.total_count);
  out.u16(r.count);
}
bool Decode(ByteReader& in, MMResp& r) {
  return decodeInto(in, kMMRespSize, r, [&](MMResp& t) {
    t.time = in.i64();
    t.begin_time = in.i64();
    t.end_time = in.i64();
    t.total_count = in.u16();
    t.count = in.u16();
  });
}

bool Encode(ByteWriter& out, const FsResp& r) {
  if (r.items.size() > kFsRespSlots) return false;
  out.i64(r.time);
  out.u16(r.count);
  for (const Fs& f : r.items) feedgate::Encode(out, f);
  out.zeros((kFsRespSlots - r.items.size()) * kFsSize);
  return true;
}
bool Decode(ByteReader& in, FsResp& r) {
  if (!in.need(kFsRespSize)) return false;
  FsResp tmp;
  tmp.time = in.i64();
  tmp.count = in.u16();
  if (tmp.count > kFsRespSlots) {
    in.fail();
    return false;
  }
  tmp.items.resize(tmp.count);
  for (Fs& f : tmp.items) feedgate::Decode(in, f);
  in.skip((kFsRespSlots - tmp.count) * kFsSize);
  if (!in.ok()) return false;
  r = std::move(tmp);
  return true;
}

void Encode(ByteWriter& out, const AuthResp& r) {
  out.i32(r.result);
  out.bytes(r.cookie.data(), r.cookie.size());
  out.u8(0);
}
bool Decode(ByteReader& in, AuthResp& r) {
  if (!in.need(4)) return false;
  const int32_t result = in.i32();
  const size_t rest = in.remaining();
  const auto* text = reinterpret_cast<const char*>(in.current());
  const void* nul = std::memchr(text, 0, rest);
  if (nul == nullptr) {
    in.fail();
    return false;
  }
  const size_t length = static_cast<const char*>(nul) - text;
  r.result = result;
  r.cookie.assign(text, length);
  in.skip(length + 1);
  return true;
}

void Encode(ByteWriter& out, const LoginResp& r) { out.i32(r.result); }
bool Decode(ByteReader& in, LoginResp& r) {
  return decodeInto(in, 4, r, [&](LoginResp& t) { t.result = in.i32(); });
}

// ---- Frames ------------------------------------------------------------------------
bool DecodeFullSortBlocks(const FrameView& frame, std::vector<FsResp>& out) {
  out.clear();
  ByteReader in(frame.payload, frame.payload_size);
  const size_t blocks = frame.header.record_number;
  if (blocks > frame.payload_size / kFsRespSize) return false;
  std::vector<FsResp> tmp(blocks);
  for (FsResp& b : tmp) {
    if (!Decode(in, b)) return false;
  }
  out = std::move(tmp);
  return true;
}

std::vector<uint8_t> BuildLoginFrame(const std::string& cookie) {
  // The cookie ends at its first NUL, as the text travels NUL-terminated.
  const std::string text(cookie.c_str());
  std::vector<uint8_t> frame;
  EncodeHeader(frame, MakeRequestHeader(kTypeLogin, false, 1));
  frame.insert(frame.end(), text.begin(), text.end());
  frame.push_back(0);
  return frame;
}

namespace {

template <typename T>
bool checkRecords(const FrameView& frame) {
  std::vector<T> items;
  return DecodeRecords(frame, items);
}

template <typename BodyT>
bool checkBody(const FrameView& frame) {
  ByteReader in(frame.payload, frame.payload_size);
  BodyT body;
  return DecodeBody(in, body);
}

template <typename T>
bool checkSingle(const FrameView& frame) {
  ByteReader in(frame.payload, frame.payload_size);
  T r;
  return Decode(in, r);
}

bool checkRequest(const FrameView& frame) {
  switch (frame.header.type & ~kFlagSubscription) {
    case kTypeMarketStatus: return checkRecords<MsReq>(frame);
    case kTypeQuoteList: return checkRecords<QlReq>(frame);
    case kTypeQuoteSort:
    case kTypeShortQuoteSort: return checkRecords<QsReq>(frame);
    case kTypeMinute: return checkRecords<MinReq>(frame);
    case kTypeDeal: return checkRecords<DlReq>(frame);
    case kTypePriceStat: return checkRecords<PsReq>(frame);
    case kTypeHistory: return checkRecords<HisReq>(frame);
    case kTypeFullSort: return checkRecords<FsReq>(frame);
    case kTypeMarketMonitor: return checkRecords<MMReq>(frame);
    case kTypeHistoryMinute: return checkRecords<HisMinReq>(frame);
    case kTypeAuth: return checkSingle<AuthReq>(frame);
    case kTypeLogin:
      return frame.payload_size > 0 && std::memchr(frame.payload, 0, frame.payload_size) != nullptr;
    default: return true;
  }
}

bool checkResponse(const FrameView& frame) {
  const uint16_t type = frame.header.type;
  if (type == (kFlagResponse | kTypeAuth)) return checkSingle<AuthResp>(frame);
  if (type == (kFlagResponse | kTypeLogin)) return checkSingle<LoginResp>(frame);
  if ((type & kFlagRealPush) != 0) return true;  // the push channel's own forms
  switch (type & ~kFlagSubscriptionResponse) {
    case kTypeMarketStatus: return checkRecords<Ms>(frame);
    case kTypeQuoteList: return checkRecords<Qt>(frame);
    case kTypeQuoteSort: return checkBody<QsBody>(frame);
    case kTypeShortQuoteSort: return checkBody<ShortQsBody>(frame);
    case kTypeMinute: return checkBody<MinBody>(frame);
    case kTypeHistoryMinute: return checkBody<HisMinBody>(frame);
    case kTypeDeal: return checkBody<DlBody>(frame);
    case kTypePriceStat: return checkBody<PsBody>(frame);
    case kTypeHistory: return checkBody<HisBody>(frame);
    case kTypeFullSort: {
      std::vector<FsResp> blocks;
      return DecodeFullSortBlocks(frame, blocks);
    }
    case kTypeMarketMonitor: return checkBody<MMBody>(frame);
    default: return true;
  }
}

}  // namespace

bool CheckFrame(const FrameView& frame) {
  if (frame.payload == nullptr && frame.payload_size != 0) return false;
  return IsResponseType(frame.header.type) ? checkResponse(frame) : checkRequest(frame);
}

}  // namespace feedgate::wire
