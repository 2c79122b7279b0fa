/*
 * Packs byte strings and unpacks them again, checking sizes, contents and, for one input, the
 * exact bits. A packed stream starts with a four-byte count of the original length, followed by
 * the coded data. Each test has its own coder state and mostly reuses it for several calls, so a
 * call that left something behind would disturb the next. The last two tests cover an output limit
 * and a stream cut short.
 */
#include "quantcore/store/lzhuf.h"

#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace quantcore;

namespace {

struct Coder {
    // The state comes from the library's own allocator, so it is freed by the matching function
    // and not by delete.
    std::unique_ptr<LzhufState, void (*)(LzhufState*)> state{lzhuf_new_state(), lzhuf_free_state};

    std::vector<uint8_t> encode(const std::vector<uint8_t>& in) {
        // The coder writes into a buffer of full capacity and returns the length used, to which
        // the vector is then cut.
        std::vector<uint8_t> out(kLzhufCapacity);
        int n = lzhuf_encode(static_cast<int>(in.size()), in.data(), out.data(), state.get());
        out.resize(n);
        return out;
    }
    std::vector<uint8_t> decode(const std::vector<uint8_t>& in, int capacity = kLzhufCapacity) {
        std::vector<uint8_t> out(kLzhufCapacity);
        int n = lzhuf_decode(in.data(), static_cast<int>(in.size()), out.data(), capacity, state.get());
        out.resize(n);
        return out;
    }
};

std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

}  // namespace

TEST(Lzhuf, EmptyInputIsTheCountAlone) {
    Coder c;
    auto packed = c.encode({});
    EXPECT_EQ(packed, (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_TRUE(c.decode(packed).empty());
}

TEST(Lzhuf, BlanksAndLongRunsCompressHard) {
    Coder c;
    auto blanks = std::vector<uint8_t>(1000, ' ');
    auto packed = c.encode(blanks);
    EXPECT_LT(packed.size(), 64u);
    EXPECT_EQ(c.decode(packed), blanks);

    auto run = std::vector<uint8_t>(100000, 'x');
    packed = c.encode(run);
    // Matches of up to 60 bytes need about 1667 steps for this run, so the limit leaves some 12
    // bits for each.
    EXPECT_LT(packed.size(), 2500u);
    EXPECT_EQ(c.decode(packed), run);
}

TEST(Lzhuf, RandomDataRoundTrips) {
    Coder c;
    // The fixed seed gives the same bytes on each run, so a failing size can be repeated.
    std::mt19937 rng(20130226);
    // Sizes around the look-ahead and the ring buffer, and one long enough to
    // rebuild the Huffman tree several times.
    for (int size : {1, 2, 3, 59, 60, 61, 4095, 4096, 4097, 120000}) {
        std::vector<uint8_t> data(size);
        // A mix of random and repetitive bytes exercises literals and matches.
        for (int i = 0; i < size; ++i) data[i] = (i / 50) % 3 == 0 ? static_cast<uint8_t>(rng()) : "abcab"[i % 5];
        auto packed = c.encode(data);
        ASSERT_EQ(c.decode(packed), data) << size;
    }
}

TEST(Lzhuf, FixedInputGivesFixedBits) {
    Coder c;
    // A round trip would still pass if coder and decoder changed together. Fixed bytes reveal such
    // a change, which would make data packed earlier unreadable.
    auto packed = c.encode(bytes("MA5:MA(CLOSE,5);MA10:MA(CLOSE,10);MA20:MA(CLOSE,20);"));
    const std::vector<uint8_t> expected = {
#include "lzhuf_golden.inc"
    };
    EXPECT_EQ(packed, expected);
}

TEST(Lzhuf, OutputCapacityLimitsExpansion) {
    Coder c;
    auto packed = c.encode(std::vector<uint8_t>(5000, 'q'));
    // The stream announces 5000 bytes, but decoding stops at the capacity of 100.
    EXPECT_EQ(c.decode(packed, 100).size(), 100u);
}

TEST(Lzhuf, TruncatedStreamEndsWithoutFault) {
    Coder c;
    std::vector<uint8_t> data(3000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
    auto packed = c.encode(data);
    // Cutting the tail keeps the count at the front, so the decoder still aims for 3000 bytes.
    packed.resize(packed.size() / 2);
    auto out = c.decode(packed);
    EXPECT_GE(out.size(), data.size());  // missing bits read as zeros
    // The start is compared because it lies well before the cut.
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 100, data.begin()));
    // Two bytes cannot hold the count, so nothing is decoded.
    EXPECT_TRUE(c.decode({1, 2}).empty());
}
