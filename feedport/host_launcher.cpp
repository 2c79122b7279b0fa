#include "host_launcher.h"

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "datahelpers/qvlog.h"
#include "pipelink.h"

namespace feedport {
namespace {

// A host comes up in some tens of milliseconds, more on a loaded machine,
// and its caller (the launcher signing in, a terminal's first call) waits
// for it: it is looked for every few milliseconds, each look one connect
// to a missing socket, and less often once it is slow to come.
constexpr std::chrono::milliseconds kQuickPoll{3};
constexpr std::chrono::milliseconds kSlowPoll{50};
constexpr std::chrono::seconds kQuickPollFor{2};
// How long the end of an unused host is waited for.
constexpr std::chrono::seconds kEndWait{5};

void pauseAfter(HostLauncher::Clock::time_point since) {
    const bool quick = HostLauncher::Clock::now() - since < kQuickPollFor;
    std::this_thread::sleep_for(quick ? kQuickPoll : kSlowPoll);
}

}  // namespace

HostLauncher::HostLauncher(std::wstring pipeName) : pipeName_(std::move(pipeName)) {}

void HostLauncher::setProgram(const std::filesystem::path& program) {
    std::lock_guard lock(mutex_);
    program_ = program;
}

std::filesystem::path HostLauncher::program() const {
    std::lock_guard lock(mutex_);
    return program_;
}

int HostLauncher::starts() const {
    std::lock_guard lock(mutex_);
    return starts_;
}

bool HostLauncher::startLocked() {
    // A program closing on a stop signal starts no host: a log-out stops the
    // host with everything else, and one started by the close would outlive
    // the session.
    if (plat::sys::stopSignalCame()) {
        WriteLog("[I] %s(%d): closing on a stop signal; no data host started", "DataProcessor::_OpenPipe",
                 __LINE__);
        return false;
    }
    plat::sys::Process host;
    std::vector<std::string> argv{program_.string()};
    if (holding_) {
        host.setInputPipe(true);
        argv.emplace_back(kHeldHostOption);
    }
    if (!host.start(argv)) {
        WriteLog("[E] %d %s(%d): %s", errno, "DataProcessor::_OpenPipe", __LINE__, program_.c_str());
        return false;
    }
    // A stop signal another thread had just taken when the guard asked, its
    // handler not yet run, shows by now: the host goes again.
    if (plat::sys::stopSignalCame()) {
        host.terminate();
        host.wait(kEndWait);
        WriteLog("[I] %s(%d): closing on a stop signal; the data host just started ended", "DataProcessor::_OpenPipe",
                 __LINE__);
        return false;
    }
    last_ = std::move(host);
    ++starts_;
    return true;
}

bool HostLauncher::startAhead() {
    holding_ = true;
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock()) return true;
    if (pipelink_find(pipeName_.c_str()) || last_.running()) return true;
    const bool started = startLocked();
    startedAheadUnused_ = started;
    return started;
}

void HostLauncher::markUsed() { startedAheadUnused_ = false; }

void HostLauncher::endUnusedHost() {
    std::lock_guard lock(mutex_);
    if (!startedAheadUnused_.exchange(false) || !last_.running()) return;
    last_.terminate();
    // A host that has not served anyone ends at once on the signal.
    last_.wait(kEndWait);
}

void HostLauncher::handOver() {
    std::lock_guard lock(mutex_);
    if (!holding_.exchange(false)) return;
    // A host that no longer reads has ended; one that does goes on.
    last_.writeInput(kHandedOverLine);
    last_.closeInput();
}

bool HostLauncher::ensureServed(Clock::time_point deadline) {
    const Clock::time_point since = Clock::now();
    std::unique_lock lock(mutex_, std::defer_lock);
    // A caller whose deadline passes while another one starts the host
    // gives up rather than wait on.
    while (!lock.try_lock()) {
        if (Clock::now() >= deadline) return pipelink_find(pipeName_.c_str());
        pauseAfter(since);
    }
    // A host started by an earlier call that is still getting ready is
    // waited for, not joined by a second one: two hosts starting at once
    // race for the pipe, and a caller may see neither settled in time.
    startedAheadUnused_ = false;
    bool startedHere = false;
    for (;;) {
        if (pipelink_find(pipeName_.c_str())) return true;
        if (!last_.running()) {  // reaps a host that ended
            // A host that ended may have left because another one serves now.
            if (startedHere || pipelink_find(pipeName_.c_str())) break;
            if (!startLocked()) return false;
            startedHere = true;
            continue;
        }
        if (Clock::now() >= deadline) break;
        pauseAfter(since);
    }
    const bool served = pipelink_find(pipeName_.c_str());
    if (!served) WriteLog("[E] %d %s(%d): %s", errno, "DataProcessor::_OpenPipe", __LINE__, program_.c_str());
    return served;
}

}  // namespace feedport
