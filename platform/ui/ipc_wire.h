#pragma once
// The frames of the local socket between programs. One home for the
// layout, used by the client and the server.
//
// Frame: u32 body length, then the body. Body: u8 kind, u64 sequence, then
// the fields of the kind, little-endian. Replies carry the request's
// sequence, so a reply that arrives after its sender gave up is skipped.

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace plat::ipc::wire {

inline constexpr std::uint32_t kMaxBody = 64u << 20;

enum Kind : std::uint8_t {
    kPost = 1,      // to u64, id u32, wparam u64, lparam i64          (no reply)
    kSend = 2,      // to u64, id u32, wparam u64, lparam i64          -> reply
    kCopyData = 3,  // to u64, from u64, dwData u64, size u32, bytes    -> reply
    kCommand = 4,   // to u64, op u8, [argument u64]                    -> reply
    kReply = 0x80,  // ok u8, result i64, [text: u32 size, bytes]
};

enum Op : std::uint8_t {
    kRaise = 1,
    kHide = 2,
    kClose = 3,
    kActivateInstance = 4,
    kExists = 5,
    kParent = 6,     // result: the window's parent handle (0 for a top-level window)
    kClassName = 7,  // text: the window's class name (UTF-8)
    kWatch = 8,      // argument: the watcher, a window of the asking program
    kText = 9,       // text: the window's caption (UTF-8)
    kNativeId = 10,  // result: the window system's id of the window's top-level window, 0 for none
};

class Writer {
public:
    explicit Writer(Kind kind, std::uint64_t seq) {
        bytes_.resize(4);
        u8(kind);
        u64(seq);
    }
    Writer& u8(std::uint8_t v) { return raw(&v, 1); }
    Writer& u32(std::uint32_t v) {
        unsigned char b[4];
        for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
        return raw(b, 4);
    }
    Writer& u64(std::uint64_t v) {
        unsigned char b[8];
        for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
        return raw(b, 8);
    }
    Writer& i64(std::int64_t v) { return u64(static_cast<std::uint64_t>(v)); }
    Writer& raw(const void* p, std::size_t n) {
        bytes_.append(static_cast<const char*>(p), n);
        return *this;
    }
    // The finished frame with its length in front.
    std::string frame() {
        const auto n = static_cast<std::uint32_t>(bytes_.size() - 4);
        for (int i = 0; i < 4; ++i) bytes_[i] = static_cast<char>(n >> (8 * i));
        return bytes_;
    }

private:
    std::string bytes_;
};

// Reads fields of one body; every read checks the bytes left.
class Reader {
public:
    explicit Reader(std::string_view body) : b_(body) {}
    bool u8(std::uint8_t& v) { return get(&v, 1); }
    bool u32(std::uint32_t& v) {
        unsigned char b[4];
        if (!get(b, 4)) return false;
        v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | b[i];
        return true;
    }
    bool u64(std::uint64_t& v) {
        unsigned char b[8];
        if (!get(b, 8)) return false;
        v = 0;
        for (int i = 7; i >= 0; --i) v = (v << 8) | b[i];
        return true;
    }
    bool i64(std::int64_t& v) {
        std::uint64_t u;
        if (!u64(u)) return false;
        v = static_cast<std::int64_t>(u);
        return true;
    }
    bool bytes(std::size_t n, std::string_view& out) {
        if (b_.size() - at_ < n) return false;
        out = b_.substr(at_, n);
        at_ += n;
        return true;
    }
    bool atEnd() const { return at_ == b_.size(); }

private:
    bool get(void* p, std::size_t n) {
        if (b_.size() - at_ < n) return false;
        std::memcpy(p, b_.data() + at_, n);
        at_ += n;
        return true;
    }
    std::string_view b_;
    std::size_t at_ = 0;
};

// Takes one complete body off the front of `buffer`. nullopt when more
// bytes are needed; sets `bad` on a length over the limit.
inline std::optional<std::string> takeFrame(std::string& buffer, bool& bad) {
    bad = false;
    if (buffer.size() < 4) return std::nullopt;
    std::uint32_t n = 0;
    for (int i = 3; i >= 0; --i) n = (n << 8) | static_cast<unsigned char>(buffer[i]);
    if (n > kMaxBody || n < 9) {
        bad = true;
        return std::nullopt;
    }
    if (buffer.size() < 4 + static_cast<std::size_t>(n)) return std::nullopt;
    std::string body = buffer.substr(4, n);
    buffer.erase(0, 4 + static_cast<std::size_t>(n));
    return body;
}

}  // namespace plat::ipc::wire
