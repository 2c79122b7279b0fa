/*
 * Runs the driver's public functions against simulated servers, and in some tests an HTTP server,
 * a proxy or a name server, all within the test process. Each test prepares the files in the
 * fixture's home folder, calls init, and then compares what the simulators received with what the
 * driver reports. Sign-in, rights replies and reconnects happen on other threads, so results are
 * awaited with waitFor or usable before anything that depends on them is checked.
 */
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "../../tests/driver_fixture.h"
#include "../../tests/user_set.h"
#include "http_server.h"
#include "packet_format.h"
#include "test_dns.h"
#include "test_proxy.h"
#include "testkit/support/wait_for.h"

using testkit::driversim::DriverSim;
using testkit::driversim::nodeDataPacket;
using zerl::ZerlServerManager;

namespace {

// The leading 3 is the number of elements that follow.
const std::vector<std::uint16_t> kPath{3, 1, 9, 0xFFFF};

std::string validUserSet() { return zerltest::userSet(1); }

// Collects the packets raised on the node signals.
struct Packets {
    // The callbacks capture this object and may run on driver threads while the test reads, which
    // is why got is guarded by the lock. Create it before init, so that no early packet is missed.
    Packets() {
        connections = {NodeDataRegister([this](const char* p, int n) { add(102, p, n); }),
                       NodeDataSegRegister([this](const char* p, int n) { add(105, p, n); }),
                       InvalidNodeRegister([this](const char* p, int n) { add(101, p, n); })};
    }
    // Without this a packet raised later would call into a destroyed object.
    ~Packets() {
        for (auto& c : connections) c.disconnect();
    }
    void add(int signal, const char* p, int n) {
        std::lock_guard<std::mutex> hold(lock);
        // Copies by length, so zero bytes inside a packet are kept and the driver's buffer is not
        // referred to afterwards.
        got.emplace_back(signal, std::string(p, n));
    }
    // Returns a copy made under the lock, so a test can go through it while more packets arrive.
    std::vector<std::pair<int, std::string>> snapshot() {
        std::lock_guard<std::mutex> hold(lock);
        return got;
    }
    std::size_t count() { return snapshot().size(); }
    std::mutex lock;
    std::vector<std::pair<int, std::string>> got;
    std::vector<boost::signals2::connection> connections;
};

}  // namespace

// Follows a whole session: a send refused before init, one login per server with the name and
// password from user.set, a timed link, and a request that arrives byte for byte.
TEST(DriverSession, InitLogsInOnceToEveryServerAndSends) {
    zerltest::DriverFixture driver(2);
    driver.home.write("user.set", validUserSet());
    EXPECT_EQ(QvZerldriver_Send("SH", kPath, 102, 0, 0, 0), -1);  // before Init
    driver.init();
    ASSERT_TRUE(driver.usable("SH"));
    for (auto& sim : driver.sims)
        EXPECT_TRUE(testkit::waitFor([&] { return sim->loginCount() == 1; }));
    EXPECT_EQ(driver.sims[0]->lastLoginUser(), "qorbt47263");
    EXPECT_EQ(driver.sims[0]->lastLoginPassword(), "Zrl8kq27p");
    for (auto& entry : ZerlServerManager::Instance().Servers()) {
        auto& server = entry.second;
        EXPECT_TRUE(testkit::waitFor([&] { return server->SignedIn(); }));
        EXPECT_GE(server->TestLinkTime(), 0);
    }
    EXPECT_EQ(QvZerldriver_GetServiceID("SQ"), 12);
    EXPECT_EQ(QvZerldriver_GetServiceID("SQ-svc"), -1);  // display names are not keys

    const int sent = QvZerldriver_Send("SH", kPath, 102, 0, 5, 6);
    // 24 bytes before the path, then four 16-bit values, the count and its three elements: 24 + 8
    // = 32.
    EXPECT_EQ(sent, 32);
    // The frame reaches the best server of the moment (a later rights reply
    // may still move the choice, so either server may hold it).
    auto framesOf = [&] {
        std::vector<std::string> all;
        for (auto& s : driver.sims)
            for (auto& p : s->receivedOfType(102)) all.push_back(p);
        return all;
    };
    ASSERT_TRUE(testkit::waitFor([&] { return framesOf().size() == 1; }));
    EXPECT_EQ(framesOf()[0], zerl::BuildRequestFrame(kPath, 102, 0, 5, 6));
    // An unsupported type gives 0, unlike the -1 for a service that cannot be used.
    EXPECT_EQ(QvZerldriver_Send("SH", kPath, 107, 0, 0, 0), 0);  // a type without a frame
    // Still exactly one login per server after the traffic.
    for (auto& s : driver.sims) EXPECT_EQ(s->loginCount(), 1);
}

