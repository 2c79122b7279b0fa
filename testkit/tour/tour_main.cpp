// talvor-tour: walks the terminal through the demo installation, one step
// after another, and writes a picture of each step.
//
//   talvor-tour --pictures DIR [--speed X]
//
// The installation is seeded into the program's own temporary folder and the
// market-data server runs inside it on 127.0.0.1; the windows show on an X
// server with a window manager of the tour's own. All go when the tour ends.
// Exit code 0 when every step passed.

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <signal.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>

#include "processor_time.h"
#include "system/system.h"
#include "testkit/support/desktop_session.h"
#include "testkit/support/test_environment.h"
#include "tour.h"
#include "tour_world.h"
#include "ui/application.h"

namespace {

namespace tour_signals {

int stopPipe[2] = {-1, -1};

void onStop(int sig) {
    const char c = static_cast<char>(sig);
    [[maybe_unused]] const ssize_t n = ::write(stopPipe[1], &c, 1);
}

std::set<int> children() {
    std::set<int> found;
    const int self = static_cast<int>(::getpid());
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        // Read without a stream: a process that ends meanwhile fails the
        // read (ESRCH), which a stream would throw.
        std::string stat;
        const int fd = ::open((entry.path() / "stat").c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        char buffer[1024];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        ::close(fd);
        if (n > 0) stat.assign(buffer, static_cast<std::size_t>(n));
        const auto close = stat.rfind(')');
        char state = 0;
        int parent = 0;
        if (close == std::string::npos || std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) != 2)
            continue;
        if (parent == self) found.insert(std::stoi(name));
    }
    return found;
}

// Ended by a signal (Ctrl-C, a closed terminal, kill), the tour takes what
// it started with it: the IM server, the data service and the browser's
// helpers (orphans of its children come back to it, as it is their
// subreaper), and its temporary folders. The steps cannot be interrupted
// halfway, so this happens on a thread of its own and the program ends there.
void watch() {
    if (::pipe2(stopPipe, O_CLOEXEC) != 0) return;
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    struct sigaction action {};
    action.sa_handler = onStop;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &action, nullptr);
    std::thread([] {
        char sig = 0;
        while (::read(stopPipe[0], &sig, 1) < 0 && errno == EINTR) {
        }
        for (int signal : {SIGTERM, SIGKILL}) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (std::chrono::steady_clock::now() < until) {
                const std::set<int> left = children();
                if (left.empty()) break;
                for (int pid : left) {
                    ::kill(pid, signal);
                    ::waitpid(pid, nullptr, WNOHANG);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
        std::error_code ec;
        std::filesystem::remove_all(testkit::testFolders().root, ec);
        std::fprintf(stderr, "talvor-tour: stopped by signal %d\n", sig);
        ::_exit(128 + sig);
    }).detach();
}

}  // namespace tour_signals

int usage() {
    std::fprintf(stderr, "usage: talvor-tour --pictures DIR [--speed SIMULATED-SECONDS-PER-SECOND] [--evening]\n");
    return 2;
}

// A fixed zone whose local time is now in the 18th hour, for the evening's
// walk: automatic sharing runs only at 17:00 or later. Its offset from UTC
// lies between -7 and +16 hours, so that a day's bar (stamped at its
// midnight) still holds that day's 15:00 in the exchanges' time.
void setEveningTimeZone() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    int offset = 18 - utc.tm_hour;
    if (offset > 16) offset -= 24;
    // POSIX counts west of Greenwich as positive.
    const std::string zone = "TST" + std::to_string(-offset);
    ::setenv("TZ", zone.c_str(), 1);
    ::tzset();
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path pictures;
    testkit::tour::TourWorldOptions options;
    testkit::tour::TourWalk walk = testkit::tour::TourWalk::Full;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--pictures" && i + 1 < argc)
            pictures = argv[++i];
        else if (arg == "--speed" && i + 1 < argc)
            options.speed = std::atof(argv[++i]);
        else if (arg == "--evening")
            walk = testkit::tour::TourWalk::EveningShare;
        else
            return usage();
    }
    if (pictures.empty()) return usage();
    pictures = std::filesystem::absolute(pictures);

    // The tour's report keeps the console; what the programs write there
    // themselves (the data service's script paths, the launcher's reading
    // of its files), in this process and in those it starts, goes where
    // their error lines go: `tour.log` when the demo script runs it.
    std::fflush(stdout);
    const int reportFd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    FILE* report = reportFd >= 0 ? ::fdopen(reportFd, "w") : nullptr;
    if (report == nullptr || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) report = stdout;

    // Run as a user runs it, it walks as ctest walks it: on a desktop of its
    // own (an X server with a window manager, which end with the tour; ctest
    // has it made before the program starts), in the exchanges' time zone
    // from the first line on, whatever the shell gave.
    testkit::startDesktop();
    // The evening's walk keeps its own zone (the programs it starts inherit it).
    if (walk == testkit::tour::TourWalk::EveningShare)
        setEveningTimeZone();
    else
        plat::sys::setChinaTimeZone();
    options.autoShare = walk == testkit::tour::TourWalk::EveningShare;

    tour_signals::watch();
    const auto tourStart = std::chrono::steady_clock::now();
    const auto secondsSince = [](std::chrono::steady_clock::time_point from) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
    };
    // The program's windows are reached by messages like any program's.
    plat::Application application(argc, argv, plat::Application::Options{true});

    const testkit::TestFolders& folders = testkit::testFolders();
    // The built programs lie beside this one (TALVOR_HOME names the
    // installation, not the program folder).
    std::error_code ec;
    const std::filesystem::path programs = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
    testkit::tour::TourWorld world(folders.home, programs, options);
    if (!world.start()) {
        std::fprintf(stderr, "talvor-tour: %s\n", world.lastError().c_str());
        return 1;
    }
    std::fprintf(report, "the world seeded and its peers started  %.2f s\n", secondsSince(tourStart));
    std::fflush(report);
    int failed = 0;
    std::chrono::steady_clock::time_point stepsEnd;
    // The steps' sums: their waits and their processor time (here and in
    // the programs), whose ratio tells a busy machine's slower tour (the
    // same work, longer waits) from more work.
    struct {
        double wait = 0;
        double processor = 0;
    } steps;
    {
        testkit::tour::Tour tour(world, pictures);
        tour.run(
            [&](const testkit::tour::StepResult& r) {
            // Where the tour's time goes: each step's wall time, the part of
            // it spent waiting for what the step checks, and its processor
            // time here and in the programs.
            char timing[160];
            std::snprintf(timing, sizeof timing,
                          "[%.2f s wall, %.2f s waiting; %.2f s processor here, %.2f s in the programs]",
                          r.wallSeconds, r.waitSeconds, r.processorSeconds, r.programsProcessorSeconds);
            steps.wait += r.waitSeconds;
            steps.processor += r.processorSeconds + r.programsProcessorSeconds;
            if (r.skipped)
                std::fprintf(report, "SKIP  %s: %s  %s\n", r.name.c_str(), r.detail.c_str(), timing);
            else if (r.passed)
                std::fprintf(report, "PASS  %s  %s  %s\n", r.name.c_str(), r.picture.string().c_str(), timing);
            else
                std::fprintf(report, "FAIL  %s: %s  %s\n", r.name.c_str(), r.detail.c_str(), timing), ++failed;
            std::fflush(report);
            },
            walk);
        stepsEnd = std::chrono::steady_clock::now();
    }
    std::fprintf(report, "the terminal's window closed  %.2f s\n", secondsSince(stepsEnd));
    const auto worldEnd = std::chrono::steady_clock::now();
    world.stop();
    std::fprintf(report, "the world and its peers ended  %.2f s\n", secondsSince(worldEnd));
    const testkit::tour::ProcessorTime processor = testkit::tour::processorTimeSoFar();
    std::fprintf(report,
                 "%s in %.2f s, %.2f s of processor time (%.2f s in this process, %.2f s in the programs it started); "
                 "its steps %.2f s of processor time and %.2f s of waiting for what they check, ratio %.2f; "
                 "pictures in %s\n",
                 failed ? "the tour failed" : "the tour passed", secondsSince(tourStart), processor.total(),
                 processor.own, processor.programs, steps.processor, steps.wait,
                 steps.wait > 0 ? steps.processor / steps.wait : 0.0, pictures.string().c_str());
    return failed ? 1 : 0;
}
