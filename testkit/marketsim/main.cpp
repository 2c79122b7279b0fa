// marketsim: the market-data server of the frame protocol for the demo.
//   marketsim [--port N] [--speed X] [--start YYYYMMDDhhmmss] [--user U]
//             [--password P] [--full]
// Listens on 127.0.0.1 and runs until SIGINT or SIGTERM.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "market_sim.h"
#include "platform/system/system.h"
#include "testkit/world/world.h"

namespace {
// Stored by the signal handler and polled by main's loop. A volatile sig_atomic_t is a type a
// handler may write, so the real shutdown work stays in main.
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }
}  // namespace

int main(int argc, char** argv) {
    plat::sys::setChinaTimeZone();
    int port = 0;
    bool full = false;
    testkit::marketsim::SimConfig config;
    config.speed = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // The text after the last argument is empty, which atoi reads as 0. Options that take a
        // value step over it with ++i. A start of 20240105093000 is multiplied by 1000 to add the
        // milliseconds: 20240105093000000.
        const char* value = i + 1 < argc ? argv[i + 1] : "";
        if (arg == "--port") port = std::atoi(value), ++i;
        else if (arg == "--speed") config.speed = std::atof(value), ++i;
        else if (arg == "--start") config.start_time = std::strtoull(value, nullptr, 10) * 1000, ++i;
        else if (arg == "--user") config.user = value, ++i;
        else if (arg == "--password") config.password = value, ++i;
        else if (arg == "--full") full = true;
        else {
            std::fprintf(stderr, "marketsim: unknown argument %s\n", arg.c_str());
            return 2;
        }
    }
    // Declared before the simulator, so it is destroyed after it: the simulator's answers keep a
    // pointer to this world.
    testkit::world::World world(full ? testkit::world::WorldConfig::full() : testkit::world::WorldConfig::small());
    testkit::marketsim::MarketSim sim(world, config);
    if (!sim.start(static_cast<std::uint16_t>(port))) {
        std::fprintf(stderr, "marketsim: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    // Prints the port really bound, since the default 0 lets the system choose one.
    std::printf("marketsim listening on 127.0.0.1:%u\n", sim.port());
    std::fflush(stdout);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    sim.stop();
    return 0;
}
