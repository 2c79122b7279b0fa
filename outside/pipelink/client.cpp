// The client end: one connection per process. Incoming frames are sorted
// into the reply bytes (read by pipelink_reply) and the pushed messages
// (handed to the callback by a dispatcher thread, in the order they came).
// Whoever holds the socket reads it: a caller waiting for its reply takes it
// when nobody else reads and reads its reply itself, looking for it without
// sleeping for a short while first, so that a prompt reply wakes no thread
// and a late one only the thread that asked; otherwise a reader thread holds it, listening
// for pushes, and hands a reply it reads to the waiting caller. The callback
// has its own thread so that it may send requests and wait for their
// replies.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <sched.h>
#include <string>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

#include "pipelink.h"
#include "socket_io.h"

namespace pipelink {
namespace {

class BatchBuffer final : public ipcbuffer {
public:
    std::vector<std::uint8_t> bytes;
    std::size_t position = 0;

    int read(void* out, int count) override {
        if (count <= 0 || !out) return 0;
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count), bytes.size() - position);
        std::memcpy(out, bytes.data() + position, n);
        position += n;
        return static_cast<int>(n);
    }
    int copy(void* out, int count, int consume) override {
        if (count <= 0 || !out || bytes.size() - position < static_cast<std::size_t>(count)) return 0;
        std::memcpy(out, bytes.data() + position, static_cast<std::size_t>(count));
        if (consume != 0) position += static_cast<std::size_t>(count);
        return count;
    }
    void dropConsumed() {
        bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(position));
        position = 0;
    }
};

// How long a caller that holds the socket looks for its reply without
// sleeping: about what a short request takes to be answered by a host whose
// thread must first be woken.
constexpr std::chrono::microseconds kReplySpin{60};

struct Connection {
    explicit Connection(int f) : fd(f) {}
    ~Connection() {
        if (poller >= 0) ::close(poller);
        if (wake >= 0) ::close(wake);
        ::close(fd);
    }

    const int fd;
    // Whether a caller looks for its reply without sleeping first.
    bool spin = false;
    pipelink_callback callback = nullptr;
    void* context = nullptr;
    // The reader thread's wait: the socket while no caller holds it, and
    // `wake`, which the closing thread rings.
    int poller = -1;
    int wake = -1;

    std::mutex writeMutex;
    std::mutex mutex;  // guards everything below
    // Each waiter has its own condition, so that a frame wakes only the
    // thread it is for: replies (and the server's first word) the caller
    // reading them, pushes the dispatcher.
    std::condition_variable replyChanged;
    std::condition_variable pushesChanged;
    std::vector<std::uint8_t> reply;  // bytes of the current reply ...
    std::size_t replyTaken = 0;       // ... of which the caller has read these
    std::deque<std::vector<std::uint8_t>> pushes;
    bool ended = false;     // the reader stopped
    bool broken = false;    // ... because the connection failed, not because we closed it
    bool stopping = false;  // pipelink_disconnect was called
    bool inCallback = false;  // the dispatcher is running the callback
    bool accepted = false;    // the server's first frame said it serves us
    std::string refusal;      // ... or why it does not
    // Who reads the socket now, and with it `in`. A holder gives the socket
    // back only with no whole frame left in `in`.
    enum class Holder { Nobody, Reader, Caller } holder = Holder::Nobody;
    bool callerReadFailed = false;  // the reader thread ends the connection
    io::FrameReader in;

    std::thread reader;
    std::thread dispatcher;

    std::size_t replyHeld() const { return reply.size() - replyTaken; }

    void notifyAll() {
        replyChanged.notify_all();
        pushesChanged.notify_all();
    }

    bool startWaiting() {
        poller = ::epoll_create1(EPOLL_CLOEXEC);
        wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (poller < 0 || wake < 0) return false;
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = wake;
        if (::epoll_ctl(poller, EPOLL_CTL_ADD, wake, &ev) != 0) return false;
        ev.data.fd = fd;
        return ::epoll_ctl(poller, EPOLL_CTL_ADD, fd, &ev) == 0;
    }

    void ringReader() {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t w = ::write(wake, &one, sizeof one);
    }

