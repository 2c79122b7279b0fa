#pragma once
// Fixtures of the data API tests.
//
// One market-data test server serves the whole test program: the exports
// start the data service once per process, and the service signs in to
// the server configured before that first call. Each test gets its own
// seeded install folder (the databases of the small synthetic world); the
// registry and the static data are reset around it.

#include <chrono>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "market_sim.h"
#include "testkit/world/world.h"

namespace dataapitest {

const testkit::world::World& world();
// The server of the process, started by the test environment.
testkit::marketsim::MarketSim& sim();

// Polls until the condition holds or a generous limit passes; never used to
// measure time.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(15));

class ApiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string path(const std::string& relative) const { return root_ + relative; }
    static std::string readFile(const std::string& path);
    // Every log file of the install folder, concatenated.
    std::string allLogs() const;
    // Runs statements on one database file of the install folder.
    void execOn(const std::string& relative, const std::string& sql);

    std::string root_;
};

}  // namespace dataapitest
