// The server: a few event loops, each run by one thread of its own; the
// first also listens, and a new client joins the loop that serves the fewest.
// A loop's thread waits for its sockets, reads a request, runs its handler
// and writes the reply itself, so a request wakes that one thread and no
// other (a loop shared by several threads hands the wait for the sockets to
// a second thread whenever the first goes off to handle what it read). A loop
// that has just handled a message looks for the next one a short while
// before it sleeps, so that a client's run of calls does not pay this
// thread's wake for each.
// Each client's work runs on a strand of its own, so its messages are
// handled one after the other and in order, while clients of different
// loops run at the same time. Reads grow a client's buffer only
// by the bytes that have arrived; writes are queued and never block the
// caller.
#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <optional>
#include <sched.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/write.hpp>

#include "pipelink_server.h"
#include "socket_io.h"

namespace pipelink {

namespace {

namespace asio = boost::asio;
using Local = asio::local::stream_protocol;
using ErrorCode = boost::system::error_code;

// A buffer above this is given back once its message was handled; smaller
// ones are kept for the next message.
constexpr std::size_t kKeptBuffer = 64 * 1024;
// How soon a listener that ran out of descriptors tries again.
constexpr std::chrono::milliseconds kAcceptRetry{20};

// One event loop and the thread that runs it. The hint of one thread lets
// the loop run a handler on the thread that waited for its socket, without
// waking another to wait meanwhile.
struct EventLoop {
    asio::io_context io{1};
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work{io.get_executor()};
    std::thread thread;
    std::size_t clients = 0;  // guarded by State::mutex
    bool answered = false;    // a message was handled; on the loop's thread only
};

// How long a loop that has just handled a message keeps looking for the next
// one without sleeping: a client's next request usually follows its reply
// within this, and is then read without the scheduler's wake of this thread.
constexpr std::chrono::microseconds kNextRequestSpin{50};

struct Session {
    Session(Local::socket s, ClientId i) : socket(std::move(s)), id(i) {}

    Local::socket socket;  // its executor is the client's strand, on `loop`
    const ClientId id;
    EventLoop* loop = nullptr;

    // On the strand only.
    std::array<std::uint8_t, 4096> staging{};  // bytes read, not yet parsed ...
    std::size_t stagedBegin = 0, stagedEnd = 0;  // ... these
    std::array<std::uint8_t, frame::kHeaderSize> header{};
    std::size_t headerHave = 0;
    bool inPayload = false;  // the header is in; `payload` fills up to `length`
    std::uint32_t length = 0;
    std::vector<std::uint8_t> payload;
    bool readPaused = false;  // waits for the client to read what is queued
    bool ended = false;

    // The outgoing frames, from any thread.
    std::mutex mutex;
    std::deque<std::vector<std::uint8_t>> outgoing;
    std::size_t queued = 0;  // bytes in `outgoing` not yet written
    std::size_t frontWritten = 0;  // bytes of outgoing.front() already written
    bool writing = false;    // a write step owns the front of `outgoing`
    bool closed = false;
    bool wantWritable = false;
};

std::vector<std::uint8_t> makeFrame(frame::Kind kind, const void* data, std::size_t size) {
    std::vector<std::uint8_t> bytes(frame::kHeaderSize + size);
    frame::encodeHeader(bytes.data(), kind, static_cast<std::uint32_t>(size));
    if (size > 0) std::memcpy(bytes.data() + frame::kHeaderSize, data, size);
    return bytes;
}

// The one frame a refused client gets, written without waiting: a new
// connection's socket buffer always has room for it.
void sendRefusal(int fd, const std::string& why) {
    const auto bytes = makeFrame(frame::kRefused, why.data(), std::min<std::size_t>(why.size(), frame::kMaxRefusal));
    [[maybe_unused]] const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
}

}  // namespace

struct Server::State {
    explicit State(unsigned threads) : loops(makeLoops(threads)), listener(asio::make_strand(loops.front()->io)),
                                       acceptor(listener), retry(listener) {}

