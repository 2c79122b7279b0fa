/*
 * Runs the public link interface against a simulated market server in the same process. The
 * fixture starts the server, points the settings at it and registers a receiver that feeds a
 * Collector. The link works on its own thread, so tests poll its status, the collected frames or
 * the server's counters instead of expecting a result at once. The process has one link, so each
 * test must leave it stopped for the next. The last test covers the settings parser alone.
 */
#include "wirelink.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "feedgate/wire/wire_codec.h"
#include "market_sim.h"
#include "stream_format.h"
#include "testkit/support/wait_for.h"
#include "testkit/world/world.h"

namespace fw = feedgate::wire;
using testkit::waitFor;

namespace {

const testkit::world::World& sharedWorld() {
    static testkit::world::World world;
    return world;
}

class Collector {
public:
    // Runs on the link's thread while the test thread reads, hence the lock. The bytes are copied,
    // so they stay available after the call returns.
    void operator()(const std::uint8_t* frame, std::int32_t length) {
        std::lock_guard lock(mutex_);
        frames_.emplace_back(frame, frame + length);
    }
    // Returns a copy, so a caller can loop over it without holding the lock while more frames
    // arrive.
    std::vector<std::vector<std::uint8_t>> frames() {
        std::lock_guard lock(mutex_);
        return frames_;
    }
    // The type is the first two bytes, low byte first: 0x02, 0x90 gives 0x9002.
    bool has(std::uint16_t type) {
        for (auto& f : frames())
            if (f.size() >= 2 && (f[0] | f[1] << 8) == type) return true;
        return false;
    }

private:
    std::mutex mutex_;
    std::vector<std::vector<std::uint8_t>> frames_;
};

class WirelinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim_.start(0));
        settings_.servers = {{"127.0.0.1", sim_.port()}};
        settings_.user = "demo";
        settings_.password = "demo";
        // Short waits between attempts let the reconnect tests finish well inside their deadline.
        settings_.backoff_min_ms = 20;
        settings_.backoff_max_ms = 200;
    }
    // The receiver goes first because it uses the fixture's members. The link stops next, and the
    // server last, so the link does not start reconnecting during the teardown.
    void TearDown() override {
        connection_.release();
        wirelink_stop();
        sim_.stop();
    }
    // The receiver is registered before the start; otherwise the first sign-in answers could
    // arrive with nobody to collect them.
    void startLink() {
        wirelink::configure(settings_);
        connection_ = wirelink_register_receiver([this](const std::uint8_t* f, std::int32_t n) { collector_(f, n); });
        wirelink_start();
    }
    std::vector<std::uint8_t> statusRequest(std::uint16_t market) {
        return fw::BuildRequestFrame(fw::kTypeMarketStatus, false, std::vector<fw::MsReq>{{market, 0}});
    }

    testkit::marketsim::MarketSim sim_{sharedWorld()};
    wirelink::Settings settings_;
    Collector collector_;
    wirelink::Connection connection_;
};

TEST_F(WirelinkTest, SignsInPassesTheAnswersOnAndCarriesFrames) {
    startLink();
    ASSERT_TRUE(waitFor([] { return wirelink::status().signed_in; }));
    EXPECT_TRUE(collector_.has(0x9001));
    EXPECT_TRUE(collector_.has(0x9002));
    auto frame = statusRequest(1);
    fw::WriteSerialNumber(frame, 77);
    const std::uint32_t route = 1;
    EXPECT_EQ(wirelink_send(&route, frame.data(), static_cast<std::int32_t>(frame.size())),
              static_cast<std::int32_t>(frame.size()));
    ASSERT_TRUE(waitFor([&] { return collector_.has(0x8001); }));
    for (auto& f : collector_.frames()) {
        fw::FrameView view;
        ASSERT_TRUE(fw::DecodeFrame(f.data(), f.size(), view));
        if (view.header.type == 0x8001) {
            EXPECT_EQ(view.header.serial_number, 77);
            EXPECT_EQ(view.payload_size, fw::kMsSize);
        }
    }
}

// What waited for the sign-in goes out from inside the login answer's call.
TEST_F(WirelinkTest, AReceiverMaySendFromInsideTheLoginAnswer) {
    // -1 is neither a sent length nor the 0 of a refused send, so the wait below ends as soon as
    // the send has returned, whatever its result.
    std::atomic<std::int32_t> sent{-1};
    wirelink::configure(settings_);
    connection_ = wirelink_register_receiver([&](const std::uint8_t* f, std::int32_t n) {
        collector_(f, n);
        if (n < 2 || (f[0] | f[1] << 8) != 0x9002) return;
        const auto frame = statusRequest(1);
        const std::uint32_t route = 1;
        sent = wirelink_send(&route, frame.data(), static_cast<std::int32_t>(frame.size()));
    });
    wirelink_start();
    ASSERT_TRUE(waitFor([&] { return sent.load() != -1; }));
    EXPECT_GT(sent.load(), 0);
    EXPECT_TRUE(waitFor([&] { return collector_.has(0x8001); }));
}

