#pragma once
// Small helpers of the network IO manager's dispatch: little-endian reads,
// the number carried by a request text, the plain K-line period of a wire
// period code and the console trace.

#include <cstdint>
#include <string>

class NetworkIO;

namespace feedgate::netio {

inline std::uint32_t ReadU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The leading decimal digits of a request text as a number (wrapping as an
// unsigned 64-bit value); 0 for an empty text or one without digits.
inline std::uint64_t TextValue(const std::string& text) {
    std::uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return v;
}
// The caller's tag of a request text.
inline unsigned int TextNumber(const std::string& text) { return static_cast<unsigned int>(TextValue(text)); }
// The block id a quote list was tagged with: low 32 bits of the number.
inline std::uint32_t TextId(const std::string& text) { return static_cast<std::uint32_t>(TextValue(text)); }

// Wire K-line period codes 18..21 and 22..25 are the ex-rights forms of
// week to year; any other code is already plain.
inline std::int32_t PlainPeriod(std::int32_t code) {
    if (code >= 18 && code <= 21) return code - 16;
    if (code >= 22 && code <= 25) return code - 20;
    return code;
}

// A console trace line of the dispatch, written to ".di.log" only while the
// write-log level is not 0.
void Trace(NetworkIO& io, const std::string& line);

}  // namespace feedgate::netio
