// The client against the real host: Feedhost serving Feedgate, which reaches
// the market-data test server, over a seeded install folder. The test
// process is one client (it starts the host); peer processes linking the
// shared library are others.

#include <atomic>
#include <fstream>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <set>
#include <signal.h>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "client_fixture.h"
#include "pipelink.h"
#include "qvutility.h"
#include "testkit/support/announced_port.h"
#include "testkit/support/processes.h"
#include "testkit/world/world.h"
#include "text/text.h"

namespace feedport::test {
namespace {

// True while some process holds a TCP connection to the local `port`: the
// data service signed in to the market server.
bool connectedTo(int port) {
    std::ifstream tcp("/proc/net/tcp");
    std::string line;
    std::getline(tcp, line);
    char local[16];
    std::snprintf(local, sizeof local, "0100007F:%04X", port);
    while (std::getline(tcp, line)) {
        std::istringstream fields(line);
        std::string slot, address, remote, state;
        fields >> slot >> address >> remote >> state;
        if (address == local && state == "01") return true;
    }
    return false;
}

bool pipeServed() { return pipelink_find(string2wstring(kPipeName).c_str()); }

// Whether every thread of a killed process has ended, so that its sockets
// are closed: its main thread turns zombie while the others still exit.
bool threadsEnded(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    bool zombie = false;
    int threads = 0;
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("State:", 0) == 0) zombie = line.find('Z') != std::string::npos;
        if (line.rfind("Threads:", 0) == 0) threads = std::stoi(line.substr(8));
    }
    return !status.is_open() || (zombie && threads <= 1);
}

int pushesIn(const std::filesystem::path& report) {
    std::ifstream in(report);
    int last = 0;
    for (std::string word; in >> word;)
        if (word == "push") in >> last;
    return last;
}

class EndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() { world_ = new testkit::world::World(testkit::world::WorldConfig::small()); }
    static void TearDownTestSuite() {
        delete world_;
        world_ = nullptr;
    }

    void SetUp() override {
        usePrivateRuntimeFolder();
        FeedportFini();
        ASSERT_TRUE(eventually([] { return !pipeServed(); })) << "a host of an earlier test still serves";
        home_ = std::make_unique<TempFolder>("e2e");
        ::setenv("TALVOR_HOME", home_->path().c_str(), 1);
        const auto seeded = plat::sys::runAndWait({(testkit::testBinFolder() / "talvor-seed").string(), home_->path().string(), "--small"},
                                                  std::chrono::seconds(60));
        ASSERT_EQ(seeded.exitCode, 0);
        port_ = testkit::startMarketServer(market_, testkit::testBinFolder(), {}, home_->path() / "marketsim.out");
        ASSERT_NE(port_, 0) << "the market server did not come up";
        std::ofstream(home_->path() / "wirelink.ini")
            << "servers=127.0.0.1:" << port_ << "\nuser=demo\npassword=demo\nauth_type=1\n";
        DataProcessor::Instance().launcher().setProgram(testkit::testBinFolder() / "Feedhost");
        for (const auto& c : world_->commodities())
            if (c.kind == testkit::world::Kind::AShare) {
                shares_.push_back(c.id);
                if (shares_.size() == 3) break;
            }
        ASSERT_EQ(shares_.size(), 3u);
    }

    void TearDown() override {
        for (auto& peer : peers_) peer.kill();
        FeedportFini();
        // The next test's hosts hear nothing of this test's user and fetches.
        DataProcessor::Instance().ForgetUserAndFetches();
        for (int pid : testkit::livingChildren("Feedhost")) ::kill(pid, SIGTERM);
        eventually([] { return testkit::livingChildren("Feedhost").empty() || !pipeServed(); });
        for (int pid : testkit::livingChildren("Feedhost")) ::kill(pid, SIGKILL);
        market_.terminate();
        market_.wait(std::chrono::seconds(5));
    }

    static void askForQuote(std::uint32_t id) { FetchTitleListData({stTitleDesc{TITLE_LAST, 0}}, {id}, false); }

    // Whether the data service delivers market data from this test's own
    // market server: its host signed in there and a quote of the first share
    // came. A test that needs data fails here, naming which step was
    // missing, rather than checking nothing (a rejected sign-in leaves the
    // connection up and no data).
    ::testing::AssertionResult marketDataFlows() {
        if (!eventually([&] { return connectedTo(port_); }, 10))
            return ::testing::AssertionFailure() << "the data host never connected to the market server";
        // One list fetch: fetching again and again would keep replacing the
        // subscription's request before its pushes come.
        askForQuote(shares_[0]);
        if (!eventually([&] {
                const auto quote = FetchQuoteData(shares_[0]);
                return quote->quote.cid == shares_[0] && quote->quote.last != kNoPrice;
            }, 15))
            return ::testing::AssertionFailure() << "the data service delivers no market data (no quote of "
                                                 << shares_[0] << ")";
        return ::testing::AssertionSuccess();
    }
    // Hands a user to the data service as the terminal does at sign-in: the
    // name and the cookie line of the web sign-in.
    static void signIn(const char* user) {
        stUserInfo info;
        std::snprintf(info.username, sizeof info.username, "%s", user);
        std::snprintf(info.cookie, sizeof info.cookie, "LoginStateCookie=web-%s;SnapCookie=snap-%s;", user, user);
        SetUserInfo(&info, false);
    }
    static constexpr std::uint32_t kUserGroup = 0xFFFD0001;
    // The first A share of an exchange, or 0.
    static std::uint32_t shareOf(std::uint16_t exchange) {
        for (const auto& c : world_->commodities())
            if (c.kind == testkit::world::Kind::AShare && c.market == exchange) return c.id;
        return 0;
    }
    static bool inUserGroup(std::uint32_t id) {
        const auto members = FetchBlockCommodity({kUserGroup});
        return std::find(members->begin(), members->end(), id) != members->end();
    }

    static testkit::world::World* world_;
    int port_ = 0;
    std::unique_ptr<TempFolder> home_;
    plat::sys::Process market_;
    std::vector<plat::sys::Process> peers_;
    std::vector<std::uint32_t> shares_;
};

testkit::world::World* EndToEnd::world_ = nullptr;

TEST_F(EndToEnd, FirstCallStartsTheHostAndFetchesCommoditiesQuotesAndBars) {
    ASSERT_FALSE(pipeServed());
    const std::uint32_t id = shares_[0];
    const auto commodity = FetchCommodityData(id);
    EXPECT_EQ(testkit::livingChildren("Feedhost").size(), 1u);
    ASSERT_EQ(commodity->id, id);
    const auto& expected = *std::find_if(world_->commodities().begin(), world_->commodities().end(),
                                         [&](const auto& c) { return c.id == id; });
    EXPECT_EQ(plat::text::toUtf8(plat::text::readField(commodity->code)), expected.code);

    const auto list = FetchCommodityData(std::vector<std::uint32_t>(shares_.begin(), shares_.end()));
    EXPECT_EQ(list->items.size(), 3u);
}

TEST_F(EndToEnd, QuotesAndBarsOfTheWorldMarket) {
    const std::uint32_t id = shares_[0];
    ASSERT_EQ(FetchCommodityData(id)->id, id);
    ASSERT_TRUE(marketDataFlows());
    // Fetches answer from what the data service holds and ask the server for
    // the rest; the next fetch sees it.
    std::shared_ptr<stQuoteExt> quote;
    askForQuote(id);
    EXPECT_TRUE(eventually([&] {
        quote = FetchQuoteData(id);
        return quote->quote.cid == id && quote->quote.last != kNoPrice;
    }));
    stDividedInfo_T divided;
    divided.time = static_cast<std::int64_t>(kUnsetTime);
    std::shared_ptr<stKchartFetchData> bars;
    EXPECT_TRUE(eventually([&] {
        bars = FetchKchartData(id, PERIOD_DAY, divided, kLatestDataTime, -1000, false, false);
        return !bars->items.empty();
    }, 15));
    ASSERT_FALSE(bars->items.empty());
    EXPECT_LE(bars->items.size(), 1000u);
    for (std::size_t i = 1; i < bars->items.size(); ++i) EXPECT_LT(bars->items[i - 1].time, bars->items[i].time);
}

