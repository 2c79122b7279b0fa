/*
 * Turns a pipe name into a Unix socket path, connects to that socket and moves length-prefixed
 * frames across it. Equal names lead to the same path, which is how the two ends meet. writeFrame
 * keeps no state, while FrameReader holds received bytes in buffer_ between begin_ and end_, so
 * one reader has to stay with one connection. Both next overloads go through take, and
 * receiveInSlices changes how take waits for a distant deadline.
 */
#include "socket_io.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

#include "system/system.h"

namespace pipelink::io {
namespace {

constexpr std::wstring_view kPipePrefix = L"\\\\.\\pipe\\";

// Folds ASCII capitals of s but not of prefix, so prefix has to be given in lower case:
// "\\.\PIPE\" in s matches kPipePrefix.
bool startsWithNoCase(std::wstring_view s, std::wstring_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        wchar_t a = s[i], b = prefix[i];
        if (a >= L'A' && a <= L'Z') a = a - L'A' + L'a';
        if (a != b) return false;
    }
    return true;
}

std::uint64_t fnv1a(std::string_view s) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return h;
}

// Room left in sockaddr_un::sun_path, its terminating NUL counted.
constexpr std::size_t kSunPath = sizeof(sockaddr_un::sun_path);

}  // namespace

std::string escapeName(std::wstring_view pipeName) {
    if (startsWithNoCase(pipeName, kPipePrefix)) pipeName.remove_prefix(kPipePrefix.size());
    std::string out = "pipe-";
    for (wchar_t c : pipeName) {
        const auto u = static_cast<std::uint32_t>(c);
        // '%' is outside the kept set and gets escaped too, so an escape can't be confused with
        // literal text: "a%b" becomes "pipe-a%00000025b".
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' || u == '_') {
            out += static_cast<char>(u);
        } else {
            char buf[12];
            std::snprintf(buf, sizeof buf, "%%%08X", u);
            out += buf;
        }
    }
    return out;
}

std::filesystem::path socketPath(std::wstring_view pipeName) {
    const std::filesystem::path folder = plat::sys::runtimeFolder();
    if (folder.empty()) return {};
    std::string file = escapeName(pipeName);
    // Leave room for the lock file's ".lock" as well as the NUL.
    if ((folder / file).string().size() + 6 > kSunPath) {
        // "pipe-h" and 16 hex digits make 22 characters, however long the escaped name was.
        char buf[32];
        std::snprintf(buf, sizeof buf, "pipe-h%016llx", static_cast<unsigned long long>(fnv1a(file)));
        file = buf;
    }
    const std::filesystem::path path = folder / file;
    // A deep runtime folder can leave too little room even for the hashed name. connectTo answers
    // the empty path with ENAMETOOLONG.
    if (path.string().size() + 1 > kSunPath) return {};
    return path;
}

std::filesystem::path lockPath(const std::filesystem::path& socket) {
    std::filesystem::path p = socket;
    p += ".lock";
    return p;
}

int connectTo(const std::filesystem::path& socket) {
    const std::string path = socket.string();
    if (path.empty() || path.size() + 1 > kSunPath) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        // close may overwrite errno, and the caller needs the reason connect failed.
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

bool peerIsSameUser(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) return false;
    // Equality is the whole test: a root peer is refused too, unless this process runs as root.
    return cred.uid == ::getuid();
}

bool severalProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return true;
    return CPU_COUNT(&set) > 1;
}

// An oversized payload is rejected before anything is sent, but a failed send can leave part of a
// frame on the stream, which then can't carry another. Threads sharing fd need a lock around the
// call, as a short send is finished by a further sendmsg.
bool writeFrame(int fd, frame::Kind kind, const void* data, std::size_t size) {
    if (size > frame::kMaxPayload) return false;
    std::uint8_t header[frame::kHeaderSize];
    frame::encodeHeader(header, kind, static_cast<std::uint32_t>(size));
    // Header and payload in one call: the peer wakes once for the frame.
    iovec parts[2] = {{header, sizeof header}, {const_cast<void*>(data), size}};
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = size > 0 ? 2 : 1;
    while (message.msg_iovlen > 0) {
        const ssize_t w = ::sendmsg(fd, &message, MSG_NOSIGNAL);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        auto left = static_cast<std::size_t>(w);
        // Steps over the parts sent whole, then trims the one cut short. With an 8-byte header and
        // a 100-byte payload, a send of 50 drops the header, leaves 42, and moves the payload on
        // to its last 58 bytes.
        while (message.msg_iovlen > 0 && left >= message.msg_iov->iov_len) {
            left -= message.msg_iov->iov_len;
            ++message.msg_iov;
            --message.msg_iovlen;
        }
        if (message.msg_iovlen > 0) {
            message.msg_iov->iov_base = static_cast<std::uint8_t*>(message.msg_iov->iov_base) + left;
            message.msg_iov->iov_len -= left;
        }
    }
    return true;
}

