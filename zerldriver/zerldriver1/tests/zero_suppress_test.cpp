/*
 * Checks two zero-suppression decoders and the block container built on one of them. Both schemes
 * use flag bytes with seven flags each, where a set top bit means another flag byte follows; a
 * clear flag stands for a zero unit and a set one takes a literal. They are applied twice, first
 * to four-byte words and then to the bytes of the remaining words. CMyCompress reads flags from
 * the lowest bit and has a length word, while NS_COMPRESS reads from the highest and has none.
 */
#include "zero_suppress.h"

#include <gtest/gtest.h>

#include "../../tests/hex.h"
#include "block_container.h"
#include "encoders.h"

using zerltest::hex;
using zerltest::unhex;
namespace sim = testkit::driversim;

namespace {
// Two words, of which the first is zero and the second has two non-zero bytes.
const std::string kWords = unhex("00 00 00 00 34 00 12 00");
}

TEST(ZeroSuppression, WorkedExample) {
    // After the length 8, flag 02 marks the second word as present. Flag 05 then marks bytes 0 and
    // 2 of it, giving 34 00 12 00.
    EXPECT_EQ(hex(CMyCompress::UnCompress(unhex("08 00 00 00 02 05 34 12"))), hex(kWords));
    EXPECT_EQ(hex(CMyCompress::UnCompress2(unhex("05 34 12"))), "34 00 12 00 00 00 00");
    // The same data with flags from the other end: 20 is the second word, 50 is bytes 0 and 2.
    // Without a length word the result keeps its full seven words, 28 bytes.
    EXPECT_EQ(hex(NS_COMPRESS::UnZeroCompress(unhex("20 50 34 12"))), hex(kWords + std::string(20, '\0')));
    EXPECT_EQ(hex(UnpackBlock(unhex("08 00 00 00 08 00 00 00 08 00 00 00 02 05 34 12 00"))), hex(kWords));
}

TEST(ZeroSuppression, ByteLevelTable) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"00", "00 00 00 00 00 00 00"},
        {"80 01 aa", "00 00 00 00 00 00 00 aa 00 00 00 00 00 00"},
        {"01 aa", "aa 00 00 00 00 00 00"},
        {"03 aa", "aa 00 00 00 00 00 00"},  // a set flag without its literal reads 0 and stops
        {"81 01 aa bb", "aa 00 00 00 00 00 00 bb 00 00 00 00 00 00"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(hex(CMyCompress::UnCompress2(unhex(c.in))), c.out) << c.in;
    // The same flag byte means different units in the two variants.
    EXPECT_EQ(hex(NS_COMPRESS::UnZeroCompress2(0, unhex("01 aa"))), "00 00 00 00 00 00 aa");
    // Passing 2, the size of the input, gives an empty result.
    EXPECT_EQ(NS_COMPRESS::UnZeroCompress2(2, unhex("01 aa")), "");
}

TEST(ZeroSuppression, LengthWordWindow) {
    // Two word flag bytes expand to 56 bytes (the one literal word is word 8).
    const std::string body = unhex("80 02 05 34 12");
    auto withLength = [&](std::uint8_t length) {
        // The length word is little-endian, so one byte and three zeros are enough for these small
        // lengths.
        return std::string(1, static_cast<char>(length)) + std::string(3, '\0') + body;
    };
    EXPECT_EQ(CMyCompress::UnCompress(withLength(36)).substr(32), unhex("34 00 12 00"));
    EXPECT_EQ(CMyCompress::UnCompress(withLength(28)), std::string(28, '\0'));  // 28 longer: accepted, cut
    // 29 longer: read again without a length word; the length byte 27 (0x1b)
    // becomes the flag chain and the expansion ends at the first missing word.
    EXPECT_EQ(CMyCompress::UnCompress(withLength(27)).size(), 4u);
}

