/*
 * Tests the simulated market server, mostly through a client on its port: sign-in, framing,
 * request kinds, scripted misbehaviour, market status by the clock, a day roll and push
 * subscriptions. The fixture starts a new server for each test over one shared world. A test signs
 * a RawClient in, sends frames and compares the decoded header, and sometimes the records, with
 * what the world says. The ranking test at the end needs no server: it calls Answers directly and
 * recomputes the expected values itself.
 */
#include <cstring>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "answers.h"
#include "feedgate/wire/wire_codec.h"
#include "market_sim.h"
#include "socket_io.h"
#include "stream_format.h"
#include "testkit/marketsim/raw_client.h"
#include "testkit/support/wait_for.h"
#include "testkit/world/day_roll.h"
#include "testkit/world/world.h"

namespace fw = feedgate::wire;
namespace ms = testkit::marketsim;

namespace {

// Built at the first call and then shared, so the tests do not each pay for a world. It is handed
// out as const; a test that needs another day derives a second world with rollDay.
const testkit::world::World& world() {
    static testkit::world::World w;
    return w;
}

using RawClient = testkit::marketsim::RawClient;

class MarketSimTest : public ::testing::Test {
protected:
    // No fixed port is asked for; the tests read the actual one from port(). ASSERT_TRUE here
    // keeps a test body from running against a server that did not start.
    void SetUp() override { ASSERT_TRUE(sim_.start(0)); }
    ms::MarketSim sim_{world()};
};

// Builds a frame with the subscription flag off. The serial number is not set here: it comes from
// WriteSerialNumber or from the number given to the client's ask.
template <typename T>
std::vector<std::uint8_t> request(std::uint16_t type, std::vector<T> records) {
    return fw::BuildRequestFrame(type, false, records);
}

TEST_F(MarketSimTest, RequestBeforeSignInClosesTheConnection) {
    RawClient client(sim_.port());
    client.send(request(fw::kTypeMarketStatus, std::vector<fw::MsReq>{{1, 0}}));
    EXPECT_TRUE(client.next().empty());
    // The client can see its connection end before the server's counter is read as changed, so the
    // count is polled instead of compared once.
    EXPECT_TRUE(testkit::waitFor([&] { return sim_.refused() == 1; }));
}

// The server reads what the connection holds at once: requests that arrive
// together are each answered, and so is one that arrives a byte at a time.
TEST_F(MarketSimTest, RequestsArrivingTogetherOrInPiecesAreEachAnswered) {
    RawClient client(sim_.port());
    ASSERT_TRUE(client.signIn());
    // Puts the frame into the form it has on the stream: serial number written in, then four
    // length bytes in front. A frame of 8 bytes becomes 12, starting 8, 0, 0, 0. The test does
    // this itself because it decides where the bytes are cut.
    auto prefixed = [](std::vector<std::uint8_t> frame, std::uint16_t serial) {
        fw::WriteSerialNumber(frame, serial);
        std::vector<std::uint8_t> out(4);
        wirelink::stream::putLength(out.data(), static_cast<std::uint32_t>(frame.size()));
        out.insert(out.end(), frame.begin(), frame.end());
        return out;
    };
    // Three complete frames go out in one write. The answers must carry 11, 12 and 13 in that
    // order, so a server that handled just the first frame of a read, or reordered them, would
    // fail.
    std::vector<std::uint8_t> together;
    for (std::uint16_t serial = 11; serial <= 13; ++serial) {
        const auto one = prefixed(request(fw::kTypeMarketStatus, std::vector<fw::MsReq>{{1, 0}}), serial);
        together.insert(together.end(), one.begin(), one.end());
    }
    ASSERT_TRUE(client.sendBytes(together));
    for (std::uint16_t serial = 11; serial <= 13; ++serial) {
        fw::FrameView view;
        const auto answer = client.next();
        ASSERT_TRUE(fw::DecodeFrame(answer.data(), answer.size(), view)) << serial;
        EXPECT_EQ(view.header.serial_number, serial);
        EXPECT_EQ(view.header.type, 0x8001);
    }
    // The same request in single bytes. The server may see a part of the length prefix or of the
    // frame at any read and has to keep it until the rest arrives; the yield gives it a chance to
    // do so.
    for (std::uint8_t byte : prefixed(request(fw::kTypeMarketStatus, std::vector<fw::MsReq>{{1, 0}}), 14)) {
        ASSERT_TRUE(client.sendBytes({byte}));
        std::this_thread::yield();
    }
    const auto answer = client.next();
    fw::FrameView view;
    ASSERT_TRUE(fw::DecodeFrame(answer.data(), answer.size(), view));
    EXPECT_EQ(view.header.serial_number, 14);
    // A request larger than what the server reads at once (6,000 quote
    // list records, the real commodity last).
    std::vector<fw::QlReq> many(6000);
    // The other 5,999 records keep their default cid. The answer counts one quote, which can come
    // only from the last record, so the server must have read the request to its end.
    many.back().cid = static_cast<std::int32_t>(world().commodities().front().id);
    ASSERT_TRUE(client.sendBytes(prefixed(request(fw::kTypeQuoteList, many), 15)));
    const auto quotes = client.next();
    ASSERT_TRUE(fw::DecodeFrame(quotes.data(), quotes.size(), view));
    EXPECT_EQ(view.header.serial_number, 15);
    EXPECT_EQ(view.header.record_number, 1);
}

TEST_F(MarketSimTest, WrongPasswordIsRefused) {
    RawClient client(sim_.port());
    EXPECT_FALSE(client.signIn("demo", "nope"));
    // The client's view alone would not show whether the server counted the attempt as a sign-in.
    EXPECT_EQ(sim_.signIns(), 0);
}

// Sends one request of each listed kind on a single connection and checks the answer by table. An
// answer type is the request type with 0x8000 added, so 10 gives 0x800A; the subscription form
// adds 0x4000 as well, so 2 gives 0xC002.
TEST_F(MarketSimTest, EveryRequestKindIsAnsweredWithAConsistentBody) {
    RawClient client(sim_.port());
    ASSERT_TRUE(client.signIn());
    const std::uint32_t share = 1000000u + 600000u;
    // The records below are built around this id, 1600000. Without it in the world, later failures
    // would point at the answers instead of at the test data.
    ASSERT_NE(world().commodity(share), nullptr);
    // A block is addressed by its row added to 0xFFFC0000 and then converted by ToWireBlockId; the
    // ranking test builds its block id in the same way.
    const std::uint32_t block = fw::ToWireBlockId(0xFFFC0000u + world().blocks().front().row);
    fw::QsReq qs;
    qs.block_id = block;
    qs.title_id = 91;
    qs.rows = 5;
    fw::MinReq min;
    min.cid = share;
    min.min_index = 570;
    min.rows = 1000;
    fw::HisReq his;
    his.cid = share;
    his.period = 6;
    his.time = 30010101000000000LL;
    his.rows = -20;
    fw::FsReq fs;
    fs.block_id = block;
    fs.title_id = 91;
    fs.rows = 8;
    fw::HisMinReq hm;
    hm.cid = share;
    hm.start_date = static_cast<std::uint32_t>(world().tradingDays().back());
    hm.days = 2;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> frame;
        std::uint16_t answer_type;
    } cases[] = {
        {"market status", request(1, std::vector<fw::MsReq>{{1, 0}, {4, 0}}), 0x8001},
        {"quote list", request(2, std::vector<fw::QlReq>{{static_cast<std::int32_t>(share), 0}}), 0x8002},
        {"sorted page", request(3, std::vector<fw::QsReq>{qs}), 0x8003},
        {"short sorted page", request(10, std::vector<fw::QsReq>{qs}), 0x800A},
        {"minutes", request(4, std::vector<fw::MinReq>{min}), 0x8004},
        {"deals", request(5, std::vector<fw::DlReq>{{static_cast<std::int32_t>(share), 0, 50}}), 0x8005},
        {"price statistics", request(6, std::vector<fw::PsReq>{{static_cast<std::int32_t>(share), 0}}), 0x8006},
        {"history", request(8, std::vector<fw::HisReq>{his}), 0x8008},
        {"full sort", request(9, std::vector<fw::FsReq>(6, fs)), 0x8009},
        {"market monitor", request(11, std::vector<fw::MMReq>{{1, 0, 20}}), 0x800B},
        {"history minutes", request(12, std::vector<fw::HisMinReq>{hm}), 0x800C},
        {"subscription form", fw::BuildRequestFrame(2, true, std::vector<fw::QlReq>{{static_cast<std::int32_t>(share), 0}}), 0xC002},
    };
    std::uint16_t serial = 1;
    for (auto& c : cases) {
        const auto answer = client.ask(c.frame, serial++);
        fw::FrameView view;
        ASSERT_TRUE(fw::DecodeFrame(answer.data(), answer.size(), view)) << c.name;
        EXPECT_EQ(view.header.type, c.answer_type) << c.name;
        EXPECT_EQ(view.header.return_code, 0) << c.name;
        EXPECT_TRUE(fw::CheckFrame(view)) << c.name;
        // CheckFrame judges whether the body is consistent, so this extra check keeps an empty
        // answer from passing as a good one.
        EXPECT_GT(view.payload_size, 0u) << c.name;
    }
}

