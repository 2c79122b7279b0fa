/*
 * Serves replies that never finish, one connection at a time: accept, read the request head, send
 * a chunked response head, then repeat one chunk until the peer goes away or the object stops.
 * stop_ is the shared signal, and each poll waits at most 100 ms so that the serving thread
 * notices it soon. start is to be called once, before port is read.
 */
#include "endless_reply.h"

#include <arpa/inet.h>
#include <cstdio>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace testkit::spotx {
namespace {

// Sends all of `data`; false once the peer is gone or we are stopping.
bool sendAll(int fd, const std::string& data, const std::atomic<bool>& stop) {
    std::size_t done = 0;
    while (done < data.size()) {
        if (stop) return false;
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        // MSG_NOSIGNAL makes a write to a closed connection return an error instead of raising
        // SIGPIPE, which would end the process. send may take only part of the data, hence the
        // offset.
        const ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Reads the request head (and whatever body came with it): the answer does
// not depend on it.
void readRequest(int fd, const std::atomic<bool>& stop) {
    std::string head;
    char buffer[4096];
    while (!stop && head.find("\r\n\r\n") == std::string::npos && head.size() < (1 << 20)) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return;
        head.append(buffer, static_cast<std::size_t>(n));
    }
}

}  // namespace

EndlessReply::EndlessReply() = default;

EndlessReply::~EndlessReply() {
    // The order matters: the flag ends serve, join waits for that, and only then is the listener
    // closed, since serve polls it until the end.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) ::close(listener_);
}

bool EndlessReply::start() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // sin_port stays 0, so the kernel picks a free port, which getsockname then reads back.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return false;
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
    return true;
}

void EndlessReply::serve() {
    // One chunk of 64 KiB of filler, sent again and again.
    const std::string filler(64 * 1024, 'x');
    char size[32];
    // Chunk sizes are hexadecimal: 65536 bytes are announced as 10000.
    std::snprintf(size, sizeof size, "%zx\r\n", filler.size());
    const std::string chunk = size + filler + "\r\n";
    // A chunked body ends with a chunk of size zero, which serve does not send.
    const std::string head =
        "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=GB2312\r\nTransfer-Encoding: chunked\r\n\r\n";
    while (!stop_) {
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        readRequest(fd, stop_);
        if (sendAll(fd, head, stop_))
            while (sendAll(fd, chunk, stop_)) sent_ += filler.size();
        ::close(fd);
        ++ended_;
    }
}

}  // namespace testkit::spotx
