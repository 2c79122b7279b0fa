#pragma once
// The cloud-indicator web service's automatic-share lists, as the terminal's
// automatic sharing downloads them once a day after 17:00 (from the host of
// "autoshare_host" in [Graph] of sys/talvor.ini, which the demo's settings
// point here):
//   GET /autosharedl/zbyautoshareclasstip.txt    indicator tips
//   GET /autosharedl/zbyautoshareclasstrade.txt  trade signals
// Each list has one line "state,formula id,goods id,rise,start,end" (start
// and end in seconds since 1970): the demo user's cloud indicator MACD
// (its id in the user's indicator list, demo_cloud.h) over the demo user's
// first custom-group goods, a signal that starts 25 trading days before the
// world's last day and ends 5 days later.

#include <string>

#include "testkit/httpd/http_server.h"
#include "testkit/world/world.h"

namespace testkit::demo {

inline constexpr const char* kAutoShareTipPath = "/autosharedl/zbyautoshareclasstip.txt";
inline constexpr const char* kAutoShareTradePath = "/autosharedl/zbyautoshareclasstrade.txt";

// False with a reason when the world has no goods with bars for them.
bool addDemoAutoShareRoutes(HttpServer& server, const world::World& world, std::string& error);

}  // namespace testkit::demo