    // One frame into its place; under `mutex`. False for a frame that ends
    // the connection (a refusal, or a frame no server sends).
    bool store(const frame::Header& header, std::vector<std::uint8_t>& payload, bool& replyCame, bool& pushCame) {
        switch (header.kind) {
        case frame::kRefused:
            refusal.assign(payload.begin(), payload.begin() + std::min<std::size_t>(payload.size(), frame::kMaxRefusal));
            if (refusal.empty()) refusal = "refused";
            return false;
        case frame::kAccept:
            accepted = true;
            replyCame = true;
            return true;
        case frame::kReply:
            if (replyTaken == reply.size()) {
                reply.clear();
                replyTaken = 0;
            }
            reply.insert(reply.end(), payload.begin(), payload.end());
            replyCame = true;
            return true;
        case frame::kPush:
            pushes.push_back(std::move(payload));
            payload = {};
            pushCame = true;
            return true;
        default:
            return false;
        }
    }

    // The reader thread: waits while a caller holds the socket, otherwise
    // reads what has come, the frames that came back to back under one lock
    // each, and wakes their waiters once.
    void readLoop() {
        frame::Header header{};
        std::vector<std::uint8_t> payload;
        for (;;) {
            epoll_event events[2];
            const int n = ::epoll_wait(poller, events, 2, -1);
            if (n < 0 && errno != EINTR) break;
            {
                std::lock_guard lock(mutex);
                if (stopping) break;
                if (holder != Holder::Nobody || n <= 0) continue;
                holder = Holder::Reader;
            }
            // Only what is there: a caller may have read what woke us.
            bool replyCame = false, pushCame = false, served = true;
            do {
                const io::ReadResult r = in.next(fd, header, payload, std::chrono::steady_clock::now());
                if (r == io::ReadResult::TimedOut) break;
                std::lock_guard lock(mutex);
                served = r == io::ReadResult::Frame && store(header, payload, replyCame, pushCame);
            } while (served && in.holdsFrame());
            {
                std::lock_guard lock(mutex);
                holder = Holder::Nobody;
            }
            // Also a hand-over: a caller may wait for the socket.
            replyChanged.notify_all();
            if (pushCame) pushesChanged.notify_one();
            if (!served) break;
        }
        ::shutdown(fd, SHUT_RDWR);
        std::lock_guard lock(mutex);
        ended = true;
        broken = !stopping;
        notifyAll();
    }

    // A caller that waits for its reply and finds nobody reading takes the
    // socket from the reader thread's wait (without waking it). Under `mutex`.
    // The socket stays in the wait's set, muted: a change of its events
    // costs less than taking it out and putting it back. A muted socket can
    // still report a hang-up, but once only (the reader thread then finds a
    // caller holding it and waits on).
    bool takeSocket() {
        if (holder != Holder::Nobody || callerReadFailed || ended || stopping) return false;
        epoll_event ev{};
        ev.events = EPOLLONESHOT;
        ev.data.fd = fd;
        if (::epoll_ctl(poller, EPOLL_CTL_MOD, fd, &ev) != 0) return false;
        holder = Holder::Caller;
        return true;
    }

    // Under `mutex`. Frames that came meanwhile wake the reader at once.
    void giveSocketBack() {
        holder = Holder::Nobody;
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = fd;
        if (::epoll_ctl(poller, EPOLL_CTL_MOD, fd, &ev) != 0) {
            // The reader could not listen any more: the connection ends.
            callerReadFailed = true;
            ::shutdown(fd, SHUT_RDWR);
            ringReader();
        }
    }

    // The caller, holding the socket: reads until `want` bytes of reply are
    // here (and no whole frame is left unread), the deadline passes or the
    // connection fails. Pushes read on the way go to the dispatcher.
    void readAsCaller(std::size_t want, std::chrono::steady_clock::time_point deadline) {
        frame::Header header{};
        std::vector<std::uint8_t> payload;
        // Looks without sleeping first: a reply that comes meanwhile is
        // taken without the scheduler's wake, which on an idle core costs
        // about as much as the whole exchange. Once per call, however many
        // pushes come in between.
        const auto spinEnd = spin ? std::min(std::chrono::steady_clock::now() + kReplySpin, deadline) : deadline;
        for (;;) {
            io::ReadResult r = io::ReadResult::TimedOut;
            if (spin && !in.holdsFrame() && std::chrono::steady_clock::now() < spinEnd) {
                // The host's thread, woken by our request, may be waiting
                // for this very core: each look gives it the core first.
                for (;;) {
                    r = in.next(fd, header, payload, std::chrono::steady_clock::time_point{});
                    if (r != io::ReadResult::TimedOut || std::chrono::steady_clock::now() >= spinEnd) break;
                    ::sched_yield();
                }
            }
            if (r == io::ReadResult::TimedOut) r = in.next(fd, header, payload, deadline);
            if (r == io::ReadResult::TimedOut) return;
            bool replyCame = false, pushCame = false, served, enough;
            {
                std::lock_guard lock(mutex);
                served = r == io::ReadResult::Frame && store(header, payload, replyCame, pushCame);
                enough = replyHeld() >= want;
                if (!served) {
                    // Left to the reader thread, which ends the connection
                    // as it does for a failure of its own.
                    callerReadFailed = true;
                    ::shutdown(fd, SHUT_RDWR);
                }
            }
            if (pushCame) pushesChanged.notify_one();
            if (!served || (enough && !in.holdsFrame())) return;
        }
    }

