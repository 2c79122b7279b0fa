/*
 * Gives a message buffer its first memory, grows it on demand and frees it with the buffer.
 */
#include "pipe_buffer.h"

#include <cstdlib>
#include <cstring>

#include "pipe_commands.h"

namespace feedport {

PipeBuffer::~PipeBuffer() { std::free(data); }

bool GrowBuffer(PipeBuffer* buffer, std::uint32_t needed) {
    if (!buffer) return false;
    if (!buffer->data) {
        if (buffer->capacity == 0) buffer->capacity = kBufferStep;
        auto* memory = static_cast<std::uint8_t*>(std::malloc(buffer->capacity));
        if (!memory) {
            buffer->capacity = 0;
            return false;
        }
        std::memset(memory, 0, kHeaderSize);
        buffer->data = memory;
        buffer->position = kHeaderSize;
    }
    // Summed in 64 bits, since two large u32 values could wrap and pass as a small size.
    const std::uint64_t wanted = std::uint64_t{needed} + buffer->position;
    if (buffer->capacity < wanted) {
        // With 8192 bytes, position 8 and 9000 needed, 9008 does not fit and the new size is
        // 25384.
        const std::uint64_t grown = std::uint64_t{buffer->capacity} + needed + kBufferStep;
        if (grown > UINT32_MAX) return false;
        auto* memory = static_cast<std::uint8_t*>(std::realloc(buffer->data, grown));
        // A failed realloc keeps the old block, so data and capacity still match.
        if (!memory) return false;
        buffer->data = memory;
        buffer->capacity = static_cast<std::uint32_t>(grown);
    }
    return true;
}

}  // namespace feedport