TEST_F(MarketSimTest, RecordNumberThatDoesNotFitThePayloadIsRefused) {
    RawClient client(sim_.port());
    ASSERT_TRUE(client.signIn());
    auto frame = request(2, std::vector<fw::QlReq>{{1000001, 0}});
    frame[6] = 5;  // record_number 5 for one record
    // The payload still holds one record while the header now promises five. The server must
    // answer with an error code and an empty payload; the connection stays usable for that answer.
    const auto answer = client.ask(frame, 9);
    fw::FrameView view;
    ASSERT_TRUE(fw::DecodeFrame(answer.data(), answer.size(), view));
    EXPECT_EQ(view.header.return_code, ms::kReturnBadRequest);
    EXPECT_EQ(view.payload_size, 0u);
}

TEST_F(MarketSimTest, ScriptedActions) {
    RawClient client(sim_.port());
    ASSERT_TRUE(client.signIn());
    const auto status = request(1, std::vector<fw::MsReq>{{1, 0}});
    // Both actions are queued before a request goes out, and each is used up by one request of
    // type 1: serial 1 is dropped, serial 2 gets the malformed answer and serial 3 is answered
    // normally again.
    sim_.script(1, ms::Action::Drop);
    sim_.script(1, ms::Action::Malformed);
    auto first = status;
    fw::WriteSerialNumber(first, 1);
    client.send(first);
    EXPECT_TRUE(client.next(300).empty());  // dropped: nothing comes
    const auto malformed = client.ask(status, 2);
    fw::FrameView view;
    ASSERT_TRUE(fw::DecodeFrame(malformed.data(), malformed.size(), view));
    // The malformed answer still decodes as a frame, which the line above requires; it is
    // CheckFrame that rejects it. A client that relied on DecodeFrame alone would accept this
    // answer.
    EXPECT_FALSE(fw::CheckFrame(view));
    const auto normal = client.ask(status, 3);
    ASSERT_TRUE(fw::DecodeFrame(normal.data(), normal.size(), view));
    EXPECT_TRUE(fw::CheckFrame(view));
    sim_.script(1, ms::Action::Delay, 1, 100);
    const auto delayed = client.ask(status, 4);  // arrives, later
    ASSERT_TRUE(fw::DecodeFrame(delayed.data(), delayed.size(), view));
    EXPECT_EQ(view.header.serial_number, 4);
    // The action is scripted for type 0 but takes effect on a request of type 1, so 0 is not
    // matched against the request's own type. The empty result shows that the connection ended
    // without an answer.
    sim_.script(0, ms::Action::Close);
    EXPECT_TRUE(client.ask(status, 5).empty());
}

