#pragma once
// Wirelink: the transport library between the data service and the
// market-data servers. It owns the TCP connection, signs in, and carries
// whole frames of the market-data protocol both ways; the service knows
// nothing of servers or sockets.
//
// Contract with the callers:
// - wirelink_start once before the first send; wirelink_stop after every
//   receiver connection has been released.
// - wirelink_send may be called from several threads at once. It returns the
//   frame length when the frame was handed to a signed-in connection, 0 when
//   there is none (not yet connected, signing in, reconnecting, stopped) or
//   the write failed. The route number is accepted for every route: all
//   routes travel over the one connection of the process.
// - Every received frame is given, whole and starting at its 8-byte header,
//   to each registered receiver, one frame at a time, on the library's
//   receive thread. The memory is valid only during the call. The answers of
//   the sign-in (0x9001, 0x9002) are passed on like any other frame; a
//   successful 0x9002 only once the connection takes frames, so a receiver
//   may send from inside the call.
// - Credentials come from the settings (user, password) only; they are never
//   logged. The login after each authentication carries the cookie of that
//   server's authentication answer, so every reconnect signs in afresh.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#define WIRELINK_EXPORT __attribute__((visibility("default")))

extern "C" {
WIRELINK_EXPORT void wirelink_start();
WIRELINK_EXPORT void wirelink_stop();
WIRELINK_EXPORT std::int32_t wirelink_send(const std::uint32_t* route, const std::uint8_t* frame, std::int32_t length);
}

namespace wirelink {

using Receiver = std::function<void(const std::uint8_t* frame, std::int32_t length)>;

// Keeps one receiver registered until released or destroyed. Releasing
// waits for a call of that receiver in progress on another thread; a
// receiver may release its own connection from inside the call.
class WIRELINK_EXPORT Connection {
public:
    Connection() = default;
    explicit Connection(std::uint64_t id) : id_(id) {}
    ~Connection() { release(); }
    Connection(Connection&& other) noexcept : id_(other.id_) { other.id_ = 0; }
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    void release();
    bool connected() const { return id_ != 0; }

private:
    std::uint64_t id_ = 0;
};

struct Server {
    std::string host;  // address or name
    std::uint16_t port = 0;
};

struct Settings {
    std::vector<Server> servers;  // tried in order, round after round
    std::string user;
    std::string password;
    std::uint16_t auth_type = 1;
    int connect_timeout_ms = 3000;
    // Waiting time before a reconnect: starts at the minimum, doubles after
    // each failed attempt up to the maximum, back to the minimum after a
    // successful sign-in.
    int backoff_min_ms = 200;
    int backoff_max_ms = 10000;
    // A connection that does not finish signing in within this time is closed.
    int sign_in_timeout_ms = 5000;
};

// The settings file: "<program folder>/wirelink.ini", or the file named by
// WIRELINK_CONFIG. Lines "key=value": servers=host:port[,host:port...],
// user=, password=, auth_type=, connect_timeout_ms=, backoff_min_ms=,
// backoff_max_ms=, sign_in_timeout_ms=. Unknown keys are ignored.
WIRELINK_EXPORT Settings readSettings(const std::string& file);
WIRELINK_EXPORT Settings settingsFromText(const std::string& text);

// Replaces the settings used by the next wirelink_start (the file is read
// only when no settings were given this way).
WIRELINK_EXPORT void configure(const Settings& settings);

WIRELINK_EXPORT Connection registerReceiver(Receiver receiver);

// State for hosts and tests.
struct Status {
    bool running = false;
    bool signed_in = false;
    int connects = 0;   // TCP connections made
    int sign_ins = 0;   // completed sign-ins
    int drops = 0;      // connections lost after being made
};
WIRELINK_EXPORT Status status();

}  // namespace wirelink

// The name of the export the data service registers its receiver with.
WIRELINK_EXPORT wirelink::Connection wirelink_register_receiver(wirelink::Receiver receiver);
