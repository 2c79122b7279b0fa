#include <gtest/gtest.h>
#include <sys/un.h>

#include <cstring>

#include "frame_format.h"
#include "socket_io.h"
#include "system/system.h"

namespace pipelink {
namespace {

struct HeaderCase {
    const char* what;
    std::uint8_t bytes[8];
    bool valid;
    frame::Kind kind;
    std::uint32_t length;
};

TEST(FrameHeader, DecodesOnlyWellFormedHeaders) {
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
        EXPECT_EQ(io::socketPath(c.name).parent_path(), folder);
    }
}

TEST(PipeName, TooLongNameIsHashedAndStillDistinct) {
    const std::wstring a(300, L'a'), b = std::wstring(299, L'a') + L'b';
    const auto pa = io::socketPath(a), pb = io::socketPath(b);
    ASSERT_FALSE(pa.empty());
    EXPECT_LT(pa.string().size() + 6, sizeof(sockaddr_un::sun_path) + 1);
    EXPECT_NE(pa, pb);
    EXPECT_EQ(pa, io::socketPath(a));
    EXPECT_EQ(pa.parent_path(), plat::sys::runtimeFolder());
}

}  // namespace
}  // namespace pipelink
