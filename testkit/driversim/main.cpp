// driversim: runs simulated driver servers (and the service-list route on a
// local HTTP host) for the demo, until it receives SIGINT, SIGTERM or SIGHUP.
//   driversim [--servers N] [--http-port P]
// Prints one line per server ("server <id> <port>") and "http <port>".
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "driver_sim.h"
#include "http_server.h"
#include "service_list.h"

int main(int argc, char** argv) {
    int servers = 2;
    int httpPort = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--servers") servers = std::max(1, std::atoi(argv[i + 1]));
        if (flag == "--http-port") httpPort = std::atoi(argv[i + 1]);
    }
    // Blocked before any server thread starts, so every thread inherits the
    // mask and the signal is taken only by the sigwait below.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stopSignals, sig);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    using namespace testkit::driversim;
    std::vector<std::unique_ptr<DriverSim>> sims;
    std::vector<SimServerEntry> entries;
    for (int i = 0; i < servers; ++i) {
        auto sim = std::make_unique<DriverSim>();
        if (!sim->start()) return 1;
        entries.push_back({i + 1, "sim" + std::to_string(i + 1), "127.0.0.1", sim->port(), 1});
        std::printf("server %d %u\n", i + 1, sim->port());
        sims.push_back(std::move(sim));
    }
    testkit::HttpServer http;
    const std::string xml = serviceListXml(entries, sims.front()->market());
    addServiceListRoutes(http, [xml] { return xml; });
    if (!http.start(static_cast<std::uint16_t>(httpPort))) return 1;
    std::printf("http %u\n", http.port());
    std::fflush(stdout);
    int received = 0;
    sigwait(&stopSignals, &received);
    return 0;
}
