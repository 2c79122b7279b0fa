// The data API over the pipe against a fake host: what each call sends,
// how replies become results, and how the client recovers a lost host.

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "client_fixture.h"
#include "datahelpers/qvlog.h"
#include "feedgate/api/record_codec.h"
#include "request_encoders.h"

namespace feedport::test {
namespace {

namespace rq = request;
using feedgate::ByteWriter;

Bytes hex(const std::string& text) {
    Bytes out;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}

Bytes sizedCommodity(std::uint32_t id, std::uint32_t scale) {
    stCommodity c;
    c.id = id;
    c.scale = scale;
    ByteWriter w;
    w.u32(kCommoditySize);
    feedgate::Encode(w, c);
    return w.take();
}

Bytes kline(int bars) {
    ByteWriter w;
    w.u32(static_cast<std::uint32_t>(bars));
    for (int i = 0; i < bars; ++i) {
        stHistory_T bar;
        bar.time = 20240101000000000ULL + static_cast<std::uint64_t>(i) * 1000000000ULL;
        bar.close = 1000 + i;
        feedgate::Encode(w, bar);
    }
    w.u32(static_cast<std::uint32_t>(bars));
    w.u8(1);
    w.u8(0);
    w.i64(20240101000000000LL);
    w.i64(20240201000000000LL);
    w.u32(500);
    return w.take();
}

Bytes bytesOf(std::initializer_list<std::uint8_t> b) { return Bytes(b); }
Bytes i32Of(std::int32_t v) {
    ByteWriter w;
    w.i32(v);
    return w.take();
}

using ClientCalls = ClientTest;

struct CallRow {
    const char* what;
    std::uint32_t command;
    std::optional<Bytes> reply;  // whole reply message; none: the bare header
    Bytes expectedRequest;       // whole request message
    std::function<void()> callAndCheck;
};

TEST_F(ClientCalls, EachCallSendsItsCommandAndDecodesItsReply) {
    stDividedInfo_T divided;
    const CallRow rows[] = {
        {"check ref answered true", 8, message(8, bytesOf({1})),
         rq::AttendDataCheckRef(7, eDataType_T(4), eTimePeriod_T(1)),
         [] { EXPECT_TRUE(AttendDataCheckRef(7, eDataType_T(4), eTimePeriod_T(1))); }},
        {"check ref answered with another id", 8, message(9, bytesOf({1})),
         rq::AttendDataCheckRef(7, eDataType_T(4), eTimePeriod_T(1)),
         [] { EXPECT_FALSE(AttendDataCheckRef(7, eDataType_T(4), eTimePeriod_T(1))); }},
        {"commodity", 9, message(9, sizedCommodity(600000, 1000)), rq::FetchCommodityData(600000u),
         [] {
             auto c = FetchCommodityData(600000u);
             EXPECT_EQ(c->id, 600000u);
             EXPECT_EQ(c->scale, 1000u);
         }},
        {"commodity without payload", 9, std::nullopt, rq::FetchCommodityData(5u),
         [] {
             auto c = FetchCommodityData(5u);
             ASSERT_TRUE(c);
             EXPECT_EQ(c->id, 0u);
             EXPECT_EQ(c->scale, 100u);
         }},
        {"market status without payload", 11, std::nullopt, message(11, hex("0300")),
         [] {
             auto s = FetchMarketStatus(3);
             EXPECT_EQ(s->time, 0);
             EXPECT_EQ(s->market_id, 0);
             EXPECT_EQ(s->market_status, 255);
         }},
        {"commodity with a null code", 12, std::nullopt, message(12, hex("01000000 00")),
         [] { EXPECT_EQ(FetchCommodity(1, nullptr)->scale, 100u); }},
        {"modify block answered", 23, message(23, i32Of(4)), message(23, hex("03000000 00 02000000 00000000")),
         [] { EXPECT_EQ(ModifyBlock(3, L"", eModifyBlockType(2), 0), MODIFY_RESULT_BLOCK_FULL); }},
        {"modify block without an answer fails", 23, std::nullopt, rq::ModifyBlock(3, L"x", eModifyBlockType(5), 0),
         [] { EXPECT_EQ(ModifyBlock(3, L"x", eModifyBlockType(5), 0), MODIFY_RESULT_FAILED); }},
        {"modify members without an answer fails", 22, std::nullopt,
         rq::ModifyBlockCommodity(3, {1, 2}, eModifyBlockType(0), 0),
         [] { EXPECT_EQ(ModifyBlockCommodity(3, {1, 2}, eModifyBlockType(0), 0), MODIFY_RESULT_FAILED); }},
        {"modify members answered ok", 22, message(22, i32Of(0)), rq::ModifyBlockCommodity(3, {}, eModifyBlockType(1), 0),
         [] { EXPECT_EQ(ModifyBlockCommodity(3, {}, eModifyBlockType(1), 0), MODIFY_RESULT_OK); }},
        {"user indicators without an answer fail", 60, std::nullopt, message(60),
         [] { EXPECT_EQ(UpdateUserIndex(), -1); }},
        {"user indicators answered", 60, message(60, i32Of(0)), message(60), [] { EXPECT_EQ(UpdateUserIndex(), 0); }},
        {"bars", 37, message(37, kline(2)), rq::FetchKchartData(9, eTimePeriod_T(6), divided, 5, 100, true, false),
         [&] {
             auto k = FetchKchartData(9, eTimePeriod_T(6), divided, 5, 100, true, false);
             ASSERT_EQ(k->items.size(), 2u);
             EXPECT_EQ(k->items[1].close, 1001);
             EXPECT_TRUE(k->fetch_begin);
             EXPECT_EQ(k->total_count, 500);
         }},
        {"bars cut short", 37, [] {
             Bytes payload = kline(3);
             payload.resize(payload.size() - 20);
             return message(37, payload);
         }(),
         rq::FetchKchartData(9, eTimePeriod_T(6), divided, 5, 100, true, false),
         [&] {
             auto k = FetchKchartData(9, eTimePeriod_T(6), divided, 5, 100, true, false);
             EXPECT_TRUE(k->items.empty());
             EXPECT_EQ(k->total_count, 0);
         }},
        {"list count beyond the bytes", 13, [] {
             ByteWriter w;
             w.u32(5);
             w.u32(5);
             Bytes one = sizedCommodity(1, 100);
             w.bytes(one.data(), one.size());
             return message(13, w);
         }(),
         rq::FetchCommodityData(std::vector<std::uint32_t>{1, 2, 3, 4, 5}),
         [] {
             auto r = FetchCommodityData(std::vector<std::uint32_t>{1, 2, 3, 4, 5});
             EXPECT_EQ(r->count, 0);
             EXPECT_TRUE(r->items.empty());
         }},
        {"oversized second block", 17, [] {
             ByteWriter w;
             w.u32(3);
             stBlock b;
             b.id = 77;
             w.u32(kBlockSize);
             feedgate::Encode(w, b);
             w.u32(200);
             w.zeros(200);
             return message(17, w);
         }(),
         rq::FetchParentBlock(9),
         [] {
             auto r = FetchParentBlock(9);
             ASSERT_EQ(r->size(), 3u);
             EXPECT_EQ((*r)[0].id, 77u);
             EXPECT_EQ((*r)[1].id, 0u);
             EXPECT_EQ((*r)[2].id, 0u);
         }},
        {"database check", 53, message(53, bytesOf({1})), message(53), [] { EXPECT_TRUE(CheckDB()); }},
        {"static update", 48, message(48, i32Of(3)), rq::UpdateStaticData("p", true),
         [] { EXPECT_EQ(UpdateStaticData("p", true), 3); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        host_.clearReceived();
        if (row.reply)
            host_.respond(row.command, *row.reply);
        else
            host_.respond(row.command, FakeHost::Responder{});
        row.callAndCheck();
        const auto sent = host_.received(row.command);
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.front(), row.expectedRequest);
    }
}

TEST_F(ClientCalls, OneWayCommandsGoInOrderWithoutWaiting) {
    stUserInfo user;
    std::strcpy(user.username, "u1");
    LoadStaticData();
    set_request_networkio_option(false);
    CancelBackgroundTask(-2);
    SetUserInfo(&user, true);
    SetUserInfo(nullptr, true);  // nothing to send
    ASSERT_TRUE(host_.waitFor(kSetUserInfo));
    std::vector<std::uint32_t> ids;
    for (const auto& m : host_.received())
        if (idOf(m) > kAttendDataCheckRef) ids.push_back(idOf(m));  // what a new connection is told aside
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{50, 55, 46, 54}));
    EXPECT_EQ(host_.received(kSetUserInfo)[0], rq::SetUserInfo(user, true));
}

TEST_F(ClientCalls, TwoThreadsNeverSeeEachOthersReplies) {
    // The host answers each commodity request with the id it asked for.
    host_.respond(kFetchCommodityDataOne, [](pipelink::ClientId, const Bytes& request) {
        const Bytes payload = payloadOf(request);
        feedgate::ByteReader in(payload);
        return std::optional<Bytes>(message(kFetchCommodityDataOne, sizedCommodity(in.u32(), 100)));
    });
    std::atomic<int> wrong{0};
    auto worker = [&](std::uint32_t base) {
        for (std::uint32_t i = 0; i < 200; ++i)
            if (FetchCommodityData(base + i)->id != base + i) ++wrong;
    };
    std::thread a(worker, 1000), b(worker, 5000);
    a.join();
    b.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(ClientCalls, ReplyLengthsBelowTheHeaderGiveNoReply) {
    const struct {
        std::int32_t length;
        int asked;
    } cases[] = {{0, 0}, {-1, 0}, {5, 0}, {8, 8}};
    for (const auto& c : cases) {
        host_.respond(kCheckDB, [&](pipelink::ClientId, const Bytes&) {
            ByteWriter w;
            w.u32(kCheckDB);
            w.i32(c.length);
            if (c.length > 8) w.zeros(static_cast<std::size_t>(c.length - 8));
            return std::optional<Bytes>(w.take());
        });
        PipeBuffer reply;
        EXPECT_EQ(DataProcessor::Instance().Ask(&reply, rq::Empty(kCheckDB)), c.asked) << c.length;
    }
    // A reply whose payload stops before its value: the default.
    host_.respond(kCheckDB, message(kCheckDB));
    EXPECT_FALSE(CheckDB());
}

// The reply to FetchKchartDataFromDB (85) carries an id that is also in the
// incoming range; pushes sent around it must neither be taken for the reply
// nor disturb it, and a push with id 85 fires nothing.
TEST_F(ClientCalls, ReplyTo85AndPushesAreNeverConfused) {
    std::atomic<int> klinePulls{0};
    std::atomic<int> otherCalls{0};
    std::vector<boost::signals2::scoped_connection> connections;
    connections.emplace_back(AttendDataPullRegister(eDataType_T(8), [&](auto&&...) { ++klinePulls; }));
    for (int kind : {2, 3, 9, 5, 11, 6, 4, 7})
        connections.emplace_back(AttendDataPullRegister(eDataType_T(kind), [&](auto&&...) { ++otherCalls; }));
    for (int kind : {2, 3, 9, 5, 11, 6, 4, 8, 7})
        connections.emplace_back(AttendDataPushRegister(eDataType_T(kind), [&](auto&&...) { ++otherCalls; }));

    ByteWriter arrival;  // a K-line pull (79)
    arrival.u32(1);
    arrival.u32(9);
    arrival.u32(8);
    arrival.u32(6);
    arrival.i32(10);
    arrival.u64(1);
    arrival.u64(2);
    arrival.i32(10);
    arrival.u32(0);
    const Bytes pull79 = message(79, arrival);
    const Bytes push85 = message(85, kline(1));  // looks like the reply itself
    host_.respond(kFetchKchartDataFromDB, [&](pipelink::ClientId client, const Bytes&) {
        host_.server().push(client, push85.data(), push85.size());
        host_.server().push(client, pull79.data(), pull79.size());
        return std::optional<Bytes>(message(85, kline(3)));
    });
    stDividedInfo_T divided;
    auto k = FetchKchartDataFromDB(9, eTimePeriod_T(6), divided, 1, 2, false, false);
    EXPECT_EQ(k->items.size(), 3u);
    host_.server().push(host_.server().clients().front(), push85.data(), push85.size());
    host_.server().push(host_.server().clients().front(), pull79.data(), pull79.size());
    EXPECT_TRUE(eventually([&] { return klinePulls.load() == 2; }));
    EXPECT_EQ(otherCalls.load(), 0);
}

// A host that ended and was started anew hears the registrations and the
// references of this client again before the next call, so pushes resume.
TEST_F(ClientCalls, NewHostHearsRegistrationsAndReferencesAgain) {
    std::atomic<int> pushes{0};
    boost::signals2::scoped_connection c = AttendDataPushRegister(eDataType_T(2), [&](auto&&...) { ++pushes; });
    AttendDataAddRef(600001, eDataType_T(2), eTimePeriod_T(0));
    AttendDataAddRef(600001, eDataType_T(2), eTimePeriod_T(0));
    AttendDataAddRef(600002, eDataType_T(5), eTimePeriod_T(0));
    AttendDataRelease(600002, eDataType_T(5), eTimePeriod_T(0));
    ASSERT_TRUE(host_.waitFor(kAttendDataRelease));

    host_.stop();
    EXPECT_EQ(FetchCommodityData(1u)->id, 0u);  // no host now, none to start
    FakeHost second;
    ASSERT_TRUE(second.start());
    FetchCommodityData(1u);
    ASSERT_TRUE(second.waitFor(kFetchCommodityDataOne)) << second.received().size();
    const auto seen = second.received();
    const auto has = [&](const Bytes& m) { return std::count(seen.begin(), seen.end(), m); };
    EXPECT_EQ(has(rq::AttendDataPushRegister(eDataType_T(2))), 1);
    EXPECT_EQ(has(rq::AttendDataAddRef(600001, eDataType_T(2), eTimePeriod_T(0))), 2);
    EXPECT_EQ(has(rq::AttendDataAddRef(600002, eDataType_T(5), eTimePeriod_T(0))), 0);
    EXPECT_EQ(idOf(seen.back()), kFetchCommodityDataOne);  // told before the call itself

    ByteWriter arrival;  // a pushed quote list without ids
    arrival.u32(0);
    arrival.u32(2);
    arrival.u32(0);
    arrival.i32(0);
    arrival.u64(0);
    arrival.u64(0);
    arrival.i32(0);
    arrival.u32(0);
    second.pushToAll(message(66, arrival));
    EXPECT_TRUE(eventually([&] { return pushes.load() == 1; }));

    AttendDataRelease(600001, eDataType_T(2), eTimePeriod_T(0));
    AttendDataRelease(600001, eDataType_T(2), eTimePeriod_T(0));
    FeedportFini();
    second.stop();
}

// A new host also hears the signed-in user (without a synchronisation) and
// the latest fetch that opened each subscription, so that its data service
// subscribes again; passive fetches and replaced ones are not asked again.
TEST_F(ClientCalls, NewHostHearsTheUserAndTheSubscribingFetchesAgain) {
    stUserInfo user;
    std::strcpy(user.username, "zhang");
    std::strcpy(user.cookie, "LoginStateCookie=c;SnapCookie=s;");
    SetUserInfo(&user, true);
    const std::vector<stTitleDesc> titles{stTitleDesc{TITLE_LAST, 0}};
    const auto page = [&](unsigned start, bool passive) {
        FetchTitleSortData(titles, 0xFFFC0001, TITLE_LAST, 0, 0, start, 20, passive);
        return rq::FetchTitleSortData(titles, 0xFFFC0001, TITLE_LAST, 0, 0, start, 20, passive);
    };
    const Bytes replaced = page(0, false), latest = page(20, false), passive = page(40, true);
    stDividedInfo_T divided;
    FetchKchartData(600001, PERIOD_DAY, divided, 0, -100, true, false);
    const Bytes bars = rq::FetchKchartData(600001, PERIOD_DAY, divided, 0, -100, true, false);
    FetchKchartData(600001, PERIOD_WEEK, divided, 0, -100, false, false);  // no push: not asked again
    ASSERT_TRUE(host_.waitFor(kFetchKchartData, 2));

    host_.stop();
    FakeHost second;
    ASSERT_TRUE(second.start());
    FetchCommodityData(1u);
    ASSERT_TRUE(second.waitFor(kFetchCommodityDataOne));
    const auto seen = second.received();
    const auto at = [&](const Bytes& m) { return std::find(seen.begin(), seen.end(), m) - seen.begin(); };
    const auto end = static_cast<std::ptrdiff_t>(seen.size());
    EXPECT_LT(at(rq::SetUserInfo(user, false)), at(latest));
    EXPECT_EQ(at(rq::SetUserInfo(user, true)), end);
    EXPECT_LT(at(latest), at(bars));
    EXPECT_EQ(at(replaced), end);
    EXPECT_EQ(at(passive), end);
    EXPECT_EQ(second.received(kFetchKchartData).size(), 1u);
    EXPECT_EQ(idOf(seen.back()), kFetchCommodityDataOne);  // told before the call itself
    FeedportFini();
    second.stop();
}

// A SetUserInfo that connects is the user itself: the host hears the user
// once, as the call gives it (with its synchronisation), not the record the
// call has just remembered first. The call is the first of the client, as
// the launcher's is; a host stopped under a connection instead would race
// the client's own reconnection, which rightly tells the remembered user.
TEST_F(ClientCalls, ANewHostReachedBySetUserInfoHearsTheUserOnce) {
    stUserInfo user;
    std::strcpy(user.username, "wang");
    SetUserInfo(&user, true);
    FetchCommodityData(1u);  // after the user on the same connection
    ASSERT_TRUE(host_.waitFor(kFetchCommodityDataOne));
    EXPECT_EQ(host_.received(kSetUserInfo), (std::vector<Bytes>{rq::SetUserInfo(user, true)}));
}

// Without a host and without a program to start, a call fails with its
// default and logs why; the user's cookie is never part of a log line.
TEST_F(ClientCalls, FailedSendsAreLoggedWithoutTheCookie) {
    // Move the process log into this test's folder: a size of 1 makes the
    // next line close the file in use and open one here.
    const auto logFolder = home_->path() / "log";
    InitLog(1, "cookie-check", "log", logFolder.c_str(), 1, 3);
    WriteLog("[>>] log moved");
    InitLog(1, "cookie-check", "log", logFolder.c_str(), 10485760, 3);
    host_.stop();
    FeedportFini();
    stUserInfo user;
    std::strcpy(user.username, "someone");
    std::strcpy(user.cookie, "SESSION=s3cr3t-cookie-value;");
    SetUserInfo(&user, true);
    EXPECT_EQ(FetchCommodityData(1u)->scale, 100u);
    EXPECT_EQ(ModifyBlock(1, L"a", eModifyBlockType(5), 0), MODIFY_RESULT_FAILED);

    std::stringstream text;
    for (const auto& entry : std::filesystem::directory_iterator(logFolder)) text << std::ifstream(entry.path()).rdbuf();
    EXPECT_NE(text.str().find("DataProcessor::Send"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("DataProcessor::_OpenPipe"), std::string::npos);
    EXPECT_EQ(text.str().find("s3cr3t"), std::string::npos);
    ASSERT_TRUE(host_.start());
}

// A host that ends while a call waits for its reply: the call fails and
// ends the connection, and the listening client still reaches a new host
// by itself and tells it its registrations, without a further call.
TEST_F(ClientCalls, AListeningClientWhoseCallLostItsHostReachesTheNextHostWithoutACall) {
    boost::signals2::scoped_connection c = AttendDataPushRegister(eDataType_T(2), [](auto&&...) {});
    AttendDataAddRef(600001, eDataType_T(2), eTimePeriod_T(0));
    // The held reply ends the call at its deadline, as a host that stopped
    // answering does; the new host is then looked for as long again.
    DataProcessor::Instance().setCallDeadline(std::chrono::seconds(10));
    std::atomic<bool> released{false};
    host_.respond(kCheckDB, [&](pipelink::ClientId, const Bytes&) {
        while (!released) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return std::optional<Bytes>(message(kCheckDB, bytesOf({1})));
    });
    std::atomic<bool> answered{true};
    std::thread call([&] { answered = CheckDB(); });
    ASSERT_TRUE(host_.waitFor(kCheckDB));
    std::thread stopper([&] { host_.stop(); });
    call.join();
    EXPECT_FALSE(answered.load());
    released = true;
    stopper.join();

    FakeHost second;
    ASSERT_TRUE(second.start());
    EXPECT_TRUE(second.waitFor(kAttendDataPushRegister));
    EXPECT_TRUE(second.waitFor(kAttendDataAddRef));
    AttendDataRelease(600001, eDataType_T(2), eTimePeriod_T(0));
    FeedportFini();
    DataProcessor::Instance().setCallDeadline(std::chrono::seconds(30));
    second.stop();
}

TEST_F(ClientCalls, CallAfterFiniReconnects) {
    host_.respond(kCheckDB, message(kCheckDB, bytesOf({1})));
    EXPECT_TRUE(CheckDB());
    FeedportFini();
    EXPECT_TRUE(CheckDB());
    EXPECT_EQ(FeedportInit(), 1);
    EXPECT_TRUE(CheckDB());
}

}  // namespace
}  // namespace feedport::test
