// The start a user waits through, in its parts, each beside the start of a
// plain Qt program (start_reference) timed in the same iteration on the
// same clock: this bench's steady clock, from just before the child is
// spawned to the event it shows (its end, or a line it writes).
//   BM_LoaderToMain/Talvor, /TalvorLogin
//        the program's loading, static start and composition root to its
//        list of unset hooks and its end (`--unset-hooks`), beside the
//        reference's loading to its main's first line and its end
//        (`start_reference --at-main`);
//   BM_TerminalToBoard
//        the terminal started as the launcher starts it, with the data host
//        serving (started, and the user signed in, by an untimed first
//        start through the launcher), to its "[>>] start to board" log
//        line, beside the reference's start to its first painted frame
//        (the terminal and the IM client it starts ended in between);
//   BM_LauncherToBoard
//        the user's whole wait: the launcher with automatic sign-in to the
//        board's rows, every program and the data host ended between
//        iterations, beside the same reference.
// In both, the untimed first start is the world's first of its day, whose
// wait is first_start_ms.
// Counters: reference_ms, the reference's mean; ratio, the program's mean
// over it. Each benchmark runs a demo world of its own in a temporary
// folder; everything it starts ends with it.
//
//   build/bin/start_bench --benchmark_repetitions=3
// Needs the demo's programs beside it (its build target builds them).
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "demo_session.h"
#include "hand_over.h"
#include "line_watch.h"
#include "system/system.h"
#include "testkit/support/processes.h"
#include "testkit/support/test_environment.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
using startbench::DemoSession;
using startbench::LineWatch;

// Far more than a start takes on a loaded machine.
constexpr std::chrono::minutes kStartLimit{1};
// The terminal's line once its board's rows are painted.
constexpr char kBoardLine[] = "start to board";

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

fs::path referenceProgram() {
    return testkit::testBinFolder() / "start_reference";
}

// A folder of its own for each benchmark's world.
fs::path nextSessionFolder() {
    static int sessions = 0;
    return testkit::testFolders().root / ("start-" + std::to_string(++sessions));
}

// From the spawn to the child's end; none when it failed or overran.
std::optional<double> runToEnd(const std::vector<std::string>& argv, const fs::path& folder,
                               const fs::path& output) {
    plat::sys::Process child;
    const auto start = Clock::now();
    if (!child.start(argv, folder, output)) return std::nullopt;
    if (!child.wait(kStartLimit)) {
        child.kill();
        child.wait();
        return std::nullopt;
    }
    const double seconds = secondsSince(start);
    if (child.exitCode() != 0) return std::nullopt;
    return seconds;
}

// From the spawn to the next line `watch` looks for; the child runs on.
std::optional<double> runToLine(plat::sys::Process& child, const std::vector<std::string>& argv,
                                const fs::path& folder, const fs::path& output, LineWatch& watch) {
    const int seen = watch.count();
    const auto start = Clock::now();
    if (!child.start(argv, folder, output)) return std::nullopt;
    if (!watch.waitBeyond(seen, kStartLimit)) return std::nullopt;
    return secondsSince(start);
}

// The reference's start to its first painted frame, each run's output a
// file of its own in `folder`; none when it painted nothing.
class ReferenceRuns {
public:
    explicit ReferenceRuns(const fs::path& folder)
        : folder_(folder), watch_(folder, "reference-", "start to painted frame") {}

    std::optional<double> toPaintedFrame() {
        plat::sys::Process child;
        const fs::path output = folder_ / ("reference-" + std::to_string(++runs_) + ".out");
        const std::optional<double> seconds =
            runToLine(child, {referenceProgram().string()}, folder_, output, watch_);
        // It ends by itself after that frame.
        if (!child.wait(kStartLimit)) {
            child.kill();
            child.wait();
        }
        return seconds;
    }

private:
    fs::path folder_;
    LineWatch watch_;
    int runs_ = 0;
};

