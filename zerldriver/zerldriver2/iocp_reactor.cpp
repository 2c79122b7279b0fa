/*
 * Runs socket reads and delayed tasks on a pool of worker threads that share one I/O context.
 * Create duplicates the connector's socket and attaches the context, which posts the first read;
 * each completion goes to onRead, which fills the ring, tells the owner and posts the next read.
 * Start must come before Create or Schedule, as both fail while the reactor is stopped. The
 * stopped flag and the generation number let completions and timers left from an earlier run be
 * recognised and dropped.
 */
#include "iocp_reactor.h"

#include <atomic>
#include <list>
#include <mutex>
#include <optional>
#include <thread>
#include <unistd.h>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include "datahelpers/qvlog.h"

namespace zerl {

namespace asio = boost::asio;

struct IOCPReactor::Impl {
    asio::io_context io;
    // Keeps io.run() from returning while no read or timer is pending.
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> guard;
    std::vector<std::thread> workers;
    std::atomic<bool> stopped{true};
    std::atomic<std::uint64_t> generation{0};
    std::mutex startStop;
    mutex lock;  // guards contexts
    // Weak pointers, so the list does not keep a context alive; its owner and the handler of its
    // pending read do.
    std::list<std::weak_ptr<IOCPContext>> contexts;
};

struct IOCPContext::Impl {
    explicit Impl(asio::io_context& io) : socket(io) {}
    asio::ip::tcp::socket socket;
    std::mutex socketLock;  // initiation of reads against Close from other threads
    std::atomic<IServer*> owner{nullptr};
    // One buffer per context, so two reads must not be outstanding at once. PostRead is therefore
    // called from Attach and then again only after onRead has copied the bytes out.
    unsigned char readBuffer[kReadSize] = {};
};

// ---------------------------------------------------------------- reactor

IOCPReactor& IOCPReactor::Instance() {
    static IOCPReactor reactor;
    return reactor;
}

IOCPReactor::IOCPReactor() : m_impl(std::make_unique<Impl>()) {
    // hardware_concurrency may return 0 when the count is unknown; max then still gives two
    // workers.
    const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    m_workerCount = static_cast<int>(2 * processors);
}

IOCPReactor::~IOCPReactor() { Stop(); }

int IOCPReactor::Start() {
    std::lock_guard<std::mutex> hold(m_impl->startStop);
    if (!m_impl->stopped.load()) return 0;
    // After stop(), run() would return at once until the context is restarted.
    m_impl->io.restart();
    // Handlers still queued at a Stop stay in the I/O context and run after the restart. They
    // carry the older number and return without acting.
    ++m_impl->generation;
    m_impl->guard.emplace(m_impl->io.get_executor());
    m_impl->stopped = false;
    try {
        for (int i = 0; i < m_workerCount; ++i)
            m_impl->workers.emplace_back([this] {
                // An exception from a handler leaves run(), so the worker logs it and enters run()
                // again. A normal return means the context was stopped, and the thread ends.
                for (;;) {
                    try {
                        m_impl->io.run();
                        return;
                    } catch (const std::exception& e) {
                        // A handler must not take a worker down with it.
                        WriteLog("[E] %d %s(%d): %s", 0, "IOCPReactor::WorkerLoop", __LINE__, e.what());
                    }
                }
            });
    } catch (const std::system_error&) {
        // If a thread cannot be created, the workers already started are ended and joined, so a
        // later Start begins from the stopped state.
        m_impl->guard.reset();
        m_impl->io.stop();
        for (auto& t : m_impl->workers) t.join();
        m_impl->workers.clear();
        m_impl->stopped = true;
        return -1;
    }
    return 0;
}

void IOCPReactor::Stop() {
    std::lock_guard<std::mutex> hold(m_impl->startStop);
    m_impl->stopped = true;
    m_impl->guard.reset();
    m_impl->io.stop();
    const auto self = std::this_thread::get_id();
    for (auto& t : m_impl->workers) {
        if (t.get_id() == self)
            t.detach();  // Stop from a worker: it ends when its handler returns
        else if (t.joinable())
            t.join();
    }
    m_impl->workers.clear();
    scoped_lock listHold(m_impl->lock);
    // Dropping weak pointers runs no context destructor, so nothing calls back into Unregister
    // while the lock is held.
    m_impl->contexts.clear();
}

bool IOCPReactor::Running() const { return !m_impl->stopped.load(); }

bool IOCPReactor::Schedule(int delayMs, std::function<void()> task) {
    if (m_impl->stopped.load()) return false;
    auto timer = std::make_shared<asio::steady_timer>(m_impl->io, std::chrono::milliseconds(delayMs));
    const std::uint64_t generation = m_impl->generation.load();
    // The handler holds its own timer; without that the timer would be destroyed on return and the
    // wait cancelled.
    timer->async_wait([this, timer, generation, task = std::move(task)](const boost::system::error_code& ec) {
        if (ec || m_impl->stopped.load() || generation != m_impl->generation.load()) return;
        task();
    });
    return true;
}

int IOCPReactor::Attach(const std::shared_ptr<IOCPContext>& context) {
    // Registered before the read is posted, since the read may fail on a worker at once and its
    // Unregister must find the entry.
    Register(context);
    if (!context->PostRead()) {
        Unregister(context.get());
        return 0;
    }
    return 1;
}

void IOCPReactor::Register(const std::shared_ptr<IOCPContext>& context) {
    scoped_lock hold(m_impl->lock);
    m_impl->contexts.push_back(context);
}

void IOCPReactor::Unregister(IOCPContext* context) {
    // Contexts seen while the list is locked are released after the lock is
    // dropped: a last release runs a destructor that unregisters in turn.
    std::vector<std::shared_ptr<IOCPContext>> seen;
    // Declared after seen and so destroyed before it; swapping the two would release contexts
    // under the lock.
    scoped_lock hold(m_impl->lock);
    m_impl->contexts.remove_if([&](const std::weak_ptr<IOCPContext>& weak) {
        auto held = weak.lock();
        // Expired entries are swept out as well. A call from ~IOCPContext relies on this, because
        // its own weak pointer can no longer be locked.
        const bool drop = !held || held.get() == context;
        if (held) seen.push_back(std::move(held));
        return drop;
    });
}

std::size_t IOCPReactor::ContextCount() {
    scoped_lock hold(m_impl->lock);
    std::size_t n = 0;
    for (auto& weak : m_impl->contexts)
        if (!weak.expired()) ++n;
    return n;
}

// ---------------------------------------------------------------- context

IOCPContext::IOCPContext(IConnector* connector, IServer* owner, int ringCapacity)
    : m_connector(connector),
      m_ring(ringCapacity),
      m_impl(std::make_unique<Impl>(IOCPReactor::Instance().impl().io)) {
    m_impl->owner = owner;
}

std::shared_ptr<IOCPContext> IOCPContext::Create(IConnector* connector, IServer* owner, int ringCapacity) {
    if (!connector) return nullptr;
    const int fd = connector->GetSocket();
    if (fd <= 0) return nullptr;
    // The socket stays libcurl's (it closes it with its handle); the context
    // reads a duplicate, so either side may close first.
    const int copy = ::dup(fd);
    if (copy < 0) return nullptr;
    std::shared_ptr<IOCPContext> context(new IOCPContext(connector, owner, ringCapacity));
    boost::system::error_code ec;
    context->m_impl->socket.assign(asio::ip::tcp::v4(), copy, ec);
    // Until assign succeeds the duplicate belongs to this function; afterwards the socket object
    // closes it, including when Attach fails.
    if (ec) {
        ::close(copy);
        return nullptr;
    }
    if (!IOCPReactor::Instance().Attach(context)) return nullptr;
    return context;
}

IOCPContext::~IOCPContext() {
    Close();
    IOCPReactor::Instance().Unregister(this);
}

int IOCPContext::PostRead() {
    m_readPosted = true;
    auto& reactor = IOCPReactor::Instance().impl();
    if (reactor.stopped.load()) return 0;
    std::lock_guard<std::mutex> hold(m_impl->socketLock);
    if (!m_impl->socket.is_open()) return 0;
    const std::uint64_t generation = reactor.generation.load();
    m_impl->socket.async_read_some(
        asio::buffer(m_impl->readBuffer, kReadSize),
        [self = shared_from_this(), generation](const boost::system::error_code& ec, std::size_t n) {
            self->onRead(generation, ec ? (ec == asio::error::operation_aborted ? -1 : ec.value()) : 0, n);
        });
    return 1;
}

void IOCPContext::onRead(std::uint64_t generation, int error, std::size_t bytes) {
    auto& reactor = IOCPReactor::Instance();
    if (reactor.impl().stopped.load() || generation != reactor.impl().generation.load()) return;
    IServer* owner = m_impl->owner.load();
    // A read of 0 bytes is the peer's close, not data.
    if (error != 0 || bytes == 0) {
        reactor.Unregister(this);
        if (owner && error != -1) owner->OnConnectionLost(this);
        return;
    }
    if (m_readPosted && m_ring.Write(static_cast<int>(bytes), m_impl->readBuffer) != static_cast<int>(bytes)) {
        // Bytes that do not fit would leave the stream out of step for good.
        reactor.Unregister(this);
        if (owner) owner->OnConnectionLost(this);
        return;
    }
    // The next read is posted only after OnReceive returns, so calls for one context do not
    // overlap and the ring gets its bytes in order.
    if (owner) owner->OnReceive(this);
    if (!m_impl->owner.load()) return;  // closed while handled
    // PostRead fails here only after a Stop or a Close, so the owner is not told.
    if (!PostRead()) reactor.Unregister(this);
}

void IOCPContext::Close() {
    m_impl->owner = nullptr;
    std::lock_guard<std::mutex> hold(m_impl->socketLock);
    boost::system::error_code ignored;
    // The destructor calls Close again after an explicit one; the test makes the second call do
    // nothing.
    if (m_impl->socket.is_open()) {
        // shutdown acts on the connection itself, which the connector's descriptor shares, while
        // close releases only the duplicate.
        m_impl->socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
        m_impl->socket.close(ignored);
    }
}

}  // namespace zerl
