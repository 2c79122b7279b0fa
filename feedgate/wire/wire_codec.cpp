/*
 * Turns records into wire bytes and back, and checks whole frames by decoding them and discarding
 * the result. Fixed records go through the field lists; full-sort blocks and authentication
 * answers need code of their own, because a slot count or a NUL decides what is valid in them.
 * CheckFrame picks the request or response switch from the header type, and each case runs the
 * decoder for that payload. The decoder that finds a problem reports it and the callers only pass
 * false upwards, so adding a report on the way would count one refusal twice.
 */
#include "feedgate/wire/wire_codec.h"

#include <cstring>
#include <string>

#include "feedgate/api/decode_fault.h"
#include "feedgate/wire/wire_layouts.h"

namespace feedgate::wire {

// Each record's bytes are its field list (wire_layouts.h); the list's size
// is the record's size on the wire.
static_assert(fields::kLayoutSize<MsReq> == kMsReqSize);
static_assert(fields::kLayoutSize<QlReq> == kQlReqSize);
static_assert(fields::kLayoutSize<QsReq> == kQsReqSize);
static_assert(fields::kLayoutSize<MinReq> == kMinReqSize);
static_assert(fields::kLayoutSize<DlReq> == kDlReqSize);
static_assert(fields::kLayoutSize<PsReq> == kPsReqSize);
static_assert(fields::kLayoutSize<HisReq> == kHisReqSize);
static_assert(fields::kLayoutSize<FsReq> == kFsReqSize);
static_assert(fields::kLayoutSize<MMReq> == kMMReqSize);
static_assert(fields::kLayoutSize<HisMinReq> == kHisMinReqSize);
static_assert(fields::kLayoutSize<AuthReq> == kAuthReqSize);
static_assert(fields::kLayoutSize<Min> == kMinSize);
static_assert(fields::kLayoutSize<HisMin> == kHisMinSize);
static_assert(fields::kLayoutSize<MM> == kMMSize);
static_assert(fields::kLayoutSize<ShortQt> == kShortQuoteSize);
static_assert(fields::kLayoutSize<QsResp> == kQsRespSize);
static_assert(fields::kLayoutSize<MinResp> == kMinRespSize);
static_assert(fields::kLayoutSize<DlResp> == kDlRespSize);
static_assert(fields::kLayoutSize<PsResp> == kPsRespSize);
static_assert(fields::kLayoutSize<HisResp> == kHisRespSize);
static_assert(fields::kLayoutSize<MMResp> == kMMRespSize);
// These records are aliases of data-API structs, so a field added there changes the frame protocol
// too and stops the build here.
static_assert(fields::kLayoutSize<Ms> == kMsSize && fields::kLayoutSize<Qt> == kFullQuoteSize);
static_assert(fields::kLayoutSize<Dl> == kDlSize && fields::kLayoutSize<Ps> == kPsSize);
static_assert(fields::kLayoutSize<His> == kHisSize && fields::kLayoutSize<Fs> == kFsSize);
// A block has no Layout of its own because its items live in a vector; its size is the 10-byte
// head plus 8 * 20 bytes of slots, 170 in all.
static_assert(fields::FullSortBlockHead::size + kFsRespSlots * kFsSize == kFsRespSize);

// This pair and the similar ones below only select a record type; byte order, size and the name
// used in fault texts come from its Layout. A new wire field needs the struct, the Layout and the
// size constant changed together, or an assertion above fails.
void Encode(ByteWriter& out, const MsReq& r) { fields::Write(out, r); }
bool Decode(ByteReader& in, MsReq& r) { return fields::ReadOrReport(in, r); }

void Encode(ByteWriter& out, const QlReq& r) { fields::Write(out, r); }
bool Decode(ByteReader& in, QlReq& r) { return fields::ReadOrReport(in, r); }

void Encode(ByteWriter& out, const QsReq& r) { fields::Write(out, r); }
bool Decode(ByteReader& in, QsReq& r) { return fields::ReadOrReport(in, r); }

void Encode(ByteWriter& out, const MinReq& r) { fields::Write(out, r); }
bool Decode(ByteReader& in, MinReq& r) { return fields::ReadOrReport(in, r); }

void Encode(ByteWriter& out, const DlReq& r) { fields::Write(out, r); }
bool Decode(ByteReader& in, DlReq& r) { return fields::ReadOrReport(in, r); }

void Encode(ByteWriter& out, const PsReq& r) { fields::Write(out, r); }
bool Decode(ByteReader& in, PsReq& r) { return fields::ReadOrReport(in, r); }

void Encode(ByteWriter& out, const HisReq& r) { fields::Write(out, r); }
bool Decode(ByteReader& in, HisReq& r) { return fields::ReadOrReport(in, r); }

void Encode(ByteWriter& out, const FsReq& r) { fields::Write(out, r); }
bool Decode(ByteReader& in, FsReq& r) { return fields::ReadOrReport(in, r); }

void Encode(ByteWriter& out, const MMReq& r) { fields::Write(out, r); }
bool Decode(ByteReader& in, MMReq& r) { return fields::ReadOrReport(in, r); }

void Encode(ByteWriter& out, const HisMinReq& r) { fields::Write(out, r); }
bool Decode(ByteReader& in, HisMinReq& r) { return fields::ReadOrReport(in, r); }

void Encode(ByteWriter& out, const AuthReq& r) { fields::Write(out, r); }
bool Decode(ByteReader& in, AuthReq& r) { return fields::ReadOrReport(in, r); }

void Encode(ByteWriter& out, const Min& r) { fields::Write(out, r); }
bool Decode(ByteReader& in, Min& r) { return fields::ReadOrReport(in, r); }

void Encode(ByteWriter& out, const HisMin& r) { fields::Write(out, r); }
bool Decode(ByteReader& in, HisMin& r) { return fields::ReadOrReport(in, r); }

void Encode(ByteWriter& out, const MM& r) { fields::Write(out, r); }
bool Decode(ByteReader& in, MM& r) { return fields::ReadOrReport(in, r); }

void Encode(ByteWriter& out, const ShortQt& r) { fields::Write(out, r); }
bool Decode(ByteReader& in, ShortQt& r) { return fields::ReadOrReport(in, r); }

void Encode(ByteWriter& out, const QsResp& r) { fields::Write(out, r); }
bool Decode(ByteReader& in, QsResp& r) { return fields::ReadOrReport(in, r); }

void Encode(ByteWriter& out, const MinResp& r) { fields::Write(out, r); }
bool Decode(ByteReader& in, MinResp& r) { return fields::ReadOrReport(in, r); }

void Encode(ByteWriter& out, const DlResp& r) { fields::Write(out, r); }
bool Decode(ByteReader& in, DlResp& r) { return fields::ReadOrReport(in, r); }

void Encode(ByteWriter& out, const PsResp& r) { fields::Write(out, r); }
bool Decode(ByteReader& in, PsResp& r) { return fields::ReadOrReport(in, r); }

void Encode(ByteWriter& out, const HisResp& r) { fields::Write(out, r); }
bool Decode(ByteReader& in, HisResp& r) { return fields::ReadOrReport(in, r); }

void Encode(ByteWriter& out, const MMResp& r) { fields::Write(out, r); }
bool Decode(ByteReader& in, MMResp& r) { return fields::ReadOrReport(in, r); }

bool Encode(ByteWriter& out, const FsResp& r) {
  // Tested before the first write, so a refused block leaves the output as it was; it also keeps
  // the subtraction below from wrapping around.
  if (r.items.size() > kFsRespSlots) return false;
  // The head carries r.count, not items.size(), so the caller must keep the two equal. With count
  // 3 and two items, the reader would take a zeroed slot as the third record.
  fields::FullSortBlockHead::encode(out, r);
  for (const Fs& f : r.items) fields::Write(out, f);
  // Pads to the fixed block size: three items leave 5 * 20 = 100 zero bytes, and 10 + 60 + 100
  // gives 170.
  out.zeros((kFsRespSlots - r.items.size()) * kFsSize);
  return true;
}
bool Decode(ByteReader& in, FsResp& r) {
  // A reader that has already failed is turned away without a report, as this record is not where
  // the problem was found.
  if (!in.ok()) return false;
  // The whole block must be present even when few slots are used; this one check covers the head,
  // the items and the skip below.
  if (in.remaining() < kFsRespSize) {
    reportShortRecord("FsResp", kFsRespSize, in.remaining());
    in.fail();
    return false;
  }
  // Decoding into a temporary leaves r untouched when the count is refused.
  FsResp tmp;
  fields::FullSortBlockHead::decode(in, tmp);
  // The 16-bit count can reach 65535, so it is limited before it sizes the vector and before the
  // subtraction in the skip.
  if (tmp.count > kFsRespSlots) {
    reportDecodeFault("record FsResp", "count " + std::to_string(tmp.count) + " above the 8 slots");
    in.fail();
    return false;
  }
  tmp.items.resize(tmp.count);
  for (Fs& f : tmp.items) fields::Read(in, f);
  // Steps over the unused slots without looking at them, so that the next block starts at the
  // right byte: count 3 skips 100 bytes.
  in.skip((kFsRespSlots - tmp.count) * kFsSize);
  r = std::move(tmp);
  return true;
}

// Writes the result, the cookie and one NUL, so "sid=1;" takes 4 + 6 + 1 = 11 bytes. Decode ends
// the cookie at the first NUL, so a cookie with a NUL inside does not come back whole.
void Encode(ByteWriter& out, const AuthResp& r) {
  out.i32(r.result);
  out.bytes(r.cookie.data(), r.cookie.size());
  out.u8(0);
}
// Looks ahead for the NUL before consuming anything, so r and the read position change only once
// the whole record is known to be present.
bool Decode(ByteReader& in, AuthResp& r) {
  if (!in.ok()) return false;
  // Only the result is required here, while the report names 5 bytes, the result plus the NUL of
  // an empty cookie. Exactly 4 bytes pass this test and are refused below, as the search then
  // covers no bytes.
  if (in.remaining() < 4) {
    reportShortRecord("AuthResp", 5, in.remaining());
    in.fail();
    return false;
  }
  const size_t rest = in.remaining() - 4;
  // Taken while the reader still stands at the result, hence the offset of 4; after in.i32() the
  // same expression would point into the cookie.
  const auto* text = reinterpret_cast<const char*>(in.current() + 4);
  const void* nul = std::memchr(text, 0, rest);
  if (nul == nullptr) {
    reportDecodeFault("record AuthResp", "cookie without its terminating NUL");
    in.fail();
    return false;
  }
  r.result = in.i32();
  const size_t length = static_cast<const char*>(nul) - text;
  r.cookie.assign(text, length);
  // The extra byte is the NUL: for "sid=1;" the length is 6 and 7 bytes are skipped. Bytes after
  // it stay unread.
  in.skip(length + 1);
  return true;
}

void Encode(ByteWriter& out, const LoginResp& r) { fields::Write(out, r); }
bool Decode(ByteReader& in, LoginResp& r) { return fields::ReadOrReport(in, r); }

// ---- Frames ------------------------------------------------------------------------
bool DecodeFullSortBlocks(const FrameView& frame, std::vector<FsResp>& out) {
  // Cleared first, so out is empty after any refusal and never holds blocks of an earlier frame.
  out.clear();
  ByteReader in(frame.payload, frame.payload_size);
  const size_t blocks = frame.header.record_number;
  // Runs before the vector is sized, so a large record_number cannot cause an allocation the
  // payload does not back. The division counts whole blocks: 170 bytes hold one, so a claim of two
  // is refused.
  if (blocks > frame.payload_size / kFsRespSize) {
    reportDecodeFault("wire full-sort answer", std::to_string(blocks) + " blocks need " +
                                                   std::to_string(blocks * kFsRespSize) + " bytes, " +
                                                   std::to_string(frame.payload_size) + " present");
    return false;
  }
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
  // The record number is 1 because the whole cookie counts as one record, whatever its length.
  EncodeHeader(frame, MakeRequestHeader(kTypeLogin, false, 1));
  frame.insert(frame.end(), text.begin(), text.end());
  // Even an empty cookie yields one payload byte, which checkRequest needs to accept the frame.
  frame.push_back(0);
  return frame;
}

namespace {

// The three helpers below differ in where the count comes from: the header's record_number here,
// the body head's count in checkBody, and exactly one record in checkSingle, which ignores
// record_number.
template <typename T>
bool checkRecords(const FrameView& frame) {
  std::vector<T> items;
  return DecodeRecords(frame, items);
}

// Success means the head and its counted records fit; DecodeBody does not object to bytes left
// over after them.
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
  // With the subscription flag removed, a subscription and a one-off request of the same type
  // share a case and a record layout.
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
      // The size is tested first because CheckFrame lets a null payload through when its size is
      // 0, and memchr must not be given a null pointer.
      if (frame.payload_size > 0 && std::memchr(frame.payload, 0, frame.payload_size) != nullptr) return true;
      reportDecodeFault("wire login request", "cookie without its terminating NUL");
      return false;
    default: return true;
  }
}