    static std::vector<std::unique_ptr<EventLoop>> makeLoops(unsigned count) {
        std::vector<std::unique_ptr<EventLoop>> out;
        for (unsigned i = 0; i < std::max(1u, count); ++i) out.push_back(std::make_unique<EventLoop>());
        return out;
    }

    // Fixed once the threads run; the first loop also listens.
    std::vector<std::unique_ptr<EventLoop>> loops;
    asio::strand<asio::io_context::executor_type> listener;  // the acceptor's work, one step at a time
    Local::acceptor acceptor;
    asio::steady_timer retry;

    ServerHandlers handlers;
    ServerLimits limits;
    int lockFd = -1;
    int reserveFd = -1;  // given up to answer one client when out of descriptors
    std::filesystem::path socket;

    mutable std::mutex mutex;  // guards everything below
    std::condition_variable changed;
    std::map<ClientId, std::shared_ptr<Session>> sessions;
    ClientId nextId = 1;
    bool stopping = false;
    bool stopped = false;
    bool refusing = false;

    void fault(ClientId id, const std::string& why) {
        if (handlers.onFault) handlers.onFault(id, why);
    }

    void noteRefusing(const std::string& why) {
        {
            std::lock_guard lock(mutex);
            if (refusing) return;
            refusing = true;
        }
        if (handlers.onRefusing) handlers.onRefusing(why);
    }

    // ---- the listener ----------------------------------------------------

    // The loop with the fewest clients; under `mutex`.
    EventLoop* quietestLoop() const {
        EventLoop* best = loops.front().get();
        for (const auto& loop : loops)
            if (loop->clients < best->clients) best = loop.get();
        return best;
    }

    void accept() {
        EventLoop* loop;
        {
            std::lock_guard lock(mutex);
            loop = quietestLoop();
        }
        acceptor.async_accept(asio::make_strand(loop->io), [this, loop](const ErrorCode& ec, Local::socket s) {
            accepted(ec, std::move(s), loop);
        });
    }

    bool isStopping() const {
        std::lock_guard lock(mutex);
        return stopping;
    }

    void accepted(const ErrorCode& ec, Local::socket s, EventLoop* loop) {
        if (isStopping() || ec == asio::error::operation_aborted) return;
        if (ec) {
            const int e = ec.value();
            if (e == EMFILE || e == ENFILE || e == ENOBUFS || e == ENOMEM) {
                refuseOutOfDescriptors();
                retry.expires_after(kAcceptRetry);
                retry.async_wait([this](const ErrorCode& w) {
                    if (!w && !isStopping()) accept();
                });
                return;
            }
            accept();  // EINTR, ECONNABORTED and the like concern that one client
            return;
        }
        // Counted at once, so that a client accepted meanwhile goes to
        // another loop; given back below unless the client is served.
        {
            std::lock_guard lock(mutex);
            ++loop->clients;
        }
        accept();
        const auto notServed = [&] {
            std::lock_guard lock(mutex);
            --loop->clients;
        };
        const int fd = s.native_handle();
        if (!io::peerIsSameUser(fd)) {
            notServed();
            // Another user learns nothing, not even a refusal text.
            ClientId id;
            {
                std::lock_guard lock(mutex);
                id = nextId++;
            }
            fault(id, "peer of another user refused");
            return;  // `s` closes the connection
        }
        std::shared_ptr<Session> session;
        std::string refusal;
        {
            std::lock_guard lock(mutex);
            if (stopping) {
                --loop->clients;
                return;  // stop() waits only for the clients it saw
            }
            if (sessions.size() >= limits.maxClients) {
                --loop->clients;
                refusal = "the data host serves " + std::to_string(limits.maxClients) +
                          " clients already; try again later";
            } else {
                refusing = false;
                const ClientId id = nextId++;
                session = std::make_shared<Session>(std::move(s), id);
                session->loop = loop;
                sessions[id] = session;
            }
        }
        if (!session) {
            sendRefusal(fd, refusal);
            noteRefusing("client bound of " + std::to_string(limits.maxClients) + " reached, refusing new clients");
            return;  // `s` closes the connection
        }
        begin(session);
    }

