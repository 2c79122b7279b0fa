#include "host_launcher.h"

#include <cerrno>
#include <thread>

#include "datahelpers/qvlog.h"
#include "pipelink.h"

namespace feedport {
namespace {
constexpr std::chrono::milliseconds kPoll{50};
}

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

bool HostLauncher::ensureServed(Clock::time_point deadline) {
    std::unique_lock lock(mutex_, std::defer_lock);
    // A caller whose deadline passes while another one starts the host
    // gives up rather than wait on.
    while (!lock.try_lock()) {
        if (Clock::now() >= deadline) return pipelink_find(pipeName_.c_str());
        std::this_thread::sleep_for(kPoll);
    }
    // A host started by an earlier call that is still getting ready is
    // waited for, not joined by a second one: two hosts starting at once
    // race for the pipe, and a caller may see neither settled in time.
    bool startedHere = false;
    for (;;) {
        if (pipelink_find(pipeName_.c_str())) return true;
        if (!last_.running()) {  // reaps a host that ended
            // A host that ended may have left because another one serves now.
            if (startedHere || pipelink_find(pipeName_.c_str())) break;
            plat::sys::Process host;
            if (!host.start({program_.string()})) {
                WriteLog("[E] %d %s(%d): %s", errno, "DataProcessor::_OpenPipe", __LINE__, program_.c_str());
                return false;
            }
            last_ = std::move(host);
            ++starts_;
            startedHere = true;
            continue;
        }
        if (Clock::now() >= deadline) break;
        std::this_thread::sleep_for(kPoll);
    }
    const bool served = pipelink_find(pipeName_.c_str());
    if (!served) WriteLog("[E] %d %s(%d): %s", errno, "DataProcessor::_OpenPipe", __LINE__, program_.c_str());
    return served;
}

}  // namespace feedport
