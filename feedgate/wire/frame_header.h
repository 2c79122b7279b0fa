#pragma once
// The 8-byte header in front of every frame of the market-data protocol.
// The payload length is not in the header: it is the frame length that the
// transport reports minus the header.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "feedgate/wire/frame_format.h"

#pragma pack(push, 1)
struct stFrameHeader_T {
  uint16_t type = 0;           // frame type code
  uint16_t serial_number = 0;  // a response repeats its request's number
  uint16_t return_code : 8 = 0;    // result of a response; 0 in requests
  uint16_t split_number : 7 = 0;   // part number of a split response; 1 in requests
  uint16_t split_end : 1 = 0;      // 1 on the last part and on every request
  uint16_t record_number : 15 = 0; // records (or blocks) in the payload
  uint16_t record_end : 1 = 0;     // 1 on every request
};
#pragma pack(pop)
static_assert(sizeof(stFrameHeader_T) == feedgate::wire::kFrameHeaderSize);

namespace feedgate::wire {

// A received frame: its header and a view of its payload inside the
// caller's buffer (valid as long as that buffer).
struct FrameView {
  stFrameHeader_T header;
  const uint8_t* payload = nullptr;
  size_t payload_size = 0;
};

void EncodeHeader(std::vector<uint8_t>& out, const stFrameHeader_T& header);
// Reads the header from the first 8 bytes; false (reported, decode_fault.h)
// when fewer are present.
bool DecodeHeader(const uint8_t* data, size_t size, stFrameHeader_T& header);

// Splits a frame of the given length into header and payload. Fails when
// the length is below the header size. The payload is not checked here; see
// CheckFrame.
bool DecodeFrame(const uint8_t* data, size_t length, FrameView& frame);

// A response is complete when its split_number is 0 or split_end is set; a
// part (split_number 1-127, split_end clear) leaves the request open.
constexpr bool IsComplete(const stFrameHeader_T& h) { return h.split_number == 0 || h.split_end != 0; }

// The header of a request: type plus 0x4000 for a subscription, serial 0,
// return code 0, split number 1, split end 1, record_end 1.
stFrameHeader_T MakeRequestHeader(uint16_t type, bool subscription, uint16_t record_number);

// Writes the serial number into an encoded frame (bytes 2-3), just before a
// send; false when the buffer holds no header.
bool WriteSerialNumber(std::vector<uint8_t>& frame, uint16_t serial);

}  // namespace feedgate::wire
