#pragma once
// Byte codecs of the fixed-layout records of the data API. These records
// cross the pipe as their exact Windows bytes; the codec writes and reads
// them field by field, little-endian, as each record's field list says
// (record_layouts.h), so the bytes never depend on the host compiler's
// layout. Decode consumes exactly RecordSize<T> bytes and fails (the
// reader's ok() turns false, the output is left unchanged) when fewer are
// present.
//
// Every decoder here reports its refusal once (decode_fault.h); a caller
// whose decode failed drops the bytes without reporting again.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "feedgate/api/byte_io.h"
#include "feedgate/api/feedgate_records.h"

namespace feedgate {

template <typename T>
inline constexpr size_t RecordSize = sizeof(T);
// The event head is the first seven fields of stMarketMonitorEvent, packed.
inline constexpr size_t kMarketMonitorHeadSize = 33;

void Encode(ByteWriter& out, const stCommodity& r);
void Encode(ByteWriter& out, const stBlock& r);
void Encode(ByteWriter& out, const stMarketStatus_T& r);
void Encode(ByteWriter& out, const stQuote_T& r);
void Encode(ByteWriter& out, const stFullSort_T& r);
void Encode(ByteWriter& out, const stTitle& r);
void Encode(ByteWriter& out, const stTitleDesc& r);
void Encode(ByteWriter& out, const stHistory_T& r);
void Encode(ByteWriter& out, const stMinute_T& r);
void Encode(ByteWriter& out, const stDeal_T& r);
void Encode(ByteWriter& out, const stPriceStat_T& r);
void Encode(ByteWriter& out, const stAllocate_T& r);
void Encode(ByteWriter& out, const stDividedInfo_T& r);
void Encode(ByteWriter& out, const stUserInfo& r);
// Writes the 33-byte head only; the texts and direction are not carried.
void EncodeHead(ByteWriter& out, const stMarketMonitorEvent& r);

bool Decode(ByteReader& in, stCommodity& r);
bool Decode(ByteReader& in, stBlock& r);
bool Decode(ByteReader& in, stMarketStatus_T& r);
bool Decode(ByteReader& in, stQuote_T& r);
bool Decode(ByteReader& in, stFullSort_T& r);
bool Decode(ByteReader& in, stTitle& r);
bool Decode(ByteReader& in, stTitleDesc& r);
bool Decode(ByteReader& in, stHistory_T& r);
bool Decode(ByteReader& in, stMinute_T& r);
bool Decode(ByteReader& in, stDeal_T& r);
bool Decode(ByteReader& in, stPriceStat_T& r);
bool Decode(ByteReader& in, stAllocate_T& r);
bool Decode(ByteReader& in, stDividedInfo_T& r);
bool Decode(ByteReader& in, stUserInfo& r);
// Reads the 33-byte head into the first seven fields; the rest is kept.
bool DecodeHead(ByteReader& in, stMarketMonitorEvent& r);

// The reports of the templates below.
void ReportListTooLong(size_t record_size, size_t count, size_t present);
void ReportRecordSizeMismatch(size_t record_size, size_t size);

// Encodes one record into a new buffer of RecordSize<T> bytes.
template <typename T>
std::vector<uint8_t> EncodeRecord(const T& r) {
  ByteWriter out;
  Encode(out, r);
  return out.take();
}

// Decodes one record from a buffer that must hold exactly its bytes.
template <typename T>
bool DecodeRecord(const void* data, size_t size, T& r) {
  if (size != RecordSize<T>) {
    ReportRecordSizeMismatch(RecordSize<T>, size);
    return false;
  }
  ByteReader in(data, size);
  return Decode(in, r);
}

// Decodes count records that follow in the reader. The count is checked
// against the bytes present before anything is allocated; on failure the
// output is left empty.
template <typename T, typename Container>
bool DecodeList(ByteReader& in, size_t count, Container& out) {
  out.clear();
  if (count > in.remaining() / RecordSize<T>) {
    if (in.ok()) ReportListTooLong(RecordSize<T>, count, in.remaining());
    in.fail();
    return false;
  }
  out.resize(count);
  for (auto& r : out) {
    if (!Decode(in, r)) {
      out.clear();
      return false;
    }
  }
  return true;
}

}  // namespace feedgate
