// The server side of this program's socket, on the UI thread. Messages
// from other programs of the same user are handed to local windows as if
// posted or sent here.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <signal.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QSocketNotifier>

#include "internal.h"
#include "ipc.h"
#include "ipc_wire.h"
#include "soft_check.h"
#include "system/system.h"
#include "window.h"

namespace plat::detail {
namespace {

namespace wire = ipc::wire;

// A program connected to this one. Its socket is read when the event loop
// sees bytes on it, and while the UI thread waits for an answer of its own
// (serveIncoming).
struct Peer {
    int fd = -1;
    std::uint32_t pid = 0;
    std::string buffer;
    // Answers the socket could not take at once, written when it can.
    std::string unsent;
    bool busy = false;  // its frames are being handled further up the stack
    bool gone = false;  // it left, or was dropped: nothing more is read or written
    std::unique_ptr<QSocketNotifier> readable;
    std::unique_ptr<QSocketNotifier> writable;

    ~Peer() { close(); }

    // The notifiers go with the next turn of the event loop: this may run in
    // one of their own signals.
    void close() {
        gone = true;
        for (auto* notifier : {&readable, &writable}) {
            if (!*notifier) continue;
            (*notifier)->setEnabled(false);
            notifier->release()->deleteLater();
        }
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

// A listening socket at `path` that only this user may reach, or -1 with
// the reason in `why`.
int listenAt(const std::filesystem::path& path, std::string& why) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = path.string();
    if (name.size() >= sizeof(address.sun_path)) {
        why = "the path is too long for a socket";
        return -1;
    }
    std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        why = std::strerror(errno);
        return -1;
    }
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(path.c_str(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        why = std::strerror(errno);
        ::close(fd);
        ::unlink(path.c_str());
        return -1;
    }
    return fd;
}

class Server {
public:
    bool start() {
        path_ = ipc::socketPath(currentProcessId());
        if (path_.empty()) {
            softFailure("ipc server", "no private runtime folder; other programs cannot reach this one");
            return false;
        }
        ::unlink(path_.c_str());  // a file left by a dead process of the same pid
        // What programs that were killed left: their sockets, instances and locks.
        sys::removeStaleRuntimeFiles(path_.parent_path());
        std::string why;
        fd_ = listenAt(path_, why);
        if (fd_ < 0) {
            softFailure("ipc server", "cannot serve " + path_.string() + ": " + why);
            return false;
        }
        sys::removeOnTermination(path_);
        listening_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
        QObject::connect(listening_.get(), &QSocketNotifier::activated, [this] { acceptAll(); });
        return true;
    }

    ~Server() {
        for (auto& [fd, peer] : peers_) peer->close();
        listening_.reset();
        if (fd_ >= 0) ::close(fd_);
        if (path_.empty()) return;
        sys::forgetOnTermination(path_);
        ::unlink(path_.c_str());
    }

    // Reads and handles what waits on every connection now.
    void serveIncoming() {
        acceptAll();
        auto peers = peers_;
        for (auto& [fd, peer] : peers)
            if (!peer->busy && !peer->gone) read(peer);
    }

private:
    void acceptAll() {
        for (;;) {
            const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0) {
                if (errno == EINTR) continue;
                return;  // none waits (or the queue failed; the notifier tells again)
            }
            accept(fd);
        }
    }

    void accept(int fd) {
        ucred cred{};
        socklen_t len = sizeof(cred);
        // Only programs of this user may talk to our windows.
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::getuid()) {
            softFailure("ipc connection", "refused a connection from uid " + std::to_string(cred.uid));
            ::close(fd);
            return;
        }
        auto peer = std::make_shared<Peer>();
        peer->fd = fd;
        peer->pid = static_cast<std::uint32_t>(cred.pid);
        peer->readable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        std::weak_ptr<Peer> weak = peer;
        QObject::connect(peer->readable.get(), &QSocketNotifier::activated, [this, weak] {
            if (auto p = weak.lock()) read(p);
        });
        peers_[fd] = peer;
        read(peer);
    }

