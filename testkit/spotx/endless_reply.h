#pragma once
// A broken exchange whose reply never ends: every connection on 127.0.0.1
// gets a 200 answer with a chunked body of filler that goes on until the
// client closes the connection. The HTTP host of the other doubles answers
// whole bodies only, so this one is a plain socket server of its own.
//
// Threads: one serving thread, stopped and joined by the destructor; every
// public member may be called from any thread.

#include <atomic>
#include <cstdint>
#include <thread>

namespace testkit::spotx {

class EndlessReply {
public:
    EndlessReply();
    ~EndlessReply();
    EndlessReply(const EndlessReply&) = delete;
    EndlessReply& operator=(const EndlessReply&) = delete;

    bool start();  // an ephemeral port on 127.0.0.1
    std::uint16_t port() const { return port_; }
    // Body bytes written so far, over all connections.
    std::uint64_t bytesSent() const { return sent_.load(); }
    // Connections that ended (the client closed them).
    int connectionsEnded() const { return ended_.load(); }

private:
    void serve();

    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> sent_{0};
    std::atomic<int> ended_{0};
    std::thread thread_;
};

}  // namespace testkit::spotx