// The program's and the reference's sums over the iterations, as counters.
void reportBeside(benchmark::State& state, double programSeconds, double referenceSeconds) {
    state.counters["reference_ms"] =
        benchmark::Counter(referenceSeconds * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = referenceSeconds > 0 ? programSeconds / referenceSeconds : 0.0;
}

void BM_LoaderToMain(benchmark::State& state, const char* program) {
    DemoSession demo(nextSessionFolder(), testkit::testBinFolder());
    if (!demo.error().empty()) return state.SkipWithError(demo.error().c_str());
    const fs::path own = demo.installation() / program;
    double programSeconds = 0, referenceSeconds = 0;
    for (auto _ : state) {
        // From the installation, as the launcher or a desktop entry runs it.
        const auto seconds =
            runToEnd({own.string(), "--unset-hooks"}, demo.installation(), demo.folder() / "hooks.out");
        const auto reference = runToEnd({referenceProgram().string(), "--at-main"}, demo.folder(),
                                        demo.folder() / "at-main.out");
        if (!seconds || !reference) {
            state.SkipWithError(!seconds ? "the program did not list its hooks and end"
                                         : "the reference did not end");
            break;
        }
        state.SetIterationTime(*seconds);
        programSeconds += *seconds;
        referenceSeconds += *reference;
    }
    reportBeside(state, programSeconds, referenceSeconds);
}
BENCHMARK_CAPTURE(BM_LoaderToMain, Talvor, "Talvor")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(BM_LoaderToMain, TalvorLogin, "TalvorLogin")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// A start through the launcher, as its desktop entry starts it, to the
// board's rows; the programs run on.
std::optional<double> launcherToBoard(DemoSession& demo, LineWatch& board) {
    plat::sys::Process launcher;
    return runToLine(launcher, {(demo.installation() / "TalvorLogin").string()}, demo.installation(),
                     "/dev/null", board);
}

// Starts to the board's rows beside the reference's starts: a first,
// untimed start through the launcher (the world's first start of its day,
// which makes the day's first rankings, starts the data host and hands the
// user to it), then each iteration a start of the terminal alone beside the
// serving host, or of the launcher with every program and the host ended
// between iterations.
void startsToBoard(benchmark::State& state, bool throughLauncher) {
    DemoSession demo(nextSessionFolder(), testkit::testBinFolder());
    if (!demo.error().empty()) return state.SkipWithError(demo.error().c_str());
    LineWatch board(demo.installation() / "log", "script", kBoardLine);
    ReferenceRuns reference(demo.folder());
    const bool keepDataHost = !throughLauncher;
    const std::optional<double> first = launcherToBoard(demo, board);
    demo.endPrograms(keepDataHost);
    if (!first) return state.SkipWithError("the first start through the launcher painted no board");
    double programSeconds = 0, referenceSeconds = 0;
    for (auto _ : state) {
        plat::sys::Process terminal;
        // As the launcher starts the terminal: with its marker and its
        // environment.
        terminal.setEnvironment(login::MainProgramEnvironment(std::getenv("GLIBC_TUNABLES")));
        const auto seconds = throughLauncher
                                 ? launcherToBoard(demo, board)
                                 : runToLine(terminal, login::MainProgramArguments(demo.installation(), 0),
                                             demo.installation(), "/dev/null", board);
        demo.endPrograms(keepDataHost);
        const auto painted = reference.toPaintedFrame();
        if (!seconds || !painted) {
            state.SkipWithError(!seconds ? "the start painted no board" : "the reference painted no frame");
            break;
        }
        state.SetIterationTime(*seconds);
        programSeconds += *seconds;
        referenceSeconds += *painted;
    }
    reportBeside(state, programSeconds, referenceSeconds);
    state.counters["first_start_ms"] = *first * 1e3;
}

void BM_TerminalToBoard(benchmark::State& state) {
    startsToBoard(state, false);
}
BENCHMARK(BM_TerminalToBoard)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LauncherToBoard(benchmark::State& state) {
    startsToBoard(state, true);
}
BENCHMARK(BM_LauncherToBoard)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    // The programs find their installation through their own files, as
    // when a desktop entry starts them; the runtime and settings folders
    // stay the test environment's temporary ones.
    ::unsetenv("TALVOR_HOME");
    ::setenv("TZ", "CST-8", 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
