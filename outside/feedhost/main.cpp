// Feedhost: the data-service host. It loads Feedgate and serves the data
// pipe of Feedport ("\\.\PIPE\TalvorFeedhost-", a Pipelink socket in the
// per-user runtime folder) to every process of this user that links
// Feedport. Feedport starts it without arguments from its own folder when
// the pipe is missing.
//
// Where it finds its data. Everything comes from the install root: the
// folder of this program, or TALVOR_HOME when that is set.
//   - $TALVOR_HOME/Data/talvor_config.dat, talvor_static.dat,
//     talvor_client.dat: the local databases (testkit's talvor-seed writes
//     them: `talvor-seed $TALVOR_HOME --small --url http://127.0.0.1:<httpd>`);
//     the history databases are written to $TALVOR_HOME/Data as well.
//   - $TALVOR_HOME/wirelink.ini (or the file named by WIRELINK_CONFIG): the
//     market-data servers, e.g. "servers=127.0.0.1:<port of marketsim>" with
//     user, password and auth_type (see outside/wirelink/wirelink.ini.example).
//   - $TALVOR_HOME/Log/: the ".di.log" and ".di.err" lines of the host and
//     the data service.
// The pipe lives in $XDG_RUNTIME_DIR (else <tmp>/talvor-<uid>); a test that
// must not meet another Feedhost of the same user gives its processes a
// private XDG_RUNTIME_DIR (mode 0700).
//
// So an end-to-end test seeds a folder, starts `marketsim --port 0`, writes
// wirelink.ini with the port it prints, and starts Feedhost (or lets
// Feedport start it) with TALVOR_HOME and XDG_RUNTIME_DIR set for it.
//
// Life: the pipe is served first; then the heavy start-up builds Feedgate's
// managers and reaches the servers (the first use of the data API). A second
// Feedhost finds the pipe served and exits at once with 0. SIGTERM, SIGINT
// or SIGHUP stop serving (every client's registrations and subscriptions end),
// save the buffered K-line history, end every worker thread of the data
// service and exit with 0; the last line of the log tells the threads left.
// Started by the launcher with feedport::kHeldHostOption, it reads its input
// until the launcher hands the run over (feedport::kHandedOverLine): an
// input that ends first (the launcher was killed, or ended without handing
// over) ends it as a signal would, and what the launcher left in the
// runtime folder goes with it.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <poll.h>
#include <signal.h>
#include <string>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

#include "feedgate/api/fault_report.h"
#include "feedport/host_launcher.h"
#include "feedgate_service.h"
#include "open_file_limit.h"
#include "pipe_host.h"
#include "pipelink.h"
#include "pipelink_server.h"
#include "qvutility.h"
#include "system/system.h"
#include "text/text.h"

