#pragma once
// The serving core of the data-service host: one session per connected
// client, each message handled in the order the client sent it, exactly one
// reply per request (the default result when a call fails), none for a
// one-way command, and incoming messages through each client's own outbox.
//
// Thread safety: onConnect, onMessage and onDisconnect of one client come
// one after the other, never at the same time; different clients run at the
// same time. onWritable may come from any thread. shutdown() runs once the transport delivers no more calls.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "client_session.h"
#include "data_service.h"
#include "host_message.h"

namespace feedhost {

using ClientId = std::uint64_t;

// Where the host's messages go; the pipe server in the program.
class Transport {
public:
    virtual ~Transport() = default;
    // The reply to the client's last request; false when the client is gone.
    virtual bool reply(ClientId client, const Message& message) = 0;
    // An incoming message; never blocks. False when the client is gone.
    virtual bool push(ClientId client, const Message& message) = 0;
    // True while the transport holds enough for the client; the host then
    // keeps its pushes until onWritable.
    virtual bool busy(ClientId) { return false; }
};

struct HostOptions {
    // Incoming messages kept for a client that does not read; beyond it the
    // oldest are dropped.
    std::size_t outboxCapacity = 8192;
    // Clients served at once by the pipe; one more is refused with a reason.
    std::size_t maxClients = 256;
    // Threads that serve every client of the pipe.
    unsigned threads = 4;
    // Longest request a client may send. The longest real one names every
    // commodity of a market (65,536 ids of 4 bytes) with a few titles,
    // about 260 KB; a longer frame drops that client before it is read.
    std::uint32_t maxRequestBytes = 4u << 20;
    // Distinct items (id, kind, period) one client may subscribe to at once.
    // A screen shows a few thousand at most; a subscription beyond is
    // refused with a reason.
    std::size_t maxSubscriptionsPerClient = 65536;
};

class Host {
public:
    Host(DataService& service, Transport& transport, HostOptions options = {});
    ~Host();

    void onConnect(ClientId client);
    // One whole message of a client: the 8-byte header and the payload.
    void onMessage(ClientId client, const std::uint8_t* data, std::size_t size);
    // Ends the client's registrations and gives back its attend references.
    void onDisconnect(ClientId client);
    // The transport can take more pushes for the client.
    void onWritable(ClientId client);
    // Closes every session left.
    void shutdown();

    // For tests and logs.
    std::shared_ptr<ClientSession> session(ClientId client) const;
    std::size_t sessionCount() const;

private:
    std::shared_ptr<ClientSession> sessionOrNew(ClientId client);

    DataService& service_;
    Transport& transport_;
    const HostOptions options_;
    mutable std::mutex mutex_;
    std::map<ClientId, std::shared_ptr<ClientSession>> sessions_;
};

}  // namespace feedhost
