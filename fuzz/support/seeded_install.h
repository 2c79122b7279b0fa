#pragma once
// An install seeded from the test world in the process's temporary home,
// for targets that decode into the data service's store and managers.

#include "testkit/world/world.h"

class DataService;

namespace fuzz {

const testkit::world::World& world();

// Once per process: writes the install into processHome()/home, points the
// path manager at it, opens the configuration database and loads the
// static data and commodities, as the data service does at its start.
void seedInstall();

// The process's one data service (built by seedInstall, never destroyed:
// inputs run until the process ends). Not started.
DataService& dataService();

// The first A share of market 1 in the world.
std::uint32_t worldStock();

}  // namespace fuzz
