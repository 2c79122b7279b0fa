#pragma once
// Fixtures of the network IO manager's tests: a fresh install folder seeded
// from the test world (TALVOR_HOME), the test's own data service started
// over a channel with a settable clock, and a recorder of the managers'
// data-arrival signals.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "feedgate/netio/network_io_mgr.h"
#include "testkit/world/world.h"

namespace netiotest {

const testkit::world::World& world();

// Polls until the condition holds or a generous limit passes.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(20));

// One raise of a data-arrival signal.
struct Arrival {
    std::string signal;  // "<manager>.<pull|push>", e.g. "deal.push", "sort.pull"
    std::vector<std::uint32_t> ids;
    int kind = 0;
    int period = 0;
    int rows = 0;
    std::uint64_t first = 0, last = 0;
    int count = 0;
    unsigned number = 0;
};

// One event notice of the static data manager.
struct Notice {
    int kind = 0;
    int value = 0;
    std::wstring wide;
    std::string narrow;
};

// A seeded install folder; the data service's registries point into it.
class HomeTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Seeds with this base URL for the string table's service addresses.
    virtual std::string serviceBaseUrl() const { return "http://127.0.0.1:9"; }

    std::string root_;
};

// A network IO manager whose channel has no transport, fed by hand.
class ManagerTest : public HomeTest {
protected:
    void SetUp() override;
    void TearDown() override;
    virtual feedgate::channels::ChannelServices channelServices();

    std::vector<Arrival> arrivals();
    std::vector<Notice> notices();
    void clearRecords();

    // (Re)starts the test's data service over channelServices().
    void startService();

    std::atomic<std::int64_t> now_{0};
    NetworkIOMgr* mgr_ = nullptr;  // the started data service's

private:
    std::mutex mutex_;
    std::vector<Arrival> arrivals_;
    std::vector<Notice> notices_;
    std::vector<boost::signals2::scoped_connection> connections_;
};

}  // namespace netiotest
