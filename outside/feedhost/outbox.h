#pragma once
// The queue of incoming messages for one client, with a sender thread of its
// own, so that a client that reads slowly never holds up the data service's
// threads (which fire the signals) or the other clients.
//
// The queue is bounded: when it is full, the oldest message is dropped for
// the newest one, counted and logged. A client that does not read therefore
// loses old pushes, never the newest state.
//
// Thread safety: post() may be called from any thread, also after close(),
// when it does nothing. close() may be called from any thread but the
// sender's own.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "host_message.h"

namespace feedhost {

class Outbox {
public:
    // `send` delivers one message to the client; false when the client is
    // gone, after which the outbox closes itself. `name` names the client in
    // log lines.
    Outbox(std::function<bool(const Message&)> send, std::size_t capacity, std::string name);
    ~Outbox();
    Outbox(const Outbox&) = delete;
    Outbox& operator=(const Outbox&) = delete;

    void post(Message message);
    // Stops the sender; messages still queued are dropped.
    void close();

    std::uint64_t dropped() const;

private:
    void run();

    const std::function<bool(const Message&)> send_;
    const std::size_t capacity_;
    const std::string name_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Message> queue_;
    bool closed_ = false;
    std::uint64_t dropped_ = 0;
    std::uint64_t droppedSinceReport_ = 0;
    std::thread sender_;
};

}  // namespace feedhost