namespace {

// Another host may be between taking the pipe's lock and listening.
bool servedByAnother() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    do {
        if (pipelink_find(feedhost::kPipeName)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

// Seconds since the stop signal, written beside each step of the way out.
class StepClock {
public:
    void log(const char* step) const {
        const std::chrono::duration<double> all = std::chrono::steady_clock::now() - start_;
        char line[128];
        std::snprintf(line, sizeof line, "Feedhost::main, %s (%.2f s after the signal)", step, all.count());
        g_write_log(true, ".di.log", line);
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// The threads of this process now, from /proc.
int threadCount() {
    std::error_code ec;
    int count = 0;
    for (std::filesystem::directory_iterator it("/proc/self/task", ec), end; !ec && it != end; it.increment(ec))
        ++count;
    return count;
}

// Reads what came on the held host's input. True while the launcher still
// holds the host; false once the hand-over line came (`handedOver` set) or
// the input ended without it.
bool launcherHolds(int input, std::string& read, bool& handedOver) {
    char buffer[64];
    const ssize_t n = ::read(input, buffer, sizeof buffer);
    if (n < 0) return errno == EINTR || errno == EAGAIN;
    if (n == 0) return false;
    read.append(buffer, static_cast<std::size_t>(n));
    handedOver = read.find(feedport::kHandedOverLine) != std::string::npos;
    return !handedOver;
}

}  // namespace

int main(int argc, char** argv) {
    plat::sys::setChinaTimeZone();
    feedhost::raiseOpenFileLimit();
    // What the data path drops on purpose goes to the error log.
    fgapi::setFaultSink([](const std::string& line) { g_write_log(true, ".di.err", line); });

    // The signals that end the host come through the stop pipe, read below;
    // taken before any thread starts or any file is registered.
    const int stopPipe = plat::sys::stopSignalPipe();
    signal(SIGPIPE, SIG_IGN);

    feedhost::FeedgateService service;
    feedhost::PipeHost host(service);
    if (!host.start(feedhost::kPipeName)) {
        if (servedByAnother()) return 0;
        const std::wstring fault = plat::sys::runtimeFolderFault();
        g_write_log(true, ".di.err",
                    "Feedhost::main, the data pipe cannot be served" +
                        (fault.empty() ? std::string() : ": " + plat::text::toGbk(fault)));
        return 1;
    }
    g_write_log(true, ".di.log", "Feedhost::main, serving the data pipe");
    // Gone however the host ends: a deliberate second Ctrl-C during the
    // close ends it at once.
    const std::vector<std::filesystem::path> pipeFiles = pipelink::serverFiles(feedhost::kPipeName);
    for (const auto& file : pipeFiles) plat::sys::removeOnTermination(file);
    // Clients are served meanwhile; their calls wait for the start-up only
    // where they need the data service.
    std::thread startUp;
    try {
        startUp = std::thread([&service] { service.StartUp(); });
    } catch (const std::system_error& e) {
        // No thread to spare: start up here, before waiting for the signal.
        g_write_log(true, ".di.err", std::string("Feedhost::main, starting up without a thread of its own: ") + e.what());
        service.StartUp();
    }

    int received = 0;
    const bool held = argc == 2 && std::string(argv[1]) == feedport::kHeldHostOption;
    const pid_t launcher = ::getppid();
    bool launcherGone = false;
    std::string heldInput;
    // A negative descriptor is not polled: the input once the hand-over came.
    pollfd polled[2] = {{stopPipe, POLLIN, 0}, {held ? STDIN_FILENO : -1, POLLIN, 0}};
    while (received == 0 && !launcherGone) {
        if (stopPipe < 0 && !held) {
            ::pause();  // no pipe: the signals end the host as by default
            continue;
        }
        if (::poll(polled, 2, -1) <= 0) continue;
        if (polled[0].revents & POLLIN) received = plat::sys::readStopSignal();
        if (polled[1].fd >= 0 && polled[1].revents != 0) {
            bool handedOver = false;
            if (!launcherHolds(STDIN_FILENO, heldInput, handedOver)) {
                polled[1].fd = -1;
                launcherGone = !handedOver;
                if (handedOver) g_write_log(true, ".di.log", "Feedhost::main, handed over by the launcher");
            }
        }
    }
    if (launcherGone) {
        g_write_log(true, ".di.log", "Feedhost::main, stopping: the launcher that started it ended before its hand-over");
        // Its instance file, lock and socket, which a killed launcher could
        // not remove, once its files are closed: the host is given another
        // parent only after that.
        for (int look = 0; look < 200 && ::getppid() == launcher; ++look)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        plat::sys::removeStaleRuntimeFiles(plat::sys::runtimeFolder());
    } else {
        g_write_log(true, ".di.log", "Feedhost::main, stopping on signal " + std::to_string(received));
    }

    // Each step of the way out is timed in the log: whoever sent the signal
    // waits for all of them.
    const StepClock clock;
    host.stop();
    // Removed by the stop; a later host of this user may serve the same
    // names before this one has exited.
    for (const auto& file : pipeFiles) plat::sys::forgetOnTermination(file);
    clock.log("clients gone");
    if (startUp.joinable()) startUp.join();
    clock.log("start-up joined");
    service.SaveHistory();
    clock.log("history saved");
    // No worker may outlive main: the statics they read go after it.
    service.StopWorkers();
    clock.log(("workers joined, exiting with " + std::to_string(threadCount()) + " thread(s)").c_str());
    return 0;
}
