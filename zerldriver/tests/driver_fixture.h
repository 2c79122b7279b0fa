#pragma once
// A running driver against simulated servers: N DriverSim servers on
// 127.0.0.1, a service list naming them, QvZerldriver_Init in a temporary
// install root, and QvZerldriver_Fini at the end.

#include <memory>
#include <vector>

#include "driver_sim.h"
#include "service_list.h"
#include "test_home.h"
#include "testkit/support/wait_for.h"
#include "zerl_server.h"
#include "zerl_server_manager.h"
#include "zerldriver2.h"

namespace zerltest {

class DriverFixture {
public:
    explicit DriverFixture(int servers = 1, testkit::driversim::DriverSimOptions options = {}) {
        for (int i = 0; i < servers; ++i) {
            sims.push_back(std::make_unique<testkit::driversim::DriverSim>(options));
            sims.back()->start();
            entries.push_back({i + 1, "sim" + std::to_string(i + 1), "127.0.0.1", sims.back()->port(), 1});
        }
        home.writeSettings();
        home.write("service.xml", testkit::driversim::serviceListXml(entries, sims.front()->market()));
        zerl::ZerlServer::SetReconnectDelay(20);
        zerl::ZerlServerManager::Instance().SetTestWaitLimit(3000);
    }
    ~DriverFixture() {
        QvZerldriver_Fini();
        for (auto& s : sims) s->stop();
    }
    void init() { QvZerldriver_Init(); }
    // True once `service` has a best server to send to.
    static bool usable(const std::string& service) {
        return testkit::waitFor(
            [&] { return zerl::ZerlServerManager::Instance().BestServerOf(service) != nullptr; });
    }

    TestHome home;
    std::vector<std::unique_ptr<testkit::driversim::DriverSim>> sims;
    std::vector<testkit::driversim::SimServerEntry> entries;
};

}  // namespace zerltest
