/*
 * Exercises the pull lane of NetworkIO against a transport that records frames, on a clock that
 * moves when a test calls advance. A test files a request, waits until the send loop has handed
 * the frame over, then delivers an answer, a sign-in or nothing, to see whether the lane is freed,
 * the request resent or a notice raised. To show that nothing was sent, settle lets the loop go
 * round before the count is read. UpdateRequestFromResponse is also called directly on hand-built
 * frames, and the last tests read back the log files.
 */
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include <gtest/gtest.h>

#include "channel_fixture.h"
#include "qvutility.h"

namespace fw = feedgate::wire;
using wiretest::ChannelTest;
using wiretest::Sent;

namespace {

// Header fields are compared as values (+): gtest takes references, and
// the packed header's fields may be misaligned for one.

class PullChannel : public ChannelTest {
protected:
    void SetUp() override {
        ChannelTest::SetUp();
        // A known status: no market-status subscription joins the lane
        // after the first answer.
        io_->SetMarketStatus(1, 2);
    }
    // A one-off deal request for commodity `id` of market 1.
    int fileDeal(std::uint32_t id = 1600000, const std::string& text = "") {
        return io_->RequestDealData(1, id, 0, 10, text, false);
    }
    std::vector<std::uint8_t> dealAnswer(const Sent& s, std::uint8_t split_number = 1, bool split_end = true) {
        std::uint16_t n = 0;
        return answer(s, emptyBody(fw::kTypeDeal, n), n, 0, split_number, split_end);
    }
    // The transport's login answer: it has signed in to a server (again).
    static std::vector<std::uint8_t> signInAnswer(std::int32_t result) {
        // Answers a login frame built here, not one taken from the transport. Result 0 is a
        // successful sign-in; the tests use 1 for a refused one.
        feedgate::ByteWriter body;
        fw::Encode(body, fw::LoginResp{result});
        return answer(Sent{0, fw::BuildLoginFrame("cookie")}, body.take(), 1);
    }
    // Lets the send loop run two full rounds after the change just made.
    void settle() {
        // One more round would prove nothing, since the round under way when the counter is read
        // may already be past the point the change affects. With the counter at 7 the wait ends at
        // 9, so at least one round has begun after the change.
        const std::uint64_t from = io_->SendPasses();
        ASSERT_TRUE(testkit::waitFor([&] { return io_->SendPasses() >= from + 2; }));
    }
};

TEST_F(PullChannel, OneRequestInFlightAtATime) {
    ASSERT_EQ(fileDeal(1600000), 0);
    ASSERT_EQ(fileDeal(1600037), 0);
    ASSERT_TRUE(waitSent(1));
    // Gives the second request its chance to go out; without this the count of 1 could just mean
    // that the loop had not got round to it yet.
    settle();
    ASSERT_EQ(loop_.count(), 1u);
    EXPECT_EQ(loop_.last().route, 1u);  // the pull channel routes by market number
    EXPECT_EQ(io_->SendCount(), 1);
    loop_.deliver(dealAnswer(loop_.last()));
    ASSERT_TRUE(waitSent(2));
    const auto sent = loop_.sent();
    EXPECT_EQ(+sent[0].header().serial_number, 1);
    EXPECT_EQ(+sent[1].header().serial_number, 2);
    ASSERT_TRUE(wiretest::waitFor([&] { return responses().size() == 1; }));
    // The answer's type is the request's with the top bit set: 0x0005 becomes 0x8005, and a
    // subscription's 0x4005 becomes 0xC005.
    EXPECT_EQ(+responses()[0].answer.type, 0x8005);
    EXPECT_EQ(+responses()[0].request.type, 0x0005);
}

TEST_F(PullChannel, SerialNumbersWrapFrom32767ToZero) {
    loop_.setResponder([](const Sent& s) {
        std::uint16_t n = 0;
        auto body = emptyBody(s.header().type, n);
        return std::vector<std::vector<std::uint8_t>>{answer(s, body, n)};
    });
    // Numbers start at 1, so the frame at index i carries i + 1, up to 32767 at index 32766. Two
    // more frames show the step to 0 and on to 1, which makes 32769.
    const std::size_t total = 32769;
    std::size_t filed = 0;
    while (filed < total) {
        // A full queue refuses requests with -1, so at most 500 are filed before the loop catches
        // up: 65 full batches make 32500 and the last one has 269.
        const std::size_t batch = std::min<std::size_t>(500, total - filed);
        for (std::size_t i = 0; i < batch; ++i) ASSERT_EQ(fileDeal(), 0);
        filed += batch;
        ASSERT_TRUE(waitSent(filed));
    }
    const auto sent = loop_.sent();
    EXPECT_EQ(+sent[0].header().serial_number, 1);
    EXPECT_EQ(+sent[32766].header().serial_number, 32767);
    EXPECT_EQ(+sent[32767].header().serial_number, 0);
    EXPECT_EQ(+sent[32768].header().serial_number, 1);
}

TEST_F(PullChannel, LostAnswerIsResentAndGivenUpWithNotice102) {
    ASSERT_EQ(fileDeal(1600000, "7"), 0);
    ASSERT_TRUE(waitSent(1));
    // Counted from the first send, the clock goes to 21 s, where the request still holds the lane,
    // then to 61 s, where it is resent. The second send has a time-out of its own: 19 s after it
    // nothing happens, and at 21 s the request is dropped with the notice, after two sends in all.
    advance(21);
    settle();
    EXPECT_EQ(loop_.count(), 1u);  // still in flight: the lane is not free
    advance(40);                    // more than 60 s since the send: the lane is declared stalled
    ASSERT_TRUE(waitSent(2));
    EXPECT_NE(+loop_.sent()[1].header().serial_number, loop_.sent()[0].header().serial_number);
    advance(19);
    settle();
    EXPECT_TRUE(notices().empty());
    advance(2);
    ASSERT_TRUE(wiretest::waitFor([&] { return notices().size() == 1; }));
    const auto n = notices()[0];
    EXPECT_EQ(n.kind, 102);
    EXPECT_EQ(n.proto, COM_PROTO_FAILURE_NOTICE);
    EXPECT_EQ(+n.type, fw::kTypeDeal);
    EXPECT_EQ(n.text, "7");
    ASSERT_TRUE(wiretest::waitFor([&] { return io_->Sizes().send == 0; }));
    EXPECT_EQ(io_->SendCount(), 0);
    EXPECT_EQ(loop_.count(), 2u);
}

// A refused send leaves the request queued and the lane free, but starts its 20 s time-out.
// Lifting the refusal is therefore not enough to get it sent; the clock has to reach the time-out.
TEST_F(PullChannel, RefusedSendIsRetriedAfterItsTimeOut) {
    loop_.refuse = true;
    ASSERT_EQ(fileDeal(), 0);
    settle();
    EXPECT_EQ(io_->SendCount(), 0);  // nothing in flight after a refused send
    loop_.refuse = false;
    settle();
    EXPECT_EQ(loop_.count(), 0u);
    advance(20);
    ASSERT_TRUE(waitSent(1));
    EXPECT_EQ(+loop_.last().header().serial_number, 2);  // the refused attempt took number 1
}

TEST_F(PullChannel, RequestRefusedBeforeTheSignInGoesOutAtTheSignIn) {
    loop_.refuse = true;
    ASSERT_EQ(fileDeal(), 0);
    settle();
    loop_.refuse = false;
    loop_.deliver(signInAnswer(1));  // a refused login changes nothing
    settle();
    EXPECT_EQ(loop_.count(), 0u);
    loop_.deliver(signInAnswer(0));
    ASSERT_TRUE(waitSent(1));  // no clock advance: not at its time-out
}

TEST_F(PullChannel, RequestInFlightOnADroppedConnectionGoesOutAgainAtTheNextSignIn) {
    // A one-off request and a subscription: neither waits for its time-out.
    const std::function<int()> file[] = {
        [&] { return fileDeal(); },
        [&] {
            // The item has to be attended first, or the subscription is refused with -1.
            io_->AddAttendData(1600000, fw::kTypeMinute, 11);
            return io_->RequestMinData(1, 1600000, 0, 0, 10, "", true);
        },
    };
    // Both kinds run on the same channel, so frames are counted from the start of each round, and
    // a round ends by answering its resend; left unanswered, that would hold the lane against the
    // next kind.
    for (std::size_t i = 0; i < std::size(file); ++i) {
        SCOPED_TRACE(i);
        const std::size_t before = loop_.count();
        ASSERT_EQ(file[i](), 0);
        advance(3);  // a subscription's first send waits for its interval
        ASSERT_TRUE(waitSent(before + 1));
        settle();
        ASSERT_EQ(loop_.count(), before + 1);
        const Sent lost = loop_.last();
        loop_.deliver(signInAnswer(0));
        // The clock has not moved since the first send was seen, so it is the sign-in that brings
        // this second frame.
        ASSERT_TRUE(waitSent(before + 2));
        EXPECT_EQ(loop_.last().header().type, lost.header().type);
        EXPECT_EQ(loop_.last().records()[0], lost.records()[0]);
        std::uint16_t n = 0;
        loop_.deliver(answer(loop_.last(), emptyBody(lost.header().type, n), n));
        ASSERT_TRUE(wiretest::waitFor([&] { return io_->SendCount() == 0; }));
    }
}

TEST_F(PullChannel, SplitAnswerKeepsTheRequestOpenUntilItsLastPart) {
    ASSERT_EQ(fileDeal(1600000), 0);
    ASSERT_EQ(fileDeal(1600037), 0);
    ASSERT_TRUE(waitSent(1));
    const Sent first = loop_.last();
    // Without the end flag the part is handed on as a response but the request keeps the lane, so
    // the second deal stays queued. The part that carries the flag frees the lane.
    loop_.deliver(dealAnswer(first, 2, false));
    settle();
    EXPECT_EQ(loop_.count(), 1u);
    EXPECT_EQ(io_->SendCount(), 1);
    EXPECT_EQ(responses().size(), 1u);  // each part is handed on
    loop_.deliver(dealAnswer(first, 3, true));
    ASSERT_TRUE(waitSent(2));
    EXPECT_EQ(responses().size(), 2u);
}

TEST_F(PullChannel, OnlyTheAnswerOfTheRequestInFlightFreesTheLane) {
    ASSERT_EQ(fileDeal(), 0);
    ASSERT_TRUE(waitSent(1));
    const Sent s = loop_.last();
    std::uint16_t n = 0;
    // None of these may free the lane. An answer has to match the request in flight in both serial
    // number and type, and a frame of 7 bytes cannot hold the 8-byte header.
    struct Case {
        const char* name;
        std::vector<std::uint8_t> frame;
    } cases[] = {
        {"same serial, other type", answer(s, emptyBody(fw::kTypeQuoteList, n), 0, 0x8002)},
        {"unknown serial", [&] {
             auto f = dealAnswer(s);
             f[2] ^= 0x55;
             return f;
         }()},
        {"shorter than a header", {1, 2, 3, 4, 5, 6, 7}},
    };
    for (auto& c : cases) {
        loop_.deliver(c.frame);
        EXPECT_EQ(io_->SendCount(), 1) << c.name;
    }
    EXPECT_TRUE(responses().empty());
    loop_.deliver(dealAnswer(s));
    EXPECT_EQ(io_->SendCount(), 0);
}

TEST_F(PullChannel, MalformedAnswerIsDroppedAndTheRequestResent) {
    ASSERT_EQ(fileDeal(), 0);
    ASSERT_TRUE(waitSent(1));
    fw::DlResp head;
    head.count = 5;  // promises five deals, carries none
    feedgate::ByteWriter body;
    fw::Encode(body, head);
    // Serial number and type match, so the lane is freed, yet the body is too short for its count
    // and is not passed on. The request stays queued and goes out again once its 20 s are over.
    loop_.deliver(answer(loop_.last(), body.take(), 1));
    EXPECT_TRUE(responses().empty());
    EXPECT_EQ(io_->SendCount(), 0);
    advance(20);
    ASSERT_TRUE(waitSent(2));
}

TEST_F(PullChannel, SubscriptionsAreResentAtTheirIntervals) {
    io_->SetMarketStatus(1, 2);
    io_->AddAttendData(1600000, fw::kTypeDeal, 0);
    ASSERT_EQ(io_->RequestDealData(1, 1600000, 0, 10, "", true), 0);
    settle();
    EXPECT_EQ(loop_.count(), 0u);  // first send one interval after filing
    // The deal interval is 3 s: filed at 0, the subscription goes out at 3, is not yet due at 5
    // and goes out again at 6.
    advance(3);
    ASSERT_TRUE(waitSent(1));
    Sent s = loop_.last();
    EXPECT_EQ(+s.header().type, 0x4005);
    fw::DlBody body;
    body.head.count = 1;
    fw::Dl deal;
    deal.time = 20261211100000000LL;
    body.items.push_back(deal);
    feedgate::ByteWriter out;
    fw::EncodeBody(out, body);
    loop_.deliver(answer(s, out.take(), 1));
    ASSERT_TRUE(wiretest::waitFor([&] { return pushes().size() == 1; }));
    advance(2);
    settle();
    EXPECT_EQ(loop_.count(), 1u);
    advance(1);
    ASSERT_TRUE(waitSent(2));
    // The next send continues after the deal just received.
    fw::DlReq next;
    const Sent resent = loop_.last();
    // The request was filed with start 0 and 10 rows; after the answer it carries the time of the
    // deal received and asks for 100 rows.
    feedgate::ByteReader in(resent.records(), resent.recordsSize());
    ASSERT_TRUE(fw::Decode(in, next));
    EXPECT_EQ(+next.start_time, 20261211100000000LL);
    EXPECT_EQ(+next.rows, 100);

    // Released: the subscription leaves the channel.
    io_->AttendDataRelease(1600000, fw::kTypeDeal, 0);
    ASSERT_TRUE(wiretest::waitFor([&] { return io_->Sizes().push == 0; }));
}

TEST_F(PullChannel, MarketStatusSubscriptionSendsAtOnceThenEvery30Seconds) {
    io_->AddAttendData(1, fw::kTypeMarketStatus, 0);
    ASSERT_EQ(io_->RequestMarketStatusData(1, "", true), 0);
    // Unlike the deal subscription, this one goes out with no clock step. After that nothing is
    // sent at 29 s, and the second frame follows at 30.
    ASSERT_TRUE(waitSent(1));
    std::uint16_t n = 0;
    loop_.deliver(answer(loop_.last(), emptyBody(fw::kTypeMarketStatus, n), n));
    advance(29);
    settle();
    EXPECT_EQ(loop_.count(), 1u);
    advance(1);
    ASSERT_TRUE(waitSent(2));
}

TEST_F(PullChannel, ParkedSubscriptionsResumeWhenTheMarketOpens) {
    io_->SetMarketStatus(1, 3);
    io_->AddAttendData(1600000, fw::kTypeMinute, 11);
    ASSERT_EQ(io_->RequestMinData(1, 1600000, 570, 0, 100, "", true), 0);
    EXPECT_EQ(io_->Sizes().wait, 1u);
    // Ten seconds are well past the 3 s after which a minute subscription first goes out, so the
    // count of 0 shows that parking holds it back.
    advance(10);
    settle();
    EXPECT_EQ(loop_.count(), 0u);
    io_->SetMarketStatus(1, 2);
    EXPECT_EQ(io_->Sizes().wait, 0u);
    ASSERT_TRUE(waitSent(1));
    EXPECT_EQ(+loop_.last().header().type, 0x4004);
    // Closing again parks it.
    io_->SetMarketStatus(1, 3);
    EXPECT_EQ(io_->Sizes().wait, 1u);
}

// Subscriptions wait while their market is closed or its status unheard;
// before the open they go out, so that the open shows at their next turn.
TEST_F(PullChannel, SubscriptionsWaitOnlyWhileTheMarketIsClosedOrUnheard) {
    struct Step {
        int status;
        std::size_t waiting;
    };
    // Filed before the open, it goes out at once.
    io_->SetMarketStatus(1, 0);
    io_->AddAttendData(1600000, fw::kTypeMinute, 11);
    ASSERT_EQ(io_->RequestMinData(1, 1600000, 570, 0, 100, "", true), 0);
    EXPECT_EQ(io_->Sizes().wait, 0u);
    advance(3);
    ASSERT_TRUE(waitSent(1)) << "sent before the open";
    EXPECT_EQ(+loop_.last().header().type, 0x4004);
    // Status 3 and 255 park the subscription, 0 and 2 let it run. Starting from 0, the walk enters
    // 3 from 0 and leaves it for 0 and for 2, then enters 255 from 2 and leaves it for 0.
    const Step walk[] = {{3, 1}, {0, 0}, {2, 0}, {0, 0}, {3, 1}, {2, 0}, {255, 1}, {0, 0}};
    for (const Step& step : walk) {
        SCOPED_TRACE("status " + std::to_string(step.status));
        io_->SetMarketStatus(1, step.status);
        EXPECT_EQ(io_->Sizes().wait, step.waiting);
    }
}

TEST_F(PullChannel, FullQueueRefusesNewRequestsAndKeepsTheQueued) {
    int refused = 0;
    // No answer is given, so one request holds the lane and the rest pile up until filing returns
    // -1, which the comparison turns into a count. With at least 1000 of 7000 refused, no more
    // than 6000 were taken in.
    for (int i = 0; i < 7000; ++i) refused += fileDeal(1600000 + static_cast<std::uint32_t>(i % 4000)) == -1;
    EXPECT_GE(refused, 1000);
    const auto sizes = io_->Sizes();
    EXPECT_LE(sizes.prepare, kMaxQueuedRequests);
    EXPECT_LE(sizes.send, kMaxQueuedRequests);
    ASSERT_TRUE(waitSent(1));
    fw::DlReq first;
    const Sent sent = loop_.sent()[0];
    feedgate::ByteReader in(sent.records(), sent.recordsSize());
    ASSERT_TRUE(fw::Decode(in, first));
    EXPECT_EQ(first.cid, 1600000);  // the first request filed is the one sent
}

TEST_F(PullChannel, SubscriptionOnAnUnattendedItemIsRefused) {
    EXPECT_EQ(io_->RequestDealData(1, 1600000, 0, 10, "", true), -1);
}

TEST_F(PullChannel, NotifyFlagRaisesNotice104WithTheAnswer) {
    ASSERT_EQ(io_->RequestHistoryData(1, 1600000, 6, 30010101000000000LL, -10, "", true, false), 0);
    ASSERT_TRUE(waitSent(1));
    std::uint16_t n = 0;
    loop_.deliver(answer(loop_.last(), emptyBody(fw::kTypeHistory, n), n));
    ASSERT_EQ(notices().size(), 1u);
    EXPECT_EQ(notices()[0].kind, 104);
}

// Rows: answer type, request before, answer body, request after.
TEST(UpdateRequestFromResponse, ContinuesAfterTheAnswer) {
    auto frame = [](auto record) {
        return fw::BuildRequestFrame(1, false, std::vector<decltype(record)>{record});
    };
    auto body = [](auto b) {
        feedgate::ByteWriter out;
        fw::EncodeBody(out, b);
        return out.take();
    };
    auto hisBody = [](std::int64_t begin, std::vector<std::int64_t> times) {
        fw::HisBody b;
        b.head.begin_time = begin;
        for (auto t : times) {
            fw::His h;
            h.time = static_cast<std::uint64_t>(t);
            b.items.push_back(h);
        }
        // The count has to agree with the bars; an answer with fewer bars than it claims would
        // leave the request unchanged.
        b.head.count = static_cast<std::uint16_t>(b.items.size());
        return b;
    };
    // Minutes: a later minute index is taken, rows become 1440.
    {
        // Position and row count change, the day does not: min_index goes from 570 to the received
        // 600, while day_offset keeps its 1.
        fw::MinReq r;
        r.cid = 5;
        r.min_index = 570;
        r.day_offset = 1;
        auto req = frame(r);
        fw::MinBody b;
        fw::Min m;
        m.index = 600;
        b.items = {m};
        b.head.count = 1;
        const auto payload = body(b);
        stFrameHeader_T h;
        h.type = 0xC004;
        NetworkIO::UpdateRequestFromResponse(req, h, payload.data(), static_cast<std::int32_t>(payload.size()));
        feedgate::ByteReader in(req.data() + fw::kFrameHeaderSize, req.size() - fw::kFrameHeaderSize);
        fw::MinReq after;
        ASSERT_TRUE(fw::Decode(in, after));
        EXPECT_EQ(+after.min_index, 600);
        EXPECT_EQ(+after.day_offset, 1);
        EXPECT_EQ(+after.rows, 1440);
    }
    // One-off history: all rows received, or the first bar at the beginning.
    struct HisCase {
        std::int32_t rows;
        std::vector<std::int64_t> times;
        std::int64_t begin;
        std::int32_t rows_after;
        std::int64_t time_after;
    } cases[] = {
        {-2, {100, 200}, 50, 0, 999},
        {-5, {100, 200}, 100, 0, 999},
        {-5, {100, 200}, 50, -4, 100},
    };
    // With -2 rows, two bars complete the request; with -5 rows, a first bar at the begin time 100
    // means nothing earlier exists. Both end with rows 0 and the time still 999. In the last case
    // the history begins at 50, before the first bar at 100, so the request goes on: -5 plus 2
    // would be -3, one row more is kept, giving -4, and the time moves to 100.
    for (const auto& c : cases) {
        auto req = frame(fw::HisReq{5, 6, 999, c.rows});
        const auto payload = body(hisBody(c.begin, c.times));
        stFrameHeader_T h;
        h.type = 0x8008;
        NetworkIO::UpdateRequestFromResponse(req, h, payload.data(), static_cast<std::int32_t>(payload.size()));
        feedgate::ByteReader in(req.data() + fw::kFrameHeaderSize, req.size() - fw::kFrameHeaderSize);
        fw::HisReq after;
        ASSERT_TRUE(fw::Decode(in, after));
        EXPECT_EQ(+after.rows, c.rows_after) << c.rows;
        EXPECT_EQ(+after.time, c.time_after) << c.rows;
    }
    // A body shorter than its count claims changes nothing.
    {
        auto req = frame(fw::DlReq{5, 10, 20});
        const auto before = req;
        fw::DlResp head;
        head.count = 3;
        feedgate::ByteWriter out;
        fw::Encode(out, head);
        stFrameHeader_T h;
        h.type = 0xC005;
        NetworkIO::UpdateRequestFromResponse(req, h, out.data().data(), static_cast<std::int32_t>(out.size()));
        EXPECT_EQ(req, before);
    }
}

}  // namespace

