/*
 * A loopback TCP server that misbehaves towards an HTTP client: it either streams a chunked body
 * without end or accepts the connection and never replies. start() opens the port and runs serve()
 * on its own thread, which gives one connection at a time to answer() until the client leaves or
 * stop_ is set.
 */
#include "hostile_peer.h"

#include <arpa/inet.h>
#include <cstdio>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace testkit {

HostilePeer::HostilePeer(Mode mode) : mode_(mode) {}

// The thread must be joined before the listener closes, since serve() still polls it. Both loops
// wake at least every 100 ms to see stop_.
HostilePeer::~HostilePeer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) ::close(listener_);
}

bool HostilePeer::start() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port is left 0, so the system picks a free one, and getsockname() reads it back.
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return false;
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
    return true;
}

void HostilePeer::serve() {
    // Connections are served one after the other: a client under test makes
    // one at a time.
    while (!stop_) {
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        ++accepted_;
        answer(fd);
        ::close(fd);
        ++ended_;
    }
}

void HostilePeer::answer(int fd) {
    const std::string filler(64 * 1024, 'x');
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", filler.size());
    const std::string chunk = size + filler + "\r\n";
    std::string pending = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nTransfer-Encoding: chunked\r\n\r\n";
    std::size_t done = 0;
    char buffer[4096];
    // Whatever the client sends is read and dropped; the connection ends
    // when the client closes it.
    while (!stop_) {
        // Asking for POLLOUT in the silent mode would make poll() return at once and spin the
        // loop.
        const bool writing = mode_ == Mode::EndlessBody;
        pollfd p{fd, static_cast<short>(POLLIN | (writing ? POLLOUT : 0)), 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && (p.revents & (POLLHUP | POLLERR)))) return;
        }
        if (!writing || !(p.revents & POLLOUT)) continue;
        // MSG_DONTWAIT keeps a client that stops reading from blocking the thread; MSG_NOSIGNAL
        // avoids SIGPIPE once it has gone.
        const ssize_t n = ::send(fd, pending.data() + done, pending.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) continue;
        done += static_cast<std::size_t>(n);
        if (done < pending.size()) continue;
        // The size tells a chunk from the header, so sent_ counts only the filler of completely
        // sent chunks.
        if (pending.size() == chunk.size()) sent_ += filler.size();
        pending = chunk;
        done = 0;
    }
}

}  // namespace testkit
