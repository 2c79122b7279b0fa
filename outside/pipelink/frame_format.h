#pragma once
// The framing of Pipelink's local socket, shared by the client, the server
// and the tests. Every frame is an 8-byte header and a payload:
//   offset 0  u8   kind (below)
//   offset 1  u8×3 reserved, always 0
//   offset 4  u32  payload length in bytes, little-endian
// Pipelink carries its users' bytes unchanged; the kind keeps the replies to
// requests apart from messages the server pushes on its own, so a pushed
// message can never be taken for a reply, whatever its contents.

#include <cstddef>
#include <cstdint>

namespace pipelink::frame {

enum Kind : std::uint8_t {
    kMessage = 1,  // client to server: one pipelink_send
    kReply = 2,    // server to client: (part of) the reply to the last request
    kPush = 3,     // server to client: an incoming message for the callback
    kAccept = 4,   // server to client: the first frame of a served connection
    kRefused = 5,  // server to client: the only frame of a refused one; the payload says why
};

inline constexpr std::size_t kHeaderSize = 8;
// Longest refusal text a client reads.
inline constexpr std::uint32_t kMaxRefusal = 1024;
// Largest payload accepted. A longer header is taken as a broken peer and
// drops that connection; payloads are read in steps, so a lying header
// never makes the reader allocate more than what actually arrives.
inline constexpr std::uint32_t kMaxPayload = 256u * 1024 * 1024;
inline constexpr std::size_t kReadStep = 64u * 1024;

struct Header {
    Kind kind;
    std::uint32_t length;
};

inline void encodeHeader(std::uint8_t* out, Kind kind, std::uint32_t length) {
    out[0] = kind;
    out[1] = out[2] = out[3] = 0;
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<std::uint8_t>(length >> (8 * i));
}

// False for a header that no well-behaved peer sends.
inline bool decodeHeader(const std::uint8_t* in, Header& out) {
    if (in[1] != 0 || in[2] != 0 || in[3] != 0) return false;
    if (in[0] < kMessage || in[0] > kRefused) return false;
    std::uint32_t length = 0;
    for (int i = 0; i < 4; ++i) length |= std::uint32_t(in[4 + i]) << (8 * i);
    if (length > kMaxPayload) return false;
    out = {static_cast<Kind>(in[0]), length};
    return true;
}

}  // namespace pipelink::frame