namespace {

// The frame trace reaches ".di.log" only with a write-log level.
class TraceLevel : public wiretest::ChannelTest {
protected:
    std::string traces(int level) {
        const auto folder = std::filesystem::temp_directory_path() /
                            ("fg_channels_trace_" + std::to_string(::getpid()) + "_" + std::to_string(level));
        std::filesystem::remove_all(folder);
        g_set_log_path(folder.string());
        auto s = services();
        s.writeLogLevel = [level] { return level; };
        // Takes the place of the NetworkIO made by SetUp, once the log path points to the new
        // folder.
        io_ = std::make_unique<NetworkIO>(s);
        const std::size_t before = loop_.count();
        EXPECT_EQ(io_->RequestDealData(1, 1600000, 0, 10, "", false), 0);
        EXPECT_TRUE(waitSent(before + 1));
        // Ends the channel before the folder is read and removed, so that it is no longer writing
        // there.
        io_.reset();
        std::string text;
        std::error_code ec;
        // With the error code, a folder that was never created gives an empty range instead of an
        // exception, and so an empty text.
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
            if (entry.path().string().ends_with(".di.log")) {
                std::ifstream in(entry.path());
                text.assign(std::istreambuf_iterator<char>(in), {});
            }
        }
        g_set_log_path("");
        std::filesystem::remove_all(folder);
        return text;
    }
};

