#pragma once
// The test market's next trading day: the world one trading day longer, with
// one more Shanghai A share, listed on that day. Every day before it stays as
// it was (a day's walk depends only on the seed and the days before it), so
// a server can move on to the longer world while its clients keep what they
// fetched.

#include <memory>

#include "testkit/world/world.h"

namespace testkit::world {

struct DayRoll {
    int date = 0;                  // the new trading day, YYYYMMDD
    std::unique_ptr<World> world;  // the world up to and including it
    Commodity listing;             // the share listed on it (listDate = date)
};

// The roll past `world`'s last trading day.
DayRoll rollDay(const World& world);

}  // namespace testkit::world
