/*
 * Turns the fixed-layout records into their pipe bytes and back by walking each record's field
 * list, so the order and width of the bytes are changed in record_layouts.h and not here. The two
 * overloads of a record forward to the same list, which keeps writing and reading in step. The
 * templates of the header pick an overload by the record's type, and call the two report functions
 * at the end when a count or a buffer size does not fit.
 */
#include "feedgate/api/record_codec.h"

#include <string>

#include "feedgate/api/decode_fault.h"
#include "feedgate/api/record_layouts.h"

namespace feedgate {

// Each record's bytes are its field list (record_layouts.h); the list's size
// is the record's Windows size.
static_assert(fields::kLayoutSize<stCommodity> == RecordSize<stCommodity>);
// A size check fails when a field is left out or listed once too often, and padding counts as
// well. Two swapped fields of equal width still pass it; the byte comparisons in the codec's tests
// catch those.
static_assert(fields::kLayoutSize<stBlock> == RecordSize<stBlock>);
static_assert(fields::kLayoutSize<stMarketStatus_T> == RecordSize<stMarketStatus_T>);
static_assert(fields::kLayoutSize<stQuote_T> == RecordSize<stQuote_T>);
static_assert(fields::kLayoutSize<stFullSort_T> == RecordSize<stFullSort_T>);
static_assert(fields::kLayoutSize<stTitle> == RecordSize<stTitle>);
static_assert(fields::kLayoutSize<stTitleDesc> == RecordSize<stTitleDesc>);
static_assert(fields::kLayoutSize<stHistory_T> == RecordSize<stHistory_T>);
static_assert(fields::kLayoutSize<stMinute_T> == RecordSize<stMinute_T>);
static_assert(fields::kLayoutSize<stDeal_T> == RecordSize<stDeal_T>);
static_assert(fields::kLayoutSize<stPriceStat_T> == RecordSize<stPriceStat_T>);
static_assert(fields::kLayoutSize<stAllocate_T> == RecordSize<stAllocate_T>);
static_assert(fields::kLayoutSize<stDividedInfo_T> == RecordSize<stDividedInfo_T>);
static_assert(fields::kLayoutSize<stUserInfo> == RecordSize<stUserInfo>);
// 8 + 4 + 1 + 4 + 8 + 4 + 4 = 33 bytes. The head covers part of the struct, so it is checked
// against its own constant and not against sizeof.
static_assert(fields::MarketMonitorHead<stMarketMonitorEvent>::size == kMarketMonitorHeadSize);

void Encode(ByteWriter& out, const stCommodity& r) { fields::Write(out, r); }
bool Decode(ByteReader& in, stCommodity& r) { return fields::ReadOrReport(in, r); }

void Encode(ByteWriter& out, const stBlock& r) { fields::Write(out, r); }
bool Decode(ByteReader& in, stBlock& r) { return fields::ReadOrReport(in, r); }

void Encode(ByteWriter& out, const stMarketStatus_T& r) { fields::Write(out, r); }
bool Decode(ByteReader& in, stMarketStatus_T& r) { return fields::ReadOrReport(in, r); }

void Encode(ByteWriter& out, const stQuote_T& r) { fields::Write(out, r); }
bool Decode(ByteReader& in, stQuote_T& r) { return fields::ReadOrReport(in, r); }

void Encode(ByteWriter& out, const stFullSort_T& r) { fields::Write(out, r); }
bool Decode(ByteReader& in, stFullSort_T& r) { return fields::ReadOrReport(in, r); }

void Encode(ByteWriter& out, const stTitle& r) { fields::Write(out, r); }
bool Decode(ByteReader& in, stTitle& r) { return fields::ReadOrReport(in, r); }

void Encode(ByteWriter& out, const stTitleDesc& r) { fields::Write(out, r); }
bool Decode(ByteReader& in, stTitleDesc& r) { return fields::ReadOrReport(in, r); }

void Encode(ByteWriter& out, const stHistory_T& r) { fields::Write(out, r); }
bool Decode(ByteReader& in, stHistory_T& r) { return fields::ReadOrReport(in, r); }

void Encode(ByteWriter& out, const stMinute_T& r) { fields::Write(out, r); }
bool Decode(ByteReader& in, stMinute_T& r) { return fields::ReadOrReport(in, r); }

void Encode(ByteWriter& out, const stDeal_T& r) { fields::Write(out, r); }
bool Decode(ByteReader& in, stDeal_T& r) { return fields::ReadOrReport(in, r); }

void Encode(ByteWriter& out, const stPriceStat_T& r) { fields::Write(out, r); }
bool Decode(ByteReader& in, stPriceStat_T& r) { return fields::ReadOrReport(in, r); }

void Encode(ByteWriter& out, const stAllocate_T& r) { fields::Write(out, r); }
bool Decode(ByteReader& in, stAllocate_T& r) { return fields::ReadOrReport(in, r); }

void Encode(ByteWriter& out, const stDividedInfo_T& r) { fields::Write(out, r); }
bool Decode(ByteReader& in, stDividedInfo_T& r) { return fields::ReadOrReport(in, r); }

void Encode(ByteWriter& out, const stUserInfo& r) { fields::Write(out, r); }
bool Decode(ByteReader& in, stUserInfo& r) { return fields::ReadOrReport(in, r); }

void EncodeHead(ByteWriter& out, const stMarketMonitorEvent& r) {
  fields::MarketMonitorHead<stMarketMonitorEvent>::encode(out, r);
}

bool DecodeHead(ByteReader& in, stMarketMonitorEvent& r) {
  // Both values are taken before decoding, because a failed read turns ok() false and remaining()
  // to 0, while the report needs the state on entry.
  const bool was_ok = in.ok();
  const size_t present = in.remaining();
  if (fields::MarketMonitorHead<stMarketMonitorEvent>::decode(in, r)) return true;
  // Reported only by the call that makes the reader fail, so one cut buffer does not give a second
  // report when decoding goes on with the same reader.
  if (was_ok) reportShortRecord("stMarketMonitorEvent head", kMarketMonitorHeadSize, present);
  return false;
}

void ReportListTooLong(size_t record_size, size_t count, size_t present) {
  const std::string what = "list of " + std::to_string(record_size) + "-byte records";
  // Here count * record_size would wrap around, so the text gives the bare count and no byte
  // total. The division cannot be by zero, since DecodeList passes the sizeof of a record.
  if (count > SIZE_MAX / record_size) {
    reportDecodeFault(what, "count " + std::to_string(count) + ", " + std::to_string(present) + " bytes present");
    return;
  }
  reportDecodeFault(what, "count " + std::to_string(count) + " needs " + std::to_string(count * record_size) +
                              " bytes, " + std::to_string(present) + " present");
}

// Sees sizes and no type, so the text names the record by its length. DecodeRecord calls it for a
// buffer that is too long as well as for one too short.
void ReportRecordSizeMismatch(size_t record_size, size_t size) {
  reportDecodeFault("record of " + std::to_string(record_size) + " bytes",
                    "buffer of " + std::to_string(size) + " bytes");
}

}  // namespace feedgate
