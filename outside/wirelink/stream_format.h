#pragma once
// How frames travel on a TCP stream between Wirelink and a market-data
// server: each frame is preceded by its length as a 32-bit little-endian
// integer (the frame header itself carries no length). The one home of
// these numbers for the library and the test server.

#include <cstddef>
#include <cstdint>

namespace wirelink::stream {

inline constexpr std::size_t kLengthPrefixSize = 4;
// A frame always holds the 8-byte header.
inline constexpr std::uint32_t kMinFrameLength = 8;
// Larger lengths are a broken stream: the connection is closed.
inline constexpr std::uint32_t kMaxFrameLength = 16u * 1024u * 1024u;

// Authentication type of the terminal.
inline constexpr std::uint16_t kAuthTypeTerminal = 1;

// Results of the sign-in answers.
inline constexpr std::int32_t kSignInOk = 0;
inline constexpr std::int32_t kSignInRefused = 1;

inline void putLength(std::uint8_t* out, std::uint32_t length) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(length >> (8 * i));
}
inline std::uint32_t getLength(const std::uint8_t* in) {
    return static_cast<std::uint32_t>(in[0]) | static_cast<std::uint32_t>(in[1]) << 8 |
           static_cast<std::uint32_t>(in[2]) << 16 | static_cast<std::uint32_t>(in[3]) << 24;
}

}  // namespace wirelink::stream