// The clock is set to minutes since midnight on the last trading day. The table expects status 0
// at 9:00, 2 at 10:00 and 14:00, and 3 at 12:00 and 16:00, so it covers both sides of the midday
// break.
TEST_F(MarketSimTest, MarketStatusFollowsTheSessions) {
    const int day = world().tradingDays().back();
    struct Case {
        int minute;
        int status;
    } cases[] = {{9 * 60, 0}, {10 * 60, 2}, {12 * 60, 3}, {14 * 60, 2}, {16 * 60, 3}};
    for (const auto& c : cases) {
        sim_.setTime(testkit::world::makeTime(day, c.minute));
        EXPECT_EQ(sim_.marketStatus(1), c.status) << c.minute;
    }
    sim_.setMarketStatus(1, 2);  // a fixed status wins over the sessions
    EXPECT_EQ(sim_.marketStatus(1), 2);
    // -1 takes the fixed status away. The clock still stands at 16:00 from the last table row, so
    // the sessions give 3 again.
    sim_.setMarketStatus(1, -1);
    EXPECT_EQ(sim_.marketStatus(1), 3);
}

TEST_F(MarketSimTest, AfterADayRollTheNewDayTradesAndTheNewListingIsQuoted) {
    const testkit::world::DayRoll roll = testkit::world::rollDay(world());
    RawClient client(sim_.port());
    ASSERT_TRUE(client.signIn());
    std::uint16_t serial = 1;
    // Asks for the new listing's quote and returns how many records came back. A frame that does
    // not decode gives -1, so a missing answer cannot pass for the expected count of 0.
    auto quotedListings = [&] {
        const auto answer = client.ask(
            request(fw::kTypeQuoteList, std::vector<fw::QlReq>{{static_cast<std::int32_t>(roll.listing.id), 0}}), serial++);
        fw::FrameView view;
        return fw::DecodeFrame(answer.data(), answer.size(), view) ? static_cast<int>(view.header.record_number) : -1;
    };
    // The clock stands on the new date in every row. With the old world that date has no session,
    // so the status is 3 at both times and the listing is unknown. Once the rolled world is in,
    // 9:00 gives 0, 10:00 gives 2, and the listing is quoted. The client stays signed in across
    // the change.
    struct Case {
        bool rolled;
        int minute;
        int status;
        int quoted;
    } cases[] = {{false, 9 * 60, 3, 0}, {false, 10 * 60, 3, 0}, {true, 9 * 60, 0, 1}, {true, 10 * 60, 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.rolled ? "rolled " : "before ") << c.minute);
        if (c.rolled) sim_.setWorld(*roll.world);
        sim_.setTime(testkit::world::makeTime(roll.date, c.minute));
        EXPECT_EQ(sim_.marketStatus(1), c.status);
        EXPECT_EQ(quotedListings(), c.quoted);
    }
}

