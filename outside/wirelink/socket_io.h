#pragma once
// Blocking socket helpers of the transport, with a stop flag checked while
// waiting so that a stop never waits for the peer.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace wirelink::io {

// A connected TCP socket to host:port within timeout_ms; -1 on failure.
int connectTo(const std::string& host, std::uint16_t port, int timeout_ms);

// Writes all bytes; false when the socket failed.
bool writeAll(int fd, const std::uint8_t* data, std::size_t size);

enum class ReadResult { Frame, Closed, Broken, Stopped, Idle };

// Reads one length-prefixed frame into `frame`. Waits at most `wait_ms` for
// its first byte (Idle when none came); once a frame has begun, it is read
// to its end unless `stop` is set. Broken: a length outside the limits.
ReadResult readFrame(int fd, std::vector<std::uint8_t>& frame, const std::atomic<bool>& stop, int wait_ms);

}  // namespace wirelink::io
