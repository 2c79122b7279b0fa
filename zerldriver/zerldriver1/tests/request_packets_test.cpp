/*
 * Turns client requests into packets and checks them byte by byte. RequestHandler receives a
 * REQ_PARM, works out paths and packet types, creates or updates nodes in the feedhost, and hands
 * each packet to a sender that the fixture replaces with a recorder. The recorded arguments are
 * encoded again with BuildRequestFrame to compare with the expected bytes. A fixed clock makes the
 * look-back decisions repeatable.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "../../tests/hex.h"
#include "../../tests/services.h"
#include "feedhost.h"
#include "request_handler.h"
#include "request_steps.h"
#include "snapshot.h"
#include "zerldriver2.h"

using zerltest::hex;

namespace {

// One captured call of the request sender. The word carries the generation and the wide value the
// sequence, as the frames below show.
struct Sent {
    std::string service;
    std::vector<std::uint16_t> path;
    int type, extra;
    std::uint32_t word;
    std::int64_t wide;
    // The frame QvZerldriver_Send would put on the wire for these arguments.
    std::string frame() const { return zerl::BuildRequestFrame(path, type, extra, word, wide); }
};

// Julian day 2456000 at 10:00, in microseconds.
constexpr std::int64_t kNow = 2456000LL * 86400000000LL + 36000000000LL;  // a fixed "now"

class Requests : public ::testing::Test {
protected:
    void SetUp() override {
        zerltest::loadServices({{"SH", 1}, {"SQ", 12}, {"XX", 20}});
        CFeedhost::Instance().Clear();
        SetRequestSender([this](const std::string& service, const std::vector<std::uint16_t>& path, int type,
                                int extra, std::uint32_t word, std::int64_t wide) {
            sent.push_back({service, path, type, extra, word, wide});
            // Read at each call, so a test can change the result between two requests.
            return sendResult;
        });
        SetRequestClock([] { return kNow; });
    }
    void TearDown() override {
        // The sender captures this, so it must be removed before the fixture is destroyed.
        SetRequestSender(nullptr);
        SetRequestClock(nullptr);
        CFeedhost::Instance().Clear();
        zerl::ZerlServerManager::Instance().Clear();
    }
    static REQ_PARM parm(int type, const char* market, const char* code, std::uint8_t mode = 0,
                         std::uint32_t generation = 0, std::uint64_t sequence = 0) {
        // Everything starts at zero. At most two market and eleven code characters are copied over
        // that.
        REQ_PARM p{};
        p.type = type;
        std::memcpy(p.market, market, std::min<std::size_t>(2, std::strlen(market)));
        std::strncpy(p.code, code, 11);
        p.generation = generation;
        p.sequence = sequence;
        p.mode = mode;
        return p;
    }
    int request(const REQ_PARM& p, bool withdraw = false) {
        return RequestHandler::GetInstance()->OnRequestData(p, withdraw);
    }
    std::vector<Sent> sent;
    int sendResult = 38;
};

}  // namespace

// The frame is little-endian and its first word is the total length: 24 bytes of head plus four
// path elements of two bytes make 32, or 0x20. Three packets of type 103 (0x67) go out before the
// one of type 102 (0x66).
TEST_F(Requests, ReportSendsFourPacketsInOrder) {
    request(parm(1, "SH", ""));
    ASSERT_EQ(sent.size(), 4u);
    const char* golden[] = {
        "20 00 00 00 04 03 00 00 67 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 03 00 01 00 03 00 ff ff",
        "20 00 00 00 04 03 00 00 67 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 03 00 01 00 03 00 fe ff",
        "20 00 00 00 04 03 00 00 67 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 03 00 01 00 09 00 fe ff",
        "20 00 00 00 04 03 00 00 66 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 03 00 01 00 09 00 ff ff",
    };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(sent[i].service, "SH");
        EXPECT_EQ(hex(sent[i].frame()), golden[i]) << i;
    }
    sent.clear();
    // Kind 210 needs half as many packets as kind 1.
    request(parm(210, "SH", ""));
    EXPECT_EQ(sent.size(), 2u);
}

// Seven path elements after the 24-byte head give 38 bytes, or 0x26. Generation 5 and sequence 9
// appear in both frames, and the code reads as plain text in the path.
TEST_F(Requests, QuoteFramesForASixCharacterCode) {
    request(parm(104, "SH", "600000", 0, 5, 9));
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(hex(sent[0].frame()),
              "26 00 00 00 04 03 00 00 67 00 00 00 05 00 00 00 09 00 00 00 00 00 00 00 "
              "06 00 01 00 36 30 30 30 30 30 0a 00 fe ff");
    EXPECT_EQ(hex(sent[1].frame()),
              "26 00 00 00 04 03 00 00 66 00 00 00 05 00 00 00 09 00 00 00 00 00 00 00 "
              "06 00 01 00 36 30 30 30 30 30 0a 00 ff ff");
    // Both nodes exist, with the caller's version.
    auto node = CFeedhost::Instance().FindNode(sent[1].path);
    ASSERT_NE(node, nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<CSnapshot>(node), nullptr);
    EXPECT_EQ(node->Header().generation, 5u);
    EXPECT_EQ(node->Header().sequence, 9);
}

// The leading count is the number of code elements plus three, for the service and the two closing
// elements. Eleven characters need six elements, so the count is 9; an empty code leaves just 3.
TEST_F(Requests, CodePathShapes) {
    struct Case {
        const char* code;
        std::vector<std::uint16_t> path;
    } cases[] = {
        {"60000", {6, 1, 0x3036, 0x3030, 0x0030, 10, 0xFFFE}},  // odd length: high half 0
        {"", {3, 1, 10, 0xFFFE}},
        {"ABCDEFGHIJK", {9, 1, 0x4241, 0x4443, 0x4645, 0x4847, 0x4A49, 0x004B, 10, 0xFFFE}},
    };
    for (const auto& c : cases) {
        sent.clear();
        request(parm(104, "SH", c.code));
        ASSERT_FALSE(sent.empty()) << c.code;
        EXPECT_EQ(sent[0].path, c.path) << c.code;
    }
}

// Kind 105 first sends type 102 for path end 13, then type 105 for path end 14 with a record
// count. The count depends on the service: 240 for 12, but 30 for 20.
TEST_F(Requests, TrendCountsByService) {
    struct Case {
        const char* market;
        int extra;
    } cases[] = {{"SQ", 240}, {"XX", 30}};
    for (const auto& c : cases) {
        sent.clear();
        request(parm(105, c.market, "au1310"));
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0].type, 102);
        EXPECT_EQ(sent[0].path.back(), 13);
        EXPECT_EQ(sent[1].type, 105);
        EXPECT_EQ(sent[1].extra, c.extra);
        EXPECT_EQ(sent[1].path.back(), 14);
    }
    // sent still holds the last case, XX. Type 105 adds four bytes for the count (0x1e is 30)
    // before the path, so the length is 28 + 12 = 40, or 0x28.
    EXPECT_EQ(hex(sent[1].frame()),
              "28 00 00 00 04 03 00 00 69 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 1e 00 00 00 "
              "05 00 14 00 61 75 31 33 31 30 0e 00");
}

// The sequence is a time stamp here, compared with the fixed clock. With none, or one too far
// back, a type 105 packet asks for a number of records; a recent one gives type 102 and no count.
// For kind 5, one microsecond more than a day back is already too old. Mode 1 sends type 103 even
// without a stamp.
TEST_F(Requests, HistoryLookBack) {
    const std::int64_t day = 86400000000LL;
    struct Case {
        int type;
        std::uint64_t sequence;
        std::uint8_t mode;
        int packet, extra;
        std::uint16_t last;
    } cases[] = {
        {12, 0, 0, 105, 100, 24},
        {12, static_cast<std::uint64_t>(kNow - 100 * day), 0, 102, 0, 24},  // not older than the window
        {12, 0, 1, 103, 0, 24},
        {5, static_cast<std::uint64_t>(kNow - day - 1), 0, 105, 240, 16},
        {6, static_cast<std::uint64_t>(kNow - 4 * day), 0, 102, 0, 17},
    };
    for (const auto& c : cases) {
        sent.clear();
        request(parm(c.type, "SH", "600000", c.mode, 0, c.sequence));
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].type, c.packet) << c.type;
        EXPECT_EQ(sent[0].extra, c.extra) << c.type;
        EXPECT_EQ(sent[0].path.back(), c.last);
    }
}

// Mode 0 stores the caller's version in the node, mode 3 leaves the node's version alone and mode
// 2 resets it to zero. The checks go through one pointer, so later requests must update the
// existing node rather than replace it.
TEST_F(Requests, ModesSetTheNodeHeader) {
    request(parm(4, "SH", "600000", 0, 3, 30));
    const auto path = sent.back().path;
    auto node = CFeedhost::Instance().FindNode(path);
    EXPECT_EQ(node->Header().sequence, 30);
    request(parm(4, "SH", "600000", 3, 9, 90));  // keeps
    EXPECT_EQ(node->Header().sequence, 30);
    request(parm(4, "SH", "600000", 2, 9, 90));  // zero
    EXPECT_EQ(node->Header().generation, 0u);
    EXPECT_EQ(node->Header().sequence, 0);
    EXPECT_EQ(sent.back().word, 9u);  // the packet still carries the caller's values
    EXPECT_EQ(sent.back().wide, 90);
}

// A withdraw uses type 104 (0x68) and carries no generation or sequence: 12 bytes of head and 14
// of path make 26, or 0x1a.
TEST_F(Requests, WithdrawSendsPathsOnlyAndRemovesHistoryNodes) {
    request(parm(12, "SH", "600000"));
    const auto path = sent.back().path;
    ASSERT_NE(CFeedhost::Instance().FindNode(path), nullptr);
    sent.clear();
    request(parm(104, "SH", "600000"), true);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(hex(sent[0].frame()), "1a 00 00 00 04 03 00 00 68 00 00 00 06 00 01 00 36 30 30 30 30 30 0a 00 fe ff");
    EXPECT_EQ(CFeedhost::Instance().FindNode(sent[0].path), nullptr);  // no node made

    // The node is removed only after a successful send, so a failed withdraw can be repeated.
    sendResult = -1;  // the withdraw fails: the history node stays
    request(parm(12, "SH", "600000"), true);
    EXPECT_NE(CFeedhost::Instance().FindNode(path), nullptr);
    sendResult = 20;
    request(parm(12, "SH", "600000"), true);
    EXPECT_EQ(CFeedhost::Instance().FindNode(path), nullptr);
}

// An unsupported kind returns 1 and sends nothing, whereas an unknown market is still sent, with
// 0xFFFF in place of the service number.
TEST_F(Requests, UnknownKindsAndMarkets) {
    EXPECT_EQ(request(parm(2, "SH", "600000")), 1);
    EXPECT_TRUE(sent.empty());
    request(parm(4, "ZZ", "600000"));  // no such service: element 0xFFFF
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].path[1], 0xFFFF);
}
