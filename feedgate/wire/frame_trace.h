#pragma once
// Trace text of a frame for the detailed ".di.log" log. The password of an
// authentication request and every cookie are printed as kMaskedSecret: a
// secret never reaches a log.

#include <cstddef>
#include <cstdint>
#include <string>

#include "feedgate/wire/frame_header.h"

namespace feedgate::wire {

inline constexpr const char* kMaskedSecret = "***";

// Bound of one frame's trace: past it no further entry or record is printed
// and the line "\t(trace cut at 262144 bytes)" ends the text.
inline constexpr size_t kMaxFrameTrace = 256 * 1024;

// header and payload may each be null. frame_size is printed as given; the
// payload is read only within payload_size bytes. A list payload prints one
// entry per record it holds (at most record_number); a block payload (the
// bodies with a head and counted records) prints its block once. level: 1
// prints every record of a block body, 2 its first and last record, other
// values none.
std::string FormatFrameTrace(const stFrameHeader_T* header, const uint8_t* payload, size_t payload_size,
                             int frame_size, int level);

// increaseRatio of a quote line: (last - last_close) / last_close * 10000 in
// single precision, rounded half away from zero; 0 when last or last_close
// is 0.
int32_t IncreaseRatio(int32_t last, int32_t last_close);

}  // namespace feedgate::wire
