#pragma once
// The queue of incoming messages for one client. A message is handed to the
// transport at once while the transport takes more for that client; the
// transport never blocks, so a client that reads slowly never holds up the
// data service's threads (which fire the signals) or the other clients.
// While the transport is busy with the client, messages wait here until it
// says the client can take more (writable()).
//
// The queue is bounded: when it is full, the oldest message is dropped for
// the newest one, counted and logged. A client that does not read therefore
// loses old pushes, never the newest state.
//
// Thread safety: every function may be called from any thread, post() also
// after close(), when it does nothing. Messages leave in the order posted.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "host_message.h"

namespace feedhost {

class Outbox {
public:
    // `send` hands one message to the transport; false when the client is
    // gone, after which the outbox closes itself. `busy` is true while the
    // transport holds enough for the client. `name` names the client in log
    // lines.
    Outbox(std::function<bool(const Message&)> send, std::function<bool()> busy, std::size_t capacity,
           std::string name);
    ~Outbox();
    Outbox(const Outbox&) = delete;
    Outbox& operator=(const Outbox&) = delete;

    void post(Message message);
    // The transport can take more for the client.
    void writable();
    // Messages still queued are dropped; nothing is sent afterwards.
    void close();

    std::uint64_t dropped() const;
    std::size_t queued() const;

private:
    void pump();
    void reportDrops(std::uint64_t count);

    const std::function<bool(const Message&)> send_;
    const std::function<bool()> busy_;
    const std::size_t capacity_;
    const std::string name_;
    mutable std::mutex mutex_;
    std::deque<Message> queue_;
    bool closed_ = false;
    bool pumping_ = false;  // one thread hands messages over at a time, in order
    std::uint64_t dropped_ = 0;
    std::uint64_t droppedSinceReport_ = 0;
};

}  // namespace feedhost