TEST(ZeroSuppression, MalformedInputsStayInside) {
    // Truncated inputs and flag chains that never end. The results are ignored here; the decoders
    // just have to return.
    for (const char* in : {"", "01", "ff", "ff ff ff ff", "08 00 00 00", "ff ff ff ff ff 7f", "08 00 00 00 ff ff"}) {
        const std::string bytes = unhex(in);
        CMyCompress::UnCompress(bytes);
        CMyCompress::UnCompress2(bytes);
        NS_COMPRESS::UnZeroCompress(bytes);
        NS_COMPRESS::UnZeroCompress2(0, bytes);
    }
    EXPECT_EQ(NS_COMPRESS::UnZeroCompress(""), "");
    EXPECT_EQ(NS_COMPRESS::UnZeroCompress(unhex("40")).size(), 28u);  // a word without literals reads 0
}

// A block is the packed size, the raw size, the payload and one closing byte, so the good one has
// 8 + 8 + 1 = 17 bytes. The last three cases have a matching total length and must be refused for
// their sizes or content.
TEST(BlockContainer, LengthTests) {
    const std::string good = unhex("08 00 00 00 08 00 00 00 08 00 00 00 02 05 34 12 00");
    struct Case {
        const char* what;
        std::string block;
        bool empty;
    } cases[] = {
        {"good", good, false},
        {"8 bytes", good.substr(0, 8), true},
        {"one short", good.substr(0, good.size() - 1), true},
        {"one long", good + '\0', true},
        {"sizes 0", unhex("00 00 00 00 00 00 00 00 00"), true},
        {"raw over the cap", unhex("01 00 00 00 00 00 00 10 78 00"), true},
        {"raw size lies about zlib", unhex("04 00 00 00 ff ff 00 00 78 9c 03 00 00"), true},
    };
    for (const auto& c : cases) EXPECT_EQ(UnpackBlock(c.block).empty(), c.empty) << c.what;
}

TEST(BlockContainer, StoredAndDeflatedRoundTrip) {
    std::string raw;
    for (int i = 0; i < 300; ++i) raw += std::string(i % 5 == 0 ? 4 : 0, static_cast<char>(i)) + std::string(3, '\0');
    // The loop produces 1140 bytes, cut here to 400. Its pattern repeats every 19 bytes, so the
    // runs fall at changing positions within the four-byte words.
    raw.resize(400, '\0');
    for (bool deflate : {false, true}) EXPECT_EQ(UnpackBlock(sim::packBlock(raw, deflate)), raw) << deflate;
}

TEST(BlockContainer, StoredPayloadThatLooksLikeZlibIsCopied) {
    // packedSize == rawSize: a stored payload, even if it is a zlib stream.
    const std::string payload = sim::cmyCompress(kWords);
    std::string block(8, '\0');
    // Equal size words mark the payload as stored. One byte each is enough, since the payload is
    // short.
    block[0] = block[4] = static_cast<char>(payload.size());
    block += payload + '\0';
    EXPECT_EQ(UnpackBlock(block), kWords);
}

TEST(BlockContainer, CorruptZlibIsRefused) {
    std::string block = sim::packBlock(std::string(1000, 'x'), true);
    // Byte 12 is the fifth payload byte, behind the two-byte zlib header, so the damage hits the
    // compressed data.
    block[12] ^= 0x55;
    EXPECT_EQ(UnpackBlock(block), "");
}

TEST(ZeroSuppression, EncodersRoundTrip) {
    // 28 bytes fill one word flag byte exactly and 29 need a second; 29, 93 and 147 also end
    // inside a word. The length word restores the exact size for CMyCompress, whereas NS_COMPRESS
    // pads with zeros, hence the substr.
    for (std::size_t n : {4u, 8u, 28u, 29u, 93u, 147u, 500u}) {
        std::string raw(n, '\0');
        for (std::size_t i = 0; i < n; i += 3) raw[i] = static_cast<char>(i * 7 + 1);
        EXPECT_EQ(CMyCompress::UnCompress(sim::cmyCompress(raw)), raw) << n;
        EXPECT_EQ(NS_COMPRESS::UnZeroCompress(sim::nsCompress(raw)).substr(0, n), raw) << n;
    }
}
