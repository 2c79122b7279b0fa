/*
 * Checks the exact bytes BuildRequestFrame produces for a path whose first element counts those
 * after it, and its empty result for unsupported types or bad paths. The last test calls the send
 * interface with no service loaded.
 */
#include <gtest/gtest.h>

#include "../../tests/hex.h"
#include "zerldriver2.h"

using zerl::BuildRequestFrame;
using zerltest::hex;

TEST(RequestFrame, GoldenBytesByType) {
    const std::vector<std::uint16_t> path{3, 0x0001, 0x0009, 0xFFFF};
    struct Case {
        int type;
        const char* bytes;
    } cases[] = {
        {102, "20 00 00 00 04 03 00 00 66 00 00 00 07 00 00 00 08 07 06 05 04 03 02 01 03 00 01 00 09 00 ff ff"},
        {103, "20 00 00 00 04 03 00 00 67 00 00 00 07 00 00 00 08 07 06 05 04 03 02 01 03 00 01 00 09 00 ff ff"},
        // 104 carries the path only: word, wide and extra are not sent.
        {104, "14 00 00 00 04 03 00 00 68 00 00 00 03 00 01 00 09 00 ff ff"},
        // 36 bytes for a count of 3: the count at 28, the last element at 34.
        {105, "24 00 00 00 04 03 00 00 69 00 00 00 07 00 00 00 08 07 06 05 04 03 02 01 f0 00 00 00 03 00 01 00"
              " 09 00 ff ff"},
        {110, "24 00 00 00 04 03 00 00 6e 00 00 00 07 00 00 00 08 07 06 05 04 03 02 01 f0 00 00 00 03 00 01 00"
              " 09 00 ff ff"},
        {107, ""},
        {1, ""},
    };
    // In a 105 frame 7 sits at offset 12, the 64-bit value at 16 and 240 at 24, each low byte
    // first. A 102 frame omits 240.
    for (const auto& c : cases)
        EXPECT_EQ(hex(BuildRequestFrame(path, c.type, 240, 7, 0x0102030405060708LL)), c.bytes) << c.type;
}

// The count of 1 keeps 0x0A0B only: 12 header bytes, 2 for the count and 2 for the element make
// 16, hex 10.
TEST(RequestFrame, OnlyTheCountedElementsAreSent) {
    EXPECT_EQ(hex(BuildRequestFrame({1, 0x0A0B, 0xFFFF, 0xEEEE}, 104, 0, 0, 0)),
              "10 00 00 00 04 03 00 00 68 00 00 00 01 00 0b 0a");
}

TEST(RequestFrame, PathsThatDoNotHoldTheirCountAreRefused) {
    EXPECT_EQ(BuildRequestFrame({}, 102, 0, 0, 0), "");
    EXPECT_EQ(BuildRequestFrame({4, 1, 2, 3}, 102, 0, 0, 0), "");
}

TEST(RequestFrame, SendWithoutServiceIsRefused) {
    EXPECT_EQ(QvZerldriver_Send("SQ", {3, 1, 9, 0xFFFF}, 102, 0, 0, 0), -1);
    EXPECT_EQ(QvZerldriver_GetServiceID("SQ"), -1);
}
