/*
 * Checks the announced sizes against the block's real length, copies or inflates the payload, then
 * expands the result with CMyCompress. The size checks come before the buffer is allocated.
 */
#include "block_container.h"

#include <zlib.h>

#include "packet_format.h"
#include "zero_suppress.h"

std::string UnpackBlock(const std::string& block) {
    if (block.size() < 9) return {};
    const std::uint32_t packedSize = zerl::getU32(block.data());
    const std::uint32_t rawSize = zerl::getU32(block.data() + 4);
    // Added in 64 bits so that a huge packedSize cannot wrap around. The 9 is two four-byte sizes
    // plus the trailer: packedSize 20 needs a block of 29 bytes.
    if (static_cast<std::uint64_t>(packedSize) + 9 != block.size()) return {};
    if (rawSize > kMaxBlockRawSize) return {};
    std::string raw;
    if (packedSize == rawSize) {
        raw.assign(block, 8, packedSize);
    } else {
        // deflate cannot expand more than about 1032:1; a larger claim is a lie
        // that would only make us allocate.
        if (static_cast<std::uint64_t>(rawSize) > static_cast<std::uint64_t>(packedSize) * 1040 + 64) return {};
        raw.assign(rawSize, '\0');
        // Goes in as the room available and comes back as the bytes written, which may be fewer
        // even with Z_OK.
        uLongf produced = rawSize;
        const int rc = uncompress(reinterpret_cast<Bytef*>(raw.data()), &produced,
                                  reinterpret_cast<const Bytef*>(block.data() + 8), packedSize);
        if (rc != Z_OK || produced != rawSize) return {};
    }
    return CMyCompress::UnCompress(raw);
}
