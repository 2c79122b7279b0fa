#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "pipelink_server.h"
#include "socket_io.h"

namespace pipelink {

namespace {

struct Session {
    explicit Session(int f) : fd(f) {}
    ~Session() { ::close(fd); }
    const int fd;
    std::mutex writeMutex;  // one frame at a time: replies and pushes come from any thread
};

}  // namespace

struct Server::State {
    mutable std::mutex mutex;
    ServerHandlers handlers;
    int listenFd = -1;
    int lockFd = -1;
    std::filesystem::path socket;
    bool stopping = false;
    bool stopped = false;
    ClientId nextId = 1;
    std::map<ClientId, std::shared_ptr<Session>> sessions;
    std::map<ClientId, std::thread> threads;
    std::vector<ClientId> finished;  // threads that ended and wait to be joined
    std::thread acceptThread;

    void reapFinished() {
        std::vector<std::thread> done;
        {
            std::lock_guard lock(mutex);
            for (ClientId id : finished) {
                auto it = threads.find(id);
                if (it == threads.end()) continue;
                done.push_back(std::move(it->second));
                threads.erase(it);
            }
            finished.clear();
        }
        for (auto& t : done) t.join();
    }

    void fault(ClientId id, const std::string& why) {
        if (handlers.onFault) handlers.onFault(id, why);
    }

    void serveClient(ClientId id, std::shared_ptr<Session> session) {
        if (handlers.onConnect) handlers.onConnect(id);
        frame::Header header{};
        std::vector<std::uint8_t> payload;
        for (;;) {
            const io::ReadResult r = io::readFrame(session->fd, header, payload);
            if (r == io::ReadResult::Closed) break;
            if (r == io::ReadResult::Malformed || header.kind != frame::kMessage) {
                fault(id, "malformed frame");
                break;
            }
            if (handlers.onMessage) handlers.onMessage(id, payload.data(), payload.size());
        }
        ::shutdown(session->fd, SHUT_RDWR);
        if (handlers.onDisconnect) handlers.onDisconnect(id);
        std::lock_guard lock(mutex);
        sessions.erase(id);
        finished.push_back(id);
    }

    void acceptLoop() {
        for (;;) {
            const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED) continue;
                std::lock_guard lock(mutex);
                if (stopping) return;
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                    // Out of descriptors: keep serving the clients we have.
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    continue;
                }
                return;
            }
            reapFinished();
            std::unique_lock lock(mutex);
            if (stopping) {
                ::close(fd);
                return;
            }
            const ClientId id = nextId++;
            if (!io::peerIsSameUser(fd)) {
                lock.unlock();
                ::close(fd);
                fault(id, "peer of another user refused");
                continue;
            }
            auto session = std::make_shared<Session>(fd);
            sessions[id] = session;
            threads[id] = std::thread([this, id, session] { serveClient(id, session); });
        }
    }
};

Server::Server() = default;
Server::~Server() { stop(); }

bool Server::start(std::wstring_view pipeName, ServerHandlers handlers) {
    if (serving()) return false;
    const std::filesystem::path socket = io::socketPath(pipeName);
    if (socket.empty()) return false;

    // The lock file, held while serving, makes the first server the only one:
    // a second one of the same name fails here instead of taking the socket
    // name away from the first.
    // A stopping server removes the lock file while it still holds it, so a
    // lock taken on a file no longer under the name does not count.
    const std::filesystem::path lockFile = io::lockPath(socket);
    int lockFd = -1;
    for (;;) {
        lockFd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (lockFd < 0) return false;
        if (::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
            ::close(lockFd);
            return false;
        }
        struct stat held {}, named {};
        if (::fstat(lockFd, &held) == 0 && ::stat(lockFile.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino)
            break;
        ::close(lockFd);
    }
    ::unlink(socket.c_str());  // left behind by a server that died
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, socket.c_str(), socket.string().size() + 1);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
        ::chmod(socket.c_str(), 0600) != 0 || ::listen(fd, 64) != 0) {
        if (fd >= 0) ::close(fd);
        ::unlink(socket.c_str());
        ::close(lockFd);
        return false;
    }
    auto state = std::make_shared<State>();
    state->handlers = std::move(handlers);
    state->listenFd = fd;
    state->lockFd = lockFd;
    state->socket = socket;
    state->acceptThread = std::thread([s = state.get()] { s->acceptLoop(); });
    state_ = std::move(state);
    return true;
}

void Server::stop() {
    if (!serving()) return;
    State& s = *state_;
    {
        std::lock_guard lock(s.mutex);
        s.stopping = true;
        for (auto& [id, session] : s.sessions) ::shutdown(session->fd, SHUT_RDWR);
    }
    ::shutdown(s.listenFd, SHUT_RDWR);  // wakes accept()
    s.acceptThread.join();
    // Sessions accepted after the first round of shutdowns.
    std::map<ClientId, std::thread> threads;
    {
        std::lock_guard lock(s.mutex);
        for (auto& [id, session] : s.sessions) ::shutdown(session->fd, SHUT_RDWR);
        threads.swap(s.threads);
    }
    for (auto& [id, t] : threads) t.join();
    ::unlink(s.socket.c_str());
    ::close(s.listenFd);
    ::unlink(io::lockPath(s.socket).c_str());
    ::close(s.lockFd);  // releases the lock last, once the socket and its file are gone
    // The state stays, empty, so that reply() and push() from other threads
    // find no client instead of a freed object.
    std::lock_guard lock(s.mutex);
    s.stopped = true;
}

bool Server::serving() const {
    if (!state_) return false;
    std::lock_guard lock(state_->mutex);
    return !state_->stopped;
}

namespace {

bool writeTo(const std::shared_ptr<Session>& session, frame::Kind kind, const void* data, std::size_t size) {
    if (!session) return false;
    std::lock_guard lock(session->writeMutex);
    if (io::writeFrame(session->fd, kind, data, size)) return true;
    ::shutdown(session->fd, SHUT_RDWR);  // a half-written frame leaves the stream unusable
    return false;
}

}  // namespace

bool Server::reply(ClientId client, const void* data, std::size_t size) {
    if (!state_) return false;
    std::shared_ptr<Session> session;
    {
        std::lock_guard lock(state_->mutex);
        auto it = state_->sessions.find(client);
        if (it != state_->sessions.end()) session = it->second;
    }
    return writeTo(session, frame::kReply, data, size);
}

bool Server::push(ClientId client, const void* data, std::size_t size) {
    if (!state_) return false;
    std::shared_ptr<Session> session;
    {
        std::lock_guard lock(state_->mutex);
        auto it = state_->sessions.find(client);
        if (it != state_->sessions.end()) session = it->second;
    }
    return writeTo(session, frame::kPush, data, size);
}

std::vector<ClientId> Server::clients() const {
    std::vector<ClientId> out;
    if (!state_) return out;
    std::lock_guard lock(state_->mutex);
    for (auto& [id, session] : state_->sessions) out.push_back(id);
    return out;
}

}  // namespace pipelink