// As from a market server: the client hears a market's status by sending its
// subscription again at each turn, and each is answered (same serial number)
// with the status of that moment; nothing about a status comes unasked.
TEST_F(MarketSimTest, AStatusSubscriptionSentAgainIsAnsweredWithTheStatusOfThatMoment) {
    // Static, so the rolled world outlives the fixture's server, which is given that world in the
    // later turns.
    static const testkit::world::DayRoll roll = testkit::world::rollDay(world());
    const int day = world().tradingDays().back();
    RawClient client(sim_.port());
    ASSERT_TRUE(client.signIn());
    // One row for each time the subscription is sent: 9:15, 9:31 and 15:30 on the old day expect
    // 0, 2 and 3, then 9:15 and 9:31 on the new day expect 0 and 2 from the rolled world.
    struct Turn {
        bool rolled;
        int date;
        int minute;
        int status;
    } turns[] = {{false, day, 9 * 60 + 15, 0}, {false, day, 9 * 60 + 31, 2}, {false, day, 15 * 60 + 30, 3},
                 {true, roll.date, 9 * 60 + 15, 0}, {true, roll.date, 9 * 60 + 31, 2}};
    std::uint16_t serial = 7;
    for (const Turn& t : turns) {
        SCOPED_TRACE(testing::Message() << t.date << " " << t.minute);
        if (t.rolled) sim_.setWorld(*roll.world);
        const std::uint64_t time = testkit::world::makeTime(t.date, t.minute);
        sim_.setTime(time);
        auto frame = fw::BuildRequestFrame(fw::kTypeMarketStatus, true, std::vector<fw::MsReq>{{1, 0}});
        // The number is raised before use, so the turns carry 8 to 12. A late answer to an earlier
        // turn would fail the serial check below.
        fw::WriteSerialNumber(frame, ++serial);
        client.send(frame);
        const auto answer = client.next();  // the first frame to come is the answer
        fw::FrameView view;
        ASSERT_TRUE(fw::DecodeFrame(answer.data(), answer.size(), view));
        EXPECT_EQ(view.header.type, fw::kTypeMarketStatus | fw::kFlagSubscriptionResponse);
        EXPECT_EQ(view.header.serial_number, serial);
        std::vector<fw::Ms> records;
        ASSERT_TRUE(fw::DecodeRecords(view, records));
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].market_id, 1);
        EXPECT_EQ(records[0].market_status, t.status);
        // The record carries the time the clock was just set to, so an answer kept from an earlier
        // turn would be noticed even where the status is the same.
        EXPECT_EQ(static_cast<std::uint64_t>(records[0].time), time);
    }
    sim_.setWorld(world());
}

