#pragma once
// Scenarios that start the request thread, which lives as long as its
// process: each runs alone in a child process of the test binary. They are
// the tests of every suite whose name ends in "Live"; the parent finds them
// in the test registry, so none is left out by a rename.

#include <string>
#include <vector>

namespace spot::test {

inline constexpr const char* kScenarioMarker = "SPOT_LIVE_SCENARIO";

bool inScenarioChild();
// For the top of a live fixture's SetUp: true in the scenario's child, false
// in the parent (the test skips). A fixture whose suite name does not end in
// "Live" fails here, since the parent would never run it.
bool runsHere();
// Every registered test of a "Live" suite, as "Suite.Name".
std::vector<std::string> liveScenarios();

}  // namespace spot::test