    // Out of descriptors the listener cannot even take a client to tell it
    // so: the reserve descriptor makes room for one, which hears why.
    void refuseOutOfDescriptors() {
        if (reserveFd >= 0) {
            ::close(reserveFd);
            reserveFd = -1;
        }
        const int fd = ::accept4(acceptor.native_handle(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) {
            sendRefusal(fd, "the data host is out of file descriptors; try again later");
            ::close(fd);
        }
        reserveFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        noteRefusing("out of file descriptors, refusing new clients");
    }

    // ---- one client --------------------------------------------------------

    void begin(const std::shared_ptr<Session>& s) {
        ErrorCode ignored;
        s->socket.non_blocking(true, ignored);
        asio::dispatch(s->socket.get_executor(), [this, s] {
            if (handlers.onConnect) handlers.onConnect(s->id);
            send(s, frame::kAccept, nullptr, 0);
            readMore(s);
        });
    }

    // On the strand: hands over every whole message that has arrived, then
    // reads on. A request that came in one piece is read with one call, on
    // the thread the event loop woke for it, which also handles it and
    // writes the reply. Never reads while a read is under way or the client
    // is paused.
    void readMore(const std::shared_ptr<Session>& s) {
        for (;;) {
            if (!takeStaged(s)) return;
            if (s->inPayload && s->length - s->payload.size() > s->staging.size()) {
                // A long payload goes straight to its buffer.
                if (!readPayloadPart(s)) return;
                continue;
            }
            s->socket.async_read_some(asio::buffer(s->staging), [this, s](const ErrorCode& ec, std::size_t n) {
                if (ec) return end(s);
                s->stagedBegin = 0;
                s->stagedEnd = n;
                readMore(s);
            });
            return;
        }
    }

    // Parses the staged bytes into the header and payload, delivering each
    // message as it completes. False when the client ended or is paused.
    bool takeStaged(const std::shared_ptr<Session>& s) {
        while (!s->ended && !s->readPaused) {
            const std::size_t staged = s->stagedEnd - s->stagedBegin;
            const std::uint8_t* from = s->staging.data() + s->stagedBegin;
            if (!s->inPayload) {
                if (staged == 0) return true;
                const std::size_t n = std::min(staged, s->header.size() - s->headerHave);
                std::memcpy(s->header.data() + s->headerHave, from, n);
                s->headerHave += n;
                s->stagedBegin += n;
                if (s->headerHave < s->header.size()) return true;
                frame::Header h{};
                if (!frame::decodeHeader(s->header.data(), h) || h.kind != frame::kMessage) {
                    fault(s->id, "malformed frame");
                    end(s);
                    return false;
                }
                static_assert(ServerLimits{}.maxMessageBytes == frame::kMaxPayload);
                if (h.length > limits.maxMessageBytes) {
                    fault(s->id, "a message of " + std::to_string(h.length) + " bytes, more than the " +
                                     std::to_string(limits.maxMessageBytes) + " this server takes");
                    end(s);
                    return false;
                }
                s->headerHave = 0;
                s->inPayload = true;
                s->length = h.length;
                s->payload.clear();
                continue;
            }
            const std::size_t n = std::min(staged, s->length - s->payload.size());
            s->payload.insert(s->payload.end(), from, from + n);
            s->stagedBegin += n;
            if (s->payload.size() < s->length) return true;
            s->inPayload = false;
            deliver(s);
        }
        return false;
    }

    // Takes what has come of a long payload: the buffer never runs ahead of
    // what the client actually sent. False when it waits or the client ended.
    bool readPayloadPart(const std::shared_ptr<Session>& s) {
        ErrorCode e;
        const std::size_t have = s->payload.size();
        const std::size_t available = s->socket.available(e);
        const std::size_t want = std::min<std::size_t>(std::max<std::size_t>(available, 1), s->length - have);
        s->payload.resize(have + want);
        const std::size_t got = s->socket.read_some(asio::buffer(s->payload.data() + have, want), e);
        s->payload.resize(have + got);
        if (e == asio::error::would_block || e == asio::error::try_again || e == asio::error::interrupted) {
            s->socket.async_wait(Local::socket::wait_read, [this, s](const ErrorCode& ec) {
                if (ec) return end(s);
                readMore(s);
            });
            return false;
        }
        if (e) {
            end(s);
            return false;
        }
        if (s->payload.size() == s->length) {
            s->inPayload = false;
            deliver(s);
        }
        return true;
    }

    void deliver(const std::shared_ptr<Session>& s) {
        s->loop->answered = true;
        if (handlers.onMessage) {
            try {
                handlers.onMessage(s->id, s->payload.data(), s->payload.size());
            } catch (const std::exception& e) {
                fault(s->id, std::string("message handler failed: ") + e.what());
            } catch (...) {
                fault(s->id, "message handler failed");
            }
        }
        if (s->payload.capacity() > kKeptBuffer)
            std::vector<std::uint8_t>().swap(s->payload);
        else
            s->payload.clear();
        std::lock_guard lock(s->mutex);
        // A client that sends but does not read its replies is read no
        // further until it catches up.
        if (s->queued > limits.maxQueuedBytes) s->readPaused = true;
    }

    // On the strand; once per client.
    void end(const std::shared_ptr<Session>& s) {
        if (s->ended) return;
        s->ended = true;
        ErrorCode ignored;
        s->socket.shutdown(Local::socket::shutdown_both, ignored);
        if (handlers.onDisconnect) handlers.onDisconnect(s->id);
        {
            std::lock_guard lock(s->mutex);
            s->closed = true;
            if (!s->writing) {
                s->outgoing.clear();
                s->queued = 0;
            }
        }
        s->socket.close(ignored);  // a write under way ends with an error and frees its frame
        std::lock_guard lock(mutex);
        if (sessions.erase(s->id) > 0) --s->loop->clients;
        changed.notify_all();
    }

    bool send(const std::shared_ptr<Session>& s, frame::Kind kind, const void* data, std::size_t size) {
        if (!s || size > frame::kMaxPayload || (size > 0 && !data)) return false;
        auto bytes = makeFrame(kind, data, size);
        // On the client's own strand (a reply from its message handler) the
        // frame goes out on this thread when nothing waits before it: no
        // other thread is woken to write it.
        const auto* strand = s->socket.get_executor().target<asio::strand<asio::io_context::executor_type>>();
        const bool onStrand = strand && strand->running_in_this_thread();
        {
            std::lock_guard lock(s->mutex);
            if (s->closed) return false;
            s->queued += bytes.size();
            s->outgoing.push_back(std::move(bytes));
            if (s->writing) return true;
            s->writing = true;
        }
        if (onStrand)
            writeNext(s);
        else
            asio::post(s->socket.get_executor(), [this, s] { writeNext(s); });
        return true;
    }

    // On the strand, with `writing` set: writes the queued frames, several
    // in one call, for as long as the socket takes them without waiting;
    // when it is full, waits on the event loop until the client reads.
    void writeNext(const std::shared_ptr<Session>& s) {
        constexpr std::size_t kGathered = 64;
        for (;;) {
            iovec parts[kGathered];
            std::size_t count = 0;
            {
                std::lock_guard lock(s->mutex);
                if (s->outgoing.empty() || s->closed) {
                    s->writing = false;
                    s->outgoing.clear();
                    s->queued = 0;
                    s->frontWritten = 0;
                    return;
                }
                // The frames stay put: the deque only grows at the back
                // meanwhile, and only this step takes from its front.
                for (; count < s->outgoing.size() && count < kGathered; ++count) {
                    auto& f = s->outgoing[count];
                    const std::size_t skip = count == 0 ? s->frontWritten : 0;
                    parts[count] = {f.data() + skip, f.size() - skip};
                }
            }
            msghdr message{};
            message.msg_iov = parts;
            message.msg_iovlen = count;
            const ssize_t w = ::sendmsg(s->socket.native_handle(), &message, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (w < 0 && errno == EINTR) continue;
            if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return writeFailed(s);
            if (w > 0) wrote(s, static_cast<std::size_t>(w));
            if (w < 0 || static_cast<std::size_t>(w) < totalOf(parts, count)) {
                s->socket.async_wait(Local::socket::wait_write, [this, s](const ErrorCode& ec) {
                    if (ec) return writeFailed(s);
                    writeNext(s);
                });
                return;
            }
        }
    }

    static std::size_t totalOf(const iovec* parts, std::size_t count) {
        std::size_t total = 0;
        for (std::size_t i = 0; i < count; ++i) total += parts[i].iov_len;
        return total;
    }

    // `bytes` left the queue's front: drops the frames written whole, reads
    // on for a client that caught up, and tells onWritable in a step of its
    // own (a reply written here is written inside a message handler, which
    // may hold the locks onWritable takes).
    void wrote(const std::shared_ptr<Session>& s, std::size_t bytes) {
        bool writable = false;
        std::size_t queued;
        {
            std::lock_guard lock(s->mutex);
            s->queued -= bytes;
            bytes += s->frontWritten;
            while (!s->outgoing.empty() && bytes >= s->outgoing.front().size()) {
                bytes -= s->outgoing.front().size();
                s->outgoing.pop_front();
            }
            s->frontWritten = bytes;
            if (s->wantWritable && s->queued <= limits.maxQueuedBytes / 2) {
                s->wantWritable = false;
                writable = true;
            }
            queued = s->queued;
        }
        if (s->readPaused && queued <= limits.maxQueuedBytes) {
            s->readPaused = false;
            readMore(s);
        }
        if (writable && handlers.onWritable)
            asio::post(s->socket.get_executor(), [this, s] { handlers.onWritable(s->id); });
    }

    // A half-written frame leaves the stream unusable: the read side ends
    // the client.
    void writeFailed(const std::shared_ptr<Session>& s) {
        {
            std::lock_guard lock(s->mutex);
            s->closed = true;
            s->writing = false;
            s->outgoing.clear();
            s->queued = 0;
            s->frontWritten = 0;
        }
        ErrorCode ignored;
        s->socket.shutdown(Local::socket::shutdown_both, ignored);
        if (s->readPaused) end(s);
    }

    std::shared_ptr<Session> find(ClientId client) const {
        std::lock_guard lock(mutex);
        auto it = sessions.find(client);
        return it == sessions.end() ? nullptr : it->second;
    }

    void runLoop(EventLoop& loop) {
        const bool spin = io::severalProcessors();
        for (;;) {
            try {
                for (;;) {
                    if (loop.io.run_one() == 0) return;  // stopped
                    if (!spin) loop.answered = false;
                    // Looks on while messages keep coming; each look gives
                    // the core to a client that may be waiting for it.
                    auto until = std::chrono::steady_clock::now() + kNextRequestSpin;
                    while (loop.answered && std::chrono::steady_clock::now() < until) {
                        loop.answered = false;
                        if (loop.io.poll() > 0 && loop.answered) {
                            until = std::chrono::steady_clock::now() + kNextRequestSpin;
                        } else {
                            loop.answered = true;
                            if (loop.io.stopped()) return;
                            ::sched_yield();
                        }
                    }
                    loop.answered = false;
                }
            } catch (const std::exception& e) {
                fault(0, std::string("event loop: ") + e.what());
            } catch (...) {
                fault(0, "event loop: unknown exception");
            }
        }
    }
};

Server::Server() = default;
Server::~Server() { stop(); }

bool Server::start(std::wstring_view pipeName, ServerHandlers handlers, ServerLimits limits) {
    if (serving()) return false;
    const std::filesystem::path socket = io::socketPath(pipeName);
    if (socket.empty()) return false;
    limits.threads = std::max(1u, limits.threads);
    limits.maxClients = std::max<std::size_t>(1, limits.maxClients);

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
    const auto giveUp = [&] {
        if (fd >= 0) ::close(fd);
        ::unlink(socket.c_str());
        ::unlink(lockFile.c_str());
        ::close(lockFd);
        return false;
    };
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
        ::chmod(socket.c_str(), 0600) != 0 || ::listen(fd, SOMAXCONN) != 0)
        return giveUp();
    auto state = std::make_shared<State>(limits.threads);
    state->handlers = std::move(handlers);
    state->limits = limits;
    state->lockFd = lockFd;
    state->socket = socket;
    state->reserveFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ErrorCode ec;
    state->acceptor.assign(Local(), fd, ec);
    if (ec) {
        if (state->reserveFd >= 0) ::close(state->reserveFd);
        return giveUp();
    }
    // Handlers answer through reply() and push(), which find the state here:
    // it is in place before the first client can be accepted.
    state_ = state;
    // A thread that cannot be started is one loop less, never the end of
    // the process; without any the pipe is not served.
    std::size_t started = 0;
    for (auto& loop : state->loops) {
        try {
            loop->thread = std::thread([s = state.get(), l = loop.get()] { s->runLoop(*l); });
        } catch (const std::system_error&) {
            break;
        }
        ++started;
    }
    if (started > 0) {
        state->loops.resize(started);  // loops no thread runs take no clients
        asio::post(state->listener, [s = state.get()] { s->accept(); });
    }
    if (started == 0) {
        state_.reset();
        state->acceptor.close(ec);
        if (state->reserveFd >= 0) ::close(state->reserveFd);
        ::unlink(socket.c_str());
        ::unlink(lockFile.c_str());
        ::close(lockFd);
        return false;
    }
    return true;
}

void Server::stop() {
    if (!serving()) return;
    State& s = *state_;
    std::vector<std::shared_ptr<Session>> sessions;
    {
        std::lock_guard lock(s.mutex);
        s.stopping = true;
        for (auto& [id, session] : s.sessions) sessions.push_back(session);
    }
    // The listener is closed before the loops stop: a listening socket left
    // open would take connections that no one ever accepts, and a client
    // connecting meanwhile would wait for them instead of finding the pipe
    // gone.
    bool listenerClosed = false;
    asio::post(s.listener, [&s, &listenerClosed] {
        ErrorCode ignored;
        s.acceptor.close(ignored);
        s.retry.cancel();
        std::lock_guard lock(s.mutex);
        listenerClosed = true;
        s.changed.notify_all();
    });
    for (auto& session : sessions) {
        asio::post(session->socket.get_executor(), [&s, session] {
            if (session->readPaused) return s.end(session);
            ErrorCode ignored;
            session->socket.shutdown(Local::socket::shutdown_both, ignored);  // the read ends the client
        });
    }
    {
        std::unique_lock lock(s.mutex);
        s.changed.wait(lock, [&] { return listenerClosed && s.sessions.empty(); });
    }
    for (auto& loop : s.loops) {
        loop->work.reset();
        loop->io.stop();
    }
    for (auto& loop : s.loops) loop->thread.join();
    ::unlink(s.socket.c_str());
    ::unlink(io::lockPath(s.socket).c_str());
    ::close(s.lockFd);  // releases the lock last, once the socket and its file are gone
    if (s.reserveFd >= 0) ::close(s.reserveFd);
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

bool Server::reply(ClientId client, const void* data, std::size_t size) {
    if (!state_) return false;
    return state_->send(state_->find(client), frame::kReply, data, size);
}

bool Server::push(ClientId client, const void* data, std::size_t size) {
    if (!state_) return false;
    return state_->send(state_->find(client), frame::kPush, data, size);
}

bool Server::busy(ClientId client) const {
    if (!state_) return false;
    const auto s = state_->find(client);
    if (!s) return false;
    std::lock_guard lock(s->mutex);
    if (s->queued <= state_->limits.maxQueuedBytes) return false;
    s->wantWritable = true;
    return true;
}

std::vector<ClientId> Server::clients() const {
    std::vector<ClientId> out;
    if (!state_) return out;
    std::lock_guard lock(state_->mutex);
    for (auto& [id, session] : state_->sessions) out.push_back(id);
    return out;
}

std::vector<std::filesystem::path> serverFiles(std::wstring_view pipeName) {
    const std::filesystem::path socket = io::socketPath(pipeName);
    if (socket.empty()) return {};
    return {socket, io::lockPath(socket)};
}

}  // namespace pipelink
