/*
 * Files push requests through the fixture's NetworkIO, captures the frames it sends in loop_,
 * feeds back hand-built answers and checks what comes out as responses, pushes or notices. The
 * push loop runs on its own, so a test waits with waitSent() for a frame that must appear, and
 * calls settle() before claiming that none did. The sent frame has to be captured first, because
 * the answer is built from it.
 */
#include <gtest/gtest.h>

#include "channel_fixture.h"
#include "feedgate/wire/channels/real_push_io.h"

namespace fw = feedgate::wire;
using wiretest::ChannelTest;
using wiretest::Sent;

namespace {

class PushChannel : public ChannelTest {
protected:
    void SetUp() override {
        ChannelTest::SetUp();
        io_->SetMarketStatus(1, 2);  // no market-status request joins the pull lane
    }
    int fileMinutePush(std::uint32_t id = 1600000) { return io_->RequestMinPushData(1, id, 570, 0, 100, ""); }
    static std::vector<std::uint8_t> minuteBody(std::uint32_t id) {
        feedgate::ByteWriter out;
        out.u32(id);
        fw::Encode(out, fw::MinResp{});
        return out.take();
    }
    // Lets the push loop run two full rounds after the change just made.
    void settle() {
        // The first increment may close a round already running when the change was made; the
        // second shows that a later round has seen it.
        const std::uint64_t from = io_->RealPushPasses();
        ASSERT_TRUE(testkit::waitFor([&] { return io_->RealPushPasses() >= from + 2; }));
    }
};

TEST_F(PushChannel, OwnLaneSerialsAndRoute) {
    ASSERT_EQ(io_->RequestDealData(1, 1600000, 0, 10, "", false), 0);  // pull lane
    ASSERT_EQ(fileMinutePush(), 0);                                     // push lane
    ASSERT_TRUE(waitSent(2));
    Sent pull, push;
    // Either lane may send first, so the frames are told apart by type, not by position.
    for (auto& s : loop_.sent()) (s.header().type == 0x4804 ? push : pull) = s;
    EXPECT_EQ(pull.route, 1u);
    EXPECT_EQ(push.route, 10000u);
    EXPECT_EQ(pull.header().serial_number, 1);
    EXPECT_EQ(push.header().serial_number, 1);  // each lane counts on its own
}

TEST_F(PushChannel, MatchedAnswerGoesToResponsesTheRestToPushes) {
    ASSERT_EQ(fileMinutePush(), 0);
    ASSERT_TRUE(waitSent(1));
    const Sent s = loop_.last();
    loop_.deliver(answer(s, minuteBody(1600000), 1, 0xC804));
    ASSERT_EQ(responses().size(), 1u);
    EXPECT_TRUE(responses()[0].has_request);
    EXPECT_EQ(+responses()[0].request.type, 0x4804);
    // A live frame with serial number 0 answers no request.
    auto live = answer(s, minuteBody(1600000), 1, 0xC804);
    // Bytes 2 and 3 of a frame hold the serial number.
    live[2] = live[3] = 0;
    loop_.deliver(live);
    ASSERT_EQ(pushes().size(), 1u);
    EXPECT_FALSE(pushes()[0].has_request);
    EXPECT_EQ(+pushes()[0].answer.type, 0xC804);
    // A pushed frame whose body is shorter than it says is dropped.
    auto broken = live;
    broken.resize(20);
    loop_.deliver(broken);
    EXPECT_EQ(pushes().size(), 1u);
}

TEST_F(PushChannel, HeaderOnlyAnswerCompletesWithoutSignal) {
    ASSERT_EQ(fileMinutePush(1600000), 0);
    ASSERT_EQ(fileMinutePush(1600037), 0);
    ASSERT_TRUE(waitSent(1));
    settle();
    EXPECT_EQ(loop_.count(), 1u);
    // The final false also marks the unfinished answer in PartialAnswerKeepsTheLaneBusy, but with
    // an empty body the request counts as complete and the second one goes out.
    loop_.deliver(answer(loop_.last(), {}, 0, 0xC804, 0, false));
    ASSERT_TRUE(waitSent(2));
    EXPECT_TRUE(responses().empty());
    EXPECT_TRUE(pushes().empty());
}

TEST_F(PushChannel, LostAnswerStallsResendsAndGivesUp) {
    ASSERT_EQ(fileMinutePush(), 0);
    ASSERT_TRUE(waitSent(1));
    // Advancing 61 without an answer brings one resend; 21 more bring the notice, and the request
    // leaves the rp_send queue.
    advance(61);
    ASSERT_TRUE(waitSent(2));
    advance(21);
    ASSERT_TRUE(wiretest::waitFor([&] { return notices().size() == 1; }));
    EXPECT_EQ(notices()[0].kind, 102);
    EXPECT_EQ(notices()[0].type, 0x4804);
    ASSERT_TRUE(wiretest::waitFor([&] { return io_->Sizes().rp_send == 0; }));
}

TEST_F(PushChannel, PartialAnswerKeepsTheLaneBusy) {
    ASSERT_EQ(fileMinutePush(1600000), 0);
    ASSERT_EQ(fileMinutePush(1600037), 0);
    ASSERT_TRUE(waitSent(1));
    const Sent s = loop_.last();
    loop_.deliver(answer(s, minuteBody(1600000), 1, 0xC804, 3, false));
    // The first part is already handed on as a response, yet the second request has to wait for
    // the part sent with true.
    settle();
    EXPECT_EQ(loop_.count(), 1u);
    EXPECT_EQ(responses().size(), 1u);
    loop_.deliver(answer(s, minuteBody(1600000), 1, 0xC804, 4, true));
    ASSERT_TRUE(waitSent(2));
}

}  // namespace
