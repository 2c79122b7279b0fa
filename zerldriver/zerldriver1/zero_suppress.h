#pragma once
// Zero suppression, two variants. A flag byte carries seven unit flags
// (bits 0-6) and a continuation bit (bit 7); the literal units follow the last
// flag byte; a clear flag is a zero unit. Word level: units of 4 bytes whose
// literals are themselves a byte-level stream of the same variant.
//   CMyCompress: bit 0 = first unit; the word level starts with a u32 length.
//   NS_COMPRESS: bit 6 = first unit; no length, output not cut.
// Every function reads only inside its input, whatever the bytes say.

#include <string>

namespace CMyCompress {
// Word level with the u32 full length, falling back to the legacy reading
// without it when the expansion does not match the length.
std::string UnCompress(const std::string& in);
// Byte level, the whole input.
std::string UnCompress2(const std::string& in);
}  // namespace CMyCompress

namespace NS_COMPRESS {
std::string UnZeroCompress(const std::string& in);
// Byte level from index `start` to the end.
std::string UnZeroCompress2(std::size_t start, const std::string& in);
}  // namespace NS_COMPRESS

// The decoders' debugging text, written to standard error.
void DriverDebugText(const char* text);