    void dispatchLoop() {
        BatchBuffer batch;
        std::unique_lock lock(mutex);
        for (;;) {
            pushesChanged.wait(lock, [&] { return stopping || !pushes.empty() || ended; });
            if (stopping) return;
            if (!pushes.empty()) {
                for (auto& p : pushes) batch.bytes.insert(batch.bytes.end(), p.begin(), p.end());
                pushes.clear();
                inCallback = true;
                lock.unlock();
                if (callback) callback(&batch, context, 0);
                batch.dropConsumed();
                lock.lock();
                inCallback = false;
                continue;
            }
            // Ended, every push delivered.
            const bool tell = broken && accepted;  // a connection never served was never announced
            inCallback = tell;
            lock.unlock();
            if (tell && callback) callback(nullptr, context, 1);
            return;
        }
    }

    // Safe from any thread, the callback's own included. A dispatcher that
    // is inside the callback is not waited for: the callback may itself be
    // waiting for a lock that the caller of this close holds (a call of the
    // data client that reconnects while an incoming message waits for the
    // client's lock). It finishes that call, sees `stopping` and ends.
    void close() {
        bool busy;
        {
            std::lock_guard lock(mutex);
            stopping = true;
            busy = inCallback;
            notifyAll();
        }
        ::shutdown(fd, SHUT_RDWR);
        if (wake >= 0) ringReader();
        if (reader.joinable()) reader.join();
        if (dispatcher.joinable()) {
            if (busy || dispatcher.get_id() == std::this_thread::get_id())
                dispatcher.detach();  // it keeps the connection alive until it ends
            else
                dispatcher.join();
        }
    }
};

std::mutex g_mutex;  // guards g_current and g_refusal; never held while waiting on a connection
std::shared_ptr<Connection> g_current;
std::string g_refusal;  // why the last connect was refused

// A reply buffer above this is given back before the next request.
constexpr std::size_t kKeptReplyBuffer = 1u << 20;

// The longest a caller's receive waits before it looks at its deadline
// again; nearer deadlines are kept exactly.
constexpr std::chrono::milliseconds kReceiveSlice{100};

// A reply read without a deadline of the caller's own waits this long.
constexpr int kDefaultReplyWaitMs = 60000;


// Ends a connection still open when the library goes away, so that its
// threads are joined rather than destroyed running.
struct CloseAtExit {
    ~CloseAtExit();
} g_closeAtExit;

std::shared_ptr<Connection> current() {
    std::lock_guard lock(g_mutex);
    return g_current;
}

}  // namespace
}  // namespace pipelink

using namespace pipelink;

bool pipelink_find(const wchar_t* name) {
    if (!name) return false;
    const int fd = io::connectTo(io::socketPath(name));
    if (fd < 0) return errno == EAGAIN;  // served, but its queue of new connections is full
    const bool ours = io::peerIsSameUser(fd);
    ::close(fd);
    return ours;
}