bool checkResponse(const FrameView& frame) {
  const uint16_t type = frame.header.type;
  // Both answers are compared as whole values, so a type with a further flag set matches neither
  // and goes on to the tests below.
  if (type == (kFlagResponse | kTypeAuth)) return checkSingle<AuthResp>(frame);
  if (type == (kFlagResponse | kTypeLogin)) return checkSingle<LoginResp>(frame);
  if ((type & kFlagRealPush) != 0) return true;  // the push channel's own forms
  // Removing the flag bits leaves the base type, so 0x8004 is handled as type 4, the minute body.
  switch (type & ~kFlagSubscriptionResponse) {
    case kTypeMarketStatus: return checkRecords<Ms>(frame);
    case kTypeQuoteList: return checkRecords<Qt>(frame);
    case kTypeQuoteSort: return checkBody<QsBody>(frame);
    // Same head as the quote sort answer but shorter records, so swapping the two body types would
    // misjudge the bytes needed per record.
    case kTypeShortQuoteSort: return checkBody<ShortQsBody>(frame);
    case kTypeMinute: return checkBody<MinBody>(frame);
    case kTypeHistoryMinute: return checkBody<HisMinBody>(frame);
    case kTypeDeal: return checkBody<DlBody>(frame);
    case kTypePriceStat: return checkBody<PsBody>(frame);
    case kTypeHistory: return checkBody<HisBody>(frame);
    // This answer has no head for the whole body: record_number counts blocks, and each block
    // carries its own item count.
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
  // Must come before the dispatch, since the decoders trust the size they are given. A null
  // payload of size 0 passes and is judged by its type.
  if (frame.payload == nullptr && frame.payload_size != 0) {
    reportDecodeFault("wire frame", "no payload for " + std::to_string(frame.payload_size) + " bytes");
    return false;
  }
  return IsResponseType(frame.header.type) ? checkResponse(frame) : checkRequest(frame);
}

}  // namespace feedgate::wire
