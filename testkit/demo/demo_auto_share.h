#pragma once
// The cloud-indicator web service's automatic-share lists, as the terminal's
// automatic sharing downloads them once a day after 17:00 (from the host of
// "autoshare_host" in [Graph] of sys/talvor.ini, which the demo's settings
// point here):
//   GET /autosharedl/zbyautoshareclasstip.txt    indicator tips
//   GET /autosharedl/zbyautoshareclasstrade.txt  trade signals
// Each list has one line "state,formula id,goods id,rise,start,end" (start
// and end in seconds since 1970): the demo user's cloud signal "MACD金叉", a
// formula drawn on the price graph (its id in the user's indicator list,
// demo_cloud.h), over the demo user's first custom-group goods, a signal
// that starts 25 trading days before the world's last day and ends 5 days
// later.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "testkit/httpd/http_server.h"
#include "testkit/world/world.h"

namespace testkit::demo {

inline constexpr const char* kAutoShareTipPath = "/autosharedl/zbyautoshareclasstip.txt";
inline constexpr const char* kAutoShareTradePath = "/autosharedl/zbyautoshareclasstrade.txt";

// Switches automatic sharing on in the installation's sys/talvor.ini
// ("is_auto_share" 1, "autoshare_type" 1: the tips list), as a user who
// wants it sets the installation once; false when it cannot be written.
bool switchAutoShareOn(const std::filesystem::path& folder);

// The signal the lists name: its goods and its first and last trading day
// (decimal YYYYMMDD); nothing when the world has no goods with 26 days.
struct DemoAutoShareSignal {
    std::uint32_t goods = 0;
    int fromDay = 0;
    int toDay = 0;
};
std::optional<DemoAutoShareSignal> demoAutoShareSignal(const world::World& world);

// False with a reason when the world has no goods with bars for them.
bool addDemoAutoShareRoutes(HttpServer& server, const world::World& world, std::string& error);

}  // namespace testkit::demo
