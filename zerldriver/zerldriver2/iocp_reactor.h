#pragma once
// The driver's transport: IOCPReactor runs 2 x (processors) worker threads
// over one Boost.Asio I/O context (the portable form of a completion port);
// IOCPContext keeps one read outstanding on a connected socket and collects
// what arrives in its ring buffer, then tells its owner.
//
// Lifetime rules: a context is shared between its owner and the read in
// flight, so it outlives a completion that is being handled. Close() clears
// the owner before the socket is shut, so a completion that races it never
// calls an owner that let go. Completions started before a Stop() are ignored
// after the next Start(). Owners (the servers) outlive the worker threads.

#include <cstdint>
#include <functional>
#include <memory>

#include "rbuffer.h"
#include "tcp_connector.h"

namespace zerl {

class IOCPContext;

// The owner of a connection: told after each read that appended bytes, and
// once when the connection ended (peer closed it, read error, or bytes that
// did not fit the ring). Both run on a worker thread.
class IServer {
public:
    virtual void OnReceive(IOCPContext* context) = 0;
    virtual void OnConnectionLost(IOCPContext* context) = 0;
    virtual ~IServer() = default;
};

class IOCPContext : public std::enable_shared_from_this<IOCPContext> {
public:
    static constexpr int kReadSize = 8192;

    // Takes the connector's socket (a duplicate of it, so libcurl keeps its
    // own), sets the owner and attaches to the reactor with the first read
    // posted. Returns null when the socket cannot be taken.
    static std::shared_ptr<IOCPContext> Create(IConnector* connector, IServer* owner,
                                               int ringCapacity = rbuffer::kDefaultCapacity);
    virtual ~IOCPContext();

    // 1 posted, 0 failed.
    int PostRead();
    // Detaches: clears the owner and closes the socket; the read in flight
    // ends with an error that nobody is told about.
    void Close();

    IConnector* Connector() const { return m_connector; }
    rbuffer& Ring() { return m_ring; }

    struct Impl;

private:
    IOCPContext(IConnector* connector, IServer* owner, int ringCapacity);
    void onRead(std::uint64_t generation, int error, std::size_t bytes);

    IConnector* m_connector;
    rbuffer m_ring;
    std::unique_ptr<Impl> m_impl;
    bool m_readPosted = false;
};

class IOCPReactor {
public:
    static IOCPReactor& Instance();

    // Starts the workers (2 x processors). 0, or -1 when it could not start.
    // Start after Stop starts afresh.
    int Start();
    // Stops and joins every worker; completions not yet handled are dropped.
    void Stop();
    bool Running() const;
    int WorkerCount() const { return m_workerCount; }

    // Runs `task` on a worker after `delayMs`, unless the reactor is stopped
    // first. False when the reactor is not running (nothing is scheduled).
    bool Schedule(int delayMs, std::function<void()> task);

    int Attach(const std::shared_ptr<IOCPContext>& context);
    void Register(const std::shared_ptr<IOCPContext>& context);
    void Unregister(IOCPContext* context);
    std::size_t ContextCount();

    struct Impl;
    Impl& impl() { return *m_impl; }

    ~IOCPReactor();

private:
    IOCPReactor();
    std::unique_ptr<Impl> m_impl;
    int m_workerCount;
};

}  // namespace zerl