TEST_F(TraceLevel, FrameTraceOnlyWithALevel) {
    EXPECT_EQ(traces(0), "");
    const std::string text = traces(1);
    EXPECT_NE(text.find("FrmHdr:type=0005"), std::string::npos) << text;
}

// A market server that takes no frame for a while (an outage) costs the
// logs one line when it starts and one when it ends, however many times the
// market's status subscription is tried meanwhile.
TEST_F(TraceLevel, AnOutageIsLoggedOnceAtItsStartAndOnceAtItsEnd) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("fg_channels_outage_" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    g_set_log_path(folder.string());
    auto s = services();
    s.writeLogLevel = [] { return 1; };
    io_ = std::make_unique<NetworkIO>(s);
    const auto errors = [&] {
        std::string text;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
            if (entry.path().string().ends_with(".di.err")) {
                std::ifstream in(entry.path());
                text.append(std::istreambuf_iterator<char>(in), {});
            }
        return text;
    };
    const auto count = [](const std::string& text, const std::string& part) {
        int n = 0;
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    };
    loop_.refuse = true;
    io_->AddAttendData(1, fw::kTypeMarketStatus, 0);
    ASSERT_EQ(io_->RequestMarketStatusData(1, "", true), 0);
    for (int outage = 1; outage <= 2; ++outage) {
        const std::uint64_t from = io_->SendPasses();
        ASSERT_TRUE(wiretest::waitFor([&] { return io_->SendPasses() >= from + 5; })) << "tries in outage " << outage;
        loop_.refuse = false;
        // Refused frames are not counted, so the transport has taken one frame per outage by now.
        // No clock step is needed, as the subscription is tried again while the clock stands
        // still.
        ASSERT_TRUE(waitSent(static_cast<std::size_t>(outage)));
        // The line that the outage ended is written after the frame is sent.
        ASSERT_TRUE(wiretest::waitFor([&] { return count(errors(), "push, sent again") >= outage; })) << errors();
        const std::string text = errors();
        // The logs are not cleared between outages, so the expected counts add up: 1 of each line
        // after the first outage, 2 after the second.
        EXPECT_EQ(count(text, "push, send failed"), outage) << text;
        EXPECT_EQ(count(text, "push, sent again"), outage) << text;
        // The next outage meets the subscription's next turn.
        std::uint16_t n = 0;
        // Refusing has to come before the answer and the clock step: 31 s take the subscription
        // past its 30 s interval, and that turn must already meet the refusal for outage 2 to
        // begin.
        loop_.refuse = true;
        loop_.deliver(answer(loop_.last(), emptyBody(fw::kTypeMarketStatus, n), n));
        advance(31);
    }
    io_.reset();
    g_set_log_path("");
    std::filesystem::remove_all(folder);
}

}  // namespace
