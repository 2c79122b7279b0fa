/*
 * Answers DNS questions over UDP from a background thread. The constructor binds a loopback
 * socket, stores its port and only then starts run(), which loops until the destructor sets stop_.
 * While the thread runs, only the two atomics change.
 */
#include "dns_stub.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace wiretest {

DnsStub::DnsStub() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // sin_port stays 0, so the system picks a free port, which getsockname() reads back.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { run(); });
}

DnsStub::~DnsStub() {
    stop_ = true;
    // Joined before the socket is closed, so run() never polls a closed descriptor. The 50 ms poll
    // limit keeps this wait short.
    thread_.join();
    ::close(fd_);
}

void DnsStub::run() {
    while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        unsigned char q[512];
        sockaddr_in from{};
        socklen_t fromLen = sizeof from;
        const ssize_t n = ::recvfrom(fd_, q, sizeof q, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
        if (n < 12) continue;
        // Find the end of the question: name labels, then type and class.
        size_t pos = 12;
        while (pos < static_cast<size_t>(n) && q[pos] != 0) pos += q[pos] + 1;
        // Skips the zero byte that ends the name, then two bytes each of type and class. For "a.b"
        // the name starts at 12, its zero byte is at 16 and pos becomes 21.
        pos += 5;
        if (pos > static_cast<size_t>(n)) continue;
        ++questions_;
        const uint16_t qtype = static_cast<uint16_t>(q[pos - 4] << 8 | q[pos - 3]);
        // Copying the question keeps its ID, by which the client matches the answer.
        std::vector<unsigned char> a(q, q + pos);
        a[2] = 0x81;  // response, recursion desired
        a[3] = 0x80;  // recursion available, no error
        a[4] = 0, a[5] = 1;
        a[6] = 0, a[7] = qtype == 1 ? 1 : 0;  // answers only A questions
        a[8] = a[9] = a[10] = a[11] = 0;
        if (qtype == 1) {
            const unsigned char rr[] = {0xC0, 0x0C, 0, 1, 0, 1, 0, 0, 0, 60, 0, 4, 127, 0, 0, 1};
            a.insert(a.end(), rr, rr + sizeof rr);
        }
        ::sendto(fd_, a.data(), a.size(), 0, reinterpret_cast<sockaddr*>(&from), fromLen);
    }
}

}  // namespace wiretest
