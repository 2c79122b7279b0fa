// pipeattack_host: the host's serving code (pipe server, sessions, outboxes,
// command handlers) over a stand-in data service that fires a pushed quote
// list every few milliseconds, so attacks on the pipe meet exactly what a
// client meets, without the market-data side.
//
//   pipeattack_host [--max-clients N]
//
// Serves the data pipe in $XDG_RUNTIME_DIR until SIGTERM or SIGINT; exits
// at once with 0 when another host serves it. Started under the name
// "Feedhost" (a link), it stands in for the host program a client starts.

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <signal.h>
#include <string>
#include <thread>

#include "fake_service.h"
#include "open_file_limit.h"
#include "pipe_host.h"
#include "pipelink.h"

int main(int argc, char** argv) {
    feedhost::HostOptions options;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--max-clients") == 0) options.maxClients = std::strtoul(argv[i + 1], nullptr, 10);

    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);
    feedhost::raiseOpenFileLimit();

    feedhost::test::FakeService service;
    feedhost::PipeHost host(service, options);
    if (!host.start(feedhost::kPipeName)) return pipelink_find(feedhost::kPipeName) ? 0 : 1;

    std::atomic<bool> running{true};
    std::thread ticker([&] {
        std::uint32_t tick = 0;
        while (running.load()) {
            service.fireData(true, DATATYPE_QUOTE, {++tick});
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    int received = 0;
    while (sigwait(&stopSignals, &received) != 0) {
    }
    running = false;
    ticker.join();
    host.stop();
    return 0;
}