// After Fini the services are gone, so both calls give -1 until init loads them again. The
// simulator outlives the restart and counts one connection for each init, hence 2.
TEST(DriverSession, InitAfterFiniWorks) {
    zerltest::DriverFixture driver(1);
    driver.init();
    ASSERT_TRUE(driver.usable("SH"));
    QvZerldriver_Fini();
    EXPECT_EQ(QvZerldriver_Send("SH", kPath, 102, 0, 0, 0), -1);
    EXPECT_EQ(QvZerldriver_GetServiceID("SH"), -1);
    driver.init();
    ASSERT_TRUE(driver.usable("SH"));
    EXPECT_GT(QvZerldriver_Send("SH", kPath, 102, 0, 0, 0), 0);
    EXPECT_EQ(driver.sims[0]->connectionsAccepted(), 2);
}

// Server 1 refuses the login and server 2 lacks the right for SZ. SH therefore falls to server 2,
// while SZ has no server left and its send gives -1.
TEST(DriverSession, RefusedLoginAndRightsDecideTheBestServer) {
    zerltest::DriverFixture driver(2);
    driver.sims[0]->setAcceptLogin(false);
    driver.sims[1]->setRight(2, false);  // server 2 may not serve SZ
    driver.init();
    ASSERT_TRUE(driver.usable("SH"));
    EXPECT_EQ(ZerlServerManager::Instance().FindService("SH")->BestServer(), 2);
    auto* refused = ZerlServerManager::Instance().FindServer(1);
    // The refused server loses its context some time after the reply, so this is awaited.
    EXPECT_TRUE(testkit::waitFor([&] { return !refused->HasContext(); }));
    EXPECT_FALSE(refused->SignedIn());
    EXPECT_EQ(QvZerldriver_Send("SZ", kPath, 102, 0, 0, 0), -1);
}

TEST(DriverSession, LostConnectionsReconnectAndLogInAgain) {
    zerltest::DriverFixture driver(1);
    driver.init();
    ASSERT_TRUE(driver.usable("SH"));
    DriverSim& sim = *driver.sims[0];
    ASSERT_TRUE(testkit::waitFor([&] { return sim.loginCount() == 1; }));
    sim.dropAll();
    // Both counts must reach 2: a new connection alone would not show that the login was repeated
    // on it.
    ASSERT_TRUE(testkit::waitFor([&] { return sim.connectionsAccepted() == 2 && sim.loginCount() == 2; }));
    auto* server = ZerlServerManager::Instance().FindServer(1);
    ASSERT_TRUE(testkit::waitFor([&] { return server->SignedIn(); }));
    EXPECT_GT(QvZerldriver_Send("SH", kPath, 102, 0, 0, 0), 0);
}

