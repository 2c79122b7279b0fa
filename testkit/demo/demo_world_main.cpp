// talvor-demo-world: seeds a demo installation folder, starts every local
// peer its programs talk to, says where everything is, and runs until
// SIGINT, SIGTERM or SIGHUP.
//   talvor-demo-world <folder> [--fresh] [--small] [--no-im] [--programs <build bin>]
//                     [--ready <file>] [-- <program> [args...]]
// After "--" it starts the program as a desktop entry would (working folder
// the installation, no TALVOR_HOME) and ends, stopping everything, once that
// program and every program it started (the data service's host apart, which
// would wait on) have ended. Every program started
// from here, at any depth, is ended when the world stops: nothing is left.
// The program starts, and the --ready file is written, once every peer
// serves and the market has its quotes at hand; the file goes at the end.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <signal.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/system/system.h"
#include "testkit/demo/demo_install.h"
#include "testkit/demo/demo_world.h"
#include "testkit/marketsim/market_sim.h"

namespace fs = std::filesystem;

namespace {

// A file of /proc, read without exceptions: a process may end between the
// opening and the reading of its files (the read then fails with ESRCH,
// which a stream turns into an exception), and that must not end this one.
std::string readFile(const fs::path& file) {
    std::string text;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

// The data service's host: it serves whichever program asks and stays when
// they have gone, so it keeps nothing running by itself.
bool isDataServiceHost(const fs::path& process) {
    std::error_code ec;
    return fs::read_symlink(process / "exe", ec).filename() == "Feedhost" && !ec;
}

// This process's children, from /proc, apart from the IM server that the
// world itself runs and ends (and the data service's host unless asked).
std::set<int> programChildren(bool withDataService = true) {
    std::set<int> children;
    const int self = static_cast<int>(::getpid());
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string stat = readFile(entry.path() / "stat");
        // "pid (comm) state ppid ...": comm may hold spaces and parentheses.
        const auto close = stat.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        int parent = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) != 2 || parent != self) continue;
        if (readFile(entry.path() / "cmdline").find("prosody.cfg.lua") != std::string::npos) continue;
        if (!withDataService && isDataServiceHost(entry.path())) continue;
        children.insert(std::stoi(name));
    }
    return children;
}

void reap(const std::set<int>& children) {
    for (int pid : children) ::waitpid(pid, nullptr, WNOHANG);
}

// Asks each program once to end and waits for its close: a second stop
// signal would not cut a close short, and killing one cuts the user's saves.
// The programs go first, the data service's host after them (it saves its
// K-line history, and a client closing meanwhile would start another); a
// program left after its grace is killed. Orphans of the programs arrive
// here as they are reparented and are asked in turn. True when none is left.
bool endPrograms() {
    using namespace std::chrono;
    std::set<int> asked;
    const auto askAndWait = [&](bool withDataService, int signal, seconds grace) {
        const auto until = steady_clock::now() + grace;
        for (;;) {
            reap(programChildren());
            const std::set<int> left = programChildren(withDataService);
            if (left.empty()) return true;
            if (steady_clock::now() >= until) return false;
            for (int pid : left)
                if (asked.insert(pid).second || signal == SIGKILL) ::kill(pid, signal);
            std::this_thread::sleep_for(milliseconds(50));
        }
    };
    askAndWait(false, SIGTERM, seconds(15));
    askAndWait(true, SIGTERM, seconds(15));
    asked.clear();
    return askAndWait(true, SIGKILL, seconds(10));
}