TEST_F(MarketSimTest, PushSubscriptionGetsLiveFramesWhileTrading) {
    RawClient client(sim_.port());
    ASSERT_TRUE(client.signIn());
    // Fixing the status at 2 makes the market trade whatever the clock says; without it the live
    // frame awaited below could depend on the time.
    sim_.setMarketStatus(1, 2);
    const std::int32_t share = 1600000;
    const auto first = client.ask(fw::BuildRequestFrame(fw::kTypePushQuoteList, false,
                                                        std::vector<fw::QlReq>{{share, 0}}), 5);
    fw::FrameView view;
    ASSERT_TRUE(fw::DecodeFrame(first.data(), first.size(), view));
    EXPECT_EQ(view.header.type, 0xC802);
    EXPECT_EQ(sim_.pushSubscriptions(), 1);
    // Live frames carry serial number 0.
    const auto live = client.ask({}, 0);
    // The live frame has the same type, 0xC802, as the first answer. Their serial numbers tell
    // them apart: 5 for the answer to the request, 0 for what the server sends by itself.
    ASSERT_TRUE(fw::DecodeFrame(live.data(), live.size(), view));
    EXPECT_EQ(view.header.type, 0xC802);
    EXPECT_EQ(view.header.record_number, 1);

    // The cancel record is written field by field: the commodity id, the push type to end, then
    // one zero byte. That makes 9 bytes of payload.
    feedgate::ByteWriter cancel;
    cancel.u32(static_cast<std::uint32_t>(share));
    cancel.u32(fw::kTypePushQuoteList);
    cancel.u8(0);
    std::vector<std::uint8_t> frame;
    // The header has to go into the empty vector first, with the payload after it. With the 8
    // header bytes the frame is 17 bytes long.
    fw::EncodeHeader(frame, fw::MakeRequestHeader(fw::kTypePushCancel, false, 1));
    frame.insert(frame.end(), cancel.data().begin(), cancel.data().end());
    const auto done = client.ask(frame, 6);
    ASSERT_TRUE(fw::DecodeFrame(done.data(), done.size(), view));
    EXPECT_EQ(view.header.type, 0xC80D);
    // The count returns from 1 to 0, so the server has really let go of the subscription and not
    // just answered the cancel.
    EXPECT_EQ(sim_.pushSubscriptions(), 0);
}