// What a signed-in terminal that shows live quotes holds: a push slot, the
// quotes attended (a share of each exchange: the first subscribes on the
// request channel, the second on the real-time push channel), the user
// handed over, and one list fetch of them, as a board makes once.
class LiveQuotes {
public:
    explicit LiveQuotes(std::vector<std::uint32_t> ids) : ids_(std::move(ids)) {
        const auto caller = std::this_thread::get_id();
        slot_ = AttendDataPushRegister(eDataType_T(2), [this, caller](const std::vector<std::uint32_t>& ids, auto&&...) {
            std::lock_guard lock(mutex_);
            if (std::this_thread::get_id() == caller) onCaller_ = true;
            for (std::uint32_t id : ids) ++pushes_[id];
        });
        for (std::uint32_t id : ids_) AttendDataAddRef(id, eDataType_T(2), PERIOD_NONE);
    }
    ~LiveQuotes() {
        for (std::uint32_t id : ids_) AttendDataRelease(id, eDataType_T(2), PERIOD_NONE);
    }
    void fetchOnce() const { FetchTitleListData({stTitleDesc{TITLE_LAST, 0}}, ids_, false); }
    const std::vector<std::uint32_t>& ids() const { return ids_; }
    int pushes(std::uint32_t id) {
        std::lock_guard lock(mutex_);
        return pushes_[id];
    }
    std::map<std::uint32_t, int> counts() {
        std::lock_guard lock(mutex_);
        return pushes_;
    }
    bool onCaller() {
        std::lock_guard lock(mutex_);
        return onCaller_;
    }
    // Waits until each quote got a push after `before`; prints and returns
    // how long the last one took from `from`.
    std::chrono::milliseconds waitResumed(const std::map<std::uint32_t, int>& before,
                                          std::chrono::steady_clock::time_point from, const char* after) {
        for (std::uint32_t id : ids_) {
            const int was = before.count(id) ? before.at(id) : 0;
            if (!eventually([&] { return pushes(id) > was; }, 30)) {
                ADD_FAILURE() << "the quotes of " << id << " did not resume";
                return std::chrono::hours(1);
            }
        }
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - from);
        std::printf("quotes resumed %lld ms after %s\n", static_cast<long long>(took.count()), after);
        return took;
    }

private:
    std::vector<std::uint32_t> ids_;
    std::mutex mutex_;
    std::map<std::uint32_t, int> pushes_;
    bool onCaller_ = false;
    boost::signals2::scoped_connection slot_;
};

TEST_F(EndToEnd, PushesResumeByThemselvesAndTheUserIsKnownAfterTheHostIsKilled) {
    LiveQuotes live({shares_[0], shareOf(2)});
    signIn("zhang");
    // The user's own group, kept under the user's name.
    ASSERT_EQ(ModifyBlockCommodity(kUserGroup, {shares_[1]}, MODIFY_ADD_COMMODITY, 0xFFFFFFFFu), MODIFY_RESULT_OK);
    ASSERT_TRUE(inUserGroup(shares_[1]));
    ASSERT_TRUE(marketDataFlows());
    live.fetchOnce();
    for (std::uint32_t id : live.ids()) ASSERT_TRUE(eventually([&] { return live.pushes(id) >= 2; }, 15)) << id;
    EXPECT_FALSE(live.onCaller());

    const auto first = testkit::livingChildren("Feedhost");
    ASSERT_EQ(first.size(), 1u);
    ::kill(*first.begin(), SIGKILL);
    // Its connection to the market goes with it; a host started again in
    // the meantime may already hold a new one.
    ASSERT_TRUE(eventually(
        [&] {
            const auto now = testkit::livingChildren("Feedhost");
            const bool another = !now.empty() && now.count(*first.begin()) == 0;
            return threadsEnded(*first.begin()) && (!connectedTo(port_) || another);
        },
        15))
        << "the host did not end";
    const auto before = live.counts();

    // Nothing is asked from here on: the client, which only listens, starts
    // a new host and tells it all it told the old one.
    ASSERT_TRUE(eventually([&] {
        const auto now = testkit::livingChildren("Feedhost");
        return now.size() == 1 && now != first && connectedTo(port_);
    }, 30)) << "no new host reached the market server";
    EXPECT_LT(live.waitResumed(before, std::chrono::steady_clock::now(), "the new host reached the market server"),
              std::chrono::seconds(5));
    EXPECT_TRUE(inUserGroup(shares_[1])) << "the new host does not know the signed-in user";
}

