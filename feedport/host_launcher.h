#pragma once
// Makes sure the host program serves the pipe, starting it when the pipe
// is missing. One caller at a time does this; a second caller waits and then
// finds the pipe served, so two threads never start two hosts. Each call
// starts the program at most once and waits for its readiness: until the
// pipe is served or the program has ended. However slowly a loaded machine
// starts the host, it is waited for; only the caller's own deadline ends the
// wait for a host that neither serves nor ends. A host an earlier call
// started and left getting ready is waited for by the next call, never
// joined by a second one. A program that is closing on a stop signal
// (plat::sys::stopSignalCame) starts none. A caller that knows the host
// will soon be needed starts it ahead (startAhead) and goes on with its own
// work; the first call then waits only for what is left of its start.
//
// A process that starts the host ahead (the launcher) holds every host it
// starts until it hands the run over (handOver): such a host reads its
// input, and its input ending before the hand-over line came (the process
// that started it was killed, or ended without handing over) ends it in
// order. A host the launcher started never outlives a launcher that died
// before the main program took over.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>

#include "system/system.h"

namespace feedport {

// The host's argument for a host held by the process that starts it, and
// the line that process writes to its input when the run goes on without it.
inline constexpr char kHeldHostOption[] = "--held-until-handed-over";
inline constexpr char kHandedOverLine[] = "handed over\n";

class HostLauncher {
public:
    using Clock = std::chrono::steady_clock;
    explicit HostLauncher(std::wstring pipeName);

    // The program to start; an argument vector of its path alone.
    void setProgram(const std::filesystem::path& program);
    std::filesystem::path program() const;

    // True once the pipe is served; false when the program cannot be started,
    // ends without serving, or `deadline` passes first (each logged).
    bool ensureServed(Clock::time_point deadline = Clock::time_point::max());
    // Starts the program when the pipe is missing and no host this launcher
    // started is still getting ready, without waiting for its readiness.
    // True when a host serves, is getting ready or was started here; false
    // when the program cannot be started or a stop signal came. While
    // another caller is inside ensureServed (starting or awaiting a host)
    // nothing is done and true is given: that caller sees to the host.
    bool startAhead();
    // A client connected to the host: a host started ahead is in use from
    // now on.
    void markUsed();
    // Ends the host that startAhead started when no call or connection of
    // this process has used it since (the launcher's sign-in did not
    // succeed), and waits a while for its end. Any other host is left alone.
    void endUnusedHost();
    // The run goes on without this process (the launcher handed it to the
    // main program): the host started here keeps running once it ends, and
    // hosts started later are not held.
    void handOver();

    // Programs started so far (tests).
    int starts() const;

private:
    // Starts the program; the caller holds mutex_.
    bool startLocked();

    const std::wstring pipeName_;
    mutable std::mutex mutex_;
    std::filesystem::path program_;
    plat::sys::Process last_;  // the host last started; reaped once it ends
    std::atomic<bool> startedAheadUnused_{false};
    std::atomic<bool> holding_{false};  // hosts started here are held until handOver
    int starts_ = 0;
};

}  // namespace feedport
