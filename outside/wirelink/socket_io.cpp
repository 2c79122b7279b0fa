/*
 * Opens TCP connections and moves bytes and whole frames over a descriptor. readFrame waits for
 * the start of a frame, then has readExact fetch the length prefix and, once the length is
 * accepted, the body. Its result tells a quiet socket (Idle) from an ended one (Closed), a bad
 * length (Broken) and a requested stop (Stopped).
 */
#include "socket_io.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "stream_format.h"

namespace wirelink::io {

int connectTo(const std::string& host, std::uint16_t port, int timeout_ms) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return -1;
    int result = -1;
    for (addrinfo* a = found; a && result < 0; a = a->ai_next) {
        // Non-blocking, so connect returns at once with EINPROGRESS and the poll below bounds the
        // wait.
        int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) continue;
        int rc = ::connect(fd, a->ai_addr, a->ai_addrlen);
        if (rc != 0 && errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, timeout_ms) == 1) {
                // Writability says just that the attempt has ended; SO_ERROR tells whether it
                // succeeded.
                int err = 0;
                socklen_t len = sizeof err;
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
                rc = err == 0 ? 0 : -1;
            }
        }
        // The descriptor goes back to blocking mode because writeAll treats EAGAIN as a failure.
        if (rc == 0) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            result = fd;
        } else {
            ::close(fd);
        }
    }
    ::freeaddrinfo(found);
    return result;
}

bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        // MSG_NOSIGNAL makes a write to a closed peer return an error instead of raising SIGPIPE.
        // A send may take part of the data, so the loop continues from what is left.
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

namespace {

// Reads exactly size bytes, polling so that the stop flag is seen.
ReadResult readExact(int fd, std::uint8_t* out, std::size_t size, const std::atomic<bool>& stop) {
    while (size > 0) {
        if (stop.load()) return ReadResult::Stopped;
        pollfd p{fd, POLLIN, 0};
        // Waiting in slices of 50 ms bounds how long a set stop flag goes unnoticed while the peer
        // is silent.
        const int ready = ::poll(&p, 1, 50);
        if (ready < 0 && errno != EINTR) return ReadResult::Closed;
        if (ready <= 0) continue;
        const ssize_t n = ::recv(fd, out, size, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return ReadResult::Closed;
        out += n;
        size -= static_cast<std::size_t>(n);
    }
    return ReadResult::Frame;
}

}  // namespace

ReadResult readFrame(int fd, std::vector<std::uint8_t>& frame, const std::atomic<bool>& stop, int wait_ms) {
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, wait_ms);
    if (ready == 0) return ReadResult::Idle;
    if (ready < 0) return errno == EINTR ? ReadResult::Idle : ReadResult::Closed;
    std::uint8_t prefix[stream::kLengthPrefixSize];
    ReadResult r = readExact(fd, prefix, sizeof prefix, stop);
    if (r != ReadResult::Frame) return r;
    const std::uint32_t length = stream::getLength(prefix);
    // Checked before the resize, so a corrupt prefix cannot ask for up to 4 GB. After a bad length
    // the next frame boundary is unknown, so reading on would make no sense.
    if (length < stream::kMinFrameLength || length > stream::kMaxFrameLength) return ReadResult::Broken;
    frame.resize(length);
    return readExact(fd, frame.data(), length, stop);
}

}  // namespace wirelink::io
