/*
 * Connects to a pipe's socket as a client, sorts each attempt by the first frame that comes back,
 * and reads process figures from /proc. Sockets pass to the caller inside Connection values, so a
 * list from openMany must end in closeAll. Nothing is kept between calls.
 */
#include "attacks.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "frame_format.h"
#include "socket_io.h"

namespace testkit::pipeattack {

namespace frame = pipelink::frame;

namespace {

// The wait applies to each poll, not to the whole read: 8 bytes arriving one at a time may take
// nearly eight times waitMs. A size of 0 succeeds without touching the socket, so a refusal with
// an empty reason still counts as Refused.
bool readWithin(int fd, std::uint8_t* out, std::size_t size, int waitMs) {
    std::size_t have = 0;
    while (have < size) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, waitMs) <= 0) return false;
        const ssize_t r = ::recv(fd, out + have, size - have, 0);
        if (r <= 0) return false;
        have += static_cast<std::size_t>(r);
    }
    return true;
}

// The number parse stops at the first character that is not a digit, so "VmRSS: 5120 kB" gives
// 5120 and a line of several numbers gives its first.
long statusField(pid_t pid, const char* field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size()));
    return -1;
}

}  // namespace

Connection connectAndGreet(const std::filesystem::path& socket, int waitMs) {
    Connection c;
    c.fd = pipelink::io::connectTo(socket);
    if (c.fd < 0) return c;
    std::uint8_t raw[frame::kHeaderSize];
    frame::Header h{};
    if (!readWithin(c.fd, raw, sizeof raw, waitMs) || !frame::decodeHeader(raw, h)) return c;
    if (h.kind == frame::kAccept) {
        c.outcome = Outcome::Served;
    } else if (h.kind == frame::kRefused && h.length <= frame::kMaxRefusal) {
        c.refusal.resize(h.length);
        if (readWithin(c.fd, reinterpret_cast<std::uint8_t*>(c.refusal.data()), h.length, waitMs))
            c.outcome = Outcome::Refused;
    }
    return c;
}

std::vector<Connection> openMany(const std::filesystem::path& socket, std::size_t count, bool halfFrame) {
    std::vector<Connection> out;
    out.reserve(count);
    const std::uint8_t partial[11] = {frame::kMessage, 0, 0, 0, 0, 0, 0, 0x10, 'a', 'b', 'c'};
    for (std::size_t i = 0; i < count; ++i) {
        Connection c = connectAndGreet(socket, 2000);
        if (halfFrame && c.outcome == Outcome::Served)
            [[maybe_unused]] const ssize_t sent = ::send(c.fd, partial, sizeof partial, MSG_NOSIGNAL);
        out.push_back(std::move(c));
    }
    return out;
}

// Failed attempts can hold an open socket too, when the greeting did not come, so the test is on
// fd and not on outcome. Clearing the list keeps a second call from closing descriptor numbers the
// process has since reused.
void closeAll(std::vector<Connection>& connections) {
    for (auto& c : connections)
        if (c.fd >= 0) ::close(c.fd);
    connections.clear();
}

std::size_t countOf(const std::vector<Connection>& connections, Outcome outcome) {
    std::size_t n = 0;
    for (const auto& c : connections) n += c.outcome == outcome;
    return n;
}

long residentKb(pid_t pid) { return statusField(pid, "VmRSS"); }
long threadCount(pid_t pid) { return statusField(pid, "Threads"); }

long userThreadCount() {
    long total = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = static_cast<pid_t>(std::stol(name));
        // The limit counts a task against its real user, the first "Uid:" field.
        if (statusField(pid, "Uid") != static_cast<long>(::getuid())) continue;
        // A process may end after its Uid was read; the -1 this then gives must not lower the
        // total.
        const long threads = threadCount(pid);
        if (threads > 0) total += threads;
    }
    return total;
}

}  // namespace testkit::pipeattack
