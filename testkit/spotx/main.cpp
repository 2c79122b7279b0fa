// spotx_server: the spot exchange double for the demo.
//   spotx_server [--port N] [--home DIR]
// With --home it writes DIR/trade/spot.ini pointing at itself. Listens on
// 127.0.0.1 and runs until SIGINT or SIGTERM.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "demo_settings.h"
#include "http_server.h"
#include "platform/system/system.h"
#include "spot_exchange.h"

namespace {
// Runs the exchange double as a process of its own: it reads the arguments, installs the routes,
// starts the server, writes the settings and then idles. The settings come after the start because
// they record server.port(), the port really in use. The signal handler only sets g_stop, of a
// type a handler may write; the main loop polls it every 100 ms and does the stopping itself.
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }
}  // namespace

int main(int argc, char** argv) {
    plat::sys::setChinaTimeZone();
    int port = 0;
    std::string home;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : "";
        if (arg == "--port") port = std::atoi(value), ++i;
        else if (arg == "--home") home = value, ++i;
        else {
            std::fprintf(stderr, "spotx_server: unknown argument %s\n", arg.c_str());
            return 2;
        }
    }
    testkit::HttpServer server;
    testkit::spotx::SpotExchange exchange;
    exchange.install(server);
    if (!server.start(static_cast<std::uint16_t>(port))) {
        std::fprintf(stderr, "spotx_server: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    if (!home.empty() && !testkit::spotx::writeDemoSettings(home, server.port())) {
        std::fprintf(stderr, "spotx_server: cannot write %s/trade/spot.ini\n", home.c_str());
        return 1;
    }
    std::printf("spotx_server listening on 127.0.0.1:%u (users %s and %s, password %s)\n", server.port(),
                testkit::spotx::kUser, testkit::spotx::kUserMustChange, testkit::spotx::kPassword);
    // stdout is fully buffered when it is redirected, so without the flush a script waiting for
    // this line might not see it.
    std::fflush(stdout);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The routes hold a pointer into exchange, which is destroyed before server, so serving has to
    // end first.
    server.stop();
    return 0;
}
