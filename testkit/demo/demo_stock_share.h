#pragma once
// What the demo's stock-sharing page (the IM client's 自选股分享) lists: the
// signed-in user's 自选股 as the terminal keeps it in the installation's
// client database (group row 1 of the user, in the user's order), with the
// names and prices of the market the demo plays.
//
// The user is the one whose sign-in token the request's session cookie
// ("QirvoSession" or "LoginStateCookie") carries; a request without one is
// the user the launcher remembers (the demo installation has one terminal
// user at a time).
//
// Threads: any; it only reads the database and the world.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "testkit/httpd/http_server.h"
#include "testkit/prosody/room_web_routes.h"
#include "testkit/world/world.h"

namespace testkit::demo {

// The ids of the user's 自选股, in the user's order; none when the database
// cannot be read.
std::vector<std::uint32_t> customStockIds(const std::filesystem::path& folder, const std::string& user);

RoomStockList demoStockShare(const std::filesystem::path& folder, const world::World& world,
                             std::uint64_t now, const HttpRequest& request);

}  // namespace testkit::demo
