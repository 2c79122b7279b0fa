#pragma once
// The driver's packet protocol: frame header, packet types and the fixed
// layouts of the session's control packets. One home for these numbers; the
// driver, its request builders and the test server all read them from here.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace zerl {

// Every packet starts with three little-endian u32: total length (header
// included), protocol version, packet type.
struct PacketHeader {
    std::uint32_t length = 0;
    std::uint32_t version = 0;
    std::uint32_t type = 0;
};

inline constexpr std::size_t kHeaderSize = 12;
inline constexpr std::uint32_t kProtocolVersion = 772;

enum PacketType : std::uint32_t {
    kPacketNothing = 1,
    kPacketLogin = 11,
    kPacketRights = 13,
    kPacketIgnored15 = 15,
    kPacketIgnored16 = 16,
    kPacketText21 = 21,
    kPacketTestLink = 31,
    kPacketInvalidNode = 101,
    kPacketNodeData = 102,
    kPacketNodeRequestDelta = 103,
    kPacketWithdraw = 104,
    kPacketNodeDataSeg = 105,
};

// Login request (driver to server), 180 bytes.
inline constexpr std::size_t kLoginRequestSize = 180;
inline constexpr std::size_t kLoginUserOffset = 12;
inline constexpr std::size_t kLoginPasswordOffset = 52;
inline constexpr std::size_t kLoginFieldSize = 40;
inline constexpr std::size_t kLoginProductOffset = 92;
inline constexpr std::size_t kLoginClientNameOffset = 96;
inline constexpr std::size_t kLoginClientVersionOffset = 136;
inline constexpr std::uint32_t kProductId = 8;
inline constexpr const char* kClientName = "QvZerldriver2";
inline constexpr const char* kClientVersion = "v1";

// Login reply: result word at 12; the driver needs 17 bytes of it.
inline constexpr std::size_t kLoginReplySize = 17;
// Rights request {16, 772, 13, service id}; reply: service id at 12,
// granted word at 16, 80 bytes in all.
inline constexpr std::size_t kRightsRequestSize = 16;
inline constexpr std::size_t kRightsReplySize = 80;
inline constexpr std::size_t kPacket15Size = 76;
inline constexpr std::size_t kPacket16Size = 80;
inline constexpr std::size_t kPacket21Size = 17;

// Node-data packets (types 102 and 105): the node header at 12..31, then
// the path count and elements; the segmented form has one more u16 first.
inline constexpr std::size_t kNodeHeaderOffset = 12;
inline constexpr std::size_t kNodePathOffset = 32;
inline constexpr std::size_t kNodeSegPathOffset = 34;
inline constexpr std::size_t kMaxPathElements = 9;  // after the count

// Little-endian field access on byte buffers. The reads require the bytes
// to be present; callers check lengths first.
inline std::uint16_t getU16(const void* p) {
    const auto* b = static_cast<const unsigned char*>(p);
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}
inline std::uint32_t getU32(const void* p) {
    const auto* b = static_cast<const unsigned char*>(p);
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
           (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}
inline std::uint64_t getU64(const void* p) {
    const auto* b = static_cast<const unsigned char*>(p);
    return static_cast<std::uint64_t>(getU32(b)) | (static_cast<std::uint64_t>(getU32(b + 4)) << 32);
}
inline void putU16(void* p, std::uint16_t v) {
    auto* b = static_cast<unsigned char*>(p);
    b[0] = static_cast<unsigned char>(v);
    b[1] = static_cast<unsigned char>(v >> 8);
}
inline void putU32(void* p, std::uint32_t v) {
    auto* b = static_cast<unsigned char*>(p);
    for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
}
inline void putU64(void* p, std::uint64_t v) {
    putU32(p, static_cast<std::uint32_t>(v));
    putU32(static_cast<unsigned char*>(p) + 4, static_cast<std::uint32_t>(v >> 32));
}

inline PacketHeader readHeader(const void* p) {
    const auto* b = static_cast<const unsigned char*>(p);
    return {getU32(b), getU32(b + 4), getU32(b + 8)};
}
inline void writeHeader(void* p, std::uint32_t length, std::uint32_t type,
                        std::uint32_t version = kProtocolVersion) {
    auto* b = static_cast<unsigned char*>(p);
    putU32(b, length);
    putU32(b + 4, version);
    putU32(b + 8, type);
}

// A zero-filled packet of `length` bytes with its header written.
inline std::string makePacket(std::uint32_t length, std::uint32_t type) {
    std::string out(length, '\0');
    if (length >= kHeaderSize) writeHeader(out.data(), length, type);
    return out;
}

}  // namespace zerl