TEST_F(WirelinkTest, SignsInAgainWhenItsServerIsRestartedOnItsPort) {
    startLink();
    ASSERT_TRUE(waitFor([] { return wirelink::status().signed_in; }));
    // Read before the stop, so the second server can be started on the port that the link's
    // settings name.
    const std::uint16_t port = sim_.port();
    sim_.stop();
    // A new server knows none of the cookies the old one issued.
    testkit::marketsim::MarketSim restarted{sharedWorld()};
    ASSERT_TRUE(restarted.start(port));
    // The new server's own count is needed too: signed_in by itself could still be left from the
    // connection to the old one.
    ASSERT_TRUE(waitFor([&] { return restarted.signIns() >= 1 && wirelink::status().signed_in; },
                        std::chrono::seconds(10)));
    // Each login carries a cookie of an authentication answer, nothing else.
    std::set<std::string> issued;
    // Gathers the cookies from the authentication answers of both servers, as the collector keeps
    // frames across the restart.
    for (const auto& f : collector_.frames()) {
        fw::FrameView view;
        if (!fw::DecodeFrame(f.data(), f.size(), view) || view.header.type != (fw::kTypeAuth | fw::kFlagResponse)) continue;
        feedgate::ByteReader reader(view.payload, view.payload_size);
        fw::AuthResp answer;
        if (fw::Decode(reader, answer)) issued.insert(answer.cookie);
    }
    int logins = 0;
    for (const auto& r : restarted.received()) {
        if (r.type != fw::kTypeLogin) continue;
        ++logins;
        // The cookie leads the login payload and ends at the first zero byte; strnlen also stops
        // at the payload's end when there is none.
        const std::string cookie(reinterpret_cast<const char*>(r.payload.data()),
                                 strnlen(reinterpret_cast<const char*>(r.payload.data()), r.payload.size()));
        EXPECT_TRUE(issued.count(cookie)) << cookie;
    }
    // Without this, the loop above would pass even if no login had been received.
    EXPECT_GE(logins, 1);
    restarted.stop();
}

TEST_F(WirelinkTest, WrongPasswordNeverSignsInAndSendsAreRefused) {
    settings_.password = "wrong";
    startLink();
    // A refused authentication is answered as well, so this frame marks the moment when the
    // refusal is known. No login answer may follow, and a send returns 0.
    ASSERT_TRUE(waitFor([&] { return collector_.has(0x9001); }));
    EXPECT_FALSE(collector_.has(0x9002));
    const auto frame = statusRequest(1);
    const std::uint32_t route = 1;
    EXPECT_EQ(wirelink_send(&route, frame.data(), static_cast<std::int32_t>(frame.size())), 0);
    // The password is never sent anywhere but in the authentication record.
    for (const auto& r : sim_.received()) EXPECT_TRUE(r.type == fw::kTypeAuth) << r.type;
}

TEST_F(WirelinkTest, ReconnectsAndSignsInAgainAfterADrop) {
    startLink();
    ASSERT_TRUE(waitFor([] { return wirelink::status().signed_in; }));
    sim_.closeConnections();
    // The status may still show the first sign-in until the drop is noticed; the second sign-in on
    // the server proves a new connection.
    ASSERT_TRUE(waitFor([&] { return sim_.signIns() >= 2 && wirelink::status().signed_in; }));
    EXPECT_GE(wirelink::status().drops, 1);
}

TEST_F(WirelinkTest, BrokenStreamLengthDropsTheConnectionOnly) {
    startLink();
    ASSERT_TRUE(waitFor([] { return wirelink::status().signed_in; }));
    // The first four bytes are the length 3, below the minimum of 8, so readFrame reports Broken
    // before reading the body. The link must drop this connection and sign in on a new one.
    sim_.sendRaw({3, 0, 0, 0, 1, 2, 3});  // a frame shorter than its header
    ASSERT_TRUE(waitFor([&] { return sim_.signIns() >= 2 && wirelink::status().signed_in; }));
}

TEST_F(WirelinkTest, StopIsCleanAndSendsFailAfterwards) {
    startLink();
    ASSERT_TRUE(waitFor([] { return wirelink::status().signed_in; }));
    // TearDown repeats the release and the stop, so both are also exercised on a link that is
    // already down.
    connection_.release();
    wirelink_stop();
    EXPECT_FALSE(wirelink::status().running);
    const auto frame = statusRequest(1);
    const std::uint32_t route = 1;
    EXPECT_EQ(wirelink_send(&route, frame.data(), static_cast<std::int32_t>(frame.size())), 0);
}

TEST_F(WirelinkTest, NoServerReachableKeepsTryingWithoutSigningIn) {
    // Nothing is expected to listen on port 1. running describes the link's thread and not a
    // connection, so it is true while signed_in stays false.
    settings_.servers = {{"127.0.0.1", 1}};
    startLink();
    ASSERT_TRUE(waitFor([] { return wirelink::status().running; }));
    EXPECT_FALSE(wirelink::status().signed_in);
}

TEST(WirelinkSettings, ParsesTheSettingsText) {
    // Two of the four server entries survive: "bad" has no port and "x:0" has port 0. The blanks
    // around "localhost:7002" are trimmed, and the unknown key changes nothing.
    const auto s = wirelink::settingsFromText(
        "# servers\nservers = 127.0.0.1:7001, localhost:7002 ,bad, x:0\nuser=demo\npassword=p=w\n"
        "backoff_min_ms=50\nbackoff_max_ms=10\nunknown=1\n");
    ASSERT_EQ(s.servers.size(), 2u);
    EXPECT_EQ(s.servers[0].host, "127.0.0.1");
    EXPECT_EQ(s.servers[0].port, 7001);
    EXPECT_EQ(s.servers[1].host, "localhost");
    EXPECT_EQ(s.user, "demo");
    EXPECT_EQ(s.password, "p=w");
    EXPECT_EQ(s.backoff_min_ms, 50);
    EXPECT_EQ(s.backoff_max_ms, 50);  // never below the minimum
}

}  // namespace
