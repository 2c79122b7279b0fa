// The client side of the program sockets: plain blocking Unix sockets with
// time limits, usable from any thread. One connection per peer program,
// shared by the threads of this process, so the messages posted to one
// program arrive there in the order they were posted.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "internal.h"
#include "ipc.h"
#include "ipc_wire.h"
#include "system/system.h"

namespace plat::ipc {

std::filesystem::path socketPath(std::uint32_t pid) {
    std::filesystem::path folder = sys::runtimeFolder();
    if (folder.empty()) return {};
    return folder / ("plat-" + std::to_string(pid) + ".sock");
}

}  // namespace plat::ipc

namespace plat::detail {
namespace {

using Clock = std::chrono::steady_clock;
namespace wire = ipc::wire;

struct Connection {
    // Recursive: while the UI thread waits for a reply it serves requests
    // from other programs, and one of those may send to this program again.
    std::recursive_mutex lock;
    int fd = -1;
    std::string pending;  // bytes read past the last reply
    // Replies read while waiting for another one (a nested send's reply
    // can arrive before the outer one, and the other way round).
    struct Reply {
        bool ok = false;
        std::int64_t result = 0;
        std::string text;
    };
    std::map<std::uint64_t, Reply> arrived;

    void close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
        pending.clear();
        arrived.clear();
    }
    ~Connection() { close(); }
};

std::mutex tableLock;
std::map<std::uint32_t, std::shared_ptr<Connection>> connections;
std::atomic<std::uint64_t> nextSeq{1};

std::shared_ptr<Connection> connectionTo(std::uint32_t pid) {
    std::lock_guard g(tableLock);
    auto& c = connections[pid];
    if (!c) c = std::make_shared<Connection>();
    return c;
}

int remainingMs(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

// Connects to the program's socket and checks that it is run by this user.
int openSocket(std::uint32_t pid) {
    const std::filesystem::path path = ipc::socketPath(pid);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string p = path.string();
    if (p.empty() || p.size() >= sizeof(addr.sun_path)) return -1;
    std::memcpy(addr.sun_path, p.c_str(), p.size() + 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        ::close(fd);
        return -1;
    }
    ucred cred{};
    socklen_t len = sizeof(cred);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::getuid() ||
        static_cast<std::uint32_t>(cred.pid) != pid) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool writeAll(int fd, const std::string& data, Clock::time_point deadline) {
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd pfd{fd, POLLOUT, 0};
            int left = remainingMs(deadline);
            if (left == 0 || ::poll(&pfd, 1, left) <= 0) return false;
            continue;
        }
        return false;
    }
    return true;
}

// Waits for the reply with this sequence number. Replies of other sends are
// kept for them (bounded: those of sends that gave up are forgotten). On the
// UI thread, requests from other programs are served meanwhile, so that two
// programs sending to each other do not wait for each other until the time
// limit (as SendMessage dispatches incoming sent messages while it waits).
bool readReply(Connection& c, std::uint64_t seq, Clock::time_point deadline, Connection::Reply& reply) {
    const bool ui = isUiThread();
    while (true) {
        bool bad = false;
        while (auto body = wire::takeFrame(c.pending, bad)) {
            wire::Reader r(*body);
            std::uint8_t kind = 0, okByte = 0;
            std::uint64_t s = 0;
            std::int64_t res = 0;
            if (!r.u8(kind) || !r.u64(s) || kind != wire::kReply || !r.u8(okByte) || !r.i64(res)) continue;
            std::string text;
            std::uint32_t size = 0;
            std::string_view bytes;
            if (!r.atEnd() && r.u32(size) && r.bytes(size, bytes)) text.assign(bytes);
            c.arrived[s] = {okByte != 0, res, std::move(text)};
            if (c.arrived.size() > 64) c.arrived.erase(c.arrived.begin());
        }
        if (auto it = c.arrived.find(seq); it != c.arrived.end()) {
            reply = std::move(it->second);
            c.arrived.erase(it);
            return true;
        }
        if (bad) return false;
        pollfd pfd{c.fd, POLLIN, 0};
        int left = remainingMs(deadline);
        if (left == 0) return false;
        int pr = ::poll(&pfd, 1, ui ? std::min(left, 5) : left);
        if (pr < 0 && errno == EINTR) continue;
        if (pr == 0 && ui) {
            serveIncoming();
            continue;
        }
        if (pr <= 0) return false;
        char buf[4096];
        ssize_t n = ::recv(c.fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return false;
        c.pending.append(buf, static_cast<std::size_t>(n));
    }
}

// Sends one frame to the program `pid` and, when `wantReply`, waits for its
// answer. A broken connection (the peer restarted) is opened again once.
bool exchange(std::uint32_t pid, const std::function<std::string(std::uint64_t)>& build, bool wantReply,
              std::chrono::milliseconds limit, std::int64_t* result, std::string* text = nullptr) {
    if (pid == 0) return false;
    const auto deadline = Clock::now() + limit;
    auto conn = connectionTo(pid);
    std::lock_guard g(conn->lock);
    const std::uint64_t seq = nextSeq++;
    const std::string frame = build(seq);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (conn->fd < 0) conn->fd = openSocket(pid);
        if (conn->fd < 0) return false;
        if (!writeAll(conn->fd, frame, deadline)) {
            conn->close();
            continue;
        }
        if (!wantReply) return true;
        Connection::Reply reply;
        if (!readReply(*conn, seq, deadline, reply)) {
            // Timed out or broken: the connection may still bring the late
            // reply, which the sequence number will skip; a broken one goes.
            pollfd pfd{conn->fd, POLLIN, 0};
            if (::poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLHUP | POLLERR))) conn->close();
            return false;
        }
        if (result) *result = reply.result;
        if (text) *text = std::move(reply.text);
        return reply.ok;
    }
    return false;
}