    // Appends what the socket holds now to the peer's buffer; false once the
    // other side has closed or the socket failed.
    static bool receive(Peer& peer) {
        char chunk[4096];
        for (;;) {
            const ssize_t got = ::recv(peer.fd, chunk, sizeof chunk, MSG_DONTWAIT);
            if (got > 0) {
                peer.buffer.append(chunk, static_cast<std::size_t>(got));
                continue;
            }
            if (got < 0 && errno == EINTR) continue;
            return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
    }

    void read(const std::shared_ptr<Peer>& peer) {
        if (peer->busy || peer->gone) return;  // the outer call takes the bytes in turn
        bool open = receive(*peer);
        bool bad = false;
        peer->busy = true;
        // A window's handler may run an event loop: the socket is not watched
        // meanwhile (its bytes would wake that loop again and again); what
        // comes then is read after each frame.
        peer->readable->setEnabled(false);
        while (auto body = wire::takeFrame(peer->buffer, bad)) {
            if (!handle(*peer, *body)) bad = true;
            if (bad || peer->gone) break;
            if (open) open = receive(*peer);
        }
        peer->busy = false;
        if (bad) softFailure("ipc message", "dropped a malformed message from process " + std::to_string(peer->pid));
        if (bad || !open || peer->gone) {
            drop(*peer);
            return;
        }
        peer->readable->setEnabled(true);
    }

    void drop(Peer& peer) {
        const int fd = peer.fd;
        peer.close();
        peers_.erase(fd);
    }

    void reply(Peer& peer, std::uint64_t seq, bool ok, std::int64_t result, const std::string* text = nullptr) {
        if (peer.gone) {
            softFailure("ipc answer", "process " + std::to_string(peer.pid) + " left before its answer");
            return;
        }
        wire::Writer w(wire::kReply, seq);
        w.u8(ok ? 1 : 0).i64(result);
        if (text) w.u32(static_cast<std::uint32_t>(text->size())).raw(text->data(), text->size());
        peer.unsent += w.frame();
        flush(peer);
    }

    // Writes what the socket takes now; the rest when it can take more.
    void flush(Peer& peer) {
        while (!peer.unsent.empty()) {
            const ssize_t put = ::send(peer.fd, peer.unsent.data(), peer.unsent.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (put > 0) {
                peer.unsent.erase(0, static_cast<std::size_t>(put));
                continue;
            }
            if (put < 0 && errno == EINTR) continue;
            if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            softFailure("ipc answer", "process " + std::to_string(peer.pid) + " left before its answer");
            peer.unsent.clear();
            return;  // the read side sees the end and drops the peer
        }
        if (!peer.writable && !peer.unsent.empty()) {
            peer.writable = std::make_unique<QSocketNotifier>(peer.fd, QSocketNotifier::Write);
            // The notifier is the peer's own: it never outlives it.
            QObject::connect(peer.writable.get(), &QSocketNotifier::activated, [this, &peer] { flush(peer); });
        }
        if (peer.writable) peer.writable->setEnabled(!peer.unsent.empty());
    }

    // False for a malformed body (the connection is dropped).
    bool handle(Peer& peer, const std::string& body) {
        wire::Reader r(body);
        std::uint8_t kind = 0;
        std::uint64_t seq = 0, to = 0;
        if (!r.u8(kind) || !r.u64(seq) || !r.u64(to)) return false;
        // Windows of this process only; never a relay to a third program.
        const bool local = handleProcess(to) == currentProcessId();
        switch (kind) {
            case wire::kPost:
            case wire::kSend: {
                std::uint32_t id = 0;
                std::uint64_t wp = 0;
                std::int64_t lp = 0;
                if (!r.u32(id) || !r.u64(wp) || !r.i64(lp) || !r.atEnd()) return false;
                if (kind == wire::kPost) {
                    if (local) post(to, id, static_cast<WParam>(wp), static_cast<LParam>(lp));
                    return true;
                }
                LResult result = 0;
                bool ok = local && sendTimeout(to, id, static_cast<WParam>(wp), static_cast<LParam>(lp),
                                               std::chrono::milliseconds(0), &result);
                reply(peer, seq, ok, result);
                return true;
            }
            case wire::kCopyData: {
                std::uint64_t from = 0, dw = 0;
                std::uint32_t size = 0;
                std::string_view bytes;
                if (!r.u64(from) || !r.u64(dw) || !r.u32(size) || !r.bytes(size, bytes) || !r.atEnd()) return false;
                // The sender's handle must name the process that connected.
                const bool honest = from == 0 || handleProcess(from) == peer.pid;
                if (!honest)
                    softFailure("ipc copy data", "refused copy data from process " + std::to_string(peer.pid) +
                                           " claiming another sender");
                bool ok = honest && local && copyData(to, from, static_cast<std::uintptr_t>(dw), bytes.data(), size);
                reply(peer, seq, ok, ok ? 1 : 0);
                return true;
            }
            case wire::kCommand: {
                std::uint8_t op = 0;
                if (!r.u8(op)) return false;
                if (isQuery(op)) {
                    std::uint64_t argument = 0;
                    if (!r.u64(argument) || !r.atEnd()) return false;
                    std::int64_t result = 0;
                    std::string text;
                    const bool ok = local && answerQuery(to, op, argument, peer.pid, result, text);
                    reply(peer, seq, ok, result, &text);
                    return true;
                }
                if (!r.atEnd()) return false;
                const bool ok = (local || op == wire::kActivateInstance) && runCommand(to, op);
                reply(peer, seq, ok, ok ? 1 : 0);
                return true;
            }
            default: return false;
        }
    }

    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> listening_;
    std::filesystem::path path_;
    // By socket.
    std::map<int, std::shared_ptr<Peer>> peers_;
};

std::unique_ptr<Server>& theServer() {
    static std::unique_ptr<Server> s;
    return s;
}

}  // namespace

void startIpcServer() {
    if (theServer()) return;
    auto s = std::make_unique<Server>();
    if (s->start()) theServer() = std::move(s);
}

void stopIpcServer() { theServer().reset(); }

void serveIncoming() {
    if (theServer()) theServer()->serveIncoming();
}

}  // namespace plat::detail
