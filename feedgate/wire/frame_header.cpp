/*
 * Turns the 8-byte frame header into bytes and back, field by field in little-endian order, so the
 * result does not depend on how the host lays out bit-fields. DecodeFrame builds on DecodeHeader
 * and adds a payload view into the caller's buffer. On the sending side MakeRequestHeader leaves
 * the serial number 0, and WriteSerialNumber patches it into the encoded frame later.
 */
#include "feedgate/wire/frame_header.h"

#include <string>

#include "feedgate/api/byte_io.h"
#include "feedgate/api/decode_fault.h"

namespace feedgate::wire {

void EncodeHeader(std::vector<uint8_t>& out, const stFrameHeader_T& h) {
  ByteWriter w;
  w.u16(h.type);
  w.u16(h.serial_number);
  // Three fields share this word: return code 0, split number 1 and split end 1 give 0x8100, sent
  // as 00 81.
  w.u16(static_cast<uint16_t>(h.return_code | (h.split_number << 8) | (h.split_end << 15)));
  w.u16(static_cast<uint16_t>(h.record_number | (h.record_end << 15)));
  out.insert(out.end(), w.data().begin(), w.data().end());
}

bool DecodeHeader(const uint8_t* data, size_t size, stFrameHeader_T& h) {
  if (data == nullptr || size < kFrameHeaderSize) {
    reportDecodeFault("wire frame header", data == nullptr ? std::string("no bytes")
                                                           : std::to_string(size) + " bytes, the header needs 8");
    return false;
  }
  ByteReader r(data, kFrameHeaderSize);
  h.type = r.u16();
  h.serial_number = r.u16();
  const uint16_t split = r.u16();
  h.return_code = split & 0xFF;
  h.split_number = (split >> 8) & 0x7F;
  h.split_end = split >> 15;
  const uint16_t records = r.u16();
  h.record_number = records & 0x7FFF;
  h.record_end = records >> 15;
  return r.ok();
}

bool DecodeFrame(const uint8_t* data, size_t length, FrameView& frame) {
  // This check also keeps the subtraction below from wrapping; a length of exactly 8 passes with
  // an empty payload.
  if (!DecodeHeader(data, length, frame.header)) return false;
  frame.payload = data + kFrameHeaderSize;
  frame.payload_size = length - kFrameHeaderSize;
  return true;
}

stFrameHeader_T MakeRequestHeader(uint16_t type, bool subscription, uint16_t record_number) {
  stFrameHeader_T h;
  h.type = subscription ? static_cast<uint16_t>(type | kFlagSubscription) : type;
  h.serial_number = 0;
  h.return_code = 0;
  h.split_number = 1;
  h.split_end = 1;
  // The mask keeps bit 15 free for record_end, so 0x8000 records would become 0 here.
  h.record_number = record_number & kMaxRecordNumber;
  h.record_end = 1;
  return h;
}

bool WriteSerialNumber(std::vector<uint8_t>& frame, uint16_t serial) {
  if (frame.size() < kFrameHeaderSize) return false;
  frame[2] = static_cast<uint8_t>(serial);
  frame[3] = static_cast<uint8_t>(serial >> 8);
  return true;
}

}  // namespace feedgate::wire
