#pragma once
// The demo world: a demo installation folder seeded from the synthetic market,
// and every local peer the installation's programs talk to, run inside this
// process (Prosody as a child of it) on 127.0.0.1 only.
//
//   DemoWorld world("/path/to/demo-home");
//   world.seed(/*fresh=*/false);  // keeps a folder seeded before
//   world.start();                // picks free ports, writes them into the settings
//   ...                           // TalvorLogin / Talvor / the tour run against it
//   world.stop();                 // every peer down, no child left
//
// The static part of the seed (the programs and resources of the build, the
// databases, the demo user's custom groups, the launcher's account list, the
// desktop entry) is written once by seed(); the addresses of the peers change
// with each start() and are written into the folder's settings then (also
// the spot exchange's and the IM server's, whose accounts are the peers' own). Files holding passwords or tokens are
// written with mode 0600 and only inside the demo folder: they are test values.
//
// Light on purpose: the peers' own headers stay in demo_world.cpp.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "testkit/world/world.h"

namespace testkit {
class HttpServer;
class ZbyShareRoutes;
namespace world {
class World;
}
namespace marketsim {
class MarketSim;
}
namespace spotx {
class SpotExchange;
}
}  // namespace testkit

namespace testkit::demo {

// A person who signs in to the demo installation. The launcher's account
// (passport) and the IM account share the name and password.
struct DemoUser {
    const char* name;         // sign-in name
    const char* password;     // test value
    const char* displayName;  // shown by the programs
    const char* token;        // the seeded sign-in token (token.dat of the first user), the login
                              // cookie the host hands out, and so the IM server's password
    bool expert = false;      // an expert ("高手") on the IM server, with a live room of his own
};

// The first user is the one the launcher remembers; the second is the first
// user's IM contact (chat partner of the tour). The first is an expert: the
// IM client's chat-room button opens his own live room.
inline constexpr DemoUser kDemoUsers[] = {
    {"demo", "demo8888", "演示用户", "TLVDEMO0001", true},
    {"demo2", "demo8888", "演示伙伴", "TLVDEMO0002"},
};
inline constexpr const DemoUser& kDemoUser = kDemoUsers[0];
inline constexpr const DemoUser& kDemoPartner = kDemoUsers[1];

// The expert who owns the demo circle; both demo users are its members.
// An IM account only (the launcher does not know it).
inline constexpr DemoUser kDemoExpert = {"expert", "demo8888", "演示专家", "", true};
// The demo circle (names are lower case; its chat is the circle's room).
inline constexpr const char* kDemoCircleName = "演示圈";
inline constexpr const char* kDemoCircleDescription = "演示用的圈子";

// The market-data server's own account (wirelink.ini).
inline constexpr const char* kMarketUser = "demo";
inline constexpr const char* kMarketPassword = "demo";

// The spot exchange's trading account (trade/spot.ini).
inline constexpr const char* kSpotUser = "801";
inline constexpr const char* kSpotPassword = "8888";

// The custom group the seed adds for the demo user.
inline constexpr const char* kDemoGroupName = "演示自选";

// The IM server's domain (user ids are "<name>@<domain>").
inline constexpr const char* kXmppDomain = "localhost";

struct DemoPorts {
    std::uint16_t market = 0;  // marketsim, frame protocol, live pushes
    std::uint16_t http = 0;    // HTTP host: login, fund flow, finance, panels, news, chart, share,
                               // browser, IM web, live rooms, history archive, indicator services
    std::uint16_t driver = 0;  // the market-data driver's server (service list on the HTTP host)
    std::uint16_t spot = 0;    // spot exchange double (HTTP)
    std::uint16_t xmpp = 0;    // Prosody's client port
    std::uint16_t https = 0;   // the demo broker's installer (demo_broker.h)
};

struct DemoOptions {
    // The small world seeds and starts in seconds (tests); the full one is the demo.
    bool smallWorld = false;
    // Simulated seconds per real second of the market server's clock; 0
    // holds it (a tour's checks then cannot move under it). At 20 a new
    // minute of quotes arrives every 3 s, and the trading day (its midday
    // break skipped) lasts some 12 minutes.
    double speed = 20;
    // The market server's instant at start (decimal YYYYMMDDhhmmss); 0:
    // 09:35 of the world's last trading day.
    std::uint64_t start = 0;
    // Prosody is started when true.
    bool withXmpp = true;
    // The seeded installation has automatic sharing switched on (the
    // terminal reads the switch at its start and, once a day after 17:00
    // local time, shows and shares the signals of the service's tips list).
    bool autoShare = true;
    // The build's program folder whose programs and resources the
    // installation uses; empty: the folder of the running program.
    std::filesystem::path programs;
};

class DemoWorld {
public:
    explicit DemoWorld(std::filesystem::path folder, DemoOptions options = {});
    ~DemoWorld();  // stops
    DemoWorld(const DemoWorld&) = delete;
    DemoWorld& operator=(const DemoWorld&) = delete;

    // Seeds the installation folder. A folder seeded before is kept as it is
    // (the user's changes survive) unless `fresh`, which empties it first.
    // Refuses (false) a folder owned by another user. False on failure, with
    // the reason in lastError().
    bool seed(bool fresh = false);
    // Starts every peer on free loopback ports and writes their addresses
    // into the folder's settings; false (everything started stopped again)
    // on failure.
    bool start();
    // Stops every peer and waits for Prosody's process to end.
    void stop();
    bool running() const;
    // Moves a running clock past the A-share midday break (11:30 to 13:00),
    // where no price would move; true when it did. Called every half
    // second by the program that runs the world for the demo.
    bool skipMiddayBreak();

    const std::filesystem::path& folder() const { return folder_; }
    DemoPorts ports() const;
    std::string httpBase() const;  // "http://127.0.0.1:<http port>"
    std::string lastError() const;
    // Lines saying where everything is (folder, each peer, the demo users).
    std::string describe() const;

    // Rolls the running market to its next trading day (world/day_roll.h):
    // the data-version route answers one version more and serves the new
    // listing's static data as the archive, and the market server answers
    // from the longer world, its clock at 09:15 of the new day. The server
    // restarts for the new day as real ones do before each open: every
    // market stays before its open (status 0) until openDay(), however fast
    // the clock runs, and every connection is closed, so that its clients
    // sign in again and hear the new day's status at once. The listing; none
    // when the world is not running.
    std::optional<world::Commodity> rollDay();
    // Opens the day rolled to: the market server's clock at 09:31 of it, each
    // market's status following the clock again. False when no day was
    // rolled or the world is not running.
    bool openDay();

    // The peers, for the tour's checks; valid while running. The world is
    // the latest: the longer one after a day roll.
    const world::World& world() const;
    marketsim::MarketSim* marketSim() const;
    spotx::SpotExchange* spotExchange() const;
    HttpServer* httpServer() const;
    const ZbyShareRoutes* zbyShare() const;  // the indicator shares posted to the host
    bool xmppRunning() const;

private:
    struct Peers;
    std::filesystem::path folder_;
    DemoOptions options_;
    std::unique_ptr<world::World> world_;
    // The worlds of the day rolls, latest last; the earlier ones stay, as
    // the peers started on them keep reading them.
    std::vector<std::unique_ptr<world::World>> rolled_;
    // The world the market server plays, for the web pages that show its
    // figures as it plays them; read on the web host's thread.
    std::atomic<const world::World*> played_{nullptr};
    int dataVersion_ = 1;
    std::unique_ptr<Peers> peers_;
    std::string error_;
};

}  // namespace testkit::demo
