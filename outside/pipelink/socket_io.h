#pragma once
// Socket plumbing shared by the client and the server: where a pipe's socket
// lives, whole-buffer writes and frame reads, and the peer-user check.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "frame_format.h"

namespace pipelink::io {

// The socket of a pipe name in the per-user runtime folder. A leading
// "\\.\PIPE\" is dropped; every character but ASCII letters, digits, '-' and
// '_' is escaped, so no name can leave the folder. A name too long for a
// socket address is replaced by a hash of itself. Empty when there is no
// runtime folder.
std::filesystem::path socketPath(std::wstring_view pipeName);
// The lock file held by the one server of the pipe.
std::filesystem::path lockPath(const std::filesystem::path& socket);
// The escaped file name alone (tests check it stays in the folder).
std::string escapeName(std::wstring_view pipeName);

// A connected stream socket to `socket`, or -1 with errno set.
int connectTo(const std::filesystem::path& socket);
// True when the peer of `fd` runs as this process's user.
bool peerIsSameUser(int fd);

// Writes the header and payload whole; false when the connection failed.
bool writeFrame(int fd, frame::Kind kind, const void* data, std::size_t size);

// True when this process may run on more than one processor: only then does
// a thread that looks for a peer's bytes without sleeping let the peer run
// meanwhile, rather than keep it off the only processor.
bool severalProcessors();

enum class ReadResult { Frame, Closed, Malformed, TimedOut };

// Reads frames from a stream socket, taking whatever has arrived in one
// call, so frames sent back to back cost one read between them.
class FrameReader {
public:
    // The next whole frame, waiting for its bytes. Closed: the peer ended
    // (or the socket failed) between frames or in the middle of one;
    // Malformed: a bad header.
    ReadResult next(int fd, frame::Header& header, std::vector<std::uint8_t>& payload);
    // The same, giving up at `deadline` (TimedOut; a deadline already past
    // takes only what is there); the bytes of a frame that came in part
    // stay for the next call.
    ReadResult next(int fd, frame::Header& header, std::vector<std::uint8_t>& payload,
                    std::chrono::steady_clock::time_point deadline);
    // True when next() returns at once: a whole frame or a bad header is
    // already here.
    bool holdsFrame() const;
    // Gives the blocking socket `fd` a receive timeout of `slice` and reads
    // it from then on with one call per wait: a deadline further off than
    // the slice is waited for in the receive itself, slice by slice, rather
    // than in a poll before it. A nearer deadline is still kept exactly.
    // False when the socket does not take the timeout (nothing changes).
    bool receiveInSlices(int fd, std::chrono::milliseconds slice);

private:
    ReadResult take(int fd, frame::Header& header, std::vector<std::uint8_t>& payload,
                    const std::chrono::steady_clock::time_point* deadline);

    std::vector<std::uint8_t> buffer_;
    std::size_t begin_ = 0, end_ = 0;  // the unread bytes
    std::chrono::milliseconds slice_{0};  // the socket's receive timeout, 0 for none
};

}  // namespace pipelink::io