// Each case sends a lone 12-byte header that breaks one framing rule: 771 is one below the
// accepted version, 8 is shorter than the header itself, and 9 MiB exceeds the ring's default 8
// MiB. The driver must drop the connection and sign in on a new one.
TEST(DriverSession, BadFramingClosesAndReconnects) {
    struct Case {
        const char* what;
        std::uint32_t length, version;
    } cases[] = {
        {"version below 772", 12, 771},
        {"length below the header", 8, 772},
        {"longer than the ring", 9 * 1024 * 1024, 772},
    };
    zerltest::DriverFixture driver(1);
    driver.init();
    DriverSim& sim = *driver.sims[0];
    ASSERT_TRUE(testkit::waitFor([&] { return sim.loginCount() == 1; }));
    int connections = sim.connectionsAccepted();
    for (const auto& c : cases) {
        // The previous connection is gone and the new one fully signed in.
        ASSERT_TRUE(testkit::waitFor([&] { return sim.openConnections() == 1; })) << c.what;
        for (const char* service : {"SH", "SZ", "SQ"}) ASSERT_TRUE(driver.usable(service));
        std::string bad(12, '\0');
        zerl::writeHeader(bad.data(), c.length, 102, c.version);
        sim.sendRaw(bad);
        EXPECT_TRUE(testkit::waitFor([&] { return sim.connectionsAccepted() == connections + 1; })) << c.what;
        // Taken afresh after each case, so the next one again expects exactly one more connection.
        connections = sim.connectionsAccepted();
        EXPECT_TRUE(testkit::waitFor([&] { return sim.loginCount() == connections; })) << c.what;
    }
}

TEST(DriverSession, NodePacketsAreCutFromTheStream) {
    zerltest::DriverFixture driver(1);
    // Declared after the fixture, so it is destroyed first and disconnects while the driver is
    // still there.
    Packets packets;
    driver.init();
    DriverSim& sim = *driver.sims[0];
    // Every reply of the sign-in has been handled, so the raw bytes below
    // cannot land between the server's own packets.
    for (const char* service : {"SH", "SZ", "SQ"}) ASSERT_TRUE(driver.usable(service));

    const std::string a = nodeDataPacket(102, 1, 1, 0, 0, 0, kPath, "first");
    const std::string b = nodeDataPacket(105, 1, 2, 0, 0, 0, kPath, "second");
    std::string invalid = zerl::makePacket(20, 101);
    std::string unknown = zerl::makePacket(16, 77);
    // A packet split over two writes arrives once, whole.
    sim.sendRaw(a.substr(0, 20));
    // Gives the driver time to read the first 20 bytes by themselves; sent back to back, the two
    // parts could arrive as one read.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    sim.sendRaw(a.substr(20));
    ASSERT_TRUE(testkit::waitFor([&] { return packets.count() == 1; }));
    // Several packets in one write, an unknown type among them, in order.
    // Replies too short for their fields are passed over without effect.
    const std::string shortLogin = zerl::makePacket(12, 11), shortRights = zerl::makePacket(16, 13);
    // Six packets go out, but only b, invalid and the second a are raised, which with the earlier
    // one makes 4.
    sim.sendRaw(b + unknown + shortLogin + shortRights + invalid + a);
    ASSERT_TRUE(testkit::waitFor([&] { return packets.count() == 4; })) << packets.count();
    const auto got = packets.snapshot();
    EXPECT_EQ(got[0], std::make_pair(102, a));
    EXPECT_EQ(got[1], std::make_pair(105, b));
    EXPECT_EQ(got[2], std::make_pair(101, invalid));
    EXPECT_EQ(got[3], std::make_pair(102, a));
    // Still the first connection: unknown or short packets are skipped by their length and do not
    // count as bad framing. The short replies also leave the sign-in and the chosen server as they
    // were.
    EXPECT_EQ(sim.connectionsAccepted(), 1);
    EXPECT_TRUE(ZerlServerManager::Instance().FindServer(1)->SignedIn());
    EXPECT_EQ(ZerlServerManager::Instance().FindService("SH")->BestServer(), 1);
}

