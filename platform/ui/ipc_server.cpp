// The server side of this program's socket, on the UI thread. Messages
// from other programs of the same user are handed to local windows as if
// posted or sent here.
#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <signal.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>

#include "internal.h"
#include "ipc.h"
#include "ipc_wire.h"
#include "soft_check.h"
#include "system/system.h"
#include "window.h"

namespace plat::detail {
namespace {

namespace wire = ipc::wire;

struct Peer {
    std::uint32_t pid = 0;
    std::string buffer;
    bool busy = false;  // its frames are being handled further up the stack
};

// The sockets of programs that were killed and so could not remove them:
// "plat-<pid>.sock" of a process that no longer exists.
void removeDeadSockets(const std::filesystem::path& folder) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        constexpr std::string_view prefix = "plat-", suffix = ".sock";
        if (name.size() <= prefix.size() + suffix.size() || name.rfind(prefix, 0) != 0 ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
        if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9) continue;
        const pid_t pid = static_cast<pid_t>(std::stol(digits));
        if (pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH) ::unlink(entry.path().c_str());
    }
}

class Server {
public:
    bool start() {
        path_ = ipc::socketPath(currentProcessId());
        if (path_.empty()) {
            softFailure("ipc server", "no private runtime folder; other programs cannot reach this one");
            return false;
        }
        const QString name = QString::fromStdString(path_.string());
        QLocalServer::removeServer(name);  // a file left by a dead process of the same pid
        removeDeadSockets(path_.parent_path());
        server_.setSocketOptions(QLocalServer::UserAccessOption);
        if (!server_.listen(name)) {
            softFailure("ipc server", "cannot serve " + path_.string() + ": " + server_.errorString().toStdString());
            return false;
        }
        sys::removeOnTermination(path_);
        QObject::connect(&server_, &QLocalServer::newConnection, [this] { acceptAll(); });
        return true;
    }

    ~Server() {
        server_.close();
        if (path_.empty()) return;
        sys::forgetOnTermination(path_);
        ::unlink(path_.c_str());
    }

private:
    void acceptAll() {
        while (QLocalSocket* s = server_.nextPendingConnection()) accept(s);
    }

    void accept(QLocalSocket* s) {
        ucred cred{};
        socklen_t len = sizeof(cred);
        const int fd = static_cast<int>(s->socketDescriptor());
        // Only programs of this user may talk to our windows.
        if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::getuid()) {
            softFailure("ipc connection", "refused a connection from uid " + std::to_string(cred.uid));
            s->abort();
            s->deleteLater();
            return;
        }
        auto peer = std::make_shared<Peer>();
        peer->pid = static_cast<std::uint32_t>(cred.pid);
        peers_[s] = peer;
        QObject::connect(s, &QLocalSocket::readyRead, s, [this, s, peer] { read(s, *peer); });
        QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        QObject::connect(s, &QObject::destroyed, &server_, [this, s] { peers_.erase(s); });
        if (s->bytesAvailable() > 0) read(s, *peer);
    }

public:
    // Reads and handles what waits on every connection now.
    void serveIncoming() {
        server_.waitForNewConnection(0);
        auto peers = peers_;
        for (auto& [s, peer] : peers) {
            if (peer->busy || !peers_.count(s)) continue;
            if (s->bytesAvailable() > 0 || s->waitForReadyRead(0)) read(s, *peer);
        }
    }

private:
    void read(QLocalSocket* socket, Peer& peer) {
        if (peer.busy) return;  // the outer call takes the bytes in turn
        // A window's handler may run an event loop in which the other
        // program leaves and its socket is deleted.
        const QPointer<QLocalSocket> s(socket);
        const QByteArray data = s->readAll();
        peer.buffer.append(data.constData(), static_cast<std::size_t>(data.size()));
        bool bad = false;
        peer.busy = true;
        while (auto body = wire::takeFrame(peer.buffer, bad)) {
            if (!handle(s, peer, *body)) bad = true;
            if (!s) {  // gone with what it had sent
                peer.busy = false;
                return;
            }
            if (bad) break;
            if (s->bytesAvailable() > 0) {
                const QByteArray more = s->readAll();
                peer.buffer.append(more.constData(), static_cast<std::size_t>(more.size()));
            }
        }
        peer.busy = false;
        if (bad) {
            softFailure("ipc message", "dropped a malformed message from process " + std::to_string(peer.pid));
            s->abort();
        }
    }

    static void reply(const QPointer<QLocalSocket>& s, const Peer& peer, std::uint64_t seq, bool ok,
                      std::int64_t result, const std::string* text = nullptr) {
        if (!s || s->state() != QLocalSocket::ConnectedState) {
            softFailure("ipc answer", "process " + std::to_string(peer.pid) + " left before its answer");
            return;
        }
        wire::Writer w(wire::kReply, seq);
        w.u8(ok ? 1 : 0).i64(result);
        if (text) w.u32(static_cast<std::uint32_t>(text->size())).raw(text->data(), text->size());
        const std::string f = w.frame();
        s->write(f.data(), static_cast<qint64>(f.size()));
        s->flush();
    }

    // False for a malformed body (the connection is dropped).
    bool handle(const QPointer<QLocalSocket>& s, const Peer& peer, const std::string& body) {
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
                reply(s, peer, seq, ok, result);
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
                reply(s, peer, seq, ok, ok ? 1 : 0);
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
                    reply(s, peer, seq, ok, result, &text);
                    return true;
                }
                if (!r.atEnd()) return false;
                const bool ok = (local || op == wire::kActivateInstance) && runCommand(to, op);
                reply(s, peer, seq, ok, ok ? 1 : 0);
                return true;
            }
            default: return false;
        }
    }

    QLocalServer server_;
    std::filesystem::path path_;
    std::map<QLocalSocket*, std::shared_ptr<Peer>> peers_;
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
