/*
 * Checks the frame header codec, the mapping of pipe names to files, and FrameReader over real
 * Unix socket pairs. The reader tests build their input with encodedFrame and patterned, send it
 * from the other end of the pair, and compare what next returns with the payloads put in. The name
 * tests need a runtime folder, since socketPath gives an empty path without one.
 */
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "frame_format.h"
#include "socket_io.h"
#include "system/system.h"

namespace pipelink {
namespace {

// kind and length are compared for valid headers only, so the rejected cases leave them blank.
struct HeaderCase {
    const char* what;
    std::uint8_t bytes[8];
    bool valid;
    frame::Kind kind;
    std::uint32_t length;
};

TEST(FrameHeader, DecodesOnlyWellFormedHeaders) {
    // The length is little-endian in the last four bytes: {0, 1, 0, 0} is 256, and {0, 0, 0, 0x10}
    // is 0x10000000, the largest accepted.
    const HeaderCase cases[] = {
        {"message", {1, 0, 0, 0, 5, 0, 0, 0}, true, frame::kMessage, 5},
        {"reply", {2, 0, 0, 0, 0, 1, 0, 0}, true, frame::kReply, 256},
        {"push, empty", {3, 0, 0, 0, 0, 0, 0, 0}, true, frame::kPush, 0},
        {"at the cap", {1, 0, 0, 0, 0, 0, 0, 0x10}, true, frame::kMessage, frame::kMaxPayload},
        {"over the cap", {1, 0, 0, 0, 1, 0, 0, 0x10}, false, {}, 0},
        {"huge length", {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, false, {}, 0},
        {"kind 0", {0, 0, 0, 0, 1, 0, 0, 0}, false, {}, 0},
        {"accept", {4, 0, 0, 0, 0, 0, 0, 0}, true, frame::kAccept, 0},
        {"refusal with its text", {5, 0, 0, 0, 9, 0, 0, 0}, true, frame::kRefused, 9},
        {"kind 6", {6, 0, 0, 0, 1, 0, 0, 0}, false, {}, 0},
        {"reserved byte set", {1, 0, 1, 0, 1, 0, 0, 0}, false, {}, 0},
    };
    for (const auto& c : cases) {
        frame::Header h{};
        ASSERT_EQ(frame::decodeHeader(c.bytes, h), c.valid) << c.what;
        if (!c.valid) continue;
        EXPECT_EQ(h.kind, c.kind) << c.what;
        EXPECT_EQ(h.length, c.length) << c.what;
        // Encoding again and comparing all 8 bytes also shows that encodeHeader writes the
        // reserved bytes as zero.
        std::uint8_t again[8];
        frame::encodeHeader(again, h.kind, h.length);
        EXPECT_EQ(std::memcmp(again, c.bytes, 8), 0) << c.what;
    }
}

TEST(PipeName, EscapedIntoOneFileOfTheRuntimeFolder) {
    const struct {
        const wchar_t* name;
        const char* file;
    } cases[] = {
        {L"\\\\.\\PIPE\\TalvorFeedhost-", "pipe-TalvorFeedhost-"},
        {L"\\\\.\\pipe\\a_b", "pipe-a_b"},
        {L"../../etc/x", "pipe-%0000002E%0000002E%0000002F%0000002E%0000002E%0000002Fetc%0000002Fx"},
        {L"a%b", "pipe-a%00000025b"},
        {L"数据", "pipe-%00006570%0000636E"},
        {L"", "pipe-"},
    };
    const auto folder = plat::sys::runtimeFolder();
    ASSERT_FALSE(folder.empty());
    for (const auto& c : cases) {
        EXPECT_EQ(io::escapeName(c.name), c.file);
        // An unescaped '/' would put the file below a further folder, and parent_path would
        // differ.
        EXPECT_EQ(io::socketPath(c.name).parent_path(), folder);
    }
}

TEST(PipeName, TooLongNameIsHashedAndStillDistinct) {
    // The names differ only in their last character, so cutting them short would give both the
    // same path.
    const std::wstring a(300, L'a'), b = std::wstring(299, L'a') + L'b';
    const auto pa = io::socketPath(a), pb = io::socketPath(b);
    ASSERT_FALSE(pa.empty());
    // The same bound as in socketPath: the five characters of ".lock" and the NUL must still fit.
    EXPECT_LT(pa.string().size() + 6, sizeof(sockaddr_un::sun_path) + 1);
    EXPECT_NE(pa, pb);
    // Client and server each work out the path for themselves, so repeated calls have to agree.
    EXPECT_EQ(pa, io::socketPath(a));
    EXPECT_EQ(pa.parent_path(), plat::sys::runtimeFolder());
}

using FrameBytes = std::vector<std::uint8_t>;

FrameBytes encodedFrame(frame::Kind kind, const FrameBytes& payload) {
    FrameBytes out(frame::kHeaderSize);
    frame::encodeHeader(out.data(), kind, static_cast<std::uint32_t>(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// The step of 7 shares no factor with 256, so values repeat only after 256 bytes and a lost or
// shifted piece shows. Size 5 with seed 1 gives 1, 8, 15, 22, 29.
FrameBytes patterned(std::size_t size, std::uint8_t seed) {
    FrameBytes out(size);
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(seed + i * 7);
    return out;
}

// Frames over a real socket pair, written in the chunks of the case and then
// closed: what the reader makes of them, frame by frame.
TEST(FrameReader, TakesFramesWholeHoweverTheBytesArrive) {
    const FrameBytes small = patterned(5, 1), empty, large = patterned(3 * frame::kReadStep + 11, 9);
    const FrameBytes a = encodedFrame(frame::kReply, small), b = encodedFrame(frame::kPush, empty),
                     c = encodedFrame(frame::kPush, large);
    const FrameBytes badHeader = {9, 0, 0, 0, 1, 0, 0, 0};
    const auto join = [](std::initializer_list<FrameBytes> parts) {
        FrameBytes out;
        for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    struct Case {
        const char* what;
        FrameBytes bytes;
        std::size_t chunk;  // bytes per write; 0 for all at once
        std::vector<FrameBytes> frames;
        io::ReadResult last;
    };
    // In the Malformed case b follows the bad header but is not expected back: once a header is
    // rejected, its length can't be used to find the next frame.
    const Case cases[] = {
        {"three frames in one write", join({a, b, c}), 0, {small, empty, large}, io::ReadResult::Closed},
        {"a byte at a time", join({a, b}), 1, {small, empty}, io::ReadResult::Closed},
        {"a long frame in uneven pieces", join({c, a}), 4093, {large, small}, io::ReadResult::Closed},
        {"a bad header after a good frame", join({a, badHeader, b}), 0, {small}, io::ReadResult::Malformed},
        {"the peer ends inside a header", join({a, FrameBytes(b.begin(), b.begin() + 3)}), 0, {small},
         io::ReadResult::Closed},
        {"the peer ends inside a payload", FrameBytes(c.begin(), c.end() - 1), 1000, {}, io::ReadResult::Closed},
    };
    for (const auto& t : cases) {
        int fds[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        // The writer has its own thread because the long frame may exceed what the socket buffers,
        // and a send with no one reading would block.
        std::thread writer([&] {
            const std::size_t step = t.chunk == 0 ? t.bytes.size() : t.chunk;
            for (std::size_t at = 0; at < t.bytes.size(); at += step)
                if (::send(fds[1], t.bytes.data() + at, std::min(step, t.bytes.size() - at), MSG_NOSIGNAL) < 0) break;
            ::shutdown(fds[1], SHUT_WR);
        });
        io::FrameReader reader;
        std::vector<FrameBytes> got;
        frame::Header header{};
        FrameBytes payload;
        io::ReadResult r;
        while ((r = reader.next(fds[0], header, payload)) == io::ReadResult::Frame) {
            EXPECT_EQ(header.length, payload.size()) << t.what;
            got.push_back(payload);
        }
        // Joined before the descriptors are closed, so the writer can't send on a closed one.
        // After Malformed some bytes may stay unread, but that case is small enough to be sent
        // without a reader.
        writer.join();
        ::close(fds[0]);
        ::close(fds[1]);
        EXPECT_EQ(r, t.last) << t.what;
        // Ends the test on a count mismatch, so the loop below can't index past t.frames.
        ASSERT_EQ(got.size(), t.frames.size()) << t.what;
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(got[i] == t.frames[i]) << t.what << ", frame " << i;
    }
}

// The reader tells whether the next frame is already in hand, which is what
// lets the client wake its waiters once per batch rather than per frame.
TEST(FrameReader, KnowsWhenTheNextFrameIsAlreadyInHand) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    FrameBytes both = encodedFrame(frame::kReply, patterned(10, 3));
    const FrameBytes second = encodedFrame(frame::kPush, patterned(20, 4));
    both.insert(both.end(), second.begin(), second.end());
    // One send carries 46 bytes (8 + 10 and 8 + 20), so a single receive can take both frames.
    ASSERT_EQ(::send(fds[1], both.data(), both.size(), MSG_NOSIGNAL), static_cast<ssize_t>(both.size()));
    io::FrameReader reader;
    frame::Header header{};
    FrameBytes payload;
    // holdsFrame looks at the reader's buffer, not at the socket, where both frames already wait.
    EXPECT_FALSE(reader.holdsFrame());
    ASSERT_EQ(reader.next(fds[0], header, payload), io::ReadResult::Frame);
    EXPECT_EQ(header.kind, frame::kReply);
    // The first next used up 18 of the 46 bytes; the 28 left are the whole second frame.
    EXPECT_TRUE(reader.holdsFrame());
    ASSERT_EQ(reader.next(fds[0], header, payload), io::ReadResult::Frame);
    EXPECT_EQ(header.kind, frame::kPush);
    EXPECT_EQ(payload, patterned(20, 4));
    EXPECT_FALSE(reader.holdsFrame());
    ::close(fds[0]);
    ::close(fds[1]);
}

}  // namespace
}  // namespace pipelink