// The stored list has no servers, so the two found after init can only come from the download,
// which also replaces the file.
TEST(DriverSession, ServiceListComesFromTheHttpRoute) {
    zerltest::DriverFixture driver(2);
    const std::string xml = testkit::driversim::serviceListXml(driver.entries, driver.sims[0]->market());
    driver.home.write("service.xml", "<Zerl V=\"1\"/>");  // an old, empty list
    testkit::HttpServer http;
    testkit::driversim::addServiceListRoutes(http, [&] { return xml; });
    ASSERT_TRUE(http.start());
    driver.home.writeSettings(http.baseUrl() + testkit::driversim::kServiceListPath);
    driver.init();
    // Read without waiting: the new list must be stored by the time init returns.
    EXPECT_EQ(driver.home.read("service.xml"), xml);
    EXPECT_EQ(ZerlServerManager::Instance().ServerCount(), 2u);
    ASSERT_TRUE(driver.usable("SQ"));
    for (auto& sim : driver.sims) EXPECT_TRUE(testkit::waitFor([&] { return sim->loginCount() == 1; }));
}

TEST(DriverSession, ConnectsThroughTheConfiguredProxy) {
    struct Case {
        int type;
        std::u16string user, passwordBase64;
        const char *kind, *socksUser, *authorization;
    } cases[] = {
        {2, u"alice", u"", "socks4a", "", ""},  // a user without a password: no credentials
        {1, u"carol", u"cHc=", "socks4", "carol", ""},
        {4, u"bob", u"cHc=", "http", "", "Basic Ym9iOnB3"},  // bob:pw
    };
    for (const auto& c : cases) {
        // Started first, because its port goes into the user.set the driver reads at init. The
        // proxy records what it was asked, so the checks cover the protocol, the credentials and
        // the target passed on.
        testkit::driversim::TestProxy proxy;
        ASSERT_TRUE(proxy.start());
        zerltest::DriverFixture driver(1);
        driver.home.write("user.set", zerltest::userSet(1, c.type, u"127.0.0.1", proxy.port(), c.user, c.passwordBase64));
        driver.init();
        ASSERT_TRUE(driver.usable("SH")) << c.kind;
        EXPECT_EQ(proxy.tunnels(), 1) << c.kind;
        EXPECT_EQ(proxy.lastKind(), c.kind);
        // SOCKS4 has a user field but none for a password, so carol's name is all that can be seen
        // here.
        EXPECT_EQ(proxy.lastUser(), c.socksUser) << c.kind;
        EXPECT_EQ(proxy.lastAuthorization(), c.authorization) << c.kind;
        EXPECT_EQ(proxy.lastTarget(), "127.0.0.1:" + std::to_string(driver.sims[0]->port())) << c.kind;
        // Ends this case's session before the next one starts its own proxy and driver.
        QvZerldriver_Fini();
    }
}

TEST(DriverSession, UnresolvableHostsAreTriedWithTheFallbackNameServers) {
    ::setenv("RES_OPTIONS", "timeout:1 attempts:1", 1);  // keep a slow system resolver short
    // The .invalid domain is reserved and does not resolve in public DNS, so only this test server
    // can supply an address.
    testkit::driversim::TestDns dns({"zerl-sim.invalid"});
    ASSERT_TRUE(dns.start());
    zerltest::DriverFixture driver(1);
    driver.entries[0].host = "zerl-sim.invalid";
    driver.home.write("service.xml", testkit::driversim::serviceListXml(driver.entries, driver.sims[0]->market()));
    // The list URL points at a local port where no list is served, so the service.xml written
    // above is the one in use.
    driver.home.write("settings.xml", "<settings><servicelist url=\"http://127.0.0.1:9/list\"/><resolvers servers=\"127.0.0.1:" +
                                          std::to_string(dns.port()) + "\"/></settings>");
    driver.init();
    ASSERT_TRUE(driver.usable("SH"));
    EXPECT_GE(dns.queries(), 1);
    // The first attempt fails at the name lookup and never reaches the simulator, so just the
    // second one is counted.
    EXPECT_EQ(driver.sims[0]->connectionsAccepted(), 1);
}
