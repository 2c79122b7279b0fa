#pragma once
// The block container: u32 packedSize, u32 rawSize, packedSize payload bytes
// (stored when the sizes are equal, else a zlib stream), one trailer byte.
// The payload is always run through word-level CMyCompress expansion.

#include <cstdint>
#include <string>

// Largest payload a block may announce; larger blocks are refused.
inline constexpr std::uint32_t kMaxBlockRawSize = 64u * 1024 * 1024;

// The expanded payload, or empty for a malformed block: shorter than 9 bytes,
// length other than packedSize + 9, rawSize above the cap, or a zlib stream
// that does not inflate to exactly rawSize bytes.
std::string UnpackBlock(const std::string& block);
