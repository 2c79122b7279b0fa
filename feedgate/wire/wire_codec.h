#pragma once
// Little-endian codecs of the frame protocol's records and bodies, driven by
// each record's field list (wire_layouts.h). Decoders check every count and
// length against the bytes present before they read or allocate; a short or
// inconsistent buffer fails (the reader's ok() turns false) and never reads
// past the buffer. Each refusal is reported once, where it is found
// (decode_fault.h): a caller whose decode failed drops the frame without
// reporting again.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "feedgate/api/byte_io.h"
#include "feedgate/api/record_codec.h"
#include "feedgate/wire/frame_header.h"
#include "feedgate/wire/wire_records.h"

namespace feedgate::wire {

// The records shared with the data API use its codec.
using feedgate::Decode;
using feedgate::Encode;

void Encode(ByteWriter& out, const MsReq& r);
void Encode(ByteWriter& out, const QlReq& r);
void Encode(ByteWriter& out, const QsReq& r);
void Encode(ByteWriter& out, const MinReq& r);
void Encode(ByteWriter& out, const DlReq& r);
void Encode(ByteWriter& out, const PsReq& r);
void Encode(ByteWriter& out, const HisReq& r);
void Encode(ByteWriter& out, const FsReq& r);
void Encode(ByteWriter& out, const MMReq& r);
void Encode(ByteWriter& out, const HisMinReq& r);
void Encode(ByteWriter& out, const AuthReq& r);
void Encode(ByteWriter& out, const Min& r);
void Encode(ByteWriter& out, const HisMin& r);
void Encode(ByteWriter& out, const MM& r);
void Encode(ByteWriter& out, const ShortQt& r);
void Encode(ByteWriter& out, const QsResp& r);
void Encode(ByteWriter& out, const MinResp& r);
void Encode(ByteWriter& out, const DlResp& r);
void Encode(ByteWriter& out, const PsResp& r);
void Encode(ByteWriter& out, const HisResp& r);
void Encode(ByteWriter& out, const MMResp& r);
// Writes the full 170 bytes; slots past count are zero. Fails (returns
// false, writes nothing) when more than 8 items are given.
bool Encode(ByteWriter& out, const FsResp& r);
void Encode(ByteWriter& out, const AuthResp& r);
void Encode(ByteWriter& out, const LoginResp& r);

bool Decode(ByteReader& in, MsReq& r);
bool Decode(ByteReader& in, QlReq& r);
bool Decode(ByteReader& in, QsReq& r);
bool Decode(ByteReader& in, MinReq& r);
bool Decode(ByteReader& in, DlReq& r);
bool Decode(ByteReader& in, PsReq& r);
bool Decode(ByteReader& in, HisReq& r);
bool Decode(ByteReader& in, FsReq& r);
bool Decode(ByteReader& in, MMReq& r);
bool Decode(ByteReader& in, HisMinReq& r);
bool Decode(ByteReader& in, AuthReq& r);
bool Decode(ByteReader& in, Min& r);
bool Decode(ByteReader& in, HisMin& r);
bool Decode(ByteReader& in, MM& r);
bool Decode(ByteReader& in, ShortQt& r);
bool Decode(ByteReader& in, QsResp& r);
bool Decode(ByteReader& in, MinResp& r);
bool Decode(ByteReader& in, DlResp& r);
bool Decode(ByteReader& in, PsResp& r);
bool Decode(ByteReader& in, HisResp& r);
bool Decode(ByteReader& in, MMResp& r);
// Reads one 170-byte block; fails when its count exceeds 8.
bool Decode(ByteReader& in, FsResp& r);
// The cookie must end with a NUL inside the buffer.
bool Decode(ByteReader& in, AuthResp& r);
bool Decode(ByteReader& in, LoginResp& r);

// A body: its head, then head.count records. Fails when the count needs
// more bytes than remain. Bytes after the records are left unread.
template <typename Head, typename Item>
bool DecodeBody(ByteReader& in, Body<Head, Item>& body) {
  Body<Head, Item> tmp;
  if (!Decode(in, tmp.head)) return false;
  if (!feedgate::DecodeList<Item>(in, tmp.head.count, tmp.items)) return false;
  body = std::move(tmp);
  return true;
}

template <typename Head, typename Item>
void EncodeBody(ByteWriter& out, const Body<Head, Item>& body) {
  Encode(out, body.head);
  for (const Item& item : body.items) Encode(out, item);
}

// record_number records of one kind (Ms, full quotes, request records).
template <typename T>
bool DecodeRecords(const FrameView& frame, std::vector<T>& out) {
  ByteReader in(frame.payload, frame.payload_size);
  return feedgate::DecodeList<T>(in, frame.header.record_number, out);
}

// record_number full-sort blocks of 170 bytes.
bool DecodeFullSortBlocks(const FrameView& frame, std::vector<FsResp>& out);

// A whole request frame: header (MakeRequestHeader) and the records. Empty
// when there are more records than the 15-bit record_number holds.
template <typename T>
std::vector<uint8_t> BuildRequestFrame(uint16_t type, bool subscription, const std::vector<T>& records) {
  if (records.size() > kMaxRecordNumber) return {};
  std::vector<uint8_t> frame;
  EncodeHeader(frame, MakeRequestHeader(type, subscription, static_cast<uint16_t>(records.size())));
  ByteWriter body;
  for (const T& r : records) Encode(body, r);
  frame.insert(frame.end(), body.data().begin(), body.data().end());
  return frame;
}

// The login request: the cookie as NUL-terminated text, one record.
std::vector<uint8_t> BuildLoginFrame(const std::string& cookie);

// Checks that a frame's payload holds what its header and type promise:
// the request records, the response body with all its counted records, or
// the record_number list records and blocks. Unknown types, type 7 and the
// push channel's own forms are accepted as they are (their bodies are
// checked by their own decoders).
bool CheckFrame(const FrameView& frame);

}  // namespace feedgate::wire