std::string messageFrame(wire::Kind kind, std::uint64_t seq, Handle to, const Message& m) {
    return wire::Writer(kind, seq).u64(to).u32(m.id).u64(m.wparam).i64(m.lparam).frame();
}

}  // namespace

bool remotePost(Handle to, const Message& m) {
    return exchange(
        handleProcess(to), [&](std::uint64_t seq) { return messageFrame(wire::kPost, seq, to, m); }, false,
        std::chrono::milliseconds(2000), nullptr);
}

bool remoteSend(Handle to, const Message& m, std::chrono::milliseconds limit, LResult* result) {
    std::int64_t r = 0;
    bool ok = exchange(
        handleProcess(to), [&](std::uint64_t seq) { return messageFrame(wire::kSend, seq, to, m); }, true, limit, &r);
    if (ok && result) *result = static_cast<LResult>(r);
    return ok;
}

bool remoteCopyData(Handle to, Handle from, std::uintptr_t dwData, const void* data, std::uint32_t size,
                    std::chrono::milliseconds limit) {
    if (size > wire::kMaxBody - 64 || (size && !data)) return false;
    return exchange(
        handleProcess(to),
        [&](std::uint64_t seq) {
            return wire::Writer(wire::kCopyData, seq).u64(to).u64(from).u64(dwData).u32(size).raw(data, size).frame();
        },
        true, limit, nullptr);
}

namespace {

bool sendCommand(Handle to, std::uint32_t pid, std::uint8_t op, bool wantReply, std::chrono::milliseconds limit) {
    return exchange(
        pid, [&](std::uint64_t seq) { return wire::Writer(wire::kCommand, seq).u64(to).u8(op).frame(); }, wantReply,
        limit, nullptr);
}

}  // namespace

bool remoteCommand(Handle to, std::uint32_t pid, std::uint8_t op, std::chrono::milliseconds limit) {
    return sendCommand(to, pid, op, true, limit);
}

bool remoteCommandUnanswered(Handle to, std::uint32_t pid, std::uint8_t op) {
    return sendCommand(to, pid, op, false, std::chrono::milliseconds(2000));
}

bool remoteQuery(Handle to, std::uint8_t op, std::uint64_t argument, std::chrono::milliseconds limit,
                 std::int64_t* result, std::string* text) {
    return exchange(
        handleProcess(to),
        [&](std::uint64_t seq) { return wire::Writer(wire::kCommand, seq).u64(to).u8(op).u64(argument).frame(); },
        true, limit, result, text);
}

bool remoteIsWindow(Handle h) { return remoteCommand(h, handleProcess(h), wire::kExists, std::chrono::milliseconds(2000)); }

}  // namespace plat::detail
