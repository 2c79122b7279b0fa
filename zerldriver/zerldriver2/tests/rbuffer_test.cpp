#include "rbuffer.h"

#include <string>

#include <gtest/gtest.h>

using zerl::rbuffer;

namespace {

std::string peek(rbuffer& ring, int n) {
    std::string out(n, '\0');
    return ring.Peek(n, out.data()) == n ? out : std::string("<fail>");
}

}  // namespace

TEST(RingBuffer, WriteRefusesWhatDoesNotFitWhole) {
    rbuffer ring(16);
    EXPECT_EQ(ring.Write(10, "0123456789"), 10);
    EXPECT_EQ(ring.Write(7, "abcdefg"), 0);  // one byte more than free
    EXPECT_EQ(ring.Stored(), 10);
    EXPECT_EQ(ring.Write(6, "abcdef"), 6);  // exactly the free space
    EXPECT_EQ(ring.Stored(), 16);
    EXPECT_EQ(ring.Write(0, "x"), -1);
    EXPECT_EQ(ring.Write(1, nullptr), -1);
}

TEST(RingBuffer, WriteEndingAtStorageEndWrapsAndPeekJoinsPieces) {
    rbuffer ring(16);
    ring.Write(12, "............");
    ring.Consume(10);
    EXPECT_EQ(ring.Write(4, "ABCD"), 4);  // ends exactly at the storage end
    EXPECT_EQ(ring.WriteOffset(), 0);
    ring.Write(3, "EFG");
    EXPECT_EQ(peek(ring, 9), "..ABCDEFG");
    ring.Consume(4);  // read position moves to 14, the next header straddles
    EXPECT_EQ(peek(ring, 5), "CDEFG");
    ring.Consume(3);
    EXPECT_EQ(ring.ReadOffset(), 1);
}

TEST(RingBuffer, PeekNeverConsumesAndFailsWhenShort) {
    rbuffer ring(16);
    ring.Write(4, "abcd");
    std::string out(8, 'z');
    EXPECT_EQ(ring.Peek(5, out.data()), -1);
    EXPECT_EQ(out, std::string(8, 'z'));
    EXPECT_EQ(peek(ring, 4), "abcd");
    EXPECT_EQ(peek(ring, 4), "abcd");
    EXPECT_EQ(ring.Peek(0, out.data()), -1);
}

TEST(RingBuffer, ConsumeRules) {
    rbuffer ring(16);
    ring.Write(6, "abcdef");
    ring.Consume(7);  // more than held: nothing changes
    EXPECT_EQ(ring.Stored(), 6);
    ring.Consume(2);
    EXPECT_EQ(peek(ring, 4), "cdef");
    ring.Consume(4);  // exactly the held count rewinds
    EXPECT_EQ(ring.Stored(), 0);
    EXPECT_EQ(ring.ReadOffset(), 0);
    EXPECT_EQ(ring.WriteOffset(), 0);
}
