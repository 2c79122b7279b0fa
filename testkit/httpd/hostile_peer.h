#pragma once
// A web server that misbehaves on purpose, for the tests of clients that
// must stay bounded: every connection on 127.0.0.1 gets either no answer at
// all (held open until the peer goes) or a 200 answer whose chunked body of
// filler never ends. The HTTP host answers whole bodies only, so this is a
// plain socket server of its own.
//
// Threads: one serving thread, stopped and joined by the destructor; every
// public member may be called from any thread.

#include <atomic>
#include <cstdint>
#include <thread>

namespace testkit {

class HostilePeer {
public:
    enum class Mode { Silent, EndlessBody };

    explicit HostilePeer(Mode mode);
    ~HostilePeer();
    HostilePeer(const HostilePeer&) = delete;
    HostilePeer& operator=(const HostilePeer&) = delete;

    bool start();  // an ephemeral port on 127.0.0.1
    std::uint16_t port() const { return port_; }
    // Connections accepted so far, and those the client closed.
    int connections() const { return accepted_.load(); }
    int connectionsEnded() const { return ended_.load(); }
    // Body bytes written so far, over all connections.
    std::uint64_t bytesSent() const { return sent_.load(); }

private:
    void serve();
    void answer(int fd);

    Mode mode_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> accepted_{0};
    std::atomic<int> ended_{0};
    std::atomic<std::uint64_t> sent_{0};
    std::thread thread_;
};

}  // namespace testkit
