#pragma once
// The serving side of a Pipelink pipe: one server per pipe name and user,
// any number of clients, each served on a thread of its own.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pipelink.h"

namespace pipelink {

using ClientId = std::uint64_t;

struct ServerHandlers {
    // One message of a client, on that client's thread, in the order sent.
    // A request is answered by calling Server::reply from here (or later).
    std::function<void(ClientId, const std::uint8_t* data, std::size_t size)> onMessage;
    std::function<void(ClientId)> onConnect;     // optional
    std::function<void(ClientId)> onDisconnect;  // optional, after the last onMessage
    // A connection dropped for a fault: refused peer user, malformed frame.
    std::function<void(ClientId, const std::string& why)> onFault;  // optional
};

class PIPELINK_API Server {
public:
    Server();
    ~Server();  // stops
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Serves `pipeName`. Each connection runs onConnect and onDisconnect,
    // pipelink_find's short probes included. False when another server of this user already
    // serves it, or the socket cannot be made.
    bool start(std::wstring_view pipeName, ServerHandlers handlers);
    // Closes every connection, waits for the client threads and removes the
    // socket. REQUIRES: not called from a handler, nor at the same time as
    // start(); reply() and push() may race with it and then return false.
    void stop();
    bool serving() const;

    // The reply to a client's request; false when that client is gone.
    bool reply(ClientId client, const void* data, std::size_t size);
    // An incoming message for the client's callback; the client hands it
    // over whole, so push one complete message per call.
    bool push(ClientId client, const void* data, std::size_t size);
    std::vector<ClientId> clients() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace pipelink