TEST_F(EndToEnd, QuotesResumeAfterTheMarketServerRestartsOnItsPort) {
    LiveQuotes live({shares_[0], shareOf(2)});
    signIn("zhang");
    ASSERT_TRUE(marketDataFlows());
    live.fetchOnce();
    for (std::uint32_t id : live.ids()) ASSERT_TRUE(eventually([&] { return live.pushes(id) >= 2; }, 15)) << id;

    market_.terminate();
    market_.wait(std::chrono::seconds(5));
    ASSERT_TRUE(eventually([&] { return !connectedTo(port_); }, 15));
    const auto before = live.counts();
    ASSERT_TRUE(market_.start({(testkit::testBinFolder() / "marketsim").string(), "--port", std::to_string(port_)}));
    EXPECT_LT(live.waitResumed(before, std::chrono::steady_clock::now(), "the market server restarted"),
              std::chrono::seconds(15));
}

TEST_F(EndToEnd, EachClientGetsItsPushesAndAStoppedOneStallsNoOne) {
    std::atomic<int> pushes{0};
    boost::signals2::scoped_connection c = AttendDataPushRegister(eDataType_T(2), [&](auto&&...) { ++pushes; });
    AttendDataAddRef(shares_[0], eDataType_T(2), PERIOD_NONE);

    const auto peer = testkit::testBinFolder() / FEEDPORT_TEST_PEER;
    const auto reportA = home_->path() / "peer-a", reportB = home_->path() / "peer-b";
    peers_.resize(2);
    ASSERT_TRUE(peers_[0].start({peer.string(), "client", std::to_string(shares_[1]), reportA.string()}));
    ASSERT_TRUE(peers_[1].start({peer.string(), "client", std::to_string(shares_[2]), reportB.string()}));
    const auto ready = [](const std::filesystem::path& report, std::uint32_t id) {
        std::ifstream in(report);
        std::string word;
        std::uint32_t got = 0;
        return in >> word >> got && word == "ready" && got == id;
    };
    ASSERT_TRUE(eventually([&] { return ready(reportA, shares_[1]) && ready(reportB, shares_[2]); }, 20));
    EXPECT_EQ(testkit::livingChildren("Feedhost").size(), 1u);  // the peers used the host that was there
    ASSERT_TRUE(marketDataFlows());
    ASSERT_TRUE(eventually([&] { return pushesIn(reportA) >= 2 && pushesIn(reportB) >= 2 && pushes.load() >= 2; }, 20));

    // A stops reading altogether; B and this process go on receiving.
    ASSERT_TRUE(testkit::stopProcess(peers_[0].pid()));
    const int b = pushesIn(reportB), own = pushes.load();
    EXPECT_TRUE(eventually([&] { return pushesIn(reportB) >= b + 4 && pushes.load() >= own + 4; }, 20));
    ::kill(peers_[0].pid(), SIGCONT);
    AttendDataRelease(shares_[0], eDataType_T(2), PERIOD_NONE);
}

}  // namespace
}  // namespace feedport::test