// The board's rankings show sort_data through the column's format: 1/10000
// with "%" for the change, speed and amplitude, x100 for the volume ratio.
// Each value must be that column's own measure of the world at that time.
TEST(MarketSimRankings, FullSortValuesAreEachColumnsOwnMeasure) {
    using testkit::world::Bar;
    const auto& w = world();
    const int day = w.tradingDays().back();
    const std::uint64_t now = testkit::world::makeTime(day, 10 * 60 + 30);
    // Answers gets a status function that returns 2 for every market, and the time is passed in
    // with each call, so no server or clock is involved.
    const ms::Answers answers(w, [](std::uint16_t) { return 2; });
    const testkit::world::Block* shanghai = nullptr;
    for (const auto& b : w.blocks())
        if (b.name == "上证A股") shanghai = &b;
    ASSERT_NE(shanghai, nullptr);

    // Collects the day's bars that have ended by now. A bar's time is the end of its minute, so at
    // 10:30 the bar stamped 10:31 is left out.
    auto minutesDone = [&](std::uint32_t id) {
        std::vector<Bar> done;
        for (const Bar& b : w.minuteBars(id, day))
            if (b.time <= now) done.push_back(b);
        return done;
    };
    // Pairs a sort column with a formula that works out its value from the world's quotes and bars
    // in floating point. For title 91, a last price of 10.5 against a previous close of 10 gives
    // 0.5 * 10000 / 10 = 500, shown as 5%.
    struct Case {
        int title;
        std::function<double(std::uint32_t)> expected;
        double tolerance;  // rounding of integer arithmetic
    } cases[] = {
        {91, [&](std::uint32_t id) { const auto q = w.quoteAt(id, now); return (q.last - q.lastClose) * 10000.0 / q.lastClose; }, 1},
        {92, [&](std::uint32_t id) {
             const auto m = minutesDone(id);
             // Counted from the end, index size - 6 is the bar five places before the last one, so
             // this is the change over five minutes. It needs at least six finished bars; with
             // fewer the unsigned subtraction would wrap around.
             const double before = m[m.size() - 6].close;
             return (m.back().close - before) * 10000.0 / before;
         }, 1},
        {93, [&](std::uint32_t id) { const auto q = w.quoteAt(id, now); return (q.high - q.low) * 10000.0 / q.lastClose; }, 1},
        {97, [&](std::uint32_t id) {
             // The day's volume so far per trading minute begun (the minute
             // ending at 10:31 has begun at 10:30), against the five days
             // before per minute.
             const std::uint64_t nextMinuteEnd = testkit::world::makeTime(day, 10 * 60 + 31);
             // Counts the bars up to the one ending at 10:31, one more than minutesDone would
             // return at 10:30.
             double begun = 0;
             for (const Bar& b : w.minuteBars(id, day))
                 if (b.time <= nextMinuteEnd) begun += 1;
             const double today = static_cast<double>(w.quoteAt(id, now).volume);
             std::vector<int> past;
             // Walks back from the day before until five days are collected, so the world has to
             // hold five trading days ahead of its last one.
             for (int d = w.previousTradingDay(day); past.size() < 5; d = w.previousTradingDay(d)) past.push_back(d);
             double before = 0;
             for (int d : past) before += static_cast<double>(w.dailyBar(id, d)->volume);
             const double perDay = static_cast<double>(w.minuteBars(id, day).size());
             // For example, 90,000 traded in 60 begun minutes is 1,500 a minute. Five earlier days
             // with 1,200,000 in total at 240 minutes a day make 1,000 a minute. The ratio 1.5
             // becomes 150.
             return (today / begun) / (before / (5 * perDay)) * 100.0;
         }, 1},
    };
    std::uint16_t serial = 1;
    for (const auto& c : cases) {
        fw::FsReq fs;
        fs.block_id = fw::ToWireBlockId(0xFFFC0000u + shanghai->row);
        fs.title_id = c.title;
        fs.rows = 8;
        auto frame = request(fw::kTypeFullSort, std::vector<fw::FsReq>{fs});
        fw::WriteSerialNumber(frame, serial++);
        fw::FrameView view;
        ASSERT_TRUE(fw::DecodeFrame(frame.data(), frame.size(), view));
        ms::Reply reply;
        ASSERT_TRUE(answers.answer(view, now, reply)) << c.title;
        // The reply holds the body without a frame header, so it is decoded directly and not
        // through DecodeFrame.
        feedgate::ByteReader in(reply.body.data(), reply.body.size());
        fw::FsResp resp;
        ASSERT_TRUE(fw::Decode(in, resp)) << c.title;
        ASSERT_EQ(resp.items.size(), 8u) << c.title;
        for (std::size_t i = 0; i < resp.items.size(); ++i) {
            const auto& item = resp.items[i];
            // The expected value is looked up by the id in the row itself, so a right value placed
            // beside the wrong commodity fails too.
            EXPECT_NEAR(static_cast<double>(item.sort_data), c.expected(static_cast<std::uint32_t>(item.cid)), c.tolerance)
                << "title " << c.title << " place " << i;
            // Rows must fall or stay equal from place to place. The unary plus makes a temporary
            // value, so the macro binds its reference to that and not to the record's member.
            if (i > 0) { EXPECT_LE(+item.sort_data, +resp.items[i - 1].sort_data) << "title " << c.title; }
        }
    }
}

}  // namespace