int pipelink_connect(const wchar_t* name, int timeoutMs, pipelink_callback callback, void* context) {
    pipelink_disconnect();
    if (!name) return 0;
    const auto socket = io::socketPath(name);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    int fd = io::connectTo(socket);
    while (fd < 0 && errno == EAGAIN && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        fd = io::connectTo(socket);
    }
    if (fd < 0) return 0;
    if (!io::peerIsSameUser(fd)) {
        ::close(fd);
        return 0;
    }
    auto conn = std::make_shared<Connection>(fd);
    // A caller waiting for its reply then sleeps in the receive itself.
    conn->in.receiveInSlices(fd, kReceiveSlice);
    conn->spin = io::severalProcessors();
    conn->callback = callback;
    conn->context = context;
    // The threads keep the connection alive: a dispatcher detached by a
    // disconnect from inside the callback still uses it on its way out.
    if (!conn->startWaiting()) return 0;  // `conn` closes the socket
    try {
        conn->reader = std::thread([conn] { conn->readLoop(); });
        conn->dispatcher = std::thread([conn] { conn->dispatchLoop(); });
    } catch (const std::system_error&) {
        conn->close();
        return 0;
    }
    // The server's first frame says whether it serves this client; a server
    // at its bound says why it does not.
    bool served;
    {
        std::unique_lock lock(conn->mutex);
        conn->replyChanged.wait_until(lock, deadline, [&] { return conn->accepted || conn->ended; });
        served = conn->accepted && !conn->ended;
        if (!served && !conn->refusal.empty()) {
            std::lock_guard last(g_mutex);
            g_refusal = conn->refusal;
        }
    }
    if (!served) {
        const bool refused = !conn->refusal.empty();
        conn->close();
        return refused ? -1 : 0;
    }
    std::shared_ptr<Connection> old;
    {
        std::lock_guard lock(g_mutex);
        old = std::exchange(g_current, conn);
        g_refusal.clear();
    }
    if (old) old->close();  // a racing connect from another thread
    return 1;
}

int pipelink_send(const void* data, int length) {
    if (!data || length <= 0 || static_cast<std::uint32_t>(length) > frame::kMaxPayload) return -1;
    const auto conn = current();
    if (!conn) return -1;
    {
        std::lock_guard lock(conn->mutex);
        if (conn->ended) return -1;
        // Leftovers of an earlier reply belong to no one now; a buffer grown
        // for a long reply is given back.
        if (conn->reply.capacity() > kKeptReplyBuffer)
            std::vector<std::uint8_t>().swap(conn->reply);
        else
            conn->reply.clear();
        conn->replyTaken = 0;
    }
    std::lock_guard lock(conn->writeMutex);
    if (!io::writeFrame(conn->fd, frame::kMessage, data, static_cast<std::size_t>(length))) {
        ::shutdown(conn->fd, SHUT_RDWR);  // a half-sent frame leaves the stream unusable
        return -1;
    }
    return length;
}

int pipelink_reply(void* out, int length) { return pipelink_reply_wait(out, length, kDefaultReplyWaitMs); }

int pipelink_reply_wait(void* out, int length, int timeoutMs) {
    if (!out || length <= 0) return 0;
    const auto conn = current();
    if (!conn) return 0;
    const auto want = static_cast<std::size_t>(length);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    std::unique_lock lock(conn->mutex);
    for (;;) {
        if (conn->replyHeld() >= want || conn->ended || conn->stopping) break;
        if (std::chrono::steady_clock::now() >= deadline) break;
        if (conn->takeSocket()) {
            lock.unlock();
            conn->readAsCaller(want, deadline);
            lock.lock();
            conn->giveSocketBack();
            continue;
        }
        // The reader thread holds the socket: it hands the reply over, or
        // the socket once it is done.
        if (conn->replyChanged.wait_until(lock, deadline) == std::cv_status::timeout) break;
    }
    const std::size_t n = std::min(want, conn->replyHeld());
    if (n > 0) std::memcpy(out, conn->reply.data() + conn->replyTaken, n);
    conn->replyTaken += n;
    return static_cast<int>(n);
}

int pipelink_refusal(char* out, int size) {
    std::lock_guard lock(g_mutex);
    if (!out || size <= 0) return static_cast<int>(g_refusal.size());
    const std::size_t n = std::min(g_refusal.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(out, g_refusal.data(), n);
    out[n] = '\0';
    return static_cast<int>(n);
}

int pipelink_connected() {
    const auto conn = current();
    if (!conn) return 0;
    std::lock_guard lock(conn->mutex);
    return conn->ended || conn->stopping ? 0 : 1;
}

void pipelink_disconnect() {
    std::shared_ptr<Connection> old;
    {
        std::lock_guard lock(g_mutex);
        old = std::move(g_current);
        g_current.reset();
    }
    if (old) old->close();
}

pipelink::CloseAtExit::~CloseAtExit() { pipelink_disconnect(); }