ReadResult FrameReader::next(int fd, frame::Header& header, std::vector<std::uint8_t>& payload) {
    return take(fd, header, payload, nullptr);
}

ReadResult FrameReader::next(int fd, frame::Header& header, std::vector<std::uint8_t>& payload,
                             std::chrono::steady_clock::time_point deadline) {
    return take(fd, header, payload, &deadline);
}

// Each pass tries to cut a frame from the buffer before it receives, so a buffered frame is
// returned even after the deadline. begin_ <= end_ <= buffer_.size() holds throughout.
ReadResult FrameReader::take(int fd, frame::Header& header, std::vector<std::uint8_t>& payload,
                             const std::chrono::steady_clock::time_point* deadline) {
    for (;;) {
        const std::size_t have = end_ - begin_;
        std::size_t whole = frame::kHeaderSize;
        if (have >= frame::kHeaderSize) {
            if (!frame::decodeHeader(buffer_.data() + begin_, header)) return ReadResult::Malformed;
            whole += header.length;
            if (have >= whole) {
                const auto* p = buffer_.data() + begin_ + frame::kHeaderSize;
                payload.assign(p, p + header.length);
                begin_ += whole;
                if (begin_ == end_) begin_ = end_ = 0;
                // A buffer grown for one long frame is given back.
                if (end_ == 0 && buffer_.size() > frame::kReadStep) std::vector<std::uint8_t>().swap(buffer_);
                return ReadResult::Frame;
            }
        }
        if (begin_ > 0) {
            std::memmove(buffer_.data(), buffer_.data() + begin_, have);
            begin_ = 0;
            end_ = have;
        }
        // The buffer grows by what arrives (a step at most ahead of it), so
        // a header that promises more than comes never costs its full length.
        const std::size_t room = std::max(frame::kReadStep, std::min(whole, end_ + frame::kReadStep));
        if (buffer_.size() < room) buffer_.resize(room);
        int flags = 0;
        if (deadline) {
            // Rounding up keeps a last 0.3 ms as 1 ms; rounded down it would be 0 and count as a
            // deadline already past.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                // Only what is there: a receive that does not wait says so
                // without a poll before it.
                flags = MSG_DONTWAIT;
            } else if (slice_.count() == 0 || left <= slice_) {
                // recv alone could overrun the deadline: with a slice of 50 ms and 20 ms left, it
                // might block for the full 50.
                pollfd wait{fd, POLLIN, 0};
                const int ready = ::poll(&wait, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 1 << 30)));
                if (ready < 0 && errno == EINTR) continue;
                if (ready < 0) return ReadResult::Closed;
                if (ready == 0) return ReadResult::TimedOut;
                // Ready or failed: the read says which.
            }
            // Else the receive waits a slice at most, and the deadline is
            // looked at again.
        }
        const ssize_t r = ::recv(fd, buffer_.data() + end_, buffer_.size() - end_, flags);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (flags == MSG_DONTWAIT) return ReadResult::TimedOut;
            if (slice_.count() > 0) continue;  // a slice passed
        }
        if (r <= 0) return ReadResult::Closed;
        end_ += static_cast<std::size_t>(r);
    }
}

// Zero is rejected because SO_RCVTIMEO takes it as no timeout at all. slice_ changes after the
// socket has accepted the value, so the two agree. 1500 ms is split into 1 s and 500000 us.
bool FrameReader::receiveInSlices(int fd, std::chrono::milliseconds slice) {
    if (slice.count() <= 0) return false;
    timeval timeout{};
    timeout.tv_sec = static_cast<time_t>(slice.count() / 1000);
    timeout.tv_usec = static_cast<suseconds_t>(slice.count() % 1000 * 1000);
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) != 0) return false;
    slice_ = slice;
    return true;
}

bool FrameReader::holdsFrame() const {
    const std::size_t have = end_ - begin_;
    frame::Header header{};
    return have >= frame::kHeaderSize &&
           (!frame::decodeHeader(buffer_.data() + begin_, header) || have >= frame::kHeaderSize + header.length);
}

}  // namespace pipelink::io
