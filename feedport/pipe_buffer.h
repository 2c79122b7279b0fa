#pragma once
// The growable memory a message is received into: the reply of a request,
// or a batch of incoming messages. The first 8 bytes are the header.
// Owned by the code that receives; freed when that call ends.

#include <cstdint>

namespace feedport {

struct PipeBuffer {
    std::uint8_t* data = nullptr;  // malloc/realloc memory, or none
    std::uint32_t capacity = 0;    // bytes allocated
    std::uint32_t position = 0;    // next write (building) or read (decoding) offset

    PipeBuffer() = default;
    ~PipeBuffer();
    PipeBuffer(const PipeBuffer&) = delete;
    PipeBuffer& operator=(const PipeBuffer&) = delete;
};

// Makes room for `needed` more bytes at the buffer's position. A buffer
// without memory first gets 8192 bytes with the header reserved (position
// 8); a buffer that is then too small grows by `needed` plus 8192. False
// when the memory cannot be had (or would pass 4 GiB), the buffer left as it
// was, and for a missing buffer.
bool GrowBuffer(PipeBuffer* buffer, std::uint32_t needed);

}  // namespace feedport
