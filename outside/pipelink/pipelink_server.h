#pragma once
// The serving side of a Pipelink pipe: one server per pipe name and user,
// any number of clients up to a bound, served by a small fixed set of event
// loops, each run by a thread of its own. A client belongs to one loop (the
// one with the fewest clients when it came); the thread that reads its
// request runs the handler and writes the reply. A client costs a socket and
// a few buffers, no thread of its own; its incoming bytes are held only as
// they arrive.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pipelink.h"

namespace pipelink {

using ClientId = std::uint64_t;

struct ServerHandlers {
    // One message of a client, in the order sent, on one of the server's
    // threads; a client's handlers never run at the same time as each other.
    // The thread serves other clients too, so a handler that blocks for long
    // holds up a share of the server. A request is answered by calling
    // Server::reply from here (or later).
    std::function<void(ClientId, const std::uint8_t* data, std::size_t size)> onMessage;
    std::function<void(ClientId)> onConnect;     // optional
    std::function<void(ClientId)> onDisconnect;  // optional, after the last onMessage
    // A connection dropped for a fault: refused peer user, malformed frame.
    std::function<void(ClientId, const std::string& why)> onFault;  // optional
    // A client whose pushes waited (busy() was true) can take more now.
    std::function<void(ClientId)> onWritable;  // optional
    // New clients are being refused: the client bound or the process's
    // open-file limit is reached. Told once per stretch of refusals, not once
    // per refused client; the refused clients read `why` from their pipe.
    std::function<void(const std::string& why)> onRefusing;  // optional
};

struct ServerLimits {
    // Clients served at once; one more is refused with a clear error.
    std::size_t maxClients = 256;
    // Event loops, a thread each (handlers included).
    unsigned threads = 4;
    // Bytes queued for one client that does not read, beyond which busy()
    // says so and the client's further requests wait to be read.
    std::size_t maxQueuedBytes = 8u << 20;
    // Longest message a client may send; a longer one drops that client as
    // a fault before any of its payload is read. No more than the frame's
    // own bound: a server whose requests are small says so here.
    std::uint32_t maxMessageBytes = 256u * 1024 * 1024;
};

// The files a server of `pipeName` keeps in the runtime folder while it
// serves (the socket and its lock), for a program that must see them go
// even when a signal ends it before stop() runs.
PIPELINK_API std::vector<std::filesystem::path> serverFiles(std::wstring_view pipeName);

class PIPELINK_API Server {
public:
    Server();
    ~Server();  // stops
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Serves `pipeName`. Each connection runs onConnect and onDisconnect,
    // pipelink_find's short probes included. False when another server of this user already
    // serves it, or the socket or none of the threads can be made.
    bool start(std::wstring_view pipeName, ServerHandlers handlers, ServerLimits limits = {});
    // Closes every connection, waits for their onDisconnect and the threads,
    // and removes the socket. REQUIRES: not called from a handler, nor at the
    // same time as start(); reply() and push() may race with it and then
    // return false.
    void stop();
    bool serving() const;

    // The reply to a client's request; false when that client is gone.
    // Never blocks: the bytes are queued and written as the client reads.
    bool reply(ClientId client, const void* data, std::size_t size);
    // An incoming message for the client's callback; the client hands it
    // over whole, so push one complete message per call. Never blocks;
    // false when the client is gone. A caller that must bound what a slow
    // client holds checks busy() first and waits for onWritable.
    bool push(ClientId client, const void* data, std::size_t size);
    // True while more than maxQueuedBytes wait to be written to the client.
    bool busy(ClientId client) const;
    std::vector<ClientId> clients() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace pipelink
