#pragma once
// A stand-in for the host program inside the test process: it serves the
// data pipe with a real Pipelink server, records every message it receives,
// answers requests as a test tells it and pushes incoming messages.
//
// Also the test environment: a private runtime folder for the pipe's socket
// (set once for the whole binary) and a fresh TALVOR_HOME per fixture.

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "feedgate/api/byte_io.h"
#include "pipe_commands.h"
#include "pipelink_server.h"
#include "testkit/support/processes.h"

namespace feedport::test {

using Bytes = std::vector<std::uint8_t>;

// A whole message: id, total length, payload.
Bytes message(std::uint32_t id, const feedgate::ByteWriter& payload);
Bytes message(std::uint32_t id, const Bytes& payload = {});
// The payload of a whole message.
Bytes payloadOf(const Bytes& message);
std::uint32_t idOf(const Bytes& message);

// A fresh folder under the temporary folder, removed by the destructor.
class TempFolder {
public:
    explicit TempFolder(const char* tag);
    ~TempFolder();
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Points XDG_RUNTIME_DIR at a private folder for the whole test binary.
void usePrivateRuntimeFolder();

class FakeHost {
public:
    // Answers a request; none: the plain header (no payload).
    using Responder = std::function<std::optional<Bytes>(pipelink::ClientId, const Bytes& request)>;

    FakeHost();
    ~FakeHost();
    bool start();
    void stop();

    void respond(std::uint32_t command, Responder responder);
    void respond(std::uint32_t command, const Bytes& reply);

    std::vector<Bytes> received() const;
    std::vector<Bytes> received(std::uint32_t command) const;
    void clearReceived();
    // Waits until `count` messages of `command` have come (generous deadline).
    bool waitFor(std::uint32_t command, std::size_t count = 1) const;

    void pushToAll(const Bytes& message);
    pipelink::Server& server() { return server_; }

private:
    void onMessage(pipelink::ClientId client, const std::uint8_t* data, std::size_t size);

    pipelink::Server server_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<Bytes> received_;
    std::map<std::uint32_t, Responder> responders_;
};

// Waits for `condition` with polling; false when the deadline passes. The
// default is long: a host program started on a loaded machine may take many
// seconds to load, and a met condition ends the wait at once.
bool eventually(const std::function<bool()>& condition, int seconds = 60);

}  // namespace feedport::test