int usage() {
    std::fprintf(stderr,
                 "usage: talvor-demo-world <folder> [--fresh] [--small] [--no-im] [--programs <folder>] "
                 "[--ready <file>] [-- <program> [args...]]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    plat::sys::setChinaTimeZone();
    if (argc < 2 || argv[1][0] == '-') return usage();
    const fs::path folder = fs::absolute(argv[1]);
    bool fresh = false;
    fs::path ready;
    testkit::demo::DemoOptions options;
    std::vector<std::string> launch;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--fresh") fresh = true;
        else if (arg == "--small") options.smallWorld = true;
        else if (arg == "--no-im") options.withXmpp = false;
        else if (arg == "--programs" && i + 1 < argc) options.programs = fs::absolute(argv[++i]);
        else if (arg == "--ready" && i + 1 < argc) ready = fs::absolute(argv[++i]);
        else if (arg == "--") {
            launch.assign(argv + i + 1, argv + argc);
            break;
        } else return usage();
    }

    // Blocked before any peer's thread starts, so every thread inherits the
    // mask and only the wait below takes them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&stopSignals, sig);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Programs started from here and the programs they start stay ours to
    // end, however they detach from their parents.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);

    if (!testkit::demo::ownedByThisUser(folder)) {
        std::fprintf(stderr, "talvor-demo-world: %s belongs to another user; run as its owner\n", folder.c_str());
        return 1;
    }
    testkit::demo::DemoWorld world(folder, options);
    if (fresh || !fs::exists(folder / testkit::demo::kSeededMarker))
        std::printf("== seeding the demo installation %s%s\n", folder.c_str(), fresh ? " (fresh)" : "");
    else
        std::printf("== using the demo installation %s\n", folder.c_str());
    std::fflush(stdout);
    if (!world.seed(fresh) || !world.start()) {
        std::fprintf(stderr, "talvor-demo-world: %s\n", world.lastError().c_str());
        return 1;
    }
    std::printf("The demo world is running:\n%s", world.describe().c_str());
    std::fflush(stdout);
    // The market has its quotes at hand before anyone is told it serves,
    // as one that has been open for a while: the user's first start then
    // shares the processors with no market still working out its day. A
    // stop asked meanwhile ends the wait (the loop below takes it).
    const auto stopAsked = [&stopSignals] {
        sigset_t pending;
        sigpending(&pending);
        for (int sig : {SIGINT, SIGTERM, SIGHUP})
            if (sigismember(&stopSignals, sig) && sigismember(&pending, sig)) return true;
        return false;
    };
    while (!world.marketSim()->awaitQuotesAtHand(std::chrono::milliseconds(200)) && !stopAsked()) {
    }

    plat::sys::Process program;
    if (!launch.empty()) {
        // As a desktop entry starts it: the program finds its installation
        // through its own file, whatever this shell's environment says.
        ::unsetenv("TALVOR_HOME");
        // The stop signals stay blocked here: a stop asked while the program
        // starts must stop the world in order, not kill it with its peers
        // left running. The program itself starts with no signal blocked.
        program.setOwnProcessGroup(true);
        const bool started = program.start(launch, folder);
        if (!started) {
            std::fprintf(stderr, "talvor-demo-world: cannot start %s\n", launch.front().c_str());
            world.stop();
            return 1;
        }
        std::printf("== started %s\n", launch.front().c_str());
        std::fflush(stdout);
    }
    if (!ready.empty()) testkit::demo::writeTextFile(ready, "ready\n", false);

    int exitCode = 0;
    const timespec tick{0, 500'000'000};
    for (;;) {
        const int sig = sigtimedwait(&stopSignals, nullptr, &tick);
        if (sig == SIGINT || sig == SIGTERM || sig == SIGHUP) {
            std::printf("== stopping (signal %d)\n", sig);
            break;
        }
        world.skipMiddayBreak();
        if (launch.empty()) continue;
        if (program.running()) continue;
        const auto left = programChildren();
        reap(left);
        // The terminal's exit ends the demo even though the data service it
        // started would wait on.
        if (programChildren(false).empty()) {
            std::printf("== the programs have ended: stopping\n");
            exitCode = program.exitCode() < 0 ? 0 : program.exitCode();
            break;
        }
    }
    std::fflush(stdout);
    const bool clean = endPrograms();
    if (program.pid() > 0) program.wait(std::chrono::seconds(5));
    world.stop();
    std::printf("== stopped%s\n", clean ? "" : " (some programs would not end)");
    if (!ready.empty()) {
        std::error_code ec;
        fs::remove(ready, ec);
    }
    return clean ? exitCode : 1;
}
